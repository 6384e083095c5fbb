/*
 * Holds at most one ad, which goes from waiting_ to on_screen_ and then out to the caller. Each
 * method takes the same mutex, and the ads' callbacks are handed out rather than called here, so
 * none runs under the lock.
 */
#include "kits/ads_sdk/ad_screen.h"

#include "kits/ads_sdk/sdk_thread.h"

namespace ads_sdk {

bool AdScreen::present(ScreenAd ad) {
  std::lock_guard lock(mutex_);
  if (waiting_ || on_screen_) return false;
  waiting_ = std::move(ad);
  return true;
}

bool AdScreen::busy() const {
  std::lock_guard lock(mutex_);
  return waiting_ || on_screen_;
}

std::optional<std::pair<std::string, std::string>> AdScreen::showing() const {
  std::lock_guard lock(mutex_);
  if (!on_screen_) return std::nullopt;
  return std::make_pair(on_screen_->network, on_screen_->format);
}

void AdScreen::close_by_player() {
  std::lock_guard lock(mutex_);
  // Ignored when nothing is showing, so an early press cannot close the next ad.
  if (on_screen_) close_requested_ = true;
}

std::optional<ScreenAd> AdScreen::take_opening(double now) {
  std::lock_guard lock(mutex_);
  if (!waiting_ || on_screen_) return std::nullopt;
  on_screen_ = std::move(waiting_);
  // Moving from an optional leaves it engaged; without the reset an emptied ad would still count
  // as waiting.
  waiting_.reset();
  closes_at_ = now + on_screen_->duration;
  close_requested_ = false;
  return on_screen_;
}

std::optional<std::pair<ScreenAd, bool>> AdScreen::take_closing(double now) {
  std::lock_guard lock(mutex_);
  if (!on_screen_) return std::nullopt;
  // Time is checked before the close request, so an ad whose time is up counts as watched even if
  // the player closed it in the same tick.
  bool watched = now + SdkClock::kSlack >= closes_at_;
  if (!watched && !close_requested_) return std::nullopt;
  auto out = std::make_pair(std::move(*on_screen_), watched);
  on_screen_.reset();
  close_requested_ = false;
  return out;
}

}  // namespace ads_sdk
