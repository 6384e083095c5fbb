#include "bench/startup/child_runs.h"

#include <time.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "app/autopilot/autopilot.h"
#include "app/engine_host.h"
#include "app/game_window.h"
#include "engine/core/runtime.h"
#include "engine/render/renderer.h"
#include "game/menu/menumanager.h"

namespace startup_bench {

long long monotonic_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1'000'000'000LL + ts.tv_nsec;
}

namespace {

// The process's peak resident memory (VmHWM) in MB.
double peak_rss_mb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

// The window opens at this size (its settings file, as the player's last size).
void set_window_size(const std::string& dir, int width, int height) {
  std::ofstream(std::filesystem::path(dir) / "settings.json")
      << "{\"window\": {\"width\": " << width << ", \"height\": " << height
      << ", \"fullscreen\": false}}\n";
}

// No ad takes the screen: a full-screen ad would pause the game in the middle of a timing.
ads_sdk::AdSettings no_ads() {
  ads_sdk::AdSettings ads;
  ads.primary.fill = false;
  ads.video.fill = false;
  return ads;
}

app::HostOptions headless_options(const std::string& dir) {
  app::HostOptions o;
  o.headless = true;
  o.data_dir = dir;
  o.log_to_stderr = false;
  o.ads = no_ads();
  return o;
}

int headless_start(const std::string& dir, std::ostream& out) {
  app::EngineHost host(headless_options(dir));
  host.launch(0);
  host.runtime().frame();
  out << "first_frame_at_ns " << monotonic_ns() << "\n";
  return 0;
}

int window_start(const std::string& dir, std::ostream& out) {
  int calls = 0;
  // The second call comes after the first frame was presented and the window's events read.
  return app::run_game_window(dir, std::nullopt, no_ads(), std::nullopt, [&](engine::Runtime&, bool& going) {
    if (++calls == 2) {
      out << "first_frame_at_ns " << monotonic_ns() << "\n";
      going = false;
    }
  });
}

// `pillion --level 1`: process start to the level's first picture shown in the window.
int window_level_start(const std::string& dir, std::ostream& out) {
  bool shown = false;
  return app::run_game_window(dir, 1, no_ads(), std::nullopt, [&](engine::Runtime& rt, bool& going) {
    if (rt.time().frame_count == 0) return;  // before the first frame
    const auto* renderer = rt.system<engine::Renderer>();
    if (!shown && rt.active_scene() == 1 && !(renderer && renderer->held_frame())) {
      out << "first_frame_at_ns " << monotonic_ns() << "\n";
      shown = true;
      going = false;
    }
  });
}

// This thread's CPU time in ms.
double thread_cpu_ms() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// The menu plays for a second, then its first level button is pressed. The frames are timed
// from one turn of the loop to the next (frame, present, events).
int window_load(const std::string& dir, std::ostream& out) {
  constexpr double kMenuSeconds = 1.0, kLevelSeconds = 2.0;
  long long start = monotonic_ns(), last = 0, pressed = 0, level_at = 0;
  double menu_longest = 0, loading_longest = 0, level_longest = 0, load_ms = 0, swap_ms = 0;
  int loading_frames = 0;
  bool swapped = false;
  double level_cpu_at = 0, level_cpu_ms = 0;
  std::vector<double> level_frames;
  int status =
      app::run_game_window(dir, std::nullopt, no_ads(), std::nullopt, [&](engine::Runtime& rt, bool& going) {
        const long long now = monotonic_ns();
        const double frame_ms = last ? static_cast<double>(now - last) / 1e6 : 0;
        last = now;
        if (!pressed) {
          // The first frames upload the menu; they belong to the start, not to play.
          if (static_cast<double>(now - start) / 1e9 > 0.5)
            menu_longest = std::max(menu_longest, frame_ms);
          if (static_cast<double>(now - start) / 1e9 < kMenuSeconds + 0.5) return;
          auto* menu = rt.find_object_of_type<game::Menumanager>();
          if (!menu) {
            going = false;
            return;
          }
          menu->levelselection(0);
          pressed = now;
          return;
        }
        if (!level_at) {
          loading_longest = std::max(loading_longest, frame_ms);
          ++loading_frames;
          // The frame that swapped the level in has run (it may have held the loading screen).
          if (rt.active_scene() == 1 && !swapped) {
            swapped = true;
            swap_ms = frame_ms;
          }
          // The level's first picture has been presented (the frame that swaps the level in
          // holds the loading screen: Renderer::held_frame).
          const auto* renderer = rt.system<engine::Renderer>();
          if (rt.active_scene() == 1 && !(renderer && renderer->held_frame())) {
            level_at = now;
            load_ms = static_cast<double>(now - pressed) / 1e6;
            level_cpu_at = thread_cpu_ms();
          }
          return;
        }
        level_longest = std::max(level_longest, frame_ms);
        level_frames.push_back(frame_ms);
        if (static_cast<double>(now - level_at) / 1e9 > kLevelSeconds) {
          level_cpu_ms = thread_cpu_ms() - level_cpu_at;
          going = false;
        }
      });
  out << "menu_longest_frame_ms " << menu_longest << "\n"
      << "loading_longest_frame_ms " << loading_longest << "\n"
      << "loading_frames " << loading_frames << "\n"
      << "level_longest_frame_ms " << level_longest << "\n"
      << "swap_frame_ms " << swap_ms << "\n"
      << "level_median_frame_ms " << median(level_frames) << "\n"
      << "level_p95_frame_ms " << percentile(level_frames, 0.95) << "\n"
      << "level_main_thread_ms "
      << (level_frames.empty() ? 0 : level_cpu_ms / static_cast<double>(level_frames.size()))
      << "\n"
      << "load_ms " << load_ms << "\n";
  return level_at ? status : 1;
}

// The autopilot rides level 1 for `seconds` of game time.
int headless_level(const std::string& dir, std::ostream& out) {
  app::EngineHost host(headless_options(dir));
  host.prefs().set_int("LevelLoad", 1);
  host.launch(1);
  engine::Runtime& rt = host.runtime();
  app::autopilot::Pilot pilot(rt, {});
  while (rt.time().time < 20 && pilot.outcome() == app::autopilot::Outcome::Playing) {
    pilot.before_frame();
    rt.frame();
  }
  out << "peak_rss_mb " << peak_rss_mb() << "\n";
  return 0;
}

int window_level(const std::string& dir, std::ostream& out) {
  std::optional<app::autopilot::Pilot> pilot;
  int status = app::run_game_window(dir, 1, no_ads(), std::nullopt, [&](engine::Runtime& rt, bool& going) {
    if (!pilot) pilot.emplace(rt, app::autopilot::Settings{});
    pilot->before_frame();
    if (rt.time().time > 10 || pilot->outcome() != app::autopilot::Outcome::Playing) going = false;
  });
  out << "peak_rss_mb " << peak_rss_mb() << "\n";
  return status;
}

}  // namespace

int run_child(const std::string& run, const std::string& dir, std::ostream& out) {
  if (run == "headless-start") return headless_start(dir, out);
  if (run == "window-start") return window_start(dir, out);
  if (run == "window-level-start") return window_level_start(dir, out);
  if (run == "window-load") return window_load(dir, out);
  if (run == "window-load-1080") {
    set_window_size(dir, 1920, 1080);
    return window_load(dir, out);
  }
  if (run == "headless-level") return headless_level(dir, out);
  if (run == "window-level") return window_level(dir, out);
  return 2;
}

}  // namespace startup_bench
