#pragma once
// The phone around the two simulated ad SDKs: their clock, their callback threads, the
// primary SDK's main-thread executor, the video SDK's main-thread delivery and the screen that
// full-screen ads take. It is an engine System, so it runs with the frame:
//   - input phase (before update): the executor's actions and the video SDK's listener calls
//     handed over since the last frame run on the main thread, in order;
//   - end of frame, and each paused tick (no game frame runs while an ad is on screen): the
//     SDK clock moves on; an ad asked for takes the screen (the app goes to the background),
//     an ad whose time is up or that the player closed leaves it (the app comes back).
// Headless runs use the frame clock: the SDK clock moves by each frame's unscaled time and the
// main thread waits at each tick until the SDK threads have run every callback due by then.
// Windowed runs use the wall clock and the threads wake by themselves.
//
// The SDKs' own calls (primary_sdk.h, video_sdk.h) reach the simulation through current();
// with none made, they do nothing.
#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/runtime.h"
#include "kits/ads_sdk/ad_screen.h"
#include "kits/ads_sdk/sdk_thread.h"
#include "kits/ads_sdk/settings.h"

namespace ads_sdk {

enum class Network { Primary, Video };

// What each SDK remembers between calls, kept with the simulation so that every run (and
// every test) starts with SDKs that know nothing.
struct SdkState {
  std::mutex mutex;
  bool primary_initialized = false;
  bool video_initialized = false;
  std::set<std::string> video_loaded;  // placements loaded and not yet shown
  std::string video_showing;           // placement on screen, or empty
  std::optional<int> video_forced_completion;
};

class AdSimulation : public engine::System {
 public:
  AdSimulation(engine::Runtime& runtime, AdSettings settings, SdkClock::Mode mode);
  ~AdSimulation() override;
  AdSimulation(const AdSimulation&) = delete;
  AdSimulation& operator=(const AdSimulation&) = delete;

  // The simulation the SDK calls use: the last one made and not yet destroyed.
  static AdSimulation* current() { return current_.load(); }

  NetworkSettings settings(Network n) const;
  void set_settings(Network n, const NetworkSettings& s);
  void set_fill(Network n, bool fill);

  const SdkClock& clock() const { return clock_; }
  SdkThread& thread(Network n) { return n == Network::Primary ? primary_thread_ : video_thread_; }
  MainThreadQueue& primary_executor() { return primary_executor_; }
  MainThreadQueue& video_delivery() { return video_delivery_; }
  AdScreen& screen() { return screen_; }
  SdkState& state() { return state_; }

  // What the SDKs were asked (for tests and the log): counts of loads and shows by
  // "network/format", and the keywords of the last primary request.
  void count(const std::string& what);
  int counted(const std::string& what) const;
  void record_keywords(std::vector<std::string> keywords);
  std::vector<std::string> last_keywords() const;

  // Moves the SDK clock on by dt and handles the screen (see above). Main thread.
  void tick(double dt);
  // Waits until both SDK threads have run everything due by now.
  void settle();

  // engine::System
  void input_phase() override;
  void end_frame() override;
  void paused_tick(double unscaled_dt) override;

 private:
  static std::atomic<AdSimulation*> current_;
  engine::Runtime& runtime_;
  mutable std::mutex mutex_;
  AdSettings settings_;
  std::map<std::string, int> counts_;
  std::vector<std::string> keywords_;
  SdkClock clock_;
  AdScreen screen_;
  SdkState state_;
  MainThreadQueue primary_executor_;
  MainThreadQueue video_delivery_;
  bool paused_by_ad_ = false;
  AdSimulation* previous_ = nullptr;
  // Last: the threads stop first when the simulation goes.
  SdkThread primary_thread_;
  SdkThread video_thread_;
};

}  // namespace ads_sdk
