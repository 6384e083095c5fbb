#pragma once
// The phone's screen as the ad SDKs see it: a full-screen ad asked for takes the screen at the
// SDK's next tick and keeps it for its duration or until the player closes it. While it is
// there the app is in the background (AdSimulation pauses and resumes the runtime).
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace ads_sdk {

struct ScreenAd {
  std::string network;  // "Primary network", "Video network"
  std::string format;   // "Interstitial", "Rewarded", ...
  double duration = 1.0;
  // Main thread, when the ad takes the screen (before the app pause).
  std::function<void()> opened;
  // Main thread, when it leaves the screen (before the app resume); `watched` is false when
  // the player closed it early.
  std::function<void(bool watched)> closed;
};

class AdScreen {
 public:
  // Asks for the screen. False when an ad is already on screen or waiting for it. Any thread.
  bool present(ScreenAd ad);
  bool busy() const;
  // What is on screen now (network and format), if anything.
  std::optional<std::pair<std::string, std::string>> showing() const;
  // The player closes the ad on screen (Escape, the close button); it goes at the next tick.
  void close_by_player();

  // Used by AdSimulation on the main thread, once a tick: the ad that takes the screen now,
  // or the one that leaves it now (with whether it was watched to the end).
  std::optional<ScreenAd> take_opening(double now);
  std::optional<std::pair<ScreenAd, bool>> take_closing(double now);

 private:
  mutable std::mutex mutex_;
  std::optional<ScreenAd> waiting_;
  std::optional<ScreenAd> on_screen_;
  double closes_at_ = 0;
  bool close_requested_ = false;
};

}  // namespace ads_sdk
