#include "app/soak/soak.h"

#include <fmt/format.h>

#include <algorithm>
#include <ostream>
#include <set>
#include <vector>

#include "app/engine_host.h"
#include "app/register_all.h"
#include "app/replay/kept_recording.h"
#include "app/replay/session.h"
#include "app/soak/process_stats.h"
#include "app/soak/soak_player.h"
#include "app/temp_dir.h"
#include "game/ads/vidnet_ads.h"
#include "game/progress/progress_keys.h"

namespace app::soak {
namespace {

constexpr double kMemoryTolerance = 0.05;  // resident memory may move 5 % from the baseline
constexpr int kReportEvery = 100;          // plays between progress lines

// AddressSanitizer keeps freed memory in quarantine, so the resident size says nothing there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMemoryMeasurable = false;
#else
constexpr bool kMemoryMeasurable = true;
#endif

// Taken each time the level selection is reached.
struct Sample {
  int plays = 0;
  size_t levels_seen = 0;  // different levels played so far
  ProcessStats process;
  size_t objects = 0;
  size_t components = 0;
  size_t routines = 0;
  size_t video_guard_routines = 0;  // the video network's never-ending guard-clearing chains
  size_t timed_calls = 0;
};

Sample take_sample(engine::Runtime& rt, int plays) {
  // Freed memory goes back to the system first, so the sample shows the memory in use rather
  // than the allocator's high-water mark (a restart holds two level scenes for a moment). The
  // last scene's parsed file is freed on a thread of its own: let it finish first, or a sample
  // taken while it works counts one thread more (seen under AddressSanitizer, where it is slow).
  rt.wait_for_background_release();
  return_free_memory();
  Sample s;
  s.plays = plays;
  s.process = process_stats();
  s.objects = rt.object_count();
  s.components = rt.all_components<engine::Component>().size();
  s.routines = rt.routine_count();
  for (game::VidnetAds* v : rt.all_components<game::VidnetAds>())
    s.video_guard_routines += rt.routine_count(*v);
  s.timed_calls = rt.invoke_count();
  return s;
}

std::string describe(const Sample& s) {
  return fmt::format("after {} plays: RSS {:.1f} MiB (heap in use {:.2f} MiB), {} objects, {} "
                     "components, {} routines ({} of them video guard chains), {} timed calls, "
                     "{} open files, {} threads",
                     s.plays, s.process.rss_bytes / 1048576.0, s.process.heap_in_use / 1048576.0,
                     s.objects, s.components, s.routines, s.video_guard_routines, s.timed_calls,
                     s.process.open_files, s.process.threads);
}

// What the store must hold after these plays, from a fresh install.
std::vector<std::string> check_store(engine::Runtime& rt, engine::Prefs& prefs,
                                     const SoakPlayer& player) {
  std::vector<std::string> problems;
  std::set<int> completed;
  int completions = 0;
  for (const PlayResult& r : player.results())
    if (r.completed) {
      completed.insert(r.level);
      ++completions;
    }
  auto expect = [&](std::string_view key, std::optional<int> want) {
    const bool has = prefs.has_key(key);
    if (!want && has)
      problems.push_back(fmt::format("the store holds {} = {}; no play wrote it", key,
                                     prefs.get_int(key)));
    else if (want && (!has || prefs.get_int(key) != *want))
      problems.push_back(fmt::format("the store holds {} = {}, the plays imply {}", key,
                                     has ? std::to_string(prefs.get_int(key)) : "nothing", *want));
  };
  // The gift sets the cash to 100 before any level is played; each completion pays 200.
  const int cash = (player.gift_claimed() ? 100 : 0) + 200 * completions;
  expect(game::keys::kCash, cash > 0 || prefs.has_key(game::keys::kCash) ? std::optional(cash)
                                                                          : std::nullopt);
  const int highest = completed.empty() ? 0 : *completed.rbegin();
  expect(game::keys::kLockLevel, highest > 0 ? std::optional(highest) : std::nullopt);
  for (int n = 1; n <= game::keys::kLevelCount; ++n)
    expect(game::keys::level_marker_key(n),
           completed.count(n) ? std::optional(1) : std::nullopt);
  // The levels open in the menu: up to one past the highest completed.
  for (int n = 2; n <= game::keys::kLevelCount; ++n) {
    engine::GameObject* lock =
        rt.find_by_path(fmt::format("/Canvas/LevelSelection/Levels/Lock{}", n));
    const bool locked = lock && lock->active_in_hierarchy();
    if (locked != (n > highest + 1))
      problems.push_back(fmt::format("the level selection shows level {} {}, the plays imply {}",
                                     n, locked ? "locked" : "open",
                                     n > highest + 1 ? "locked" : "open"));
  }
  return problems;
}

}  // namespace

int run(const Options& options, std::ostream& out, std::ostream& err) {
  register_all(engine::Registry::global());
  // The default warm-up leaves at least one play after it to measure.
  const int default_warmup = std::min(std::max(12, options.plays / 10), options.plays - 1);
  const int warmup = options.warmup >= 0 ? options.warmup : std::max(0, default_warmup);
  if (options.warmup < 0 && default_warmup < 12)
    out << "soak: a warm-up of " << warmup << " plays, to leave plays after it to measure"
        << std::endl;
  std::optional<TempDir> temp;
  std::optional<EngineHost> host;
  std::optional<replay::KeptRecording> kept;
  std::optional<replay::Recorder> recorder;
  try {
    if (!options.data_dir) temp.emplace("pillion-soak");
    HostOptions host_options;
    host_options.headless = true;
    host_options.data_dir = options.data_dir ? *options.data_dir : temp->path();
    host_options.log_to_stderr = false;
    host.emplace(host_options);
    // A fresh install.
    host->prefs().clear();
    host->prefs().flush();
    kept.emplace(options.record, "pillion-soak");
    recorder.emplace(*host, kept->file(), "soak",
                     fmt::format("pillion soak --plays {} --seed {}", options.plays, options.seed));
    recorder->event(replay::Event::launch(0));
    host->launch(0);
  } catch (const std::exception& e) {
    err << "pillion soak: cannot start the game: " << e.what() << std::endl;
    return 2;
  }
  engine::Runtime& rt = host->runtime();
  out << fmt::format("soak: {} plays, seed {}, baseline after {} plays", options.plays,
                     options.seed, warmup)
      << std::endl;

  SoakPlayer player(*host, options.seed);
  std::vector<Sample> samples;
  bool finished = false;
  player.on_level_selection([&] {
    const int plays = static_cast<int>(player.results().size());
    samples.push_back(take_sample(rt, plays));
    std::set<int> seen;
    for (const PlayResult& r : player.results()) seen.insert(r.level);
    samples.back().levels_seen = seen.size();
    if (options.verbose || plays == 0 || plays == warmup || plays % kReportEvery == 0)
      out << "soak: " << describe(samples.back()) << std::endl;
    if (plays >= options.plays) finished = true;
  });

  if (options.verbose)
    player.on_play_end([&](const PlayResult& r) {
      out << fmt::format("soak: play {}: level {}, {} plan: {}", player.results().size(), r.level,
                         plan_name(r.plan),
                         r.completed ? "completed" : r.failed ? "failed" : "quit")
          << std::endl;
    });

  std::vector<std::string> problems;
  while (!finished) {
    player.before_frame();
    if (player.stuck()) {
      problems.push_back(*player.stuck());
      break;
    }
    if (finished) break;
    try {
      recorder->frame();
    } catch (const std::exception& e) {
      problems.push_back(std::string("a frame failed: ") + e.what());
      break;
    }
  }

  // The checks, against the first sample after the warm-up in which every level the run plays
  // has been played once: the first ride of a level builds what it keeps for the next (its
  // navigation mesh, its models), which is not growth.
  auto base = std::find_if(samples.begin(), samples.end(), [&](const Sample& s) {
    return s.plays >= warmup && s.levels_seen == samples.back().levels_seen;
  });
  if (finished && base != samples.end()) {
    const Sample& end = samples.back();
    // Memory is compared as the median of a stretch of samples at the start and at the end
    // (a tenth of them, at least 3), so one sample caught at a busy moment decides nothing.
    std::vector<size_t> rss;
    for (auto it = base; it != samples.end(); ++it) rss.push_back(it->process.rss_bytes);
    const size_t stretch = std::max<size_t>(1, std::min(std::max<size_t>(3, rss.size() / 10),
                                                         rss.size() / 2));
    auto median = [](std::vector<size_t> v) {
      std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
      return v[v.size() / 2];
    };
    const size_t first = median({rss.begin(), rss.begin() + stretch});
    const size_t last = median({rss.end() - stretch, rss.end()});
    const size_t peak = *std::max_element(rss.begin(), rss.end());
    if (!kMemoryMeasurable)
      out << "soak: resident memory is not checked under AddressSanitizer" << std::endl;
    else if (last > first * (1 + kMemoryTolerance))
      problems.push_back(fmt::format(
          "resident memory grew from {:.1f} MiB (median of {} samples from play {}) to {:.1f} "
          "MiB (median of the last {}), more than {:.0f} %",
          first / 1048576.0, stretch, base->plays, last / 1048576.0, stretch,
          kMemoryTolerance * 100));
    auto same = [&](const char* what, size_t was, size_t now) {
      if (now != was)
        problems.push_back(fmt::format("{}: {} after {} plays, {} after {} plays", what, was,
                                       base->plays, now, end.plays));
    };
    same("live objects", base->objects, end.objects);
    same("live components", base->components, end.components);
    // Each video show adds a never-ending chain with its own 2 s phase, as the video network's
    // rules say (chains in one phase run as one routine, so they are at most one per frame of
    // a 2 s cycle); every other routine ends.
    same("routines other than the video guard chains",
         base->routines - base->video_guard_routines, end.routines - end.video_guard_routines);
    same("timed calls", base->timed_calls, end.timed_calls);
    same("open files", base->process.open_files, end.process.open_files);
    same("threads", base->process.threads, end.process.threads);
    out << "soak: baseline " << describe(*base) << std::endl;
    out << "soak: end      " << describe(end) << std::endl;
    out << fmt::format("soak: resident memory {:.1f} MiB at the start, {:.1f} MiB at the end "
                       "(medians of {} samples), {:+.2f} %, peak {:.1f} MiB; "
                       "{} more video guard chains (one per 2 s phase of the video shows, never "
                       "ending, as the video network's rules say)",
                       first / 1048576.0, last / 1048576.0, stretch,
                       (static_cast<double>(last) / first - 1) * 100, peak / 1048576.0, end.video_guard_routines - base->video_guard_routines)
        << std::endl;
  } else if (finished) {
    problems.push_back(fmt::format("no sample after the warm-up of {} plays", warmup));
  }
  if (finished)
    for (std::string& p : check_store(rt, host->prefs(), player)) problems.push_back(std::move(p));

  int counts[4] = {};
  int completed = 0, failed = 0, quit = 0;
  for (const PlayResult& r : player.results()) {
    ++counts[static_cast<int>(r.plan)];
    completed += r.completed;
    failed += r.failed;
    quit += r.quit;
  }
  out << fmt::format("soak: {} plays ({} ride, {} quit, {} restart, {} idle): {} completed, {} "
                     "failed, {} quit",
                     player.results().size(), counts[0], counts[1], counts[2], counts[3], completed,
                     failed, quit)
      << std::endl;
  for (const PlayResult& r : player.results())
    if ((r.plan == Plan::Ride || r.plan == Plan::RestartThenRide) && !r.completed)
      out << fmt::format("soak: note: the autopilot did not complete level {} ({} plan)", r.level,
                         plan_name(r.plan))
          << std::endl;

  try {
    recorder->finish();
  } catch (const std::exception& e) {
    err << "pillion soak: " << e.what() << std::endl;
  }
  for (const std::string& p : problems) err << "soak: FAILED: " << p << std::endl;
  if (auto kept_at = kept->keep(!problems.empty()))
    out << "soak: the run's recording: " << kept_at->string() << std::endl;
  if (!problems.empty()) return 1;
  out << "soak: passed" << std::endl;
  return 0;
}

}  // namespace app::soak
