#pragma once
// The primary ad network's SDK, simulated: global request configuration, initialisation with a
// completion callback, a main-thread executor, requests with keywords, banners, interstitials,
// rewarded ads, rewarded interstitials, app-open ads, paid events and an ad inspector.
//
// As on a phone, every event and completion callback is called on the SDK's own thread
// ("primary-sdk"), never on the main thread; MainThreadDispatcher::execute_in_update is the only
// way back. Loads complete after the network's latency and fill or fail with no fill
// (settings.h); a shown full-screen ad takes the screen until its time is up or the player
// closes it (ad_screen.h). Without an AdSimulation nothing loads and nothing is called back.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "kits/ads_sdk/sdk_event.h"

namespace ads_sdk::primary {

// Test device marker that stands for every simulator.
inline constexpr const char* kSimulatorId = "SIMULATOR";

// Our sample unit ids, one per format: they always fill in test mode runs.
struct SampleUnitIds {
  static constexpr const char* kBanner = "pillion-sim-sample/banner-0001";
  static constexpr const char* kInterstitial = "pillion-sim-sample/interstitial-0002";
  static constexpr const char* kRewarded = "pillion-sim-sample/rewarded-0003";
  static constexpr const char* kRewardedInterstitial =
      "pillion-sim-sample/rewarded-interstitial-0004";
  static constexpr const char* kAppOpen = "pillion-sim-sample/app-open-0005";
};

enum class TagForChildDirectedTreatment { Unspecified, True, False };

struct RequestConfiguration {
  TagForChildDirectedTreatment tag_for_child_directed_treatment =
      TagForChildDirectedTreatment::Unspecified;
  std::vector<std::string> test_device_ids;
};

struct InitializationStatus {
  // Adapter name -> state text; the simulation has one adapter, its own.
  std::vector<std::pair<std::string, std::string>> adapter_states;
};

struct AdError {
  int code = 0;
  std::string domain = "primary-sdk";
  std::string message;
  // The text form logged by the game: "Code: 3, Domain: primary-sdk, Message: No fill."
  std::string to_string() const;
};

// A paid event's value: micros of the currency.
struct AdValue {
  std::string currency_code;
  int64_t value = 0;
};

struct Reward {
  std::string type;
  double amount = 0;
};

enum class ScreenOrientation { Portrait, LandscapeLeft, LandscapeRight };

struct AdSize {
  int width = 0, height = 0;
  static AdSize banner() { return {320, 50}; }
};

enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };

class AdRequest {
 public:
  class Builder {
   public:
    Builder& add_keyword(std::string keyword) {
      keywords_.push_back(std::move(keyword));
      return *this;
    }
    AdRequest build() const { return AdRequest(keywords_); }

   private:
    std::vector<std::string> keywords_;
  };
  const std::vector<std::string>& keywords() const { return keywords_; }

 private:
  explicit AdRequest(std::vector<std::string> k) : keywords_(std::move(k)) {}
  std::vector<std::string> keywords_;
};

class MobileAds {
 public:
  // iOS only: pause the app while it is in the background. Recorded, nothing else here.
  static void set_ios_app_pause_on_background(bool on);
  static void set_request_configuration(RequestConfiguration configuration);
  static RequestConfiguration request_configuration();
  // Completes on the SDK thread after the network's start-up delay.
  static void initialize(std::function<void(InitializationStatus)> on_complete);
  static bool initialized();
  // Opens the ad inspector over the game; `on_closed` (SDK thread) gets an error when it
  // could not open, or none once the player closed it.
  static void open_ad_inspector(std::function<void(std::optional<AdError>)> on_closed);
};

// Runs an action on the main thread during a coming frame; actions run in the order handed
// over. Any thread.
class MainThreadDispatcher {
 public:
  static void execute_in_update(std::function<void()> action);
};

// A banner shows itself at its position once loaded; destroy() takes it away for good.
class BannerView : public std::enable_shared_from_this<BannerView> {
 public:
  static std::shared_ptr<BannerView> create(std::string unit_id, AdSize size, AdPosition position);
  void load(const AdRequest& request);
  void destroy();
  bool visible() const { return visible_; }
  bool destroyed() const { return destroyed_; }
  AdPosition position() const { return position_; }
  // The player taps the banner (opening) and later comes back (closed).
  void simulate_click();

  SdkEvent<> on_ad_loaded;
  SdkEvent<AdError> on_ad_failed_to_load;
  SdkEvent<> on_ad_opening;
  SdkEvent<> on_ad_closed;

