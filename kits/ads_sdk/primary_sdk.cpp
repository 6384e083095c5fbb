/*
 * Simulates an ad network by posting each answer and event to one SDK thread of the current
 * AdSimulation. A load waits out the network's latency and then decides its outcome; a full-screen
 * show hands a ScreenAd to the shared screen, whose callbacks post back to the SDK thread. The
 * full-screen formats share start_load and start_show and differ in the events they raise. Posted
 * tasks hold a shared_ptr to their ad, so it outlives a caller that lets go of it.
 */
#include "kits/ads_sdk/primary_sdk.h"

#include "kits/ads_sdk/simulation.h"

namespace ads_sdk::primary {
namespace {

constexpr const char* kNetworkName = "Primary network";
constexpr int kInternalError = 0;
constexpr int kInvalidRequest = 1;
constexpr int kNoFill = 3;
// Full-screen presentation errors.
constexpr int kAdReused = 10;
constexpr int kNotReady = 11;
constexpr int kScreenBusy = 12;

AdError error(int code, std::string message) {
  return AdError{code, "primary-sdk", std::move(message)};
}

// The one simulated paid event per impression: 1500 micros of a dollar.
AdValue impression_value() {
  return AdValue{"USD", 1500};
}

struct GlobalConfig {
  std::mutex mutex;
  RequestConfiguration configuration;
  bool ios_pause_on_background = false;
};
// A function-local static is built on the first call, thread-safely, so it does not depend on the
// order of other static objects. Lock its mutex before touching the fields.
GlobalConfig& config() {
  static GlobalConfig c;
  return c;
}

// Posts a callback to the primary SDK's thread, `delay` seconds from now on the SDK clock.
bool post(double delay, std::function<void()> task) {
  // With no simulation the task is dropped without being run, and the callers here ignore the
  // false that tells so.
  AdSimulation* sim = AdSimulation::current();
  if (!sim) return false;
  SdkThread& thread = sim->thread(Network::Primary);
  // post_at takes a point in time on the simulation's clock, not a delay, hence the sum.
  thread.post_at(sim->clock().now() + delay, std::move(task));
  return true;
}

// The outcome of a load, decided when the network answers.
std::optional<AdError> load_outcome(const std::string& unit_id) {
  // Checked in this order, so an empty unit id is an invalid request even when fill is off. The
  // fill setting is read when the answer is due, so a change made after the load call still
  // counts.
  AdSimulation* sim = AdSimulation::current();
  if (!sim) return error(kInternalError, "The SDK is not running.");
  if (unit_id.empty()) return error(kInvalidRequest, "Invalid request: the ad unit id is empty.");
  if (!sim->settings(Network::Primary).fill) return error(kNoFill, "No fill.");
  return std::nullopt;
}

}  // namespace

std::string AdError::to_string() const {
  return "Code: " + std::to_string(code) + ", Domain: " + domain + ", Message: " + message;
}

// --- MobileAds -------------------------------------------------------------------------------

void MobileAds::set_ios_app_pause_on_background(bool on) {
  std::lock_guard lock(config().mutex);
  config().ios_pause_on_background = on;
}

void MobileAds::set_request_configuration(RequestConfiguration configuration) {
  std::lock_guard lock(config().mutex);
  config().configuration = std::move(configuration);
}

RequestConfiguration MobileAds::request_configuration() {
  std::lock_guard lock(config().mutex);
  // Returns a copy made under the lock; changing it has no effect until it is passed to
  // set_request_configuration.
  return config().configuration;
}

void MobileAds::initialize(std::function<void(InitializationStatus)> on_complete) {
  AdSimulation* sim = AdSimulation::current();
  if (!sim) return;
  // The task keeps a plain pointer to the simulation, which must therefore still exist when the
  // task runs.
  post(sim->settings(Network::Primary).init_delay, [sim, on_complete = std::move(on_complete)] {
    {
      // The inner block releases the mutex before on_complete is called, so the callback can call
      // initialized(), which takes the same mutex. The flag is already true by then.
      std::lock_guard lock(sim->state().mutex);
      sim->state().primary_initialized = true;
    }
    if (on_complete) on_complete(InitializationStatus{{{"PrimaryNetworkAdapter", "Ready"}}});
  });
}

bool MobileAds::initialized() {
  AdSimulation* sim = AdSimulation::current();
  if (!sim) return false;
  std::lock_guard lock(sim->state().mutex);
  return sim->state().primary_initialized;
}

void MobileAds::open_ad_inspector(std::function<void(std::optional<AdError>)> on_closed) {
  AdSimulation* sim = AdSimulation::current();
  if (!sim) return;
  ScreenAd screen;
  screen.network = kNetworkName;
  screen.format = "Ad inspector";
  screen.duration = sim->settings(Network::Primary).show_duration;
  // on_closed is copied rather than moved into the screen's callback, because the busy branch
  // below needs it after the ScreenAd has been given away.
  screen.closed = [on_closed](bool) {
    post(0, [on_closed] {
      if (on_closed) on_closed(std::nullopt);
    });
  };
  // The inspector uses the same screen as the ads, so an ad that is showing or waiting makes it
  // fail with kScreenBusy.
  if (!sim->screen().present(std::move(screen)))
    post(0, [on_closed] {
      if (on_closed) on_closed(error(kScreenBusy, "Another ad is on screen."));
    });
}

void MainThreadDispatcher::execute_in_update(std::function<void()> action) {
  // With no simulation the action is dropped.
  if (AdSimulation* sim = AdSimulation::current()) sim->primary_executor().push(std::move(action));
}

// --- banner ----------------------------------------------------------------------------------

std::shared_ptr<BannerView> BannerView::create(std::string unit_id, AdSize size,
                                               AdPosition position) {
  // The constructor is private, so make_shared cannot reach it. The banner must be owned by a
  // shared_ptr because load and simulate_click call shared_from_this.
  return std::shared_ptr<BannerView>(new BannerView(std::move(unit_id), size, position));
}

void BannerView::load(const AdRequest& request) {
  AdSimulation* sim = AdSimulation::current();
  if (!sim || destroyed_) return;
  // Counted before the outcome is known, so failed loads are included.
  sim->count("primary/Banner/load");
  sim->record_keywords(request.keywords());
  auto self = shared_from_this();
  post(sim->settings(Network::Primary).latency, [self] {
    // Checked again because destroy() may have been called during the latency; without this the
    // answer would make a destroyed banner visible again.
    if (self->destroyed_) return;
    if (auto err = load_outcome(self->unit_id_)) return self->on_ad_failed_to_load.raise(*err);
    self->visible_ = true;  // a banner shows itself once loaded
    self->on_ad_loaded.raise();
  });
}

void BannerView::destroy() {
  // Nothing sets this back to false, so a later load returns at once.
  destroyed_ = true;
  visible_ = false;
}

void BannerView::simulate_click() {
  // A banner that has not loaded or has been destroyed cannot be tapped.
  if (!visible_) return;
  auto self = shared_from_this();
  post(0, [self] { self->on_ad_opening.raise(); });
  post(0, [self] { self->on_ad_closed.raise(); });
}

// --- full-screen formats ---------------------------------------------------------------------

void FullScreenAd::start_load(const AdRequest& request,
                              std::function<void(std::optional<AdError>)> done) {
  // With no simulation done is never called, so a caller must not count on an answer.
  AdSimulation* sim = AdSimulation::current();
  if (!sim) return;
  sim->count("primary/" + format_ + "/load");
  sim->record_keywords(request.keywords());
  auto self = shared_from_this();
  post(sim->settings(Network::Primary).latency, [self, done = std::move(done)] {
    if (self->destroyed_) return;  // a destroyed ad reports nothing more
    auto err = load_outcome(self->unit_id_);
    // Set before done runs, so a loaded handler can call show() straight away.
    if (!err) self->loaded_ = true;
    done(err);
  });
}

std::optional<AdError> FullScreenAd::start_show(std::function<void()> opened,
                                                std::function<void(bool watched)> closed) {
  AdSimulation* sim = AdSimulation::current();
  if (!sim) return error(kInternalError, "The SDK is not running.");
  if (destroyed_) return error(kNotReady, "The ad has been destroyed.");
  // Must come before the loaded_ test: a successful show clears loaded_, so in the other order a
  // second show would report kNotReady (11) instead of kAdReused (10).
  if (shown_) return error(kAdReused, "The ad has already been shown.");
  if (!loaded_) return error(kNotReady, "The ad is not ready.");
  ScreenAd screen;
  screen.network = kNetworkName;
  screen.format = format_;
  screen.duration = sim->settings(Network::Primary).show_duration;
  // The screen calls opened and closed on the main thread; these wrappers only pass them on to the
  // SDK thread, where the ad's events are raised.
  screen.opened = [opened = std::move(opened)] { post(0, opened); };
  screen.closed = [closed = std::move(closed)](bool watched) {
    post(0, [closed, watched] { closed(watched); });
  };
  // The flags below change only once the screen has accepted the ad. An ad refused because the
  // screen is busy stays loaded and can be shown later.
  if (!sim->screen().present(std::move(screen)))
    return error(kScreenBusy, "Another ad is on screen.");
  sim->count("primary/" + format_ + "/show");
  shown_ = true;
  loaded_ = false;  // an ad shows once
  return std::nullopt;
}

void FullScreenAd::on_sdk_thread(std::function<void()> raise) {
  post(0, std::move(raise));
}

// Interstitial.

std::shared_ptr<InterstitialAd> InterstitialAd::create(std::string unit_id) {
  return std::shared_ptr<InterstitialAd>(new InterstitialAd(std::move(unit_id), "Interstitial"));
}

void InterstitialAd::load(const AdRequest& request) {
  // shared_from_this yields a pointer to the base class; the cast gets back the type that has the
  // events.
  auto self = std::static_pointer_cast<InterstitialAd>(shared_from_this());
  start_load(request, [self](std::optional<AdError> err) {
    if (err)
      self->on_ad_failed_to_load.raise(*err);
    else
      self->on_ad_loaded.raise();
  });
}

void InterstitialAd::show() {
  auto self = std::static_pointer_cast<InterstitialAd>(shared_from_this());
  // How the ad ended makes no difference here: on_ad_closed is raised both after the full time and
  // after an early close.
  start_show(
      [self] {
        self->on_ad_opening.raise();
        self->on_paid_event.raise(impression_value());
      },
      [self](bool) { self->on_ad_closed.raise(); });
}

// Rewarded.

std::shared_ptr<RewardedAd> RewardedAd::create(std::string unit_id) {
  return std::shared_ptr<RewardedAd>(new RewardedAd(std::move(unit_id), "Rewarded"));
}

void RewardedAd::load(const AdRequest& request) {
  auto self = std::static_pointer_cast<RewardedAd>(shared_from_this());
  start_load(request, [self](std::optional<AdError> err) {
    if (err)
      self->on_ad_failed_to_load.raise(*err);
    else
      self->on_ad_loaded.raise();
  });
}

void RewardedAd::show() {
  auto self = std::static_pointer_cast<RewardedAd>(shared_from_this());
  auto err = start_show(
      [self] {
        self->on_ad_opening.raise();
        self->on_paid_event.raise(impression_value());
      },
      [self](bool watched) {
        // Closing early skips the reward but still raises on_ad_closed, so a handler waiting for
        // the end of the ad always gets it.
        if (watched) self->on_user_earned_reward.raise(Reward{"coins", 10});
        self->on_ad_closed.raise();
      });
  // start_show returns a refusal directly on the caller's thread; it is posted so that the failure
  // handler runs on the SDK thread like the other events.
  if (err) on_sdk_thread([self, e = *err] { self->on_ad_failed_to_show.raise(e); });
}

// Rewarded interstitial.

void RewardedInterstitialAd::load(
    std::string unit_id, const AdRequest& request,
    std::function<void(std::shared_ptr<RewardedInterstitialAd>, std::optional<AdError>)>
        on_loaded) {
  // The ad is created before the load, but the caller receives it only on success. Until then the
  // callback's copy of the pointer keeps it alive, and after a failure it goes away with that
  // callback.
  auto ad = std::shared_ptr<RewardedInterstitialAd>(
      new RewardedInterstitialAd(std::move(unit_id), "Rewarded interstitial"));
  ad->start_load(request, [ad, on_loaded = std::move(on_loaded)](std::optional<AdError> err) {
    if (err)
      on_loaded(nullptr, err);
    else
      on_loaded(ad, std::nullopt);
  });
}

void RewardedInterstitialAd::show(std::function<void(Reward)> on_reward) {
  auto self = std::static_pointer_cast<RewardedInterstitialAd>(shared_from_this());
  auto err = start_show(
      [self] {
        self->on_ad_did_present_full_screen_content.raise();
        self->on_paid_event.raise(impression_value());
      },
      [self, on_reward = std::move(on_reward)](bool watched) {
        // An empty on_reward is allowed: the reward is then skipped, and the dismissal is still
        // raised.
        if (watched && on_reward) on_reward(Reward{"coins", 5});
        self->on_ad_did_dismiss_full_screen_content.raise();
      });
  if (err)
    on_sdk_thread([self, e = *err] { self->on_ad_failed_to_present_full_screen_content.raise(e); });
}

// App-open.

void AppOpenAd::load(
    std::string unit_id, ScreenOrientation orientation, const AdRequest& request,
    std::function<void(std::shared_ptr<AppOpenAd>, std::optional<AdError>)> on_loaded) {
  auto ad = std::shared_ptr<AppOpenAd>(new AppOpenAd(std::move(unit_id), "App open"));
  // Capturing ad keeps it alive during the latency, as the caller has no pointer to it yet.
  ad->start_load(request, [ad, on_loaded = std::move(on_loaded)](std::optional<AdError> err) {
    if (err)
      on_loaded(nullptr, err);
    else
      on_loaded(ad, std::nullopt);
  });
}

void AppOpenAd::show() {
  auto self = std::static_pointer_cast<AppOpenAd>(shared_from_this());
  // The three events are raised from one task, so handlers see presentation, impression and
  // payment in that order. There is no reward, so whether it was watched to the end is ignored.
  auto err = start_show(
      [self] {
        self->on_ad_did_present_full_screen_content.raise();
        self->on_ad_did_record_impression.raise();
        self->on_paid_event.raise(impression_value());
      },
      [self](bool) { self->on_ad_did_dismiss_full_screen_content.raise(); });
  if (err)
    on_sdk_thread([self, e = *err] { self->on_ad_failed_to_present_full_screen_content.raise(e); });
}

}  // namespace ads_sdk::primary
