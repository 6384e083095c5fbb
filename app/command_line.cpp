#include "app/command_line.h"

#include <CLI/CLI.hpp>
#include <ostream>

namespace app {

namespace {

constexpr const char* kUsage =
    "usage: pillion [--level N] [--headless] [--data-dir DIR] [--ads SETTINGS] [--record REC]\n"
    "       pillion scenario FILE|- [--data-dir DIR] [--record REC]\n"
    "       pillion autopilot --level N [--speed X] [--follow-guide] [--data-dir DIR] [--headless]\n"
    "                         [--record REC]\n"
    "       pillion replay REC [--check]\n"
    "       pillion soak [--plays N] [--seed S] [--warmup N] [--verbose] [--data-dir DIR]\n"
    "                    [--record REC]\n"
    "       pillion editor SCENE [--data-dir DIR]\n"
    "       pillion prefs get KEY | prefs set KEY INT | prefs list [--data-dir DIR]\n"
    "       pillion types\n"
    "       pillion --help\n";

}  // namespace

ParsedCommandLine parse_command_line(int argc, const char* const* argv, std::ostream& out,
                                     std::ostream& err) {
  ParsedCommandLine parsed;
  CommandLine& c = parsed.line;
  auto bad_argument = [&](const std::string& reason) {
    err << "pillion: " << reason << "\n" << kUsage;
    parsed.exit_status = 2;
    return parsed;
  };

  CLI::App cli{"Pillion: a bike-taxi driving game. With no command it opens the game window.",
               "pillion"};
  cli.fallthrough();  // --data-dir and --headless work before or after a command

  cli.add_option("--data-dir", c.data_dir,
                 "folder for saved progress and logs (default: the user's data folder; "
                 "scenario runs: a fresh temporary folder)")
      ->type_name("DIR");
  cli.add_flag("--headless", c.headless, "run without a window or sound device");
  cli.add_option("--level", c.level, "play level N (1-10), as when chosen in the menu")
      ->type_name("N")
      ->check(CLI::Range(1, 10));

  std::string record_file;
  auto* record_option =
      cli.add_option("--record", record_file,
                     "write a recording of the run to REC, for `pillion replay` (docs/recording.md)")
          ->type_name("REC");

  std::string ads_text;
  auto* ads_option =
      cli.add_option("--ads", ads_text, ads_sdk::kAdSettingsHelp)->type_name("SETTINGS");

  auto* scenario = cli.add_subcommand(
      "scenario", "run a scenario script headless (exit 0: all held, 1: failures, 2: bad script)");
  scenario->add_option("FILE", c.scenario_file, "the script, or - for standard input")->required();

  auto* autopilot = cli.add_subcommand(
      "autopilot", "let the autopilot play a level (exit 0: completed, 1: failed)");
  autopilot->add_option("--level", c.autopilot_level, "level 1-10")
      ->type_name("N")
      ->required()
      ->check(CLI::Range(1, 10));
  autopilot->add_option("--speed", c.autopilot_speed, "cruising speed in km/h (default 40)")
      ->type_name("X")
      ->check(CLI::Range(5.0f, 120.0f));
  autopilot->add_flag("--follow-guide", c.autopilot_follow_guide,
                      "drive only by what the HUD's route guide shows (pointer, distance, "
                      "objective), with no plan of its own");

  auto* replay = cli.add_subcommand(
      "replay", "play a recording again headless and print the store and the dump it ends with "
                "(exit 0: played or the same end, 1: a different end, 2: a bad recording)");
  replay->add_option("REC", c.replay_file, "the recording")->required();
  replay->add_flag("--check", c.replay_check,
                   "compare the end with the one the recording kept; print the first difference");

  auto* soak = cli.add_subcommand(
      "soak", "play many levels in one game through the menu, watching memory, objects, files, "
              "threads and the store (exit 0: all held, 1: a check failed)");
  soak->add_option("--plays", c.soak_plays, "plays (default 1000)")
      ->type_name("N")
      ->check(CLI::Range(1, 1000000));
  soak->add_option("--seed", c.soak_seed, "the plays' random choices (default 1)")
      ->type_name("S");
  soak->add_option("--warmup", c.soak_warmup,
                   "plays before the baseline (default a tenth of the plays, at least 12)")
      ->type_name("N")
      ->check(CLI::Range(0, 1000000));
  soak->add_flag("--verbose", c.soak_verbose, "print a line for every play");

  auto* editor = cli.add_subcommand("editor", "open a scene file in the level editor");
  editor->add_option("SCENE", c.editor_scene, "scene file")->required();

  auto* prefs = cli.add_subcommand("prefs", "look at or change the saved progress");
  prefs->require_subcommand(1);
  auto* prefs_get = prefs->add_subcommand("get", "print the value of KEY");
  prefs_get->add_option("KEY", c.key)->required();
  auto* prefs_set = prefs->add_subcommand("set", "set KEY to the int INT");
  prefs_set->add_option("KEY", c.key)->required();
  prefs_set->add_option("INT", c.value)->required();
  auto* prefs_list = prefs->add_subcommand("list", "print every key and value");

  auto* types = cli.add_subcommand(
      "types", "print the registered types as JSON: fields with their kinds and enum value names, "
               "class-wide values, handlers (the scene generators read enum names from it)");

  cli.require_subcommand(0, 1);

  try {
    cli.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    parsed.exit_status = cli.exit(e, out, err);
    return parsed;
  } catch (const CLI::CallForAllHelp& e) {
    parsed.exit_status = cli.exit(e, out, err);
    return parsed;
  } catch (const CLI::ParseError& e) {
    return bad_argument(e.what());
  }

  if (ads_option->count() > 0) {
    try {
      c.ads = ads_sdk::parse_ad_settings(ads_text);
    } catch (const ads_sdk::AdSettingsError& e) {
      return bad_argument(std::string("--ads: ") + e.what());
    }
  }
  if (cli.get_option("--data-dir")->count() > 0 && c.data_dir.empty())
    return bad_argument("--data-dir: the folder name is empty");
  bool any_command = !cli.get_subcommands().empty();
  if (c.level && any_command) return bad_argument("--level plays a level and takes no command");
  if (ads_option->count() > 0 && any_command)
    return bad_argument("--ads sets up the ad networks of a played game and takes no command "
                        "(scenario scripts use their `ads` command)");

  if (record_option->count() > 0) {
    if (record_file.empty()) return bad_argument("--record: the file name is empty");
    if (!(*scenario || *autopilot || *soak || !any_command))
      return bad_argument("--record records a played game, a scenario, the autopilot or a soak");
    c.record = record_file;
  }

  if (*scenario) c.command = Command::Scenario;
  else if (*replay) c.command = Command::Replay;
  else if (*soak) c.command = Command::Soak;
  else if (*autopilot) c.command = Command::Autopilot;
  else if (*editor) c.command = Command::Editor;
  else if (*prefs_get) c.command = Command::PrefsGet;
  else if (*prefs_set) c.command = Command::PrefsSet;
  else if (*prefs_list) c.command = Command::PrefsList;
  else if (*types) c.command = Command::Types;
  return parsed;
}

}  // namespace app
