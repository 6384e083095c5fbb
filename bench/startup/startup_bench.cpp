// Starting the game and loading a level, each timed in fresh processes (child_runs.h):
//
//   BM_ColdStartHeadless  process start to the end of the first menu frame, no window
//                         (target: within 20 ms)
//   BM_ColdStartWindow    process start to the first menu frame shown in the game window
//                         (target: within 150 ms under the software renderer)
//   BM_LevelStartWindow   `pillion --level 1`: process start to the level's first picture shown
//                         in the window (target: within 250 ms)
//   BM_MenuToLevel        in the window: a level button pressed in the menu until the level's
//                         first frame is shown (target: under 250 ms), and the longest frame
//                         of the menu while it loads and of the level's first 2 s (target: no
//                         frame over 100 ms); beside them the frame that swaps the level in (the
//                         game's window holds the loading screen for it); and the level's frame
//                         over its first 2 s: the median and 95th percentile (targets under the
//                         software renderer: 25 and 33 ms at 1280x720, a median of 33 ms at
//                         1920x1080) and the main thread's CPU time a frame (update, UI and
//                         submit; target: 3 ms). At 1280x720 and, with /1080, at 1920x1080.
//   BM_LevelPeakMemory    peak resident memory of a process playing a level, headless and in
//                         the window (target: under 200 MB)
//
// Each iteration is one process; the figures are the median of the runs (min beside it).
// The window cases need a display (run under `xvfb-run -a` on a machine without one).
// The file cache is warm: the program and the assets were read by the runs before.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/temp_dir.h"
#include "bench/startup/child_runs.h"

extern char** environ;

namespace {

using Figures = std::map<std::string, double>;

std::string self_path;

// Starts this program again for one run; returns its figures, plus "spawned_at_ns".
bool run_in_child(const std::string& run, const std::string& dir, Figures& figures) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> args{self_path, "--child", run, dir};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const long long spawned = startup_bench::monotonic_ns();
  int rc = posix_spawn(&pid, self_path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return false;
  }
  std::string text;
  char buffer[512];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  std::istringstream lines(text);
  std::string name;
  double value = 0;
  while (lines >> name >> value) figures[name] = value;
  figures["spawned_at_ns"] = static_cast<double>(spawned);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool has_display() {
  return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

// Runs `run` once per iteration on one data folder (the first run, which makes the store,
// is not timed) and reports the median and minimum of each figure `pick` takes from a run.
void time_runs(benchmark::State& state, const std::string& run,
               const std::vector<std::string>& names,
               const std::function<Figures(const Figures&)>& pick) {
  app::TempDir dir("pillion-bench-start");
  Figures warm;
  if (!run_in_child(run, dir.path().string(), warm)) {
    state.SkipWithError(("the run '" + run + "' failed").c_str());
    return;
  }
  std::map<std::string, std::vector<double>> values;
  for (auto _ : state) {
    Figures f;
    if (!run_in_child(run, dir.path().string(), f)) {
      state.SkipWithError(("the run '" + run + "' failed").c_str());
      return;
    }
    Figures picked = pick(f);
    for (const auto& [k, v] : picked) values[k].push_back(v);
    state.SetIterationTime(picked.count(names[0]) ? picked[names[0]] / 1000.0 : 0);
  }
  for (const std::string& name : names) {
    std::vector<double>& v = values[name];
    if (v.empty()) continue;
    std::sort(v.begin(), v.end());
    state.counters[name] = v[v.size() / 2];
    state.counters[name + "_min"] = v.front();
  }
}

Figures start_time(const Figures& f) {
  return {{"start_ms", (f.at("first_frame_at_ns") - f.at("spawned_at_ns")) / 1e6}};
}

void BM_ColdStartHeadless(benchmark::State& state) {
  time_runs(state, "headless-start", {"start_ms"}, start_time);
}
BENCHMARK(BM_ColdStartHeadless)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

void BM_ColdStartWindow(benchmark::State& state) {
  if (!has_display()) {
    state.SkipWithError("no display (run under xvfb-run -a)");
    return;
  }
  time_runs(state, "window-start", {"start_ms"}, start_time);
}
BENCHMARK(BM_ColdStartWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

void BM_LevelStartWindow(benchmark::State& state) {
  if (!has_display()) {
    state.SkipWithError("no display (run under xvfb-run -a)");
    return;
  }
  time_runs(state, "window-level-start", {"start_ms"}, start_time);
}
BENCHMARK(BM_LevelStartWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

void BM_MenuToLevel(benchmark::State& state, const std::string& run) {
  if (!has_display()) {
    state.SkipWithError("no display (run under xvfb-run -a)");
    return;
  }
  time_runs(
      state, run,
      {"load_ms", "menu_longest_frame_ms", "loading_longest_frame_ms", "level_longest_frame_ms",
       "swap_frame_ms", "level_median_frame_ms", "level_p95_frame_ms", "level_main_thread_ms"},
      [](const Figures& f) {
        Figures out = f;
        out.erase("spawned_at_ns");
        return out;
      });
}
BENCHMARK_CAPTURE(BM_MenuToLevel, 720, std::string("window-load"))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_MenuToLevel, 1080, std::string("window-load-1080"))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_LevelPeakMemory(benchmark::State& state, const std::string& run) {
  if (run == "window-level" && !has_display()) {
    state.SkipWithError("no display (run under xvfb-run -a)");
    return;
  }
  time_runs(state, run, {"peak_rss_mb"}, [](const Figures& f) {
    return Figures{{"peak_rss_mb", f.at("peak_rss_mb")}};
  });
}
BENCHMARK_CAPTURE(BM_LevelPeakMemory, headless, std::string("headless-level"))
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_LevelPeakMemory, window, std::string("window-level"))
    ->UseManualTime()
    ->Iterations(3);

// Prints the usual table, then each figure beside its target.
class TargetReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> figures;
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs)
      for (const auto& [name, counter] : r.counters)
        figures[r.run_name.function_name + " " + name] = counter.value;
  }
  // A figure shown for reference, without a target of its own.
  void reference(const std::string& key, const char* label, const char* unit) {
    auto it = figures.find(key);
    if (it != figures.end()) std::printf("%-44s %8.1f %s (reference)\n", label, it->second, unit);
  }
  void line(const std::string& key, const char* label, const char* unit, double target) {
    auto it = figures.find(key);
    if (it == figures.end()) return;
    std::printf("%-44s %8.1f %s (target: at most %.0f)%s\n", label, it->second, unit, target,
                it->second <= target ? "" : "  MISSED");
  }
};

}  // namespace

