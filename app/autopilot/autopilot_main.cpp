// `pillion autopilot --level N --headless`: the autopilot plays one level of the real game, with
// a fixed frame time, and reports how it went.
#include <fmt/format.h>

#include <optional>
#include <ostream>

#include "app/autopilot/autopilot.h"
#include "app/autopilot/guide_follower.h"
#include "app/engine_host.h"
#include "app/replay/kept_recording.h"
#include "app/replay/session.h"
#include "app/temp_dir.h"
#include "app/unsaved_progress.h"
#include "game/all_types/register_all.h"
#include "game/level/g_manager.h"

namespace app::autopilot {

namespace {
constexpr double kProgressEvery = 5.0;  // game seconds between progress lines
constexpr double kGrace = 30.0;         // past the level's limit, something is stuck
}  // namespace

// Both drivers get the same runtime and settings. They keep a reference to the runtime, so the
// returned driver must not outlive it.
std::unique_ptr<Driver> make_driver(engine::Runtime& runtime, const Run& run) {
  if (run.follow_guide) return std::make_unique<GuideFollower>(runtime, run.settings);
  return std::make_unique<Pilot>(runtime, run.settings);
}

int run_headless(const Run& run, std::ostream& out, std::ostream& err) {
  game::register_all(engine::Registry::global());
  // Declared outside the try block because the play loop and the closing steps still use them.
  // They are destroyed in reverse order: the recorder goes before the host it was built on, and
  // the host before the temporary folder holding its data.
  std::optional<TempDir> temp;
  std::optional<EngineHost> host;
  std::optional<replay::KeptRecording> kept;
  std::optional<replay::Recorder> recorder;
  try {
    if (!run.data_dir) temp.emplace("pillion-autopilot");
    HostOptions options;
    options.headless = true;
    options.data_dir = run.data_dir ? std::filesystem::path(*run.data_dir) : temp->path();
    options.log_to_stderr = false;
    host.emplace(options);
    kept.emplace(run.record, fmt::format("pillion-autopilot-level{}", run.level));
    // As the menu does when the level's button is pressed.
    host->prefs().set_int("LevelLoad", run.level);
    host->prefs().flush();
    recorder.emplace(*host, kept->file(), "autopilot",
                     fmt::format("pillion autopilot --level {} --speed {}{}", run.level,
                                 run.settings.cruise_kmh,
                                 run.follow_guide ? " --follow-guide" : ""),
                     kept->asked() ? replay::Recorder::Need::Asked
                                   : replay::Recorder::Need::Automatic);
    // Noted ahead of the launch itself, so the recording has the launch before anything that
    // follows from it.
    recorder->event(replay::Event::launch(1));
    host->launch(1);
  } catch (const std::exception& e) {
    err << "pillion autopilot: cannot start the game: " << e.what() << std::endl;
    return 2;
  }

  engine::Runtime& rt = host->runtime();
  std::unique_ptr<Driver> driver = make_driver(rt, run);
  Driver& pilot = *driver;
  // Levels count from 1 here but from 0 in the limit lookup: level 3 asks for entry 2. A level
  // without a limit gets 120 s.
  const float limit = game::G_manager::time_limit(run.level - 1).value_or(120.0f);
  out << fmt::format("autopilot: level {}, {:.0f} s on the clock{}", run.level, limit,
                     run.follow_guide ? ", following the route guide" : "")
      << std::endl;
  double next_progress = 0;
  while (pilot.outcome() == Outcome::Playing) {
    // The inputs must be set before the recorder's frame call, since they are meant for the coming
    // frame.
    pilot.before_frame();
    recorder->frame();
    // True on the first pass, as play time starts at 0; after that a line is due at 5 s, 10 s and
    // so on.
    if (pilot.play_time() >= next_progress) {
      out << pilot.progress_line() << std::endl;
      next_progress += kProgressEvery;
    }
    // Measured on the runtime's clock, not from the level's start: with a 120 s limit the loop
    // gives up after 150 s. The outcome is then still Playing, which counts as failed below.
    if (rt.time().time > limit + kGrace) break;
  }
  const double used = pilot.play_time();
  const bool completed = pilot.outcome() == Outcome::Completed;
  // A run whose asked-for recording or progress could not be written did not do what it was
  // asked, however the level went.
  bool written = true;
  // A failure here is reported but does not end the run, so the recording and the saved progress
  // are still dealt with.
  try {
    recorder->finish();
  } catch (const std::exception& e) {
    err << "pillion autopilot: " << e.what() << std::endl;
    written = false;
  }
  if (auto kept_at = kept->keep(!completed, recorder->written()))
    out << "autopilot: the run's recording: " << kept_at->string() << std::endl;
  if (auto unsaved = unsaved_progress(host->prefs())) {
    err << "pillion autopilot: " << *unsaved << std::endl;
    written = false;
  }
  if (completed) {
    out << fmt::format("autopilot: level {} completed in {:.1f} s of {:.0f} s", run.level, used,
                       limit)
        << std::endl;
    // The level can be reported as completed and the command still return 1, when a write failed.
    return written ? 0 : 1;
  }
  out << fmt::format("autopilot: level {} failed after {:.1f} s of {:.0f} s", run.level, used,
                     limit)
      << std::endl;
  return 1;
}

}  // namespace app::autopilot
