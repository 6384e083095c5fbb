/*
 * Keeps the first reason reported for a loss and writes its wording into the Text on the same
 * object. Reports and display meet only in the stored reason, so a report may come before the
 * panel appears or while it is already up.
 */
#include "game/level/failure_reason.h"

#include <string>

#include "engine/core/runtime.h"
#include "engine/ui/ui.h"
#include "game/level/g_manager.h"

namespace game {

void FailureReason::report(Why why) {
  // The search below needs a running runtime, and reporting None would change nothing.
  if (!engine::Runtime::has_current() || why == Why::None) return;
  const G_manager* gm = G_manager::Instance();
  // The flag stays true until LevelFailed has run. With no controller at all the report is
  // accepted.
  if (gm && !gm->islevelfailed_OneTimeCheck) return;  // already handled: the reason stands
  // The line lives on the hidden failure panel, so inactive ones count.
  for (FailureReason* line : engine::runtime().all_components<FailureReason>())
    if (line->why_ == Why::None) line->why_ = why;
}

std::string_view FailureReason::text_of(Why why) {
  // There is no default case, so a compiler can warn when a new reason has no text here.
  switch (why) {
    case Why::OutOfTime: return "Out of time";
    case Why::Water: return "You fell into the water";
    case Why::Roadworks: return "You hit the roadworks";
    case Why::Energy: return "Out of energy";
    case Why::LeftCity: return "You left the city";
    case Why::None: break;
  }
  return "";
}

void FailureReason::on_enable() {
  show();
}

void FailureReason::update() {
  show();  // a reason reported while the panel is already up
}

void FailureReason::show() {
  if (auto* text = get_component<engine::Text>()) {
    std::string line(reason());
    // This runs on every update, so the Text is touched only when the wording differs.
    if (text->text() != line) text->set_text(line);
  }
}

void FailureReason::reflect(engine::TypeBuilder<FailureReason>& t) {
  t.enum_values<Why>({{"None", Why::None},
                      {"OutOfTime", Why::OutOfTime},
                      {"Water", Why::Water},
                      {"Roadworks", Why::Roadworks},
                      {"Energy", Why::Energy},
                      {"LeftCity", Why::LeftCity}});
  t.field("why_", &FailureReason::why_);
}

}  // namespace game
