/*
 * Takes a scenario script from a path or a stream to an exit status. run_scenario_file loads the
 * text and hands it to run_scenario_text, which parses it, builds a headless host and lets a
 * Runner drive that host through HostedGame. Status 2 means the script could not be read, parsed,
 * set up or run; 1 means an expectation failed, the game threw or progress was left unsaved. The
 * stages run in a fixed order, cheapest checks first, so a script with parse errors never gets a
 * host built for it.
 */
#include "app/scenario/scenario_main.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/engine_host.h"
#include "app/replay/session.h"
#include "app/scenario/runner.h"
#include "app/scenario/script.h"
#include "app/temp_dir.h"
#include "app/unsaved_progress.h"
#include "game/all_types/register_all.h"

namespace app::scenario {
namespace {

namespace fs = std::filesystem;

// Reads the whole script, refusing one over kMaxScriptBytes (a device such as /dev/zero never
// ends) and reporting read errors (/proc/self/mem) instead of running what came before them.
bool read_script_file(const std::string& file, std::string& text, std::string& error) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  char buf[1 << 16];
  bool ok = true;
  while (true) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    // A signal can interrupt read before any data arrives; that is no failure, so the same read is
    // tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Opening a folder read-only succeeds, so a folder given as the script is noticed only here,
      // at the first read.
      error = errno == EISDIR ? "it is a folder" : std::strerror(errno);
      ok = false;
      break;
    }
    if (n == 0) break;
    // Checked before the append, so `text` never grows past the limit, while a script of exactly
    // kMaxScriptBytes is accepted.
    if (text.size() + static_cast<size_t>(n) > kMaxScriptBytes) {
      error = "the script is larger than " + std::to_string(kMaxScriptBytes >> 20) + " MiB";
      ok = false;
      break;
    }
    text.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return ok;
}

bool read_script_stream(std::istream& in, std::string& text, std::string& error) {
  char buf[1 << 16];
  // The last, short read sets both eof and fail, yet gcount still tells how many bytes arrived, so
  // they are appended before the loop ends. A 70000-byte script comes as 65536 bytes, then 4464.
  while (in) {
    in.read(buf, sizeof buf);
    if (text.size() + static_cast<size_t>(in.gcount()) > kMaxScriptBytes) {
      error = "the script is larger than " + std::to_string(kMaxScriptBytes >> 20) + " MiB";
      return false;
    }
    text.append(buf, static_cast<size_t>(in.gcount()));
  }
  // eof and fail are the normal end of input here; only bad means that reading itself broke.
  if (in.bad()) {
    error = "reading standard input failed";
    return false;
  }
  return true;
}

// The game an EngineHost assembled, as the runner drives it, through the recording when one
// is made.
class HostedGame : public ScriptedGame {
 public:
  // `recorder` is null when nothing is recorded. Neither pointer nor reference is owned, so both
  // objects must outlive this one.
  HostedGame(EngineHost& host, replay::Recorder* recorder) : host_(host), recorder_(recorder) {}
  engine::Runtime& runtime() override { return host_.runtime(); }
  engine::SceneSystem& scenes() override { return host_.scenes(); }
  engine::Prefs& prefs() override { return host_.prefs(); }
  ads_sdk::AdSimulation& ads() override { return host_.ads(); }
  void launch(int build_index) override { host_.launch(build_index); }
  void launch_file(const fs::path& file) override { host_.launch_file(file); }
  void frame() override {
    if (recorder_)
      recorder_->frame();
    else
      host_.runtime().frame();
  }
  void record(const replay::Event& event) override {
    // Without a recorder the event is dropped, so callers need not ask whether a recording is
    // being made.
    if (recorder_) recorder_->event(event);
  }

 private:
  EngineHost& host_;
  replay::Recorder* recorder_;
};

// The first kMaxReportedErrors errors, then how many more there were: a file that is no
// script at all (garbage on standard input) gives a page, not thousands of lines.
void report_errors(const std::vector<std::string>& errors, std::ostream& err) {
  for (size_t i = 0; i < errors.size() && i < kMaxReportedErrors; ++i) err << errors[i] << "\n";
  // With three errors over the limit this says "... and 3 more bad lines"; at exactly the limit it
  // prints nothing.
  if (errors.size() > kMaxReportedErrors)
    err << "... and " << errors.size() - kMaxReportedErrors << " more bad lines\n";
  err.flush();
}

}  // namespace

