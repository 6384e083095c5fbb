#pragma once
// The video ad network's controller: initialises the SDK, loads its two placements (an
// interstitial video and a rewarded video), tracks whether each is loaded, shows them when
// AdManager asks and reloads them after each showing. Asking it to show raises the primary
// network's app-open guard, which its clearing routine lowers 2 s of game time later and every
// 2 s after that; each show adds a chain with its own phase. Chains whose runs begin in the same
// frame clear the guard at the same moments from then on, so they go on as one routine: the
// routines are at most one per frame of a 2 s cycle rather than one per show of the session.
//
// The video SDK calls its listeners on the main thread, so this controller hands nothing over
// itself; the SDK holds its listener weakly, through a small forwarding object that goes with
// the controller.
#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/scene/registry.h"
#include "kits/ads_sdk/video_sdk.h"

namespace game {

class VidnetAds : public engine::Component {
 public:
  using InitializationError = ads_sdk::video::InitializationError;
  using LoadError = ads_sdk::video::LoadError;
  using ShowError = ads_sdk::video::ShowError;
  using ShowCompletionState = ads_sdk::video::ShowCompletionState;

  // The first controller created.
  static VidnetAds* Instance() { return instance_.get(); }

  VidnetAds();
  void awake() override;
  void start() override;  // set-up
  void on_disable() override;
  void on_destroy() override;

  void LoadVideoAd();
  void LoadRewardedVideoAd();
  void ShowVideoAd();
  void ShowRewardedVideoAd();
  bool IsLoadedVideoAd() { return _isLoadedVideoAd; }
  bool IsLoadedRewardedVideo() { return _isLoadedRewardedVideoAd; }
  engine::Routine CheckappOpenBool();

  // Initialisation listener.
  void OnInitializationComplete();
  void OnInitializationFailed(InitializationError error, const std::string& message);
  // Show listener.
  void OnVidnetAdsShowFailure(const std::string& placementId, ShowError error,
                              const std::string& message);
  void OnVidnetAdsShowStart(const std::string& placementId);
  void OnVidnetAdsShowClick(const std::string& placementId);
  void OnVidnetAdsShowComplete(const std::string& placementId,
                               ShowCompletionState showCompletionState);
  // Load listener.
  void OnVidnetAdsAdLoaded(const std::string& placementId);
  void OnVidnetAdsFailedToLoad(const std::string& placementId, LoadError error,
                               const std::string& message);

  bool debug = false;
  bool testMode = false;
  std::string appId;
  std::string videoAdId = "Interstitial_Android";
  std::string rewardedVideoAdId = "Rewarded_Android";
  bool _isLoadedVideoAd = false;
  bool _isLoadedRewardedVideoAd = false;

  static void reflect(engine::TypeBuilder<VidnetAds>& t);

 private:
  class Listeners;
  // Starts a run of CheckappOpenBool, unless one was begun in this frame already.
  void begin_guard_clearing_run();
  void say(const std::string& text) const;
  bool is_video_placement(const std::string& placementId) const { return placementId == videoAdId; }

  static engine::Ref<VidnetAds> instance_;
  std::shared_ptr<Listeners> listeners_;
  bool run_begun_this_frame_ = false;  // with run_frame_: the frame of the latest run begun
  uint64_t run_frame_ = 0;
};

}  // namespace game
