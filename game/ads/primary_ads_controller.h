#pragma once
// The primary ad network's controller: configures and initialises the SDK, holds one SDK ad
// object per format, builds ad requests, loads and shows the banner, interstitial, rewarded,
// rewarded interstitial and app-open ads, and shows a loaded app-open ad when the player comes
// back from the background (unless coming back from an ad the game itself showed).
//
// Threads: the SDK calls every event handler and completion callback on its own thread. What
// runs there (the interstitial and rewarded handlers, the app-open state changes) touches only
// this controller's own state, which is atomic or behind a lock; logs are safe from any thread.
// Everything else is handed to the main thread through the SDK's executor. Set-up and banner:
// primary_ads_controller.cpp; the full-screen formats: primary_full_screen.cpp.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "engine/core/component.h"
#include "engine/scene/registry.h"
#include "game/ads/callback_safety.h"
#include "kits/ads_sdk/primary_sdk.h"

namespace game {

class PrimaryAdsController : public engine::Component {
 public:
  using ScreenOrientation = ads_sdk::primary::ScreenOrientation;

  // The first controller created.
  static PrimaryAdsController* Instance() { return instance_.get(); }
  // Shared guard: while set, no app-open ad is shown.
  static std::atomic<bool> isShowingAppOpenAd;

  ~PrimaryAdsController() override;
  void awake() override;
  void start() override;  // set-up
  void on_destroy() override;
  // The pause/resume rule of the app-open format.
  void on_application_pause(bool paused) override;

  // Set-up, request, banner.
  void HandleInitCompleteAction(ads_sdk::primary::InitializationStatus initstatus);
  ads_sdk::primary::AdRequest CreateAdRequest() const;
  void RequestBannerAd(ads_sdk::primary::AdSize adSize, ads_sdk::primary::AdPosition adPosition);
  void DestroyBannerAd();
  void OnBannerLoaded();
  void OnBannerFailedToLoad();
  void OnBannerOpening();
  void OnBannerClose();

  // Interstitial.
  void RequestAndLoadInterstitialAd();
  void ShowInterstitialAd();
  bool IsLoadedInterstitialAd();
  void DestroyInterstitialAd();
  void OnInterstitialsLoaded();
  void OnInterstitialFailedToLoad();
  void OnInterstitialOpening();
  void OnInterstitialClose();

  // Rewarded.
  void RequestAndLoadRewardedAd();
  void ShowRewardedAd();
  bool IsLoadedRewardedAd();
  void OnRewardedAdLoaded();
  void OnRewardedAdFailedToLoad();
  void OnRewardedAdOpening();
  void OnRewardedAdFailedToShow();
  void OnRewardedAdClose();
  void OnRewardedAdEarnedReward();

  // Rewarded interstitial.
  void RequestAndLoadRewardedInterstitialAd();
  void ShowRewardedInterstitialAd();
  bool IsLoadedRewardInterstitial();

  // App-open.
  void RequestAndLoadAppOpenAd(ScreenOrientation screenOrientation);
  void ShowAppOpenAd();
  bool IsLoadedAppOpenAd();

  void OpenAdInspector();

  // SDK objects (shared with the SDK's callback thread).
  SharedAdRef<ads_sdk::primary::AppOpenAd> appOpenAd;
  std::shared_ptr<ads_sdk::primary::BannerView> bannerView;  // main thread only
  SharedAdRef<ads_sdk::primary::InterstitialAd> interstitialAd;
  SharedAdRef<ads_sdk::primary::RewardedAd> rewardedAd;
  SharedAdRef<ads_sdk::primary::RewardedInterstitialAd> rewardedInterstitialAd;

  // Configuration (the scene sets it; `test` makes set-up overwrite the unit ids).
  std::atomic<bool> debug{false};
  bool test = false;
  std::string bannerId() const { return get_text(bannerId_); }
  std::string interstitialId() const { return get_text(interstitialId_); }
  std::string rewardedId() const { return get_text(rewardedId_); }
  std::string rewardedInterstitialId() const { return get_text(rewardedInterstitialId_); }
  std::string appOpenId() const { return get_text(appOpenId_); }
  void set_bannerId(std::string v) { set_text(bannerId_, std::move(v)); }
  void set_interstitialId(std::string v) { set_text(interstitialId_, std::move(v)); }
  void set_rewardedId(std::string v) { set_text(rewardedId_, std::move(v)); }
  void set_rewardedInterstitialId(std::string v) {
    set_text(rewardedInterstitialId_, std::move(v));
  }
  void set_appOpenId(std::string v) { set_text(appOpenId_, std::move(v)); }
  bool useAppOpenAd = false;
  // Registry accessors of the atomic values.
  static bool get_isShowingAppOpenAd() { return isShowingAppOpenAd; }
  static void set_isShowingAppOpenAd(bool v) { isShowingAppOpenAd = v; }
  bool get_debug() const { return debug; }
  void set_debug(bool v) { debug = v; }
  bool get_earnReward() const { return earnReward; }
  void set_earnReward(bool v) { earnReward = v; }
  bool get_loadingAppOpenAd() const { return loadingAppOpenAd; }
  void set_loadingAppOpenAd(bool v) { loadingAppOpenAd = v; }
  // The test device id listed after "SIMULATOR" (32 upper-case hexadecimal digits).
  std::string testDeviceId = "0123456789ABCDEF0123456789ABCDEF";

  static void reflect(engine::TypeBuilder<PrimaryAdsController>& t);

 private:
  std::string get_text(const std::string& field) const {
    std::lock_guard lock(config_mutex_);
    return field;
  }
  void set_text(std::string& field, std::string v) {
    std::lock_guard lock(config_mutex_);
    field = std::move(v);
  }
  // Logs `text` when `debug` is set. Any thread.
  void say(const std::string& text) const;
  // Hands `action` to the main thread (the SDK's executor), guarded like every callback.
  template <class F>
  void hand_off(F action) const {
    ads_sdk::primary::MainThreadDispatcher::execute_in_update(guard_.wrap(std::move(action)));
  }
  void attach_app_open_reactions(const std::shared_ptr<ads_sdk::primary::AppOpenAd>& ad);

  static engine::Ref<PrimaryAdsController> instance_;

  mutable std::mutex config_mutex_;  // the unit ids, read by reloads on the SDK thread
  std::string bannerId_, interstitialId_, rewardedId_, rewardedInterstitialId_, appOpenId_;

  bool firstTime = false;               // main thread
  std::atomic<bool> earnReward{false};  // SDK thread
  bool interstitialReward = false;      // main thread (set by a handed-off action)
  std::atomic<bool> loadingAppOpenAd{false};

  CallbackGuard guard_;
};

}  // namespace game
