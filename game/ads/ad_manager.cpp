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
    runtime().destroy_immediate(&game_object());
    return;
  }
  instance_ = this;
  game_object().dont_destroy_on_load();
}

void AdManager::on_destroy() {
  if (instance_.get() == this) instance_ = nullptr;
}

namespace {

// The two controllers live on the ad object; a scene set up without one (a test scene) logs
// the request that cannot go anywhere.
PrimaryAdsController* primary() {
  PrimaryAdsController* p = PrimaryAdsController::Instance();
  if (!p) engine::log::info("AdManager: no primary ad controller");
  return p;
}

VidnetAds* video() {
  VidnetAds* v = VidnetAds::Instance();
  if (!v) engine::log::info("AdManager: no video ad controller");
  return v;
}

}  // namespace

void AdManager::Interstitial_Primary_First() {
  PrimaryAdsController* p = PrimaryAdsController::Instance();
  if (p && p->IsLoadedInterstitialAd())
    p->ShowInterstitialAd();
  else if (VidnetAds* v = video())
    v->ShowVideoAd();
}

void AdManager::Interstitial_Vidnet_First() {
  VidnetAds* v = VidnetAds::Instance();
  if (v && v->IsLoadedVideoAd())
    v->ShowVideoAd();
  else if (PrimaryAdsController* p = primary())
    p->ShowInterstitialAd();
}

void AdManager::RewardedAd_Primary_First() {
  PrimaryAdsController* p = PrimaryAdsController::Instance();
  if (p && p->IsLoadedRewardedAd())
    p->ShowRewardedAd();
  else if (VidnetAds* v = video())
    v->ShowRewardedVideoAd();
}

void AdManager::RewardedAd_Vidnet_First() {
  VidnetAds* v = VidnetAds::Instance();
  if (v && v->IsLoadedRewardedVideo())
    v->ShowRewardedVideoAd();
  else if (PrimaryAdsController* p = primary())
    p->ShowRewardedAd();
}

void AdManager::Primary_Show_Banner() {
  if (PrimaryAdsController* p = primary())
    p->RequestBannerAd(ads_sdk::primary::AdSize::banner(), ads_sdk::primary::AdPosition::Top);
}

void AdManager::Primary_Hide_Banner() {
  if (PrimaryAdsController* p = primary()) p->DestroyBannerAd();
}

void AdManager::Primary_OpenAds() {
  if (PrimaryAdsController::isShowingAppOpenAd) return;
  if (PrimaryAdsController* p = primary()) p->ShowAppOpenAd();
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
  if (auto* ads = AdManager::Instance()) return ads->Interstitial_Vidnet_First();
  engine::log::info("no ad object: Interstitial_Vidnet_First skipped");
}

void request_interstitial_primary_first() {
  if (auto* ads = AdManager::Instance()) return ads->Interstitial_Primary_First();
  engine::log::info("no ad object: Interstitial_Primary_First skipped");
}

}  // namespace game
