// The primary network's controller: set-up, requests, banner, interstitial, rewarded and
// rewarded interstitial paths, with the texts they log.
#include "ads_fixture.h"
#include "game/ads/primary_ads_controller.h"

namespace {

using game::PrimaryAdsController;
using Network = ads_sdk::Network;
namespace sdk = ads_sdk::primary;

// Runs the controller against a simulated SDK: set_fill decides whether a network's loads succeed,
// ready_ads or make_ads builds the ad object, and frames or seconds move time so that callbacks
// arrive. Outcomes are read from captured log lines, load counters and the controller's handles
// and flags. Tests that compare a whole log clear it after set-up, so that only the lines of the
// tested action remain.
class PrimaryControllerTest : public adstest::AdsFixture {};

TEST_F(PrimaryControllerTest, SetUpConfiguresTheSdkAndLoadsEachFormatWithAUnitId) {
  adstest::AdObject ads = make_ads();
  frames(1);  // start: configuration and initialisation
  auto configuration = sdk::MobileAds::request_configuration();
  EXPECT_EQ(configuration.tag_for_child_directed_treatment,
            sdk::TagForChildDirectedTreatment::Unspecified);
  ASSERT_EQ(configuration.test_device_ids.size(), 2u);
  EXPECT_EQ(configuration.test_device_ids[0], "SIMULATOR");
  EXPECT_EQ(configuration.test_device_ids[1], ads.primary->testDeviceId);
  EXPECT_FALSE(logged("Initialization complete"));  // handed to the next frame
  frames(1);
  EXPECT_TRUE(logged("Initialization complete"));
  for (const char* line : {"Requesting Interstitial Ad.", "Requesting Rewarded Ad.",
                           "Requesting Rewarded Interstitial Ad.", "Requesting App Open Ad."})
    EXPECT_TRUE(logged(line)) << line;
  EXPECT_EQ(sim->last_keywords(), (std::vector<std::string>{"vidnet-primary-sample"}));
  EXPECT_EQ(ads.primary->bannerView, nullptr);  // only RequestBannerAd loads a banner
  // Loads finish in simulated time, so readiness is asked only after half a second.
  seconds(0.5);
  EXPECT_TRUE(ads.primary->IsLoadedInterstitialAd());
  EXPECT_TRUE(ads.primary->IsLoadedRewardedAd());
  EXPECT_TRUE(ads.primary->IsLoadedRewardInterstitial());
  EXPECT_TRUE(ads.primary->IsLoadedAppOpenAd());
}

TEST_F(PrimaryControllerTest, TestModeUsesTheSampleUnitIds) {
  adstest::AdConfig config;
  config.test = true;
  adstest::AdObject ads = make_ads(config);
  frames(1);
  const std::pair<std::string, const char*> ids[] = {
      {ads.primary->bannerId(), sdk::SampleUnitIds::kBanner},
      {ads.primary->interstitialId(), sdk::SampleUnitIds::kInterstitial},
      {ads.primary->rewardedId(), sdk::SampleUnitIds::kRewarded},
      {ads.primary->rewardedInterstitialId(), sdk::SampleUnitIds::kRewardedInterstitial},
      {ads.primary->appOpenId(), sdk::SampleUnitIds::kAppOpen},
  };
  for (const auto& [id, sample] : ids) EXPECT_EQ(id, sample);
  seconds(1);
  // Checks the id on the loaded object itself, which shows that the sample id reached the request
  // and not just the accessor. The second before it lets the load finish.
  EXPECT_EQ(ads.primary->interstitialAd.get()->unit_id(), sdk::SampleUnitIds::kInterstitial);
}

TEST_F(PrimaryControllerTest, EmptyUnitIdsAndAppOpenOffLoadNothingAtInitialisation) {
  adstest::AdConfig config;
  config.with_unit_ids = false;
  config.use_app_open = false;
  adstest::AdObject ads = ready_ads(config);
  EXPECT_TRUE(logged("Initialization complete"));
  // An empty handle says more than a failed readiness check: no interstitial object was even
  // created.
  EXPECT_FALSE(ads.primary->interstitialAd);
  EXPECT_FALSE(ads.primary->IsLoadedInterstitialAd());
  EXPECT_FALSE(ads.primary->IsLoadedRewardedAd());
  EXPECT_EQ(sim->counted("primary/App open/load"), 0);
  EXPECT_FALSE(logged("Requesting App Open Ad."));
}

TEST_F(PrimaryControllerTest, OneBannerAtATime) {
  adstest::AdObject ads = ready_ads();
  ads.primary->RequestBannerAd(sdk::AdSize::banner(), sdk::AdPosition::Top);
  // Names the old view, so that its state can still be read once the controller has moved on to
  // the next one.
  auto first = ads.primary->bannerView;
  ads.primary->RequestBannerAd(sdk::AdSize::banner(), sdk::AdPosition::Top);
  EXPECT_TRUE(first->destroyed());
  EXPECT_FALSE(ads.primary->bannerView->destroyed());
  EXPECT_EQ(log_count("Requesting Banner Ad."), 2);
  // No frame ran between the two requests, so the first view was destroyed with its load still
  // pending. Two requests must therefore give just one loaded line.
  seconds(0.5);
  EXPECT_EQ(log_count("OnBannerLoaded: Banner Loaded."), 1);  // the destroyed one says nothing
  ads.primary->bannerView->simulate_click();
  frames(1);
  EXPECT_TRUE(logged("OnBannerOpening: Banner Opening."));
  EXPECT_TRUE(logged("OnBannerClose: Banner Close."));
  ads.primary->DestroyBannerAd();
  // The second call finds bannerView already null and must leave it so.
  ads.primary->DestroyBannerAd();
  EXPECT_EQ(ads.primary->bannerView, nullptr);
  // Fill goes off only now: the banner above had to load before it could be clicked, while this
  // next request has to fail.
  sim->set_fill(Network::Primary, false);
  ads.primary->RequestBannerAd(sdk::AdSize::banner(), sdk::AdPosition::Top);
  seconds(0.5);
  EXPECT_TRUE(logged("OnBannerFailedToLoad: Banner Failed to Load."));
}

TEST_F(PrimaryControllerTest, InterstitialPaths) {
  struct Case {
    const char* name;
    bool fill;
    bool shown;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"ready: shown, closed, reloaded",
       true,
       true,
       {"OnInterstitialOpening: Interstitial Ad Opening.",
        "OnInterstitialClose: Interstitial Ad Close.", "Requesting Interstitial Ad.",
        "OnInterstitialLoaded: Interstitial Ad Loaded."}},
      {"not ready: a new load instead",
       false,
       false,
       {"Interstitial ad is not ready yet", "Requesting Interstitial Ad.",
        "OnInterstitialFailedToLoad: Interstitial Ad Failed to Load."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fill is set before ready_ads because set-up makes the first load. That load decides whether
    // the show below finds an ad ready.
    sim->set_fill(Network::Primary, c.fill);
    adstest::AdObject ads = ready_ads();
    // Drops the set-up lines, so the comparison below can demand the exact lines in their exact
    // order, with nothing extra.
    engine::log::clear_captured();
    ads.primary->ShowInterstitialAd();
    // Read before any frame runs, so the flag must be set by the show call itself and not by a
    // later callback.
    EXPECT_EQ(ads.manager->isAdShow, c.shown);
    // Nobody closes the ad here; two seconds are enough for it to close by itself and for the
    // reload to report.
    seconds(2);
    EXPECT_EQ(engine::log::captured(), c.lines);
    // Removes this case's ad object before the next one is built, so that two controllers don't
    // log and request side by side.
    rt->destroy_immediate(ads.object);
  }
}

TEST_F(PrimaryControllerTest, ShowingAnUnloadedInterstitialTwiceReplacesTheFirstLoad) {
  sim->set_fill(Network::Primary, false);
  adstest::AdObject ads = ready_ads();
  // Set-up has already made a load, so the count is taken as a base: each of the two shows below
  // finds nothing loaded and adds one, giving loads + 2.
  int loads = sim->counted("primary/Interstitial/load");
  ads.primary->ShowInterstitialAd();
  auto first = ads.primary->interstitialAd.get();
  ads.primary->ShowInterstitialAd();
  EXPECT_EQ(sim->counted("primary/Interstitial/load"), loads + 2);
  // The replaced object must be destroyed, not merely dropped from the handle.
  EXPECT_TRUE(first->destroyed());
  EXPECT_NE(ads.primary->interstitialAd.get(), first);
  ads.primary->DestroyInterstitialAd();
  EXPECT_FALSE(ads.primary->interstitialAd);
  ads.primary->DestroyInterstitialAd();
}

TEST_F(PrimaryControllerTest, RewardedPaths) {
  struct Case {
    const char* name;
    bool fill;
    bool player_closes;
    bool ad_show;  // isAdShow after the show request
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"watched",
       true,
       false,
       true,
       {"OnRewardedAdOpening: Rewarded Ad Opening.",
        "OnRewardedAdEarnedReward: Rewarded Ad Reward Earned.",
        "OnRewardedAdClose: Rewarded Ad Close.", "Requesting Rewarded Ad.",
        "OnRewardedAdLoaded: Rewarded Ad Loaded."}},
      {"closed early",
       true,
       true,
       true,
       {"OnRewardedAdOpening: Rewarded Ad Opening.", "OnRewardedAdClose: Rewarded Ad Close.",
        "Requesting Rewarded Ad.", "OnRewardedAdLoaded: Rewarded Ad Loaded."}},
      // The failed object is still asked to show; no ad takes the screen, so the game's
      // shown-ad flag stays clear and the next real return may bring an app-open ad.
      {"load failed",
       false,
       false,
       false,
       {"OnRewardedAdFailedToShow: Rewarded Ad Failed to Show."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim->set_fill(Network::Primary, c.fill);
    adstest::AdObject ads = ready_ads();
    engine::log::clear_captured();
    ads.primary->ShowRewardedAd();
    EXPECT_EQ(ads.manager->isAdShow, c.ad_show);
    // Five frames, about 0.08 s, bring the ad on screen but are too few to earn the reward. That
    // is why the early-close case has no reward line.
    frames(5);
    if (c.player_closes) sim->screen().close_by_player();
    seconds(2);
    // In the failed case the list holds a single line even after two seconds: unlike the
    // interstitial, a rewarded ad that can't be shown leads to no new request.
    EXPECT_EQ(engine::log::captured(), c.lines);
    EXPECT_FALSE(ads.primary->get_earnReward());  // cleared when the ad closes
    rt->destroy_immediate(ads.object);
  }
}

TEST_F(PrimaryControllerTest, RewardedInterstitialPaths) {
  struct Case {
    const char* name;
    bool player_closes;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"rewarded",
       false,
       {"Rewarded Interstitial presented.", "User Rewarded: 5",
        "Rewarded Interstitial : Player Rewarded.", "Rewarded Interstitial dismissed."}},
      {"skipped",
       true,
       {"Rewarded Interstitial presented.", "Rewarded Interstitial : Ad Skipped.",
        "Rewarded Interstitial dismissed."}},
  };
  adstest::AdConfig no_app_open;  // the return from the ad would bring one up
  no_app_open.use_app_open = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    adstest::AdObject ads = ready_ads(no_app_open);
    // Stops here if nothing is loaded, since the show would then take the not-ready path and the
    // lines below would mean nothing.
    ASSERT_TRUE(ads.primary->IsLoadedRewardInterstitial());
    engine::log::clear_captured();
    ads.primary->ShowRewardedInterstitialAd();
    frames(5);
    if (c.player_closes) sim->screen().close_by_player();
    seconds(2);
    EXPECT_EQ(engine::log::captured(), c.lines);
    EXPECT_FALSE(ads.primary->IsLoadedRewardInterstitial());  // no new one is requested
    // Must be false after the rewarded case as well as the skipped one; a reward left standing
    // would make a later skipped ad look rewarded.
    EXPECT_EQ(field(*ads.primary, "PrimaryAdsController", "interstitialReward"), false);
    rt->destroy_immediate(ads.object);
  }
}

TEST_F(PrimaryControllerTest, RewardedInterstitialLoadFailureIsLoggedWithoutRetry) {
  sim->set_fill(Network::Primary, false);
  adstest::AdObject ads = ready_ads();
  EXPECT_TRUE(
      logged("RewardedInterstitialAd load failed, error: Code: 3, Domain: primary-sdk, "
             "Message: No fill."));
  engine::log::clear_captured();
  ads.primary->ShowRewardedInterstitialAd();
  // No frame has run since the show, so these are only the lines the call logs itself: it asks for
  // a new ad first and reports the missing one second.
  EXPECT_EQ(engine::log::captured(),
            (std::vector<std::string>{"Requesting Rewarded Interstitial Ad.",
                                      "Rewarded ad is not ready yet."}));
}

TEST_F(PrimaryControllerTest, AdInspectorLogsItsClose) {
  adstest::AdConfig no_app_open;
  // Keeps app-open lines out of the exact log compared below.
  no_app_open.use_app_open = false;
  adstest::AdObject ads = ready_ads(no_app_open);
  engine::log::clear_captured();
  ads.primary->OpenAdInspector();
  // The inspector closes by itself within this time; its closing line comes from a callback, not
  // from the opening call.
  seconds(1.5);
  EXPECT_EQ(engine::log::captured(),
            (std::vector<std::string>{"Open Ad Inspector.", "Ad Inspector closed."}));
}

TEST_F(PrimaryControllerTest, DebugOffLogsNothingButLoadsTheSame) {
  adstest::AdConfig config;
  config.debug = false;
  adstest::AdObject ads = ready_ads(config);
  ads.primary->ShowInterstitialAd();
  seconds(2);
  // rfind with position 0 can match only at the start of the line, so this tests for a prefix. It
  // covers the video network's texts; the primary controller's lines lack that prefix and are
  // checked separately below.
  for (const std::string& line : engine::log::captured())
    EXPECT_EQ(line.rfind("VidnetAds", 0), std::string::npos) << line;
  EXPECT_FALSE(logged("Initialization complete"));
  EXPECT_FALSE(logged("OnInterstitialClose: Interstitial Ad Close."));
  EXPECT_TRUE(ads.primary->IsLoadedInterstitialAd());  // closed and reloaded all the same
  // One load at initialisation and one after the shown ad closed.
  EXPECT_EQ(sim->counted("primary/Interstitial/load"), 2);
}

}  // namespace
