// The pillion command line: play, play one level, run a scenario script, the autopilot, the
// editor, the saved progress tool, and the list of registered types. The commands and their
// options are the table in app/command_line.cpp; each has its run function here. A bad
// argument gets a one-line reason, the usage, and exit status 2.
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <map>

#include "app/autopilot/autopilot.h"
#include "app/command_line.h"
#include "app/play.h"
#include "app/engine_host.h"
#include "app/prefs_tool.h"
#include "app/replay/replay_main.h"
#include "app/scenario/scenario_main.h"
#include "app/soak/soak.h"
#include "engine/core/platform.h"
#include "engine/render/capture.h"
#include "engine/render/window.h"
#include "game/all_types/register_all.h"
#include "kits/ads_sdk/settings.h"

namespace {

using app::cli::Arguments;

// Made absolute once, at start: the store, the log and every path the game hands on (a
// screenshot it opens) then name the same folder, and a relative one is not refused.
void make_data_dir_absolute(const app::cli::CommandSpec& command, Arguments& a) {
  auto declared = [](const app::cli::Option& o) { return o.name == "--data-dir"; };
  if (std::none_of(command.options.begin(), command.options.end(), declared) ||
      !a.has("--data-dir"))
    return;
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(a.text("--data-dir"), ec);
  if (!ec) a.set("--data-dir", absolute.lexically_normal().string());
}

// --data-dir, or the user's data folder.
std::filesystem::path data_dir(const Arguments& a) {
  return a.has("--data-dir") ? std::filesystem::path(a.text("--data-dir"))
                             : engine::default_data_dir();
}

std::optional<std::filesystem::path> optional_path(const Arguments& a, std::string_view name) {
  if (auto text = a.optional_text(name)) return std::filesystem::path(*text);
  return std::nullopt;
}

int run_play(const Arguments& a) {
  app::PlayOptions play;
  play.data_dir = data_dir(a);
  play.headless = a.flag("--headless");
  if (a.has("--level")) play.level = static_cast<int>(a.integer("--level"));
  if (a.has("--ads")) play.ads = ads_sdk::parse_ad_settings(a.text("--ads"));
  play.record = optional_path(a, "--record");
  return app::play(play);
}

int run_scenario(const Arguments& a) {
  app::scenario::ScenarioRun run;
  run.file = a.text("FILE");
  run.data_dir = optional_path(a, "--data-dir");
  run.record = optional_path(a, "--record");
  return app::scenario::run_scenario_file(run, std::cin, std::cout, std::cerr);
}

int run_autopilot(const Arguments& a) {
  app::autopilot::Run run;
  run.level = static_cast<int>(a.integer("--level"));
  run.settings.cruise_kmh = static_cast<float>(a.number("--speed"));
  run.follow_guide = a.flag("--follow-guide");
  run.data_dir = a.optional_text("--data-dir");
  run.record = optional_path(a, "--record");
  run.headless = a.flag("--headless") || !engine::Window::display_available();
  if (run.headless) return app::autopilot::run_headless(run, std::cout, std::cerr);
  return app::play_autopilot(run, data_dir(a));
}

int run_replay(const Arguments& a) {
  app::replay::ReplayRun run;
  run.file = a.text("REC");
  run.check = a.flag("--check");
  return app::replay::run_replay(run, std::cout, std::cerr);
}

int run_soak(const Arguments& a) {
  app::soak::Options soak;
  soak.plays = static_cast<int>(a.integer("--plays"));
  soak.seed = a.seed("--seed");
  if (a.has("--warmup")) soak.warmup = static_cast<int>(a.integer("--warmup"));
  soak.verbose = a.flag("--verbose");
  soak.data_dir = optional_path(a, "--data-dir");
  soak.record = optional_path(a, "--record");
  return app::soak::run(soak, std::cout, std::cerr);
}

int run_editor(const Arguments& a) {
  if (a.has("--script"))
    return app::edit_by_script(data_dir(a), a.text("SCENE"), a.text("--script"), a.flag("--save"));
  return app::edit(data_dir(a), a.text("SCENE"));
}

int run_prefs_get(const Arguments& a) {
  return app::prefs_get(data_dir(a), a.text("KEY"), std::cout, std::cerr);
}

int run_prefs_set(const Arguments& a) {
  return app::prefs_set(data_dir(a), a.text("KEY"), static_cast<int32_t>(a.integer("INT")),
                        std::cout, std::cerr);
}

int run_prefs_list(const Arguments& a) {
  return app::prefs_list(data_dir(a), std::cout, std::cerr);
}

int run_types(const Arguments&) {
  game::register_all(engine::Registry::global());
  std::cout << engine::Registry::global().describe_types().dump(1) << std::endl;
  return 0;
}

// Each command of the table, by name, and what runs it.
const std::map<std::string_view, int (*)(const Arguments&)> kRun = {
    {"", run_play},
    {"scenario", run_scenario},
    {"autopilot", run_autopilot},
    {"replay", run_replay},
    {"soak", run_soak},
    {"editor", run_editor},
    {"prefs get", run_prefs_get},
    {"prefs set", run_prefs_set},
    {"prefs list", run_prefs_list},
    {"types", run_types},
};

}  // namespace

int main(int argc, char** argv) {
  // A file-size limit makes a write fail (EFBIG) instead of killing the game: every writer
  // checks its writes and keeps the old file whole.
  std::signal(SIGXFSZ, SIG_IGN);
  app::cli::ParsedCommandLine parsed =
      app::cli::parse_command_line(argc, argv, std::cout, std::cerr);
  if (parsed.exit_status) return *parsed.exit_status;
  make_data_dir_absolute(*parsed.command, parsed.args);
  // Screenshots: with the window's renderer, or headless with a hidden GL context.
  app::set_picture_capture_maker(
      [](engine::Runtime& rt) { return std::make_unique<engine::GlPictureCapture>(rt); });
  auto run = kRun.find(parsed.command->name);
  if (run == kRun.end()) {
    std::cerr << "pillion " << parsed.command->name << ": not built into this program"
              << std::endl;
    return 2;
  }
  return run->second(parsed.args);
}