 private:
  std::string unit_id_;
  AdSize size_;
  AdPosition position_;
  std::atomic<bool> visible_{false};
  std::atomic<bool> destroyed_{false};
  BannerView(std::string unit_id, AdSize size, AdPosition position)
      : unit_id_(std::move(unit_id)), size_(size), position_(position) {}
};

// What every full-screen format shares: a load with an outcome, a one-time show that takes
// the screen, and its place among the network's objects.
class FullScreenAd : public std::enable_shared_from_this<FullScreenAd> {
 public:
  virtual ~FullScreenAd() = default;
  bool is_loaded() const { return loaded_; }
  bool destroyed() const { return destroyed_; }
  const std::string& unit_id() const { return unit_id_; }
  void destroy() { destroyed_ = true; }

 protected:
  FullScreenAd(std::string unit_id, std::string format)
      : unit_id_(std::move(unit_id)), format_(std::move(format)) {}
  // Asks the network for an ad; `done` runs on the SDK thread with the outcome.
  void start_load(const AdRequest& request, std::function<void(std::optional<AdError>)> done);
  // Takes the screen: `opened` and `closed(watched)` are then raised on the SDK thread. False
  // (with the reason) when the ad cannot show.
  std::optional<AdError> start_show(std::function<void()> opened,
                                    std::function<void(bool watched)> closed);
  // Raises `raise` on the SDK thread now.
  void on_sdk_thread(std::function<void()> raise);

  std::string unit_id_;
  std::string format_;
  std::atomic<bool> loaded_{false};
  std::atomic<bool> shown_{false};
  std::atomic<bool> destroyed_{false};
};

// Legacy-style interstitial: made for a unit id, then loaded; events as fields.
class InterstitialAd : public FullScreenAd {
 public:
  static std::shared_ptr<InterstitialAd> create(std::string unit_id);
  void load(const AdRequest& request);
  // Not loaded, already shown or destroyed: nothing is shown (as the real thing, it only logs).
  void show();

  SdkEvent<> on_ad_loaded;
  SdkEvent<AdError> on_ad_failed_to_load;
  SdkEvent<> on_ad_opening;
  SdkEvent<> on_ad_closed;
  SdkEvent<AdValue> on_paid_event;

 private:
  using FullScreenAd::FullScreenAd;
};

class RewardedAd : public FullScreenAd {
 public:
  static std::shared_ptr<RewardedAd> create(std::string unit_id);
  void load(const AdRequest& request);
  // Not loaded or already shown: on_ad_failed_to_show. The reward comes before closed when
  // the ad was watched to the end.
  void show();

  SdkEvent<> on_ad_loaded;
  SdkEvent<AdError> on_ad_failed_to_load;
  SdkEvent<> on_ad_opening;
  SdkEvent<AdError> on_ad_failed_to_show;
  SdkEvent<> on_ad_closed;
  SdkEvent<Reward> on_user_earned_reward;
  SdkEvent<AdValue> on_paid_event;

 private:
  using FullScreenAd::FullScreenAd;
};

// Static-load formats: the object exists only once a load succeeded.
class RewardedInterstitialAd : public FullScreenAd {
 public:
  static void load(
      std::string unit_id, const AdRequest& request,
      std::function<void(std::shared_ptr<RewardedInterstitialAd>, std::optional<AdError>)>
          on_loaded);
  void show(std::function<void(Reward)> on_reward);

  SdkEvent<> on_ad_did_present_full_screen_content;
  SdkEvent<> on_ad_did_dismiss_full_screen_content;
  SdkEvent<AdError> on_ad_failed_to_present_full_screen_content;
  SdkEvent<AdValue> on_paid_event;

 private:
  using FullScreenAd::FullScreenAd;
};

class AppOpenAd : public FullScreenAd {
 public:
  static void load(
      std::string unit_id, ScreenOrientation orientation, const AdRequest& request,
      std::function<void(std::shared_ptr<AppOpenAd>, std::optional<AdError>)> on_loaded);
  void show();

  SdkEvent<> on_ad_did_dismiss_full_screen_content;
  SdkEvent<AdError> on_ad_failed_to_present_full_screen_content;
  SdkEvent<> on_ad_did_present_full_screen_content;
  SdkEvent<> on_ad_did_record_impression;
  SdkEvent<AdValue> on_paid_event;

 private:
  using FullScreenAd::FullScreenAd;
};

}  // namespace ads_sdk::primary