int main(int argc, char** argv) {
  self_path = std::filesystem::canonical("/proc/self/exe").string();
  if (argc == 4 && std::string(argv[1]) == "--child")
    return startup_bench::run_child(argv[2], argv[3], std::cout);
  benchmark::Initialize(&argc, argv);
  TargetReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  reporter.line("BM_ColdStartHeadless start_ms", "cold start to the first menu frame, headless",
                "ms", 20);
  reporter.line("BM_ColdStartWindow start_ms", "cold start to the first menu frame, window", "ms",
                150);
  reporter.line("BM_LevelStartWindow start_ms", "--level 1 to its first frame, window", "ms", 250);
  reporter.line("BM_MenuToLevel/720 load_ms", "menu to level load", "ms", 250);
  reporter.line("BM_MenuToLevel/720 menu_longest_frame_ms", "longest menu frame before loading",
                "ms", 100);
  reporter.line("BM_MenuToLevel/720 loading_longest_frame_ms",
                "longest frame while the level loads", "ms", 100);
  reporter.line("BM_MenuToLevel/720 level_longest_frame_ms",
                "longest frame of the level's first 2 s", "ms", 100);
  reporter.reference("BM_MenuToLevel/720 swap_frame_ms",
                     "  of which the frame that swaps the level in", "ms");
  reporter.line("BM_MenuToLevel/720 level_median_frame_ms", "level frame 1280x720, median", "ms",
                25);
  reporter.line("BM_MenuToLevel/720 level_p95_frame_ms", "level frame 1280x720, 95th percentile",
                "ms", 33);
  reporter.line("BM_MenuToLevel/720 level_main_thread_ms", "main thread a level frame, 1280x720",
                "ms", 3);
  reporter.line("BM_MenuToLevel/1080 level_median_frame_ms", "level frame 1920x1080, median", "ms",
                33);
  reporter.line("BM_MenuToLevel/1080 level_main_thread_ms",
                "main thread a level frame, 1920x1080", "ms", 3);
  reporter.line("BM_LevelPeakMemory/headless peak_rss_mb", "peak memory of a level, headless", "MB",
                200);
  reporter.line("BM_LevelPeakMemory/window peak_rss_mb", "peak memory of a level, window", "MB",
                200);
  benchmark::Shutdown();
  return 0;
}
