/*
 * Records what the frame loop and the input deliver to a component, and offers the results by name
 * through reflection. awake() publishes the instance, update() and on_application_pause() advance
 * private counters, and each of the handlers has one outward effect, such as a log line, a scene
 * load or a stored value. register_probe() adds the type after the game's own.
 */
#include "tests/app/probe.h"

#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/runtime.h"
#include "game/all_types/register_all.h"

namespace app_test {

int Probe::level = 0;
engine::Ref<Probe> Probe::instance;

void Probe::awake() {
  instance = this;
}
void Probe::start() {
  roll_ = runtime().random().range(0, 1'000'000);
}

void Probe::update() {
  ++updates_;
  // Press and hold are counted apart: a key kept down over three updates adds 1 here and 3 to the
  // next counter.
  if (engine::Input::get_key_down(engine::Key::Space)) ++space_downs_;
  if (engine::Input::get_key(engine::Key::Space)) ++space_held_;
  axis_ = engine::Input::get_axis("Horizontal");
  jump_ = engine::Input::get_button("Jump");
}

void Probe::on_application_pause(bool paused) {
  // The conditional picks the member itself, not a copy, so the increment is kept.
  ++(paused ? pauses_ : resumes_);
}

void Probe::Hello() {
  engine::log::info("hello from " + name());
}
void Probe::OpenSite() {
  runtime().open_url("https://example.org/pillion?from=" + name());
}
void Probe::NextScene() {
  runtime().load_scene(1);
}

void Probe::SaveCash(int cash) {
  engine::prefs().set_int("Cash", cash);
}

void Probe::reflect(engine::TypeBuilder<Probe>& t) {
  // Being a member, this can bind private fields too. The strings are the names a lookup uses, and
  // they drop the trailing underscore.
  t.field("count", &Probe::count)
      .field("numbers", &Probe::numbers)
      .field("targets", &Probe::targets)
      .field("partner", &Probe::partner)
      .field("secret", &Probe::secret_)
      .field("updates", &Probe::updates_)
      .field("space_downs", &Probe::space_downs_)
      .field("space_held", &Probe::space_held_)
      .field("axis", &Probe::axis_)
      .field("jump", &Probe::jump_)
      .field("pauses", &Probe::pauses_)
      .field("resumes", &Probe::resumes_)
      .field("roll", &Probe::roll_)
      .property("doubled", &Probe::doubled)
      .method("Add", &Probe::Add)
      .method("Hello", &Probe::Hello)
      .method("OpenSite", &Probe::OpenSite)
      .method("NextScene", &Probe::NextScene)
      .method("SaveCash", &Probe::SaveCash)
      .static_field("level", &Probe::level)
      .static_field("instance", &Probe::instance);
}

void register_probe() {
  game::register_all(engine::Registry::global());
  engine::Registry::global().add<Probe>("Probe");
}

}  // namespace app_test
