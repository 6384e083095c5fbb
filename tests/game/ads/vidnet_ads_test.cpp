// The video network's controller: loads, readiness, shows, reloads, every listener operation
// with its texts, and the guard-clearing routine.
#include "game/ads/vidnet_ads.h"

#include "ads_fixture.h"
#include "engine/core/time.h"

namespace {

using game::PrimaryAdsController;
using game::VidnetAds;
using Network = ads_sdk::Network;
using Lines = std::vector<std::string>;

class VidnetAdsTest : public adstest::AdsFixture {};

TEST_F(VidnetAdsTest, InitialisationLoadsBothPlacements) {
  adstest::AdObject ads = ready_ads();
  EXPECT_TRUE(logged("VidnetAds: Initialization Successful."));
  EXPECT_TRUE(ads.video->IsLoadedVideoAd());
  EXPECT_TRUE(ads.video->IsLoadedRewardedVideo());
  EXPECT_TRUE(logged("VidnetAds: Video Ad Loaded."));
  EXPECT_TRUE(logged("VidnetAds: RewardedVideo Ad Loaded."));
}

TEST_F(VidnetAdsTest, FailedInitialisationLeavesShowsAsLoadRequests) {
  adstest::AdConfig config;
  config.app_id = "";
  adstest::AdObject ads = ready_ads(config);
  EXPECT_TRUE(logged("VidnetAds: Initialization Failed."));
  engine::log::clear_captured();
  ads.video->ShowVideoAd();
  EXPECT_TRUE(PrimaryAdsController::isShowingAppOpenAd);  // the interstitial path still guards
  seconds(1);
  EXPECT_EQ(engine::log::captured(),
            (Lines{"VidnetAds: Video Ad Failed to Loaded, with error INITIALIZE_FAILED and message "
                   "The SDK is not initialised"}));
  EXPECT_FALSE(ads.video->IsLoadedVideoAd());
}

TEST_F(VidnetAdsTest, ShowingAnUnloadedInterstitialLoadsAndGuardsForTwoSecondsOfGameTime) {
  sim->set_fill(Network::Video, false);
  adstest::AdObject ads = ready_ads();
  EXPECT_TRUE(
      logged("VidnetAds: Video Ad Failed to Loaded, with error NO_FILL and message No "
             "fill for placement Interstitial_Android"));
  int loads = sim->counted("video/Interstitial_Android/load");
  ads.video->ShowVideoAd();
  EXPECT_EQ(sim->counted("video/Interstitial_Android/load"), loads + 1);
  EXPECT_TRUE(PrimaryAdsController::isShowingAppOpenAd);
  // Scaled game time: a lowered time scale stretches the wait.
  engine::Time::set_time_scale(0.5f);
  seconds(3.9);
  EXPECT_TRUE(PrimaryAdsController::isShowingAppOpenAd);
  seconds(0.2);
  EXPECT_FALSE(PrimaryAdsController::isShowingAppOpenAd);
  engine::Time::set_time_scale(1);
  // The chain goes on: a guard raised later (an app-open ad presented) is cleared within 2 s.
  PrimaryAdsController::isShowingAppOpenAd = true;
  seconds(2);
  EXPECT_FALSE(PrimaryAdsController::isShowingAppOpenAd);
}

// Every show adds a chain with its own 2 s phase; chains in the same phase are one routine. A
// session shows an ad every minute or so, each in its own frame: the routines must not pile up
// one per show, and each phase must still clear the guard.
TEST_F(VidnetAdsTest, GuardChainsInTheSamePhaseAreOneRoutine) {
  sim->set_fill(Network::Video, false);
  adstest::AdObject ads = ready_ads();
  // Two shows half a second apart: two phases, each clearing the guard.
  ads.video->ShowVideoAd();
  frames(30);
  ads.video->ShowVideoAd();
  EXPECT_EQ(rt->routine_count(*ads.video), 2u);
  frames(89);
  EXPECT_TRUE(PrimaryAdsController::isShowingAppOpenAd);
  frames(1);  // 2 s after the first show
  EXPECT_FALSE(PrimaryAdsController::isShowingAppOpenAd);
  PrimaryAdsController::isShowingAppOpenAd = true;
  frames(29);
  EXPECT_TRUE(PrimaryAdsController::isShowingAppOpenAd);
  frames(1);  // 2 s after the second show
  EXPECT_FALSE(PrimaryAdsController::isShowingAppOpenAd);
  // Many more shows, each in a frame of its own, over many cycles: in the same phase as one of
  // the first two (a whole number of cycles later), they join it.
  for (int show = 0; show < 50; ++show) {
    frames(show % 2 ? 150 : 210);  // in the first show's phase, then in the second's, ...
    ads.video->ShowVideoAd();
  }
  EXPECT_EQ(rt->routine_count(*ads.video), 2u);
  // A show in a phase of its own adds one.
  frames(7);
  ads.video->ShowVideoAd();
  EXPECT_EQ(rt->routine_count(*ads.video), 3u);
}

TEST_F(VidnetAdsTest, ShowingAnUnloadedRewardedVideoLoadsAndShowsAtOnceWithoutTheGuard) {
  sim->set_fill(Network::Video, false);
  adstest::AdObject ads = ready_ads();
  engine::log::clear_captured();
  size_t routines = rt->routine_count();
  ads.video->ShowRewardedVideoAd();
  EXPECT_FALSE(PrimaryAdsController::isShowingAppOpenAd);
  EXPECT_EQ(rt->routine_count(), routines);
  seconds(1);
  EXPECT_EQ(engine::log::captured(),
            (Lines{"VidnetAds: RewardedVideoAdShowFailure Failed to Loaded, with error NOT_READY "
                   "and message Placement Rewarded_Android is not ready",
                   "VidnetAds: RewardedVideo Ad Failed to Loaded, with error NO_FILL and message "
                   "No fill for placement Rewarded_Android"}));
}

TEST_F(VidnetAdsTest, ShownPlacementsReloadAfterCompletion) {
  struct Case {
    const char* name;
    void (VidnetAds::*show)();
    std::optional<ads_sdk::video::ShowCompletionState> forced;
    bool player_closes;
    Lines lines;
  };
  using S = ads_sdk::video::ShowCompletionState;
  const Case cases[] = {
      {"interstitial",
       &VidnetAds::ShowVideoAd,
       std::nullopt,
       true,
       {"VidnetAds: Video Ad ShowComplete.", "VidnetAds: Video Ad Loaded."}},
      {"rewarded completed",
       &VidnetAds::ShowRewardedVideoAd,
       std::nullopt,
       false,
       {"VidnetAds: RewardedVideo Ad ShowComplete", "VidnetAds: RewardedVideo Completed.",
        "VidnetAds: RewardedVideo Ad Loaded."}},
      {"rewarded skipped",
       &VidnetAds::ShowRewardedVideoAd,
       std::nullopt,
       true,
       {"VidnetAds: RewardedVideo Ad ShowComplete", "VidnetAds: RewardedVideo Skipped.",
        "VidnetAds: RewardedVideo Ad Loaded."}},
      {"rewarded unknown",
       &VidnetAds::ShowRewardedVideoAd,
       S::UNKNOWN,
       false,
       {"VidnetAds: RewardedVideo Ad ShowComplete",
        "VidnetAds: RewardedVideo Completed with UnknownState.",
        "VidnetAds: RewardedVideo Ad Loaded."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    adstest::AdObject ads = ready_ads();
    engine::log::clear_captured();
    if (c.forced) ads_sdk::video::Advertisement::force_next_completion(*c.forced);
    (ads.video->*c.show)();
    EXPECT_TRUE(PrimaryAdsController::isShowingAppOpenAd);
    frames(1);
    // Show start: the placement is no longer loaded and the game's shown-ad flag is set.
    EXPECT_TRUE(ads.manager->isAdShow);
    EXPECT_FALSE(c.show == &VidnetAds::ShowVideoAd ? ads.video->IsLoadedVideoAd()
                                                   : ads.video->IsLoadedRewardedVideo());
    if (c.player_closes) sim->screen().close_by_player();
    seconds(2);
    EXPECT_EQ(engine::log::captured(), c.lines);
    rt->destroy_immediate(ads.object);
    PrimaryAdsController::isShowingAppOpenAd = false;
  }
}

TEST_F(VidnetAdsTest, ListenerOperationsMatchThePlacementByItsId) {
  adstest::AdObject ads = make_ads();
  // Any id other than the interstitial's counts as the rewarded placement.
  ads.video->OnVidnetAdsAdLoaded("SomethingElse");
  EXPECT_TRUE(ads.video->_isLoadedRewardedVideoAd);
  EXPECT_FALSE(ads.video->_isLoadedVideoAd);
  EXPECT_TRUE(logged("VidnetAds: RewardedVideo Ad Loaded."));

  // A show failure of a placement whose flag is clear logs and requests nothing.
  int loads = sim->counted("video/Interstitial_Android/load");
  ads.video->OnVidnetAdsShowFailure("Interstitial_Android",
                                    ads_sdk::video::ShowError::VIDEO_PLAYER_ERROR, "broken");
  EXPECT_TRUE(
      logged("VidnetAds: VideoAdShowFailure to Loaded, with error VIDEO_PLAYER_ERROR and "
             "message broken"));
  EXPECT_EQ(sim->counted("video/Interstitial_Android/load"), loads);
  // ... of a loaded one clears the flag and reloads.
  ads.video->_isLoadedVideoAd = true;
  ads.video->OnVidnetAdsShowFailure("Interstitial_Android",
                                    ads_sdk::video::ShowError::INTERNAL_ERROR, "x");
  EXPECT_FALSE(ads.video->_isLoadedVideoAd);
  EXPECT_EQ(sim->counted("video/Interstitial_Android/load"), loads + 1);
}

TEST_F(VidnetAdsTest, DebugOffLogsNothingButFlagsAndLoadsMoveTheSame) {
  adstest::AdConfig config;
  config.debug = false;
  adstest::AdObject ads = ready_ads(config);
  EXPECT_TRUE(ads.video->IsLoadedVideoAd());
  ads.video->ShowVideoAd();
  seconds(2);
  EXPECT_TRUE(ads.video->IsLoadedVideoAd());  // shown, completed and reloaded
  EXPECT_EQ(sim->counted("video/Interstitial_Android/load"), 2);
  for (const std::string& line : engine::log::captured())
    EXPECT_EQ(line.rfind("VidnetAds", 0), std::string::npos) << line;
}

}  // namespace
