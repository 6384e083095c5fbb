#include "app/soak/soak.h"

#include <fmt/format.h>

#include <algorithm>
#include <ostream>
#include <set>
#include <vector>

#include "app/engine_host.h"
#include "app/replay/kept_recording.h"
#include "app/replay/session.h"
#include "app/soak/process_stats.h"
#include "app/soak/soak_player.h"
#include "app/temp_dir.h"
#include "app/unsaved_progress.h"
#include "engine/core/prefs.h"
#include "engine/scene/assets.h"
#include "game/ads/vidnet_ads.h"
#include "game/all_types/register_all.h"
#include "game/progress/progress_keys.h"

namespace app::soak {
namespace {

// The verdict on memory comes from the heap the game has in use (malloc's count, which the
// machine's load does not move). A play may leave a little behind that is not growth (the
// allocator's bookkeeping, the run's own records of its plays), so the heap may end this much
// above the baseline; a leaked scene, model or texture is far more.
constexpr size_t kHeapMarginBytes = 32 * 1024;
constexpr size_t kHeapMarginPerPlay = 512;
// Resident memory depends on the machine's load and what the kernel reclaims; it is reported,
// and only a gross growth fails.
constexpr double kResidentTolerance = 0.25;
constexpr int kReportEvery = 100;  // plays between progress lines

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
  size_t textures = 0;  // held by the assets (each loaded once per run)
  size_t sounds = 0;    // audio clips held by the assets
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
  s.textures = engine::Assets::global().texture_count();
  s.sounds = engine::Assets::global().clip_count();
  return s;
}

std::string describe(const Sample& s) {
  return fmt::format("after {} plays: heap in use {:.1f} KiB (RSS {:.1f} MiB), {} objects, {} "
                     "components, {} routines ({} of them video guard chains), {} timed calls, "
                     "{} textures, {} sounds, {} open files, {} threads",
                     s.plays, s.process.heap_in_use / 1024.0, s.process.rss_bytes / 1048576.0,
                     s.objects, s.components, s.routines, s.video_guard_routines, s.timed_calls,
                     s.textures, s.sounds, s.process.open_files, s.process.threads);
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

// The soak starts from a fresh install and so clears the store: a folder whose store holds
// progress (or cannot be read as a store) is refused, naming it, so a player's saves are never
// lost to it.
std::optional<std::string> progress_in(const std::filesystem::path& dir) {
  const std::filesystem::path file = dir / "prefs.db";
  std::error_code ec;
  if (!std::filesystem::exists(file, ec) && !ec) return std::nullopt;
  try {
    engine::Prefs store(file, engine::Prefs::Access::ReadOnly);
    if (store.entries().empty()) return std::nullopt;
    return fmt::format("{} holds saved progress ({} keys), which a soak would wipe; give it an "
                       "empty or new --data-dir",
                       file.string(), store.entries().size());
  } catch (const std::exception& e) {
    return fmt::format("{}, which a soak would replace; give it an empty or new --data-dir",
                       e.what());
  }
}

}  // namespace

int run(const Options& options, std::ostream& out, std::ostream& err) {
  game::register_all(engine::Registry::global());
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
  if (options.data_dir)
    if (auto progress = progress_in(*options.data_dir)) {
      err << "pillion soak: " << *progress << std::endl;
      return 2;
    }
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
                     fmt::format("pillion soak --plays {} --seed {}", options.plays, options.seed),
                     kept->asked() ? replay::Recorder::Need::Asked
                                   : replay::Recorder::Need::Automatic);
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
  samples.reserve(static_cast<size_t>(options.plays) + 1);  // no growth of its own in the heap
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
    const size_t count = static_cast<size_t>(samples.end() - base);
    const size_t stretch =
        std::max<size_t>(1, std::min(std::max<size_t>(3, count / 10), count / 2));
    auto medians = [&](size_t ProcessStats::*field) {
      std::vector<size_t> v;
      for (auto it = base; it != samples.end(); ++it) v.push_back(it->process.*field);
      auto median = [](std::vector<size_t> part) {
        std::nth_element(part.begin(), part.begin() + part.size() / 2, part.end());
        return part[part.size() / 2];
      };
      return std::pair{median({v.begin(), v.begin() + stretch}), median({v.end() - stretch, v.end()})};
    };
    const auto [heap_first, heap_last] = medians(&ProcessStats::heap_in_use);
    const auto [rss_first, rss_last] = medians(&ProcessStats::rss_bytes);
    const int plays_compared = end.plays - base->plays;
    const size_t heap_margin = kHeapMarginBytes + kHeapMarginPerPlay * plays_compared;
    out << fmt::format("soak: heap in use {:+.1f} KiB over {} plays (allowed {:.1f} KiB), "
                       "resident memory {:+.1f} MiB ({:+.1f} %)",
                       (static_cast<double>(heap_last) - heap_first) / 1024.0, plays_compared,
                       heap_margin / 1024.0,
                       (static_cast<double>(rss_last) - rss_first) / 1048576.0,
                       rss_first ? (static_cast<double>(rss_last) / rss_first - 1) * 100 : 0.0)
        << std::endl;
    if (!kMemoryMeasurable) {
      out << "soak: memory is not checked under AddressSanitizer" << std::endl;
    } else {
      if (heap_last > heap_first + heap_margin)
        problems.push_back(fmt::format(
            "heap in use grew from {:.1f} KiB (median of {} samples from play {}) to {:.1f} KiB "
            "(median of the last {}), more than {:.1f} KiB",
            heap_first / 1024.0, stretch, base->plays, heap_last / 1024.0, stretch,
            heap_margin / 1024.0));
      if (rss_last > rss_first * (1 + kResidentTolerance))
        problems.push_back(fmt::format(
            "resident memory grew from {:.1f} MiB to {:.1f} MiB, more than {:.0f} %",
            rss_first / 1048576.0, rss_last / 1048576.0, kResidentTolerance * 100));
    }
    // What the game owns comes back to the same count after each play: every sample after the
    // baseline is compared with it, and the first difference of each kind is reported.
    auto same = [&](const char* what, auto count) {
      for (auto it = base; it != samples.end(); ++it)
        if (count(*it) != count(*base)) {
          problems.push_back(fmt::format("{}: {} after {} plays, {} after {} plays", what,
                                         count(*base), base->plays, count(*it), it->plays));
          return;
        }
    };
    same("live objects", [](const Sample& x) { return x.objects; });
    same("live components", [](const Sample& x) { return x.components; });
    // Each video show adds a never-ending chain with its own 2 s phase, as the video network's
    // rules say (chains in one phase run as one routine, so they are at most one per frame of
    // a 2 s cycle); every other routine ends.
    same("routines other than the video guard chains",
         [](const Sample& x) { return x.routines - x.video_guard_routines; });
    same("timed calls", [](const Sample& x) { return x.timed_calls; });
    same("textures", [](const Sample& x) { return x.textures; });
    same("sounds", [](const Sample& x) { return x.sounds; });
    same("open files", [](const Sample& x) { return x.process.open_files; });
    same("threads", [](const Sample& x) { return x.process.threads; });
    out << "soak: baseline " << describe(*base) << std::endl;
    out << "soak: end      " << describe(end) << std::endl;
    out << fmt::format("soak: {} more video guard chains (one per 2 s phase of the video "
                       "shows, never ending, as the video network's rules say)",
                       end.video_guard_routines - base->video_guard_routines)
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
    problems.push_back(e.what());
  }
  if (auto unsaved = unsaved_progress(host->prefs())) problems.push_back(*unsaved);
  for (const std::string& p : problems) err << "soak: FAILED: " << p << std::endl;
  if (auto kept_at = kept->keep(!problems.empty(), recorder->written()))
    out << "soak: the run's recording: " << kept_at->string() << std::endl;
  if (!problems.empty()) return 1;
  out << "soak: passed" << std::endl;
  return 0;
}

}  // namespace app::soak
