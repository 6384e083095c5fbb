/*
 * Routes ad requests from the game to one of two network controllers, and keeps one ad object
 * registered as the place to ask. The free functions at the end look that object up and call its
 * entries; an entry first checks that both controllers exist, then picks one. Interstitial and
 * rewarded entries ask the first choice whether an ad is loaded and otherwise hand the request to
 * the other controller without asking it. The shared state is the static instance, claimed in
 * awake() and released in on_destroy().
 */
#include "game/ads/ad_manager.h"

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "game/ads/primary_ads_controller.h"
#include "game/ads/vidnet_ads.h"

namespace game {

engine::Ref<AdManager> AdManager::instance_;

void AdManager::awake() {
  // The first ad object lives for the whole run; any later copy (the menu scene loaded again)
  // removes itself with everything on its object.
  if (instance_ && instance_.get() != this) {
    // This frees the object the running method belongs to, so the return must follow at once and
    // no member may be touched after it.
    runtime().destroy_immediate(&game_object());
    return;
  }
  instance_ = this;
  game_object().dont_destroy_on_load();
}

void AdManager::on_destroy() {
  // A duplicate being destroyed also comes through here; the comparison keeps it from clearing the
  // registration of the surviving object.
  if (instance_.get() == this) instance_ = nullptr;
}

namespace {

// Both controllers live on the ad object. A scene set up without them (an editing error, or a
// test's bare ad object) logs the request that cannot go anywhere, once.
bool have_controllers(const char* entry) {
  // Both are required even for a request that uses one, because a waterfall may fall through to
  // the other. With just one present, banner and app-open requests are dropped too.
  if (PrimaryAdsController::Instance() && VidnetAds::Instance()) return true;
  engine::log::infof("AdManager: {} requested, but the ad object has no network controllers",
                     entry);
  return false;
}

}  // namespace

void AdManager::Interstitial_Primary_First() {
  if (!have_controllers("Interstitial_Primary_First")) return;
  PrimaryAdsController* primary = PrimaryAdsController::Instance();
  if (primary->IsLoadedInterstitialAd())
    primary->ShowInterstitialAd();
  else
    VidnetAds::Instance()->ShowVideoAd();
}

void AdManager::Interstitial_Vidnet_First() {
  if (!have_controllers("Interstitial_Vidnet_First")) return;
  VidnetAds* video = VidnetAds::Instance();
  if (video->IsLoadedVideoAd())
    video->ShowVideoAd();
  else
    PrimaryAdsController::Instance()->ShowInterstitialAd();
}

void AdManager::RewardedAd_Primary_First() {
  if (!have_controllers("RewardedAd_Primary_First")) return;
  PrimaryAdsController* primary = PrimaryAdsController::Instance();
  if (primary->IsLoadedRewardedAd())
    primary->ShowRewardedAd();
  else
    VidnetAds::Instance()->ShowRewardedVideoAd();
}

void AdManager::RewardedAd_Vidnet_First() {
  if (!have_controllers("RewardedAd_Vidnet_First")) return;
  VidnetAds* video = VidnetAds::Instance();
  if (video->IsLoadedRewardedVideo())
    video->ShowRewardedVideoAd();
  else
    PrimaryAdsController::Instance()->ShowRewardedAd();
}

void AdManager::Primary_Show_Banner() {
  if (!have_controllers("Primary_Show_Banner")) return;
  PrimaryAdsController::Instance()->RequestBannerAd(ads_sdk::primary::AdSize::banner(),
                                                    ads_sdk::primary::AdPosition::Top);
}

void AdManager::Primary_Hide_Banner() {
  if (!have_controllers("Primary_Hide_Banner")) return;
  PrimaryAdsController::Instance()->DestroyBannerAd();
}

void AdManager::Primary_OpenAds() {
  // Tested before the controllers, so a repeated request while an app-open ad is showing ends
  // silently, without a log line.
  if (PrimaryAdsController::isShowingAppOpenAd) return;
  if (!have_controllers("Primary_OpenAds")) return;
  PrimaryAdsController::Instance()->ShowAppOpenAd();
}

void AdManager::reflect(engine::TypeBuilder<AdManager>& t) {
  t.static_field("Instance", &instance_)
      .field("isAdShow", &AdManager::isAdShow)
      .method("Interstitial_Primary_First", &AdManager::Interstitial_Primary_First)
      .method("Interstitial_Vidnet_First", &AdManager::Interstitial_Vidnet_First)
      .method("RewardedAd_Primary_First", &AdManager::RewardedAd_Primary_First)
      .method("RewardedAd_Vidnet_First", &AdManager::RewardedAd_Vidnet_First)
      .method("Primary_Show_Banner", &AdManager::Primary_Show_Banner)
      .method("Primary_Hide_Banner", &AdManager::Primary_Hide_Banner)
      .method("Primary_OpenAds", &AdManager::Primary_OpenAds);
}

void request_interstitial_vidnet_first() {
  // Returning the void call leaves the function here, so the skip message is logged just when no
  // instance is registered.
  if (auto* ads = AdManager::Instance()) return ads->Interstitial_Vidnet_First();
  engine::log::info("no ad object: Interstitial_Vidnet_First skipped");
}

void request_interstitial_primary_first() {
  if (auto* ads = AdManager::Instance()) return ads->Interstitial_Primary_First();
  engine::log::info("no ad object: Interstitial_Primary_First skipped");
}

}  // namespace game
