#include "app/scenario/scenario_main.h"

#include <stdlib.h>

#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/engine_host.h"
#include "app/temp_dir.h"
#include "app/register_all.h"
#include "app/scenario/runner.h"
#include "app/scenario/script.h"

namespace app::scenario {
namespace {

namespace fs = std::filesystem;

}  // namespace

int run_scenario_text(const std::string& text, const std::string& label, const ScenarioRun& run,
                      std::ostream& out, std::ostream& err) {
  register_all(engine::Registry::global());
  fs::path assets = run.assets_dir.empty() ? default_assets_dir() : run.assets_dir;
  int scene_count = 0;
  try {
    scene_count =
        static_cast<int>(engine::SceneSystem::read_build_list(build_list_file(assets)).size());
  } catch (const std::exception& e) {
    err << label << ": cannot run: " << e.what() << std::endl;
    return 2;
  }
  ParseResult parsed = parse_script(text, label, {engine::Registry::global(), scene_count});
  if (!parsed.errors.empty()) {
    for (const std::string& e : parsed.errors) err << e << std::endl;
    return 2;
  }
  // A data folder that cannot be used (or no temporary one) is a run that cannot start:
  // nothing of the script has run, so no expectation failed.
  std::optional<TempDir> temp;
  std::optional<EngineHost> host;
  try {
    if (!run.data_dir) temp.emplace("pillion-scenario");
    HostOptions options;
    options.headless = true;
    options.data_dir = run.data_dir ? *run.data_dir : temp->path();
    options.assets_dir = assets;
    options.log_to_stderr = run.log_to_stderr;
    host.emplace(options);
  } catch (const std::exception& e) {
    err << label << ": cannot run: " << e.what() << std::endl;
    return 2;
  }
  try {
    Runner runner(*host, parsed.script, out, err);
    return runner.run();
  } catch (const std::exception& e) {
    err << label << ": the game could not run: " << e.what() << std::endl;
    return 1;
  }
}

int run_scenario_file(const ScenarioRun& run, std::istream& in, std::ostream& out,
                      std::ostream& err) {
  std::stringstream text;
  std::string label = run.file;
  if (run.file == "-") {
    label = "<stdin>";
    text << in.rdbuf();
  } else {
    if (std::filesystem::is_directory(run.file)) {
      err << run.file << ": cannot read the script: it is a folder" << std::endl;
      return 2;
    }
    std::ifstream file(run.file, std::ios::binary);
    if (!file) {
      err << run.file << ": cannot read the script: " << std::strerror(errno) << std::endl;
      return 2;
    }
    text << file.rdbuf();
  }
  return run_scenario_text(text.str(), label, run, out, err);
}

}  // namespace app::scenario
