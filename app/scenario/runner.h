#pragma once
// Runs a parsed scenario script against a game assembled by the EngineHost: commands drive
// frames and input between frames, expectations compare the live game with the script. A
// failed expectation prints `FILE:LINE: expected …, got …` and the run goes on.
//
// Where the script contract leaves a choice, the runner does this:
// - `click` taps the centre of the button's rectangle as laid out now, through the UI system, so
//   whatever is drawn over it takes the touch; a button on no canvas is pressed directly. Both
//   happen in the next frame's input phase, and nothing happens for an inactive, disabled or
//   non-interactable button. A path with no Button is a failure.
// - `tap` holds the key down for the next game frame that runs (frames while the app is paused
//   do not count) and releases it after.
// - While a full-screen ad has the screen, `click`, `tap`, `key K down` and `button B down` go
//   to the ad (the game never sees them; a bad `click` path still fails); `key K up` and
//   `button B up` reach the game, so what it held before the ad is let go.
// - `TYPE` finds disabled components too (on active objects), so `expect-enabled TYPE false`
//   can hold; `expect-count` counts every live component, inactive objects included.
// - Reference values compare by object path (`expect-field G_manager.Player /Vehicles/Bike1`)
//   or `null`; vectors, colours and lists are written as JSON (`"[1, 0, 0, 1]"`).
// - A scene that fails to load at `launch`, or an error escaping a frame, fails the run at
//   that line and ends it.
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/engine_host.h"
#include "app/replay/session.h"
#include "app/scenario/script.h"
#include "engine/ui/ui.h"

namespace app::scenario {

class Runner {
 public:
  // Dump lines go to `out`, failures to `err`.
  // With a recorder, every frame and every launch, store change and ad fill goes into the
  // recording.
  Runner(EngineHost& host, const Script& script, std::ostream& out, std::ostream& err,
         replay::Recorder* recorder = nullptr);
  ~Runner();
  Runner(const Runner&) = delete;
  Runner& operator=(const Runner&) = delete;

  // 0 when every expectation held, 1 otherwise.
  int run();
  int failures() const { return failures_; }

 private:
  struct Check {
    bool ok = false;
    std::string expected, got;
  };
  class ScriptInput;

  void execute(const Command& c);
  Check check(const Command& c);
  void fail(const Command& c, const std::string& message);
  void run_frames(long long n);
  void frame();
  long long frames_for(double seconds) const;
  void click(const Command& c);
  bool ad_has_screen() const;
  bool press_for_the_ad(const Command& c) const;
  void press_pending_clicks();
  void set_field(const Command& c);
  void place(const Command& c);
  void call(const Command& c);
  void dump(const Command& c);
  std::optional<Target> resolve(const Reference& ref, std::string& error) const;

  void record(const replay::Event& e);

  EngineHost& host_;
  replay::Recorder* recorder_;
  const Script& script_;
  std::ostream& out_;
  std::ostream& err_;
  Resolver resolver_;
  std::unique_ptr<ScriptInput> input_;
  std::vector<engine::Ref<engine::Button>> pending_presses_;
  std::vector<engine::Key> tapped_;
  const Command* current_ = nullptr;  // the command being run, for messages from inside frames
  int failures_ = 0;
  bool stopped_ = false;  // the game cannot go on (a scene failed to load, a frame threw)
};

}  // namespace app::scenario
