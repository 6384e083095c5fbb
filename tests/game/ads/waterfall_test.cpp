// The waterfall: the first-choice network shows its ad when ready, otherwise the other network
// is called unasked; banner and app-open entries go to the primary network.
#include "ads_fixture.h"

namespace {

using game::AdManager;
using game::PrimaryAdsController;
using Network = ads_sdk::Network;

// Sets what each network can fill, calls an AdManager entry and looks at which ad reaches the
// screen. The isShowingAppOpenAd guard serves as a second sign: a call to the video network raises
// it even when nothing is shown, so it tells which network was tried last.
class WaterfallTest : public adstest::AdsFixture {};

TEST_F(WaterfallTest, EachEntryShowsOnItsFirstChoiceOrFallsBack) {
  struct Case {
    const char* name;
    void (AdManager::*entry)();
    bool primary_fill, video_fill;
    const char* shown;  // network/format on screen, "" for nothing
    bool guard_raised;  // the video network was called
  };
  // The two "neither" interstitial rows differ only in the guard. Primary first ends at the video
  // network, which raises it; video first ends at the primary network, which leaves it down.
  const Case cases[] = {
      {"primary first, ready", &AdManager::Interstitial_Primary_First, true, true,
       "Primary network/Interstitial", false},
      {"primary first, not ready", &AdManager::Interstitial_Primary_First, false, true,
       "Video network/Interstitial_Android", true},
      {"primary first, neither", &AdManager::Interstitial_Primary_First, false, false, "", true},
      {"video first, ready", &AdManager::Interstitial_Vidnet_First, true, true,
       "Video network/Interstitial_Android", true},
      {"video first, not ready", &AdManager::Interstitial_Vidnet_First, true, false,
       "Primary network/Interstitial", false},
      {"video first, neither", &AdManager::Interstitial_Vidnet_First, false, false, "", false},
      {"rewarded primary first, ready", &AdManager::RewardedAd_Primary_First, true, true,
       "Primary network/Rewarded", false},
      {"rewarded primary first, not ready", &AdManager::RewardedAd_Primary_First, false, true,
       "Video network/Rewarded_Android", true},
      {"rewarded video first, ready", &AdManager::RewardedAd_Vidnet_First, true, true,
       "Video network/Rewarded_Android", true},
      {"rewarded video first, not ready", &AdManager::RewardedAd_Vidnet_First, true, false,
       "Primary network/Rewarded", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim->set_fill(Network::Primary, c.primary_fill);
    sim->set_fill(Network::Video, c.video_fill);
    adstest::AdObject ads = ready_ads();
    engine::log::clear_captured();
    (ads.manager->*c.entry)();
    // Checked before any frame, because the guard must be up as soon as the entry returns.
    EXPECT_EQ(PrimaryAdsController::isShowingAppOpenAd.load(), c.guard_raised);
    // The video network reports its show start one frame later, so the screen, the pause and
    // isAdShow are checked only after this.
    frames(1);
    EXPECT_EQ(on_screen(), c.shown);
    EXPECT_EQ(rt->app_paused(), *c.shown != '\0');
    // isAdShow: set by the primary show or by the video network's show start.
    EXPECT_EQ(ads.manager->isAdShow, *c.shown != '\0');
    seconds(1.5);
    EXPECT_FALSE(rt->app_paused());
    rt->destroy_immediate(ads.object);
    // The guard is static and outlives the destroyed ad object, and the time run here is shorter
    // than the 2 s after which it would be cleared. Left up by "video first, ready", it would fail
    // the next row, which expects false.
    PrimaryAdsController::isShowingAppOpenAd = false;
  }
}

TEST_F(WaterfallTest, VideoFirstWithNothingReadyLogsAndRequestsAPrimaryInterstitial) {
  sim->set_fill(Network::Primary, false);
  sim->set_fill(Network::Video, false);
  adstest::AdObject ads = ready_ads();
  int loads = sim->counted("primary/Interstitial/load");
  ads.manager->Interstitial_Vidnet_First();
  EXPECT_TRUE(logged("Interstitial ad is not ready yet"));
  // The video network isn't ready, so the entry falls through to the primary show, which finds no
  // ad either and requests one: one load more than the base.
  EXPECT_EQ(sim->counted("primary/Interstitial/load"), loads + 1);
  frames(1);
  EXPECT_EQ(on_screen(), "");
}

TEST_F(WaterfallTest, BannerAndAppOpenEntriesGoToThePrimaryNetwork) {
  adstest::AdObject ads = ready_ads();
  ads.manager->Primary_Show_Banner();
  auto first = ads.primary->bannerView;
  // An assertion that ends the test, since the view is dereferenced below.
  ASSERT_NE(first, nullptr);
  seconds(0.5);
  EXPECT_TRUE(first->visible());
  EXPECT_EQ(first->position(), ads_sdk::primary::AdPosition::Top);
  ads.manager->Primary_Hide_Banner();
  EXPECT_TRUE(first->destroyed());
  EXPECT_EQ(ads.primary->bannerView, nullptr);
  ads.manager->Primary_Show_Banner();
  ASSERT_NE(ads.primary->bannerView, nullptr);
  // After hiding, showing must build a new view and not bring back the destroyed one.
  EXPECT_NE(ads.primary->bannerView, first);

  // The same entry is called twice with only the guard changed: raised, it keeps the loaded
  // app-open ad off the screen; lowered, the ad appears one frame later.
  PrimaryAdsController::isShowingAppOpenAd = true;
  ads.manager->Primary_OpenAds();
  frames(1);
  EXPECT_EQ(on_screen(), "");
  PrimaryAdsController::isShowingAppOpenAd = false;
  ads.manager->Primary_OpenAds();
  frames(1);
  EXPECT_EQ(on_screen(), "Primary network/App open");
}

}  // namespace