int run_scenario_text(const std::string& text, const std::string& label, const ScenarioRun& run,
                      std::ostream& out, std::ostream& err) {
  // Must come before parsing, which checks the script's types and fields against this registry.
  game::register_all(engine::Registry::global());
  fs::path assets = run.assets_dir.empty() ? default_assets_dir() : run.assets_dir;
  int scene_count = 0;
  try {
    scene_count =
        static_cast<int>(engine::SceneSystem::read_build_list(build_list_file(assets)).size());
  } catch (const std::exception& e) {
    err << label << ": cannot run: " << e.what() << std::endl;
    return 2;
  }
  // "tests/a.txt" gives "tests"; a bare "a.txt" gives an empty path, the same as standard input.
  fs::path script_dir = run.file == "-" ? fs::path() : fs::path(run.file).parent_path();
  ParseResult parsed =
      parse_script(text, label, {engine::Registry::global(), scene_count, script_dir});
  if (!parsed.errors.empty()) {
    report_errors(parsed.errors, err);
    return 2;
  }
  if (run.record) {
    // The loop goes on after the first refusal, so one attempt lists every command that stands in
    // the way.
    bool recordable = true;
    for (const Command& c : parsed.script.commands) {
      if (c.spec->not_recordable.empty()) continue;
      err << label << ":" << c.line << ": --record: " << c.spec->not_recordable
          << ", so a recording could not replay it" << std::endl;
      recordable = false;
    }
    if (!recordable) return 2;
  }
  // A data folder that cannot be used (or no temporary one) is a run that cannot start:
  // nothing of the script has run, so no expectation failed.
  std::optional<TempDir> temp;
  // Declared after `temp` and before `recorder`: destruction runs in reverse, so the recorder goes
  // before the host it uses, and the host before the TempDir whose path it was given.
  std::optional<EngineHost> host;
  try {
    // `temp` is filled only when no data folder was given, which is the one case where its path is
    // read below.
    if (!run.data_dir) temp.emplace("pillion-scenario");
    HostOptions options;
    options.headless = true;
    options.data_dir = run.data_dir ? *run.data_dir : temp->path();
    options.assets_dir = assets;
    options.log_to_stderr = run.log_to_stderr;
    options.keep_log_lines = true;  // expect-log and expect-no-log read them
    host.emplace(options);
  } catch (const std::exception& e) {
    err << label << ": cannot run: " << e.what() << std::endl;
    return 2;
  }
  std::optional<replay::Recorder> recorder;
  if (run.record) {
    try {
      recorder.emplace(*host, *run.record, "scenario", "pillion scenario " + label);
    } catch (const std::exception& e) {
      err << label << ": cannot run: " << e.what() << std::endl;
      return 2;
    }
  }
  try {
    HostedGame game(*host, recorder ? &*recorder : nullptr);
    Runner runner(game, parsed.script, out, err);
    int status = runner.run();
    // Reached after failed expectations and stopped runs too, so their recordings are also
    // finished; an exception escaping run() skips it.
    if (recorder) recorder->finish();
    if (auto unsaved = unsaved_progress(host->prefs())) {
      err << label << ": " << *unsaved << std::endl;
      // Unsaved progress turns a 0 into 1 but leaves a 1 or 2 from the runner as it is.
      return status ? status : 1;
    }
    return status;
  } catch (const std::exception& e) {
    // Runner::frame handles exceptions from frames itself; what arrives here was thrown elsewhere,
    // such as by a command or while finishing the recording.
    err << label << ": the game could not run: " << e.what() << std::endl;
    return 1;
  }
}

int run_scenario_file(const ScenarioRun& run, std::istream& in, std::ostream& out,
                      std::ostream& err) {
  std::string text, error;
  std::string label = run.file == "-" ? "<stdin>" : run.file;
  // `in` is read only when the file is "-"; otherwise it is left untouched.
  bool read = run.file == "-" ? read_script_stream(in, text, error)
                              : read_script_file(run.file, text, error);
  if (!read) {
    err << label << ": cannot read the script: " << error << std::endl;
    return 2;
  }
  return run_scenario_text(text, label, run, out, err);
}

}  // namespace app::scenario
