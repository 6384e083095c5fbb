#include "app/scenario/runner.h"

#include <algorithm>
#include <cmath>

namespace app::scenario {

// Presses scripted clicks in the frame's input phase, where a touch would press them.
class Runner::ScriptInput : public engine::System {
 public:
  explicit ScriptInput(Runner& runner) : runner_(runner) {}
  void input_phase() override { runner_.press_pending_clicks(); }

 private:
  Runner& runner_;
};

Runner::Runner(ScriptedGame& game, const Script& script, std::ostream& out, std::ostream& err)
    : game_(game),
      script_(script),
      out_(out),
      err_(err),
      resolver_(game.runtime(), game.scenes().registry()),
      input_(std::make_unique<ScriptInput>(*this)) {
  game_.runtime().add_system(input_.get());
}

Runner::~Runner() {
  game_.runtime().remove_system(input_.get());
}

int Runner::run() {
  for (const Command& c : script_.commands) {
    if (cannot_run_) break;
    current_ = &c;
    if (c.spec->prepare) c.spec->prepare(*this, c);
  }
  for (const Command& c : script_.commands) {
    if (stopped_) break;
    current_ = &c;
    execute(c);
  }
  if (cannot_run_) return 2;
  return failures_ > 0 ? 1 : 0;
}

void Runner::execute(const Command& c) {
  if (c.spec->run) {
    c.spec->run(*this, c);
    return;
  }
  Check r = c.spec->check(*this, c);
  if (!r.ok) fail(c, "expected " + r.expected + ", got " + r.got);
}

void Runner::fail(const Command& c, const std::string& message) {
  ++failures_;
  err_ << script_.label << ":" << c.line << ": " << message << std::endl;
}

void Runner::cannot_run(const Command& c, const std::string& reason) {
  err_ << script_.label << ":" << c.line << ": " << reason << std::endl;
  cannot_run_ = true;
  stopped_ = true;
}

std::optional<Target> Runner::resolve(const Reference& ref, std::string& error) const {
  return resolver_.resolve(ref, error);
}

long long Runner::frames_for(double seconds) const {
  double ft = game_.runtime().options().fixed_frame_time;
  // ceil(S x 60), without a float's last bit turning 0.1 s into 7 frames.
  return static_cast<long long>(std::ceil(seconds / ft - 1e-6));
}

void Runner::frame() {
  engine::Runtime& rt = game_.runtime();
  bool game_frame = !rt.app_paused();
  try {
    game_.frame();
  } catch (const std::exception& e) {
    // Components' own errors are logged by the runtime; what escapes it ends the run.
    fail(*current_, std::string("expected the game to run on, got: ") + e.what());
    stopped_ = true;
    return;
  }
  if (game_frame) {
    // A tapped key was down for the frame that just ran; it comes up before the next one.
    for (engine::Key k : tapped_) rt.input().set_key(k, false);
    tapped_.clear();
  }
}

void Runner::run_frames(long long n) {
  // Testing stopped_ ends the loop after the first frame that throws, so the error is reported
  // once and not n times.
  for (long long i = 0; i < n && !stopped_; ++i) frame();
}

bool Runner::ad_has_screen() {
  return game_.ads().screen().showing().has_value();
}

void Runner::tap(engine::Key key) {
  if (ad_has_screen()) return;
  game_.runtime().input().set_key(key, true);
  tapped_.push_back(key);
}

void Runner::set_key(engine::Key key, bool down) {
  // Only a release reaches the game while an ad has the screen.
  if (down && ad_has_screen()) return;
  // The last word on a key holds: `key X down` after `tap X` keeps it down.
  std::erase(tapped_, key);
  game_.runtime().input().set_key(key, down);
}

void Runner::set_button(const std::string& name, bool down) {
  if (down && ad_has_screen()) return;
  game_.runtime().input().set_button(name, down);
}

void Runner::press_next_frame(engine::Button& button) {
  pending_presses_.push_back(engine::Ref<engine::Button>(&button));
}

// The queue is swapped out first because a press runs game code: a press added meanwhile waits for
// the next input phase instead of changing the vector being walked.
void Runner::press_pending_clicks() {
  std::vector<engine::Ref<engine::Button>> presses;
  presses.swap(pending_presses_);
  for (const auto& b : presses)
    if (engine::Button* button = b.get()) button->press();
}

}  // namespace app::scenario
