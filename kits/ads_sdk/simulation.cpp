/*
 * Drives the simulated ad SDKs from the engine's frame. Each tick moves the SDK clock, lets both
 * SDK threads catch up, then takes a finished ad off the screen and puts a requested one on,
 * pausing and resuming the app to match. What the SDK threads queue for the main thread is run in
 * input_phase(). Settings, counts and keywords share one mutex, as they are used from several
 * threads.
 */
#include "kits/ads_sdk/simulation.h"

#include "engine/core/log.h"

namespace ads_sdk {

std::atomic<AdSimulation*> AdSimulation::current_{nullptr};

AdSimulation::AdSimulation(engine::Runtime& runtime, AdSettings settings, SdkClock::Mode mode)
    : runtime_(runtime),
      settings_(settings),
      clock_(mode),
      primary_thread_(clock_, "primary-sdk"),
      video_thread_(clock_, "video-sdk") {
  previous_ = current_.exchange(this);
}

AdSimulation::~AdSimulation() {
  AdSimulation* self = this;
  // Steps back to the previous simulation only if this one is still current; if a newer one has
  // taken over, the exchange fails and current_ is left alone.
  current_.compare_exchange_strong(self, previous_);
}

NetworkSettings AdSimulation::settings(Network n) const {
  std::lock_guard lock(mutex_);
  return n == Network::Primary ? settings_.primary : settings_.video;
}

void AdSimulation::set_settings(Network n, const NetworkSettings& s) {
  std::lock_guard lock(mutex_);
  (n == Network::Primary ? settings_.primary : settings_.video) = s;
}

void AdSimulation::set_fill(Network n, bool fill) {
  std::lock_guard lock(mutex_);
  (n == Network::Primary ? settings_.primary : settings_.video).fill = fill;
}

void AdSimulation::count(const std::string& what) {
  std::lock_guard lock(mutex_);
  ++counts_[what];
}

int AdSimulation::counted(const std::string& what) const {
  std::lock_guard lock(mutex_);
  auto it = counts_.find(what);
  return it == counts_.end() ? 0 : it->second;
}

void AdSimulation::record_keywords(std::vector<std::string> keywords) {
  std::lock_guard lock(mutex_);
  keywords_ = std::move(keywords);
}

std::vector<std::string> AdSimulation::last_keywords() const {
  std::lock_guard lock(mutex_);
  return keywords_;
}

void AdSimulation::settle() {
  // A callback on one thread may post to the other: settle until neither has work due. On the
  // wall clock too, so an ad's closing events have run before the app hears it is back.
  do {
    primary_thread_.settle();
    video_thread_.settle();
  } while (primary_thread_.has_due_task() || video_thread_.has_due_task());
}

void AdSimulation::tick(double dt) {
  clock_.advance(dt);
  settle();
  // Read once, so closing and opening are judged at the same moment even if the wall clock moves
  // on during the callbacks.
  double now = clock_.now();
  if (auto closing = screen_.take_closing(now)) {
    if (closing->first.closed) closing->first.closed(closing->second);
    settle();
    if (paused_by_ad_) {
      paused_by_ad_ = false;
      runtime_.set_app_paused(false);
    }
  }
  if (auto opening = screen_.take_opening(now)) {
    if (opening->opened) opening->opened();
    settle();
    // If the app is already paused for another reason, paused_by_ad_ stays false, and closing the
    // ad then leaves that pause in place.
    if (!runtime_.app_paused()) {
      paused_by_ad_ = true;
      runtime_.set_app_paused(true);
    }
  }
}

void AdSimulation::input_phase() {
  // Order holds within each queue but not between them: primary actions run first, even if a video
  // call was queued earlier.
  primary_executor_.run_pending();
  video_delivery_.run_pending();
}

void AdSimulation::end_frame() {
  tick(runtime_.time().unscaled_delta_time);
}

void AdSimulation::paused_tick(double unscaled_dt) {
  tick(unscaled_dt);
}

}  // namespace ads_sdk
