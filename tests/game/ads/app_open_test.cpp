// The app-open rule on pause and resume: an app-open ad after a plain return from the
// background, none after an ad the game showed, none while the guard is set, a wait while a
// load is under way, and the app-open ad's own life (presented, dismissed, reloaded).
#include "ads_fixture.h"

namespace {

using game::PrimaryAdsController;
using Network = ads_sdk::Network;
using Lines = std::vector<std::string>;

class AppOpenTest : public adstest::AdsFixture {
 protected:
  void go_to_background() {
    rt->set_app_paused(true);
    frames(1);
  }
  void come_back() { rt->set_app_paused(false); }
  // The first report after creation is ignored; tests that are about later ones use it up.
  // The return that follows is a real one: it may bring up the held app-open ad, which runs
  // its course (shown for 1 s, dismissed, reloaded in 0.5 s) before the test goes on.
  void use_up_first_report() {
    go_to_background();
    come_back();
    seconds(2.5);
    engine::log::clear_captured();
  }
};

TEST_F(AppOpenTest, FirstReportAfterCreationDoesNothing) {
  adstest::AdObject ads = ready_ads();
  engine::log::clear_captured();
  go_to_background();
  EXPECT_TRUE(engine::log::captured().empty());
  come_back();
  EXPECT_EQ(engine::log::captured(), Lines{"App Paused ..."});  // the second report counts
}

TEST_F(AppOpenTest, PlainReturnShowsTheHeldAdWhichReloadsWhenDismissed) {
  adstest::AdObject ads = ready_ads();
  use_up_first_report();
  ASSERT_TRUE(ads.primary->IsLoadedAppOpenAd());
  go_to_background();
  come_back();
  EXPECT_EQ(engine::log::captured(), (Lines{"App Paused ...", "App Paused ..."}));
  frames(1);
  EXPECT_EQ(on_screen(), "Primary network/App open");
  EXPECT_TRUE(PrimaryAdsController::isShowingAppOpenAd);
  EXPECT_TRUE(rt->app_paused());
  engine::log::clear_captured();
  seconds(1);  // it closes itself: dismissed on the SDK thread, then the app comes back
  EXPECT_FALSE(rt->app_paused());
  EXPECT_FALSE(PrimaryAdsController::isShowingAppOpenAd);
  EXPECT_FALSE(ads.primary->IsLoadedAppOpenAd());    // empty at once
  EXPECT_TRUE(ads.primary->get_loadingAppOpenAd());  // and a new load under way
  frames(1);
  EXPECT_EQ(engine::log::captured(),
            (Lines{"Requesting App Open Ad.", "App Paused ...", "AppOpenAd : Wait Loading ....",
                   "AppOpenAd presented.", "AppOpenAd recorded an impression.",
                   "AppOpenAd received a paid event. (currency: USD, value: 1500",
                   "AppOpenAd dismissed."}));
  seconds(0.5);
  EXPECT_TRUE(ads.primary->IsLoadedAppOpenAd());
}

TEST_F(AppOpenTest, NoAppOpenAdOnTheReturnFromAnAdTheGameShowed) {
  struct Case {
    const char* name;
    void (game::AdManager::*entry)();
  };
  for (const Case& c : {Case{"primary interstitial", &game::AdManager::Interstitial_Primary_First},
                        Case{"video interstitial", &game::AdManager::Interstitial_Vidnet_First}}) {
    SCOPED_TRACE(c.name);
    adstest::AdObject ads = ready_ads();
    use_up_first_report();
    (ads.manager->*c.entry)();
    EXPECT_TRUE(ads.manager->isAdShow || c.entry == &game::AdManager::Interstitial_Vidnet_First);
    frames(1);  // the ad takes the screen: the pause is logged
    EXPECT_TRUE(ads.manager->isAdShow);
    EXPECT_EQ(log_count("App Paused ..."), 1);
    seconds(1.5);
    EXPECT_FALSE(ads.manager->isAdShow);        // consumed by the return
    EXPECT_EQ(log_count("App Paused ..."), 1);  // nothing logged on that return
    EXPECT_EQ(on_screen(), "");
    EXPECT_TRUE(ads.primary->IsLoadedAppOpenAd());  // still held for a plain return
    rt->destroy_immediate(ads.object);
    PrimaryAdsController::isShowingAppOpenAd = false;
  }
}

TEST_F(AppOpenTest, NothingShowsWhileTheGuardIsSet) {
  adstest::AdObject ads = ready_ads();
  use_up_first_report();
  PrimaryAdsController::isShowingAppOpenAd = true;
  go_to_background();
  come_back();
  frames(1);
  EXPECT_EQ(on_screen(), "");
  EXPECT_TRUE(ads.primary->IsLoadedAppOpenAd());
}

TEST_F(AppOpenTest, AReturnWhileTheLoadIsUnderWayWaits) {
  ads_sdk::NetworkSettings slow = sim->settings(Network::Primary);
  slow.latency = 5;
  sim->set_settings(Network::Primary, slow);
  adstest::AdObject ads = make_ads();
  frames(3);
  use_up_first_report();
  ASSERT_TRUE(ads.primary->get_loadingAppOpenAd());
  go_to_background();
  come_back();
  EXPECT_EQ(engine::log::captured(),
            (Lines{"App Paused ...", "App Paused ...", "AppOpenAd : Wait Loading ...."}));
  seconds(5);
  // An ad that arrives is not shown when it comes: it waits for the next return.
  EXPECT_TRUE(ads.primary->IsLoadedAppOpenAd());
  EXPECT_EQ(on_screen(), "");
}

TEST_F(AppOpenTest, AfterALoadErrorTheNextReturnRequestsAgain) {
  sim->set_fill(Network::Primary, false);
  adstest::AdObject ads = ready_ads();
  EXPECT_TRUE(
      logged("AppOpenAd load failed, error: Code: 3, Domain: primary-sdk, Message: No fill."));
  use_up_first_report();
  EXPECT_FALSE(ads.primary->get_loadingAppOpenAd());
  int loads = sim->counted("primary/App open/load");
  go_to_background();
  come_back();
  EXPECT_EQ(engine::log::captured(),
            (Lines{"App Paused ...", "App Paused ...", "Requesting App Open Ad."}));
  EXPECT_EQ(sim->counted("primary/App open/load"), loads + 1);
  frames(1);
  EXPECT_EQ(on_screen(), "");
}

TEST_F(AppOpenTest, AppOpenOffIgnoresPauseAndResume) {
  adstest::AdConfig config;
  config.use_app_open = false;
  adstest::AdObject ads = ready_ads(config);
  engine::log::clear_captured();
  for (int i = 0; i < 3; ++i) {
    go_to_background();
    come_back();
  }
  EXPECT_TRUE(engine::log::captured().empty());
}

}  // namespace
