// The simulated primary SDK: loads with latency and fill, events from the SDK thread, shows
// that take the screen (the app in the background meanwhile), rewards, the executor.
#include "kits/ads_sdk/primary_sdk.h"

#include <gtest/gtest.h>

#include <optional>

#include "engine/core/component.h"
#include "sim_fixture.h"

namespace {

using namespace ads_sdk::primary;
using ads_sdk::Network;

// Drives simulated ads through load, show and close by running frames, then checks which callbacks
// came, on which thread, and whether the app was paused. With the fixture's clock, half a second
// of frames completes a load and one second ends a shown interstitial. Calls return before their
// outcome is known, so the tests call, run frames and only then read. Counters raised in callbacks
// are atomics or adstest::Seen, since the SDK thread raises them. The last test uses the wall
// clock and sets up a simulation of its own.
AdRequest request() {
  return AdRequest::Builder().add_keyword("k1").add_keyword("k2").build();
}

class PauseProbe : public engine::Component {
 public:
  // The conditional yields the counter itself, so the increment changes the chosen member.
  void on_application_pause(bool paused) override { (paused ? pauses : resumes)++; }
  int pauses = 0, resumes = 0;
};

class PrimarySdkTest : public adstest::SimFixture {
 protected:
  void SetUp() override {
    SimFixture::SetUp();
    probe = rt->create_object("Probe")->add_component<PauseProbe>();
  }
  PauseProbe* probe = nullptr;
};

TEST_F(PrimarySdkTest, InitialisationCompletesOnTheSdkThread) {
  adstest::Seen done;
  MobileAds::initialize([&](InitializationStatus status) {
    done.mark(main_thread);
    EXPECT_FALSE(status.adapter_states.empty());
  });
  // Still zero: the call returns before initialisation completes, which takes a frame.
  EXPECT_EQ(done.count, 0);
  frames(1);
  EXPECT_EQ(done.count, 1);
  EXPECT_TRUE(done.off_main);
  EXPECT_TRUE(MobileAds::initialized());
}

TEST_F(PrimarySdkTest, LoadOutcomeArrivesAfterTheLatencyOffTheMainThread) {
  struct Case {
    const char* name;
    bool fill;
    std::string unit_id;
    std::optional<int> error_code;  // none: loaded
  };
  const Case cases[] = {
      {"fill", true, SampleUnitIds::kInterstitial, std::nullopt},
      {"no fill", false, SampleUnitIds::kInterstitial, 3},
      {"empty unit id", true, "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The simulation outlives a case, so each case sets the fill it needs.
    sim->set_fill(Network::Primary, c.fill);
    auto ad = InterstitialAd::create(c.unit_id);
    adstest::Seen loaded, failed;
    // -1 is none of the expected codes, so a failure that did not arrive cannot pass for one.
    std::atomic<int> code{-1};
    ad->on_ad_loaded.add([&] { loaded.mark(main_thread); });
    ad->on_ad_failed_to_load.add([&](const AdError& e) {
      code = e.code;
      failed.mark(main_thread);
    });
    ad->load(request());
    EXPECT_EQ(sim->last_keywords(), (std::vector<std::string>{"k1", "k2"}));
    frames(29);  // 0.483 s: not yet
    EXPECT_EQ(loaded.count + failed.count, 0);
    EXPECT_FALSE(ad->is_loaded());
    frames(1);  // 0.5 s
    EXPECT_EQ(loaded.count, c.error_code ? 0 : 1);
    EXPECT_EQ(failed.count, c.error_code ? 1 : 0);
    EXPECT_EQ(ad->is_loaded(), !c.error_code);
    if (c.error_code) {
      EXPECT_EQ(code, *c.error_code);
    }
    // Only one of the two was marked, so this relies on a Seen that was not marked reading as
    // off_main.
    EXPECT_TRUE(loaded.off_main && failed.off_main);
  }
}

TEST_F(PrimarySdkTest, ADestroyedAdReportsNothing) {
  auto ad = InterstitialAd::create(SampleUnitIds::kInterstitial);
  adstest::Seen loaded;
  ad->on_ad_loaded.add([&] { loaded.mark(main_thread); });
  ad->load(request());
  ad->destroy();
  // Twice the latency, so a load still pending would have reported by now.
  seconds(1);
  EXPECT_EQ(loaded.count, 0);
}

TEST_F(PrimarySdkTest, AShownInterstitialTakesTheScreenForItsDurationWithTheAppInTheBackground) {
  auto ad = InterstitialAd::create(SampleUnitIds::kInterstitial);
  adstest::Seen opening, closed, paid;
  ad->on_ad_opening.add([&] { opening.mark(main_thread); });
  ad->on_ad_closed.add([&] { closed.mark(main_thread); });
  ad->on_paid_event.add([&](const AdValue& v) {
    EXPECT_EQ(v.currency_code, "USD");
    paid.mark(main_thread);
  });
  ad->load(request());
  seconds(0.5);
  ASSERT_TRUE(ad->is_loaded());
  ad->show();
  EXPECT_EQ(probe->pauses, 0);  // the screen is taken at the end of the frame
  frames(1);
  EXPECT_TRUE(rt->app_paused());
  EXPECT_EQ(probe->pauses, 1);
  EXPECT_EQ(opening.count, 1);
  EXPECT_EQ(paid.count, 1);
  ASSERT_TRUE(sim->screen().showing());
  EXPECT_EQ(sim->screen().showing()->first, "Primary network");
  EXPECT_EQ(sim->screen().showing()->second, "Interstitial");
  double game_time = rt->time().time;
  // The ad's second counts from the end of the frame that took the screen: after 59 frames it is
  // still up, and the 60th closes it.
  frames(59);
  EXPECT_TRUE(rt->app_paused());
  EXPECT_EQ(rt->time().time, game_time);  // no game frame while the ad has the screen
  frames(1);                              // 1 s: it closes itself
  EXPECT_FALSE(rt->app_paused());
  EXPECT_EQ(probe->resumes, 1);
  EXPECT_EQ(closed.count, 1);
  EXPECT_TRUE(opening.off_main && closed.off_main && paid.off_main);
  EXPECT_FALSE(ad->is_loaded());  // an ad shows once
  ad->show();
  frames(1);
  EXPECT_FALSE(rt->app_paused());
}

TEST_F(PrimarySdkTest, RewardedAdRewardsOnlyWhenWatchedToTheEnd) {
  struct Case {
    const char* name;
    bool player_closes;
    int rewards;
  };
  for (const Case& c : {Case{"watched", false, 1}, Case{"closed early", true, 0}}) {
    SCOPED_TRACE(c.name);
    auto ad = RewardedAd::create(SampleUnitIds::kRewarded);
    std::atomic<int> rewards{0}, closed{0}, rewarded_before_close{0};
    ad->on_user_earned_reward.add([&](const Reward& r) {
      EXPECT_GT(r.amount, 0);
      ++rewards;
    });
    ad->on_ad_closed.add([&] {
      // Copies the reward count at the moment of closing. A reward raised after the close event
      // would leave 0 here and fail the watched case.
      rewarded_before_close = rewards.load();
      ++closed;
    });
    ad->load(request());
    seconds(0.5);
    ad->show();
    // A sixth of a second in, the ad is up but not yet at its end, so closing it now is early. The
    // 1.2 s below outlast an ad that is left alone.
    frames(10);
    if (c.player_closes) sim->screen().close_by_player();
    seconds(1.2);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(rewards, c.rewards);
    EXPECT_EQ(rewarded_before_close, c.rewards);
    EXPECT_FALSE(rt->app_paused());
  }
}

TEST_F(PrimarySdkTest, ShowFailuresComeBackAsEvents) {
  auto not_loaded = RewardedAd::create(SampleUnitIds::kRewarded);
  std::atomic<int> failed{0};
  not_loaded->on_ad_failed_to_show.add([&](const AdError&) { ++failed; });
  // show() does not report the failure itself; it arrives as an event by the next frame, and the
  // screen stays free.
  not_loaded->show();
  frames(1);
  EXPECT_EQ(failed, 1);
  EXPECT_FALSE(rt->app_paused());

  // Two loaded app-open ads: the second cannot show while the first has the screen.
  std::shared_ptr<AppOpenAd> first, second;
  // The caller first gets the ad in the callback, so both are stored there and checked before use.
  AppOpenAd::load(SampleUnitIds::kAppOpen, ScreenOrientation::LandscapeLeft, request(),
                  [&](std::shared_ptr<AppOpenAd> ad, std::optional<AdError>) { first = ad; });
  AppOpenAd::load(SampleUnitIds::kAppOpen, ScreenOrientation::LandscapeLeft, request(),
                  [&](std::shared_ptr<AppOpenAd> ad, std::optional<AdError>) { second = ad; });
  seconds(0.5);
  ASSERT_TRUE(first && second);
  std::atomic<int> present_failed{0};
  second->on_ad_failed_to_present_full_screen_content.add([&](const AdError& e) {
    EXPECT_FALSE(e.message.empty());
    ++present_failed;
  });
  // Both ask before a frame runs. The first gets the screen, and the second's request comes back
  // as a failure event.
  first->show();
  second->show();
  frames(1);
  EXPECT_EQ(present_failed, 1);
}

TEST_F(PrimarySdkTest, StaticLoadFormatsHandOverTheAdOrTheError) {
  sim->set_fill(Network::Primary, false);
  std::atomic<int> calls{0};
  std::optional<AdError> error;
  std::shared_ptr<RewardedInterstitialAd> ad;
  RewardedInterstitialAd::load(
      SampleUnitIds::kRewardedInterstitial, request(),
      [&](std::shared_ptr<RewardedInterstitialAd> a, std::optional<AdError> e) {
        ad = a;
        error = e;
        // Raised last: a reader that sees 1 in the atomic also sees the plain ad and error written
        // before it on the other thread.
        ++calls;
      });
  seconds(0.5);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(ad, nullptr);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->to_string(), "Code: 3, Domain: primary-sdk, Message: No fill.");
}

TEST_F(PrimarySdkTest, BannerShowsItselfOnceLoadedAndGoesForGoodWhenDestroyed) {
  auto banner = BannerView::create(SampleUnitIds::kBanner, AdSize::banner(), AdPosition::Top);
  std::atomic<int> loaded{0};
  banner->on_ad_loaded.add([&] { ++loaded; });
  banner->load(request());
  EXPECT_FALSE(banner->visible());
  seconds(0.5);
  EXPECT_EQ(loaded, 1);
  EXPECT_TRUE(banner->visible());
  EXPECT_EQ(banner->position(), AdPosition::Top);
  // Destroying hides the banner at once, without a frame. The load after it is given twice the
  // latency and must still leave the count at 1.
  banner->destroy();
  EXPECT_FALSE(banner->visible());
  banner->load(request());
  seconds(1);
  EXPECT_EQ(loaded, 1);
}

TEST_F(PrimarySdkTest, AdInspectorReportsItsCloseOrThatItCouldNotOpen) {
  std::atomic<int> closed{0}, failed{0};
  // No error means the inspector was opened and closed, an error that it could not open; the
  // conditional picks the counter to raise.
  MobileAds::open_ad_inspector([&](std::optional<AdError> e) { ++(e ? failed : closed); });
  MobileAds::open_ad_inspector([&](std::optional<AdError> e) { ++(e ? failed : closed); });
  frames(1);
  EXPECT_EQ(failed, 1);  // the screen was already taken by the first
  EXPECT_TRUE(rt->app_paused());
  seconds(1);
  EXPECT_EQ(closed, 1);
}

TEST_F(PrimarySdkTest, RequestConfigurationIsGlobal) {
  RequestConfiguration c;
  c.test_device_ids = {kSimulatorId, "ABC"};
  // Held by MobileAds rather than by an ad, so none is created here. The tag that was not set
  // keeps its default.
  MobileAds::set_request_configuration(c);
  EXPECT_EQ(MobileAds::request_configuration().test_device_ids,
            (std::vector<std::string>{"SIMULATOR", "ABC"}));
  EXPECT_EQ(MobileAds::request_configuration().tag_for_child_directed_treatment,
            TagForChildDirectedTreatment::Unspecified);
}

}  // namespace

