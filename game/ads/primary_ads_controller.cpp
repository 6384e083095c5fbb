// PrimaryAdsController: class-wide values, set-up, the ad request and the banner.
#include "game/ads/primary_ads_controller.h"

#include "engine/core/log.h"

namespace game {

using namespace ads_sdk::primary;

// Filled by the first controller to reach awake and emptied when that same controller is
// destroyed. A second controller that is already awake does not take its place.
engine::Ref<PrimaryAdsController> PrimaryAdsController::instance_;
// Written from more than one place: the app-open handlers on the SDK's thread, and VidnetAds
// around its own shows. It is atomic for that reason.
std::atomic<bool> PrimaryAdsController::isShowingAppOpenAd{false};

PrimaryAdsController::~PrimaryAdsController() {
  // The callbacks capture a plain `this`, so the guard is ended before any member goes, even if
  // on_destroy has not run.
  guard_.end();
}

void PrimaryAdsController::awake() {
  if (!instance_) instance_ = this;
}

void PrimaryAdsController::on_destroy() {
  guard_.end();
  // Only the controller that holds the slot may empty it; a duplicate being destroyed must leave
  // the first one registered.
  if (instance_.get() == this) instance_ = nullptr;
}

void PrimaryAdsController::say(const std::string& text) const {
  if (debug) engine::log::info(text);
}

void PrimaryAdsController::start() {
  MobileAds::set_ios_app_pause_on_background(true);
  // The sample ids have to be in place before initialize, because HandleInitCompleteAction reads
  // the ids to decide what to load. With `test` set, whatever the scene configured is overwritten.
  if (test) {
    set_bannerId(SampleUnitIds::kBanner);
    set_interstitialId(SampleUnitIds::kInterstitial);
    set_rewardedId(SampleUnitIds::kRewarded);
    set_rewardedInterstitialId(SampleUnitIds::kRewardedInterstitial);
    set_appOpenId(SampleUnitIds::kAppOpen);
  }
  // Applied before initialize so that the loads started by its completion already run under this
  // configuration.
  RequestConfiguration configuration;
  configuration.tag_for_child_directed_treatment = TagForChildDirectedTreatment::Unspecified;
  configuration.test_device_ids = {kSimulatorId, testDeviceId};
  MobileAds::set_request_configuration(configuration);
  MobileAds::initialize(
      guard_.wrap([this](InitializationStatus status) { HandleInitCompleteAction(status); }));
}

void PrimaryAdsController::HandleInitCompleteAction(InitializationStatus initstatus) {
  // The completion arrives on the SDK's thread, and the first loads are started from the main
  // thread. A format with an empty unit id is skipped, while app-open goes by useAppOpenAd alone.
  // The banner is not requested here and waits for RequestBannerAd.
  hand_off([this] {
    say("Initialization complete");
    if (!interstitialId().empty()) RequestAndLoadInterstitialAd();
    if (!rewardedId().empty()) RequestAndLoadRewardedAd();
    if (!rewardedInterstitialId().empty()) RequestAndLoadRewardedInterstitialAd();
    if (useAppOpenAd) RequestAndLoadAppOpenAd(ScreenOrientation::LandscapeLeft);
  });
}

AdRequest PrimaryAdsController::CreateAdRequest() const {
  return AdRequest::Builder().add_keyword("vidnet-primary-sample").build();
}

void PrimaryAdsController::RequestBannerAd(AdSize adSize, AdPosition adPosition) {
  say("Requesting Banner Ad.");
  // The old view is destroyed explicitly before its pointer is overwritten, so two banners are not
  // kept at once.
  if (bannerView) bannerView->destroy();
  bannerView = BannerView::create(bannerId(), adSize, adPosition);
  // Handlers are attached before load, so an early result cannot be missed.
  bannerView->on_ad_loaded.add(guard_.wrap([this] { OnBannerLoaded(); }));
  bannerView->on_ad_failed_to_load.add(
      guard_.wrap([this](const AdError&) { OnBannerFailedToLoad(); }));
  bannerView->on_ad_opening.add(guard_.wrap([this] { OnBannerOpening(); }));
  bannerView->on_ad_closed.add(guard_.wrap([this] { OnBannerClose(); }));
  bannerView->load(CreateAdRequest());
}

void PrimaryAdsController::DestroyBannerAd() {
  if (!bannerView) return;
  bannerView->destroy();
  // Clearing the pointer makes a second call return at once and lets RequestBannerAd start afresh.
  bannerView = nullptr;
}

// The four banner handlers run on the SDK's thread and only log, so they need no hand-off.
void PrimaryAdsController::OnBannerLoaded() {
  say("OnBannerLoaded: Banner Loaded.");
}
void PrimaryAdsController::OnBannerFailedToLoad() {
  say("OnBannerFailedToLoad: Banner Failed to Load.");
}
void PrimaryAdsController::OnBannerOpening() {
  say("OnBannerOpening: Banner Opening.");
}
void PrimaryAdsController::OnBannerClose() {
  say("OnBannerClose: Banner Close.");
}

void PrimaryAdsController::reflect(engine::TypeBuilder<PrimaryAdsController>& t) {
  using P = PrimaryAdsController;
  // The unit ids and the atomic values go through accessors, which keep the lock and the atomic
  // access in force for registry users too. The methods listed all take no arguments.
  t.static_property("isShowingAppOpenAd", &P::get_isShowingAppOpenAd, &P::set_isShowingAppOpenAd)
      .static_field("Instance", &instance_)
      .property("debug", &P::get_debug, &P::set_debug)
      .field("test", &P::test)
      .property("bannerId", &P::bannerId, &P::set_bannerId)
      .property("interstitialId", &P::interstitialId, &P::set_interstitialId)
      .property("rewardedId", &P::rewardedId, &P::set_rewardedId)
      .property("rewardedInterstitialId", &P::rewardedInterstitialId,
                &P::set_rewardedInterstitialId)
      .property("appOpenId", &P::appOpenId, &P::set_appOpenId)
      .field("useAppOpenAd", &P::useAppOpenAd)
      .field("testDeviceId", &P::testDeviceId)
      .field("firstTime", &P::firstTime)
      .property("earnReward", &P::get_earnReward, &P::set_earnReward)
      .field("interstitialReward", &P::interstitialReward)
      .property("loadingAppOpenAd", &P::get_loadingAppOpenAd, &P::set_loadingAppOpenAd)
      .method("ShowInterstitialAd", &P::ShowInterstitialAd)
      .method("IsLoadedInterstitialAd", &P::IsLoadedInterstitialAd)
      .method("RequestAndLoadInterstitialAd", &P::RequestAndLoadInterstitialAd)
      .method("DestroyInterstitialAd", &P::DestroyInterstitialAd)
      .method("ShowRewardedAd", &P::ShowRewardedAd)
      .method("IsLoadedRewardedAd", &P::IsLoadedRewardedAd)
      .method("RequestAndLoadRewardedAd", &P::RequestAndLoadRewardedAd)
      .method("ShowRewardedInterstitialAd", &P::ShowRewardedInterstitialAd)
      .method("IsLoadedRewardInterstitial", &P::IsLoadedRewardInterstitial)
      .method("RequestAndLoadRewardedInterstitialAd", &P::RequestAndLoadRewardedInterstitialAd)
      .method("ShowAppOpenAd", &P::ShowAppOpenAd)
      .method("IsLoadedAppOpenAd", &P::IsLoadedAppOpenAd)
      .method("DestroyBannerAd", &P::DestroyBannerAd)
      .method("OpenAdInspector", &P::OpenAdInspector);
}

}  // namespace game
