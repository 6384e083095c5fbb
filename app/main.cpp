// The pillion command line: play, play one level, run a scenario script, the autopilot, the
// editor, the saved progress tool, and the list of registered types. A bad argument gets a
// one-line reason, the usage, and exit status 2.
#include <CLI/CLI.hpp>
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>

#include "app/autopilot/autopilot.h"
#include "app/play.h"
#include "app/prefs_tool.h"
#include "app/register_all.h"
#include "app/scenario/scenario_main.h"
#include "engine/core/platform.h"
#include "engine/render/window.h"
#include "kits/ads_sdk/settings.h"

namespace {

constexpr const char* kUsage =
    "usage: pillion [--level N] [--headless] [--data-dir DIR] [--ads SETTINGS]\n"
    "       pillion scenario FILE|- [--data-dir DIR]\n"
    "       pillion autopilot --level N [--speed X] [--data-dir DIR] [--headless]\n"
    "       pillion editor SCENE [--data-dir DIR]\n"
    "       pillion prefs get KEY | prefs set KEY INT | prefs list [--data-dir DIR]\n"
    "       pillion types\n"
    "       pillion --help\n";

int bad_argument(const std::string& reason) {
  std::cerr << "pillion: " << reason << "\n" << kUsage;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"Pillion: a bike-taxi driving game. With no command it opens the game window.",
               "pillion"};
  cli.fallthrough();  // --data-dir and --headless work before or after a command

  std::string data_dir;
  bool headless = false;
  std::optional<int> level;
  cli.add_option("--data-dir", data_dir,
                 "folder for saved progress and logs (default: the user's data folder; "
                 "scenario runs: a fresh temporary folder)")
      ->type_name("DIR");
  cli.add_flag("--headless", headless, "run without a window or sound device");
  cli.add_option("--level", level, "play level N (1-10), as when chosen in the menu")
      ->type_name("N")
      ->check(CLI::Range(1, 10));

  std::string ads_text;
  auto* ads_option =
      cli.add_option("--ads", ads_text, ads_sdk::kAdSettingsHelp)->type_name("SETTINGS");

  std::string scenario_file;
  auto* scenario = cli.add_subcommand(
      "scenario", "run a scenario script headless (exit 0: all held, 1: failures, 2: bad script)");
  scenario->add_option("FILE", scenario_file, "the script, or - for standard input")->required();

  int autopilot_level = 0;
  float autopilot_speed = 40.0f;
  auto* autopilot = cli.add_subcommand(
      "autopilot", "let the autopilot play a level (exit 0: completed, 1: failed)");
  autopilot->add_option("--level", autopilot_level, "level 1-10")
      ->type_name("N")
      ->required()
      ->check(CLI::Range(1, 10));
  autopilot->add_option("--speed", autopilot_speed, "cruising speed in km/h (default 40)")
      ->type_name("X")
      ->check(CLI::Range(5.0f, 120.0f));

  std::string editor_scene;
  auto* editor = cli.add_subcommand("editor", "open a scene file in the level editor");
  editor->add_option("SCENE", editor_scene, "scene file")->required();

  auto* prefs = cli.add_subcommand("prefs", "look at or change the saved progress");
  prefs->require_subcommand(1);
  std::string key;
  int32_t value = 0;
  auto* prefs_get = prefs->add_subcommand("get", "print the value of KEY");
  prefs_get->add_option("KEY", key)->required();
  auto* prefs_set = prefs->add_subcommand("set", "set KEY to the int INT");
  prefs_set->add_option("KEY", key)->required();
  prefs_set->add_option("INT", value)->required();
  auto* prefs_list = prefs->add_subcommand("list", "print every key and value");

  auto* types = cli.add_subcommand(
      "types", "print the registered types as JSON: fields with their kinds and enum value names, "
               "class-wide values, handlers (the scene generators read enum names from it)");

  cli.require_subcommand(0, 1);

  try {
    cli.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return cli.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return cli.exit(e);
  } catch (const CLI::ParseError& e) {
    return bad_argument(e.what());
  }

  ads_sdk::AdSettings ads;
  if (ads_option->count() > 0) {
    try {
      ads = ads_sdk::parse_ad_settings(ads_text);
    } catch (const ads_sdk::AdSettingsError& e) {
      return bad_argument(std::string("--ads: ") + e.what());
    }
  }
  if (cli.get_option("--data-dir")->count() > 0 && data_dir.empty())
    return bad_argument("--data-dir: the folder name is empty");
  bool any_command = !cli.get_subcommands().empty();
  if (level && any_command) return bad_argument("--level plays a level and takes no command");
  if (ads_option->count() > 0 && any_command)
    return bad_argument("--ads sets up the ad networks of a played game and takes no command "
                        "(scenario scripts use their `ads` command)");
  std::filesystem::path dir =
      data_dir.empty() ? engine::default_data_dir() : std::filesystem::path(data_dir);

  if (*scenario) {
    app::scenario::ScenarioRun run;
    run.file = scenario_file;
    if (!data_dir.empty()) run.data_dir = data_dir;
    return app::scenario::run_scenario_file(run, std::cin, std::cout, std::cerr);
  }
  if (*autopilot) {
    app::autopilot::Run run;
    run.level = autopilot_level;
    run.settings.cruise_kmh = autopilot_speed;
    if (!data_dir.empty()) run.data_dir = data_dir;
    run.headless = headless || !engine::Window::display_available();
    if (run.headless) return app::autopilot::run_headless(run, std::cout, std::cerr);
    return app::play_autopilot(run, dir);
  }
  if (*editor) return app::edit(dir, editor_scene);
  if (*prefs_get) return app::prefs_get(dir, key, std::cout, std::cerr);
  if (*prefs_set) return app::prefs_set(dir, key, value, std::cout, std::cerr);
  if (*prefs_list) return app::prefs_list(dir, std::cout, std::cerr);
  if (*types) {
    app::register_all(engine::Registry::global());
    std::cout << engine::Registry::global().describe_types().dump(1) << std::endl;
    return 0;
  }

  app::PlayOptions play;
  play.data_dir = dir;
  play.headless = headless;
  play.level = level;
  play.ads = ads;
  return app::play(play);
}