namespace {

// Records, when the app comes back, how many closed events the SDK thread had raised by then.
class ResumeProbe : public engine::Component {
 public:
  // Reads the test's own atomic through a pointer that the test sets before the first resume;
  // without it the probe records -1.
  void on_application_pause(bool paused) override {
    if (!paused) closed_at_resume = closed ? closed->load() : -1;
  }
  std::atomic<int>* closed = nullptr;
  // Stays at -2 if the app did not come back, which tells that apart from -1 (no counter) and from
  // a real count.
  int closed_at_resume = -2;
};

TEST(PrimarySdkWallClockTest, AnAdClosesByItselfAndItsCloseEventsRunBeforeTheAppComesBack) {
  engine::Runtime rt;
  ads_sdk::AdSettings settings;
  settings.primary.latency = 0.01;
  settings.primary.show_duration = 0.05;
  ads_sdk::AdSimulation sim(rt, settings, ads_sdk::SdkClock::Mode::Wall);
  rt.add_system(&sim);
  std::atomic<int> closed{0};
  auto* probe = rt.create_object("Probe")->add_component<ResumeProbe>();
  probe->closed = &closed;
  auto ad = InterstitialAd::create(SampleUnitIds::kInterstitial);
  ad->on_ad_closed.add([&] { ++closed; });
  ad->load(request());
  // The SDK's time is real time here, so the sleeps move it on, not the frame length. 500 rounds
  // of 2 ms give it at least 1 s, against a latency of 0.01 s and a show of 0.05 s, and bound the
  // wait if the ad does not load.
  for (int i = 0; i < 500 && !ad->is_loaded(); ++i) {
    rt.frame(1.0 / 60);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(ad->is_loaded());
  ad->show();
  rt.frame(1.0 / 60);
  EXPECT_TRUE(rt.app_paused());
  for (int i = 0; i < 500 && rt.app_paused(); ++i) {
    rt.frame(1.0 / 60);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_FALSE(rt.app_paused());
  // 1 means the closed event had run before the probe heard of the resume; 0 would mean it came
  // later.
  EXPECT_EQ(probe->closed_at_resume, 1);
  // Declared after rt, sim is destroyed before it, so the runtime must let go of its pointer
  // first.
  rt.remove_system(&sim);
}

}  // namespace
