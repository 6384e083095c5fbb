#pragma once
// Runs a parsed scenario script against a game: each command's run function (commands.cpp)
// drives frames and input between frames, expectations compare the live game with the
// script. A failed expectation prints `FILE:LINE: expected …, got …` and the run goes on.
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
//   that line and ends it. A scene file that fails to load at `launch-file` makes the script
//   one that cannot run (exit 2), with the scene loader's message; what the loader can tell
//   without building the scene (not JSON, an unknown type or field) is found before any line
//   runs, a bad field value when the scene is built.
// - A scene started by `launch-file` has no build index: `expect-scene -1` holds for it. A
//   script read from standard input has no folder: its relative SCENE is read from the
//   current one.
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/scenario/commands.h"
#include "app/scenario/script.h"
#include "app/scenario/scripted_game.h"
#include "engine/ui/ui.h"

namespace app::scenario {

class Runner {
 public:
  // Dump lines go to `out`, failures to `err`.
  Runner(ScriptedGame& game, const Script& script, std::ostream& out, std::ostream& err);
  ~Runner();
  Runner(const Runner&) = delete;
  Runner& operator=(const Runner&) = delete;

  // 0 when every expectation held, 1 otherwise, 2 when the script turned out unable to run.
  int run();
  int failures() const { return failures_; }

  // --- for the commands (commands.cpp) ---
  ScriptedGame& game() { return game_; }
  engine::Runtime& runtime() { return game_.runtime(); }
  std::ostream& out() { return out_; }
  // A failed command or expectation: `FILE:LINE: message`; the run goes on.
  void fail(const Command& c, const std::string& message);
  // The game cannot go on: the run ends after this command.
  void stop() { stopped_ = true; }
  bool stopped() const { return stopped_; }
  // The script cannot run after all (a scene file the loader refuses): `FILE:LINE: reason`,
  // the run ends and exits 2.
  void cannot_run(const Command& c, const std::string& reason);
  void frame();
  void run_frames(long long n);
  long long frames_for(double seconds) const;
  std::optional<Target> resolve(const Reference& ref, std::string& error) const;
  int count(const std::string& type) const { return resolver_.count(type); }
  // Whether a full-screen ad has the screen: a key, button or touch pressed meanwhile goes to
  // the ad, so tap, set_key and set_button then pass only releases on to the game.
  bool ad_has_screen();
  // Holds the key down for the next game frame and releases it after it.
  void tap(engine::Key key);
  // Sets the key as the script says, which overrides a tap still waiting.
  void set_key(engine::Key key, bool down);
  void set_button(const std::string& name, bool down);
  // Presses the button in the next frame's input phase.
  void press_next_frame(engine::Button& button);

 private:
  class ScriptInput;
  void execute(const Command& c);
  void press_pending_clicks();

  ScriptedGame& game_;
  const Script& script_;
  std::ostream& out_;
  std::ostream& err_;
  Resolver resolver_;
  std::unique_ptr<ScriptInput> input_;
  std::vector<engine::Ref<engine::Button>> pending_presses_;
  std::vector<engine::Key> tapped_;
  const Command* current_ = nullptr;  // the command being run, for messages from inside frames
  int failures_ = 0;
  bool stopped_ = false;     // the game cannot go on (a scene failed to load, a frame threw)
  bool cannot_run_ = false;  // the script cannot run after all
};

}  // namespace app::scenario
