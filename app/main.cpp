// The pillion command line: play, play one level, run a scenario script, the autopilot, the
// editor, the saved progress tool, and the list of registered types. A bad argument gets a
// one-line reason, the usage, and exit status 2 (app/command_line.cpp).
#include <filesystem>
#include <iostream>

#include "app/autopilot/autopilot.h"
#include "app/command_line.h"
#include "app/engine_host.h"
#include "app/play.h"
#include "app/prefs_tool.h"
#include "app/replay/replay_main.h"
#include "app/scenario/scenario_main.h"
#include "app/soak/soak.h"
#include "engine/core/platform.h"
#include "engine/render/capture.h"
#include "engine/render/window.h"
#include "game/all_types/register_all.h"

int main(int argc, char** argv) {
  app::ParsedCommandLine parsed = app::parse_command_line(argc, argv, std::cout, std::cerr);
  if (parsed.exit_status) return *parsed.exit_status;
  const app::CommandLine& c = parsed.line;
  // Screenshots: with the window's renderer, or headless with a hidden GL context.
  app::set_picture_capture_maker(
      [](engine::Runtime& rt) { return std::make_unique<engine::GlPictureCapture>(rt); });
  std::filesystem::path dir =
      c.data_dir.empty() ? engine::default_data_dir() : std::filesystem::path(c.data_dir);

  switch (c.command) {
    case app::Command::Scenario: {
      app::scenario::ScenarioRun run;
      run.file = c.scenario_file;
      if (!c.data_dir.empty()) run.data_dir = c.data_dir;
      if (c.record) run.record = *c.record;
      return app::scenario::run_scenario_file(run, std::cin, std::cout, std::cerr);
    }
    case app::Command::Autopilot: {
      app::autopilot::Run run;
      run.level = c.autopilot_level;
      run.settings.cruise_kmh = c.autopilot_speed;
      if (!c.data_dir.empty()) run.data_dir = c.data_dir;
      if (c.record) run.record = *c.record;
      run.headless = c.headless || !engine::Window::display_available();
      if (run.headless) return app::autopilot::run_headless(run, std::cout, std::cerr);
      return app::play_autopilot(run, dir);
    }
    case app::Command::Replay: {
      app::replay::ReplayRun run;
      run.file = c.replay_file;
      run.check = c.replay_check;
      return app::replay::run_replay(run, std::cout, std::cerr);
    }
    case app::Command::Soak: {
      app::soak::Options soak;
      soak.plays = c.soak_plays;
      soak.seed = c.soak_seed;
      soak.warmup = c.soak_warmup;
      soak.verbose = c.soak_verbose;
      if (!c.data_dir.empty()) soak.data_dir = c.data_dir;
      if (c.record) soak.record = *c.record;
      return app::soak::run(soak, std::cout, std::cerr);
    }
    case app::Command::Editor:
      return app::edit(dir, c.editor_scene);
    case app::Command::PrefsGet:
      return app::prefs_get(dir, c.key, std::cout, std::cerr);
    case app::Command::PrefsSet:
      return app::prefs_set(dir, c.key, c.value, std::cout, std::cerr);
    case app::Command::PrefsList:
      return app::prefs_list(dir, std::cout, std::cerr);
    case app::Command::Types:
      game::register_all(engine::Registry::global());
      std::cout << engine::Registry::global().describe_types().dump(1) << std::endl;
      return 0;
    case app::Command::Play:
      break;
  }
  app::PlayOptions play;
  play.data_dir = dir;
  play.headless = c.headless;
  play.level = c.level;
  play.ads = c.ads;
  if (c.record) play.record = *c.record;
  return app::play(play);
}
