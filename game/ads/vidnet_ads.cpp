/*
 * Runs the video network's two placements, plain and rewarded. Once the SDK is initialised, each
 * placement with an id is loaded; the loaded and show events keep a ready flag for each, and a
 * finished show loads the next ad. One listener object forwards the SDK's events to the
 * controller. Shows also raise the primary controller's isShowingAppOpenAd, which repeating
 * two-second routines lower again, and mark AdManager's isAdShow, so that an app-open ad does not
 * follow straight on a video.
 */
#include "game/ads/vidnet_ads.h"

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "game/ads/ad_manager.h"
#include "game/ads/primary_ads_controller.h"

namespace game {

using namespace ads_sdk::video;

engine::Ref<VidnetAds> VidnetAds::instance_;

// The SDK's three listener roles, forwarded to the controller's listener operations.
class VidnetAds::Listeners : public InitializationListener,
                             public LoadListener,
                             public ShowListener {
 public:
  explicit Listeners(VidnetAds& ads) : ads_(ads) {}
  void on_initialization_complete() override { ads_.OnInitializationComplete(); }
  void on_initialization_failed(InitializationError e, const std::string& m) override {
    ads_.OnInitializationFailed(e, m);
  }
  void on_ad_loaded(const std::string& id) override { ads_.OnVidnetAdsAdLoaded(id); }
  void on_failed_to_load(const std::string& id, LoadError e, const std::string& m) override {
    ads_.OnVidnetAdsFailedToLoad(id, e, m);
  }
  void on_show_failure(const std::string& id, ShowError e, const std::string& m) override {
    ads_.OnVidnetAdsShowFailure(id, e, m);
  }
  void on_show_start(const std::string& id) override { ads_.OnVidnetAdsShowStart(id); }
  void on_show_click(const std::string& id) override { ads_.OnVidnetAdsShowClick(id); }
  void on_show_complete(const std::string& id, ShowCompletionState s) override {
    ads_.OnVidnetAdsShowComplete(id, s);
  }

 private:
  // A plain reference: it stays valid because the controller owns this object and drops it in
  // on_destroy. Another lasting owner would break that.
  VidnetAds& ads_;
};

VidnetAds::VidnetAds() : listeners_(std::make_shared<Listeners>(*this)) {}

void VidnetAds::awake() {
  if (!instance_) instance_ = this;
}

void VidnetAds::on_destroy() {
  listeners_.reset();  // the SDK holds it weakly: nothing more reaches this controller
  if (instance_.get() == this) instance_ = nullptr;
}

void VidnetAds::say(const std::string& text) const {
  if (debug) engine::log::info(text);
}

void VidnetAds::start() {
  Advertisement::initialize(appId, testMode, listeners_);
}

void VidnetAds::LoadVideoAd() {
  Advertisement::load(videoAdId, listeners_);
}

void VidnetAds::LoadRewardedVideoAd() {
  Advertisement::load(rewardedVideoAdId, listeners_);
}

void VidnetAds::ShowVideoAd() {
  if (_isLoadedVideoAd)
    Advertisement::show(videoAdId, listeners_);
  else
    LoadVideoAd();
  // Done on both paths, so app-open ads are held back for up to 2 s even when the call only
  // started a load.
  PrimaryAdsController::isShowingAppOpenAd = true;
  begin_guard_clearing_run();
}

void VidnetAds::ShowRewardedVideoAd() {
  if (_isLoadedRewardedVideoAd) {
    Advertisement::show(rewardedVideoAdId, listeners_);
    PrimaryAdsController::isShowingAppOpenAd = true;
    begin_guard_clearing_run();
  } else {
    LoadRewardedVideoAd();
    Advertisement::show(rewardedVideoAdId, listeners_);
  }
}

// Runs begun in the same frame wait until the same moment of game time and, beginning their
// next runs together, stay in step for as long as they last: they clear the guard at the same
// moments, so one of them does what all of them would. A chain whose 2 s come round in the frame
// in which another chain (or a show) begins a run joins it from then on. So the chains keep
// every phase of their own, but not one routine per show for the rest of the game.
void VidnetAds::begin_guard_clearing_run() {
  const uint64_t frame = engine::Time::frame_count();
  // The frame number alone is not enough: after on_disable in the same frame it would still match,
  // although the routines have ended. The flag tells the two cases apart.
  if (run_begun_this_frame_ && frame == run_frame_) return;
  run_begun_this_frame_ = true;
  run_frame_ = frame;
  start_routine(CheckappOpenBool());
}

void VidnetAds::on_disable() {
  run_begun_this_frame_ = false;  // its routines have ended
}

// Each run starts its successor, so after the first show the guard is lowered every 2 s of game
// time until the component is disabled. With shows at 10 s and 11 s, one chain clears at 12, 14
// and so on, the other at 13, 15; the second show's guard is therefore already down at 12.
engine::Routine VidnetAds::CheckappOpenBool() {
  co_await engine::wait_seconds(2);
  PrimaryAdsController::isShowingAppOpenAd = false;
  begin_guard_clearing_run();
}

void VidnetAds::OnInitializationComplete() {
  say("VidnetAds: Initialization Successful.");
  // A placement with an empty id is left out.
  if (!videoAdId.empty()) LoadVideoAd();
  if (!rewardedVideoAdId.empty()) LoadRewardedVideoAd();
}

void VidnetAds::OnInitializationFailed(InitializationError, const std::string&) {
  say("VidnetAds: Initialization Failed.");
}

void VidnetAds::OnVidnetAdsAdLoaded(const std::string& placementId) {
  // Any id that is not the video placement is treated as the rewarded one, here and in the other
  // listener operations.
  if (is_video_placement(placementId)) {
    _isLoadedVideoAd = true;
    say("VidnetAds: Video Ad Loaded.");
  } else {
    _isLoadedRewardedVideoAd = true;
    say("VidnetAds: RewardedVideo Ad Loaded.");
  }
}

void VidnetAds::OnVidnetAdsFailedToLoad(const std::string& placementId, LoadError error,
                                        const std::string& message) {
  // Only logs. The ready flag stays down after a failed load, so the next show call for that
  // placement loads again.
  say(std::string(is_video_placement(placementId)
                      ? "VidnetAds: Video Ad Failed to Loaded, with error "
                      : "VidnetAds: RewardedVideo Ad Failed to Loaded, with error ") +
      to_string(error) + " and message " + message);
}

void VidnetAds::OnVidnetAdsShowFailure(const std::string& placementId, ShowError error,
                                       const std::string& message) {
  if (is_video_placement(placementId)) {
    say(std::string("VidnetAds: VideoAdShowFailure to Loaded, with error ") + to_string(error) +
        " and message " + message);
    // Reloads only if an ad was held as ready. Lowering the flag first means that a second failure
    // before the next loaded event starts no further load, so failures cannot loop.
    if (_isLoadedVideoAd) {
      _isLoadedVideoAd = false;
      LoadVideoAd();
    }
  } else {
    say(std::string("VidnetAds: RewardedVideoAdShowFailure Failed to Loaded, with error ") +
        to_string(error) + " and message " + message);
    if (_isLoadedRewardedVideoAd) {
      _isLoadedRewardedVideoAd = false;
      LoadRewardedVideoAd();
    }
  }
}

void VidnetAds::OnVidnetAdsShowStart(const std::string& placementId) {
  // The ad is used up as soon as it starts, so the flag goes down here and rises again only with
  // the next loaded event.
  if (is_video_placement(placementId))
    _isLoadedVideoAd = false;
  else
    _isLoadedRewardedVideoAd = false;
  // Lets the primary controller's on_application_pause recognise the coming return as one from an
  // ad.
  if (AdManager* ads = AdManager::Instance()) ads->isAdShow = true;
}

void VidnetAds::OnVidnetAdsShowClick(const std::string&) {}

void VidnetAds::OnVidnetAdsShowComplete(const std::string& placementId,
                                        ShowCompletionState showCompletionState) {
  if (is_video_placement(placementId)) {
    say("VidnetAds: Video Ad ShowComplete.");
    LoadVideoAd();
    return;
  }
  say("VidnetAds: RewardedVideo Ad ShowComplete");
  // The state only chooses the log line; skipped, completed and unknown all go on to load the next
  // ad.
  switch (showCompletionState) {
    case ShowCompletionState::SKIPPED:
      say("VidnetAds: RewardedVideo Skipped.");
      break;
    case ShowCompletionState::COMPLETED:
      say("VidnetAds: RewardedVideo Completed.");
      break;
    case ShowCompletionState::UNKNOWN:
      say("VidnetAds: RewardedVideo Completed with UnknownState.");
      break;
  }
  LoadRewardedVideoAd();
}

void VidnetAds::reflect(engine::TypeBuilder<VidnetAds>& t) {
  using V = VidnetAds;
  // The listener operations are not registered; the SDK reaches them through Listeners.
  t.static_field("Instance", &instance_)
      .field("debug", &V::debug)
      .field("testMode", &V::testMode)
      .field("appId", &V::appId)
      .field("videoAdId", &V::videoAdId)
      .field("rewardedVideoAdId", &V::rewardedVideoAdId)
      .field("_isLoadedVideoAd", &V::_isLoadedVideoAd)
      .field("_isLoadedRewardedVideoAd", &V::_isLoadedRewardedVideoAd)
      .method("LoadVideoAd", &V::LoadVideoAd)
      .method("LoadRewardedVideoAd", &V::LoadRewardedVideoAd)
      .method("ShowVideoAd", &V::ShowVideoAd)
      .method("ShowRewardedVideoAd", &V::ShowRewardedVideoAd)
      .method("IsLoadedVideoAd", &V::IsLoadedVideoAd)
      .method("IsLoadedRewardedVideo", &V::IsLoadedRewardedVideo);
}

}  // namespace game
