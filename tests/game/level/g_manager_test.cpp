// The level controller: start-up from the saved choices, the time table and the countdown
// display, failure and completion with their one-time guards, the reward and the rate-prompt
// cadence, pause and resume, and the navigation buttons.
#include "game/level/g_manager.h"

#include <gmock/gmock.h>

#include <functional>
#include <set>

#include "engine/core/time.h"
#include "engine/physics/rigidbody.h"
#include "game/ads/ad_manager.h"
#include "game/menu/menumanager.h"
#include "game/progress/game_links.h"
#include "level_fixture.h"

namespace {

using game::G_manager;
using leveltest::build_level;
using leveltest::LevelRig;

class GManagerTest : public leveltest::LevelFixture {
 public:
  // An ad object, as the menu scene leaves one behind; requests reach it.
  void add_ad_object() { rt->create_object("AdManager")->add_component<game::AdManager>(); }
  int vidnet_requests() const { return log_count("Interstitial_Vidnet_First"); }
  int primary_requests() const { return log_count("Interstitial_Primary_First"); }
  // Runs frames until the remaining time has reached 0 (the frame after shows no tick).
  void run_until_clock_out(const LevelRig& level) {
    for (int i = 0; i < 200 * 60 && level.gm->set_time > 0; ++i) rt->frame();
  }
};

TEST_F(GManagerTest, TimeTableGivesEachLayoutItsLimit) {
  struct Case {
    int level_load;  // 0 and 11: no layout is shown
    float limit;
    const char* first_display;
  };
  const Case cases[] = {{1, 90, "01:30"},  {2, 90, "01:30"},  {3, 60, "01:00"},  {4, 120, "02:00"},
                        {5, 120, "02:00"}, {6, 120, "02:00"}, {7, 120, "02:00"}, {8, 100, "01:40"},
                        {9, 90, "01:30"},  {10, 90, "01:30"}, {0, 45, "00:45"},  {11, 45, "00:45"}};
  for (const Case& c : cases) {
    SCOPED_TRACE("LevelLoad " + std::to_string(c.level_load));
    store().set_int("LevelLoad", c.level_load);
    LevelRig level = build_level(*scenes, 45.0f);
    for (int i = 0; i < 10; ++i)
      EXPECT_EQ(level.layouts[i]->active_self(), i == c.level_load - 1) << "layout " << i;
    EXPECT_EQ(level.next_button->active_self(), c.level_load != 10);
    frames(1);
    EXPECT_EQ(level.timer->text(), c.first_display);
    // The first tick has run: one second is gone from the limit.
    EXPECT_FLOAT_EQ(level.gm->set_time, c.limit - 1);
    rt->destroy_immediate(level.root);
  }
}

TEST_F(GManagerTest, NinetySecondLevelCountsDownAndFailsAfterTheLastSecond) {
  store().set_int("LevelLoad", 1);
  LevelRig level = build_level(*scenes);
  std::vector<std::string> shown;
  int frame = 0, last_change = -1, failed_at = -1, panel_at = -1;
  while (frame < 95 * 60 && panel_at < 0) {
    rt->frame();
    ++frame;
    if (shown.empty() || level.timer->text() != shown.back()) {
      shown.push_back(level.timer->text());
      last_change = frame;
    }
    if (failed_at < 0 && !level.gm->isgame) failed_at = frame;
    if (panel_at < 0 && level.failed->active_self()) panel_at = frame;
  }
  ASSERT_EQ(shown.size(), 90u);
  for (int i = 0; i < 90; ++i) EXPECT_EQ(shown[i], G_manager::clock_text(90 - i));
  EXPECT_EQ(shown.front(), "01:30");
  EXPECT_EQ(shown.back(), "00:01");          // 00:00 is never shown
  EXPECT_NEAR(last_change - 1, 89 * 60, 1);  // 00:01 appears 89 s after start
  EXPECT_EQ(failed_at, last_change + 1);     // and the level fails on the next frame
  EXPECT_NEAR(panel_at - failed_at, 60, 1);  // the failure panel follows 1 s later
  EXPECT_FALSE(level.timebar->active_self());
  EXPECT_FALSE(level.gameplay->active_self());
  EXPECT_FALSE(level.complete->active_self());
}

TEST_F(GManagerTest, ClockTextHasTwoDigitsEach) {
  const std::pair<int, const char*> cases[] = {
      {90, "01:30"},  {60, "01:00"}, {100, "01:40"},   {59, "00:59"},  {1, "00:01"},
      {600, "10:00"}, {0, "00:00"},  {6000, "100:00"}, {-1, "00:-01"}, {-61, "-01:-01"}};
  for (auto [seconds, text] : cases) EXPECT_EQ(G_manager::clock_text(seconds), text);
}

TEST_F(GManagerTest, CompletionInTheFirstSecondPaysAndShowsOneSecond) {
  store().set_int("LevelLoad", 2);
  store().set_int("Cash", 150);
  LevelRig level = build_level(*scenes);
  frames(1);
  level.gm->isComplete = true;
  frames(1);  // the per-frame check begins the completion
  EXPECT_FALSE(level.gm->isgame);
  seconds(0.35);
  for (auto* bike : level.bikes)
    EXPECT_EQ(bike->get_component<engine::Rigidbody>()->constraints, 0);
  seconds(0.1);  // StopBike 0.4 s after the completion began: every vehicle, active or not
  for (auto* bike : level.bikes)
    EXPECT_EQ(bike->get_component<engine::Rigidbody>()->constraints, engine::Rigidbody::FreezeAll);
  EXPECT_FALSE(level.complete->active_self());
  seconds(0.1);  // levelcompleted 0.5 s after
  EXPECT_TRUE(level.complete->active_self());
  EXPECT_FALSE(level.timebar->active_self());
  EXPECT_FALSE(level.gameplay->active_self());
  EXPECT_EQ(level.levelscore->text(), "200");
  EXPECT_EQ(level.besttime->text(), "00:01");
  EXPECT_EQ(store().get_int("Cash"), 350);
  EXPECT_EQ(G_manager::levelcount, 1);
  EXPECT_FALSE(level.gm->isComplete);
  EXPECT_EQ(store().get_int("secondFirstTime"), 1);
  EXPECT_EQ(store().get_int("LockLevel"), 2);
  // The clock stopped with the completion, and nothing more is paid later.
  seconds(3);
  EXPECT_EQ(store().get_int("Cash"), 350);
  EXPECT_FALSE(level.failed->active_self());
}

TEST_F(GManagerTest, UsedTimeIsStartMinusRemaining) {
  store().set_int("LevelLoad", 4);  // 120 s
  LevelRig level = build_level(*scenes);
  seconds(75.5);
  level.gm->isComplete = true;
  seconds(1);
  // 76 ticks had run (the first at once): 01:16 used.
  EXPECT_EQ(level.besttime->text(), "01:16");
}

TEST_F(GManagerTest, OneInterstitialPerPlayAndTheFailurePanelEndsAFailedPlay) {
  struct Case {
    const char* name;
    std::function<void(GManagerTest&, LevelRig&)> play;
    bool paid;    // the completion's reward
    bool failed;  // ends on the failure panel (which then replaces the completion panel)
  };
  const Case cases[] = {
      {"time runs out", [](GManagerTest& t, LevelRig& l) { t.run_until_clock_out(l); }, false,
       true},
      {"objective reached", [](GManagerTest&, LevelRig& l) { l.gm->isComplete = true; }, true,
       false},
      {"failure requested, then the objective",
       [](GManagerTest& t, LevelRig& l) {
         l.gm->isLevelFailed = true;
         t.frames(1);
         l.gm->isComplete = true;
       },
       false, true},
      {"objective, then a failure request while completing",
       [](GManagerTest& t, LevelRig& l) {
         l.gm->isComplete = true;
         t.frames(2);
         l.gm->isLevelFailed = true;
       },
       true, true},
      {"objective, then a failure request after the results",
       [](GManagerTest& t, LevelRig& l) {
         l.gm->isComplete = true;
         t.seconds(1.5);
         ASSERT_TRUE(l.complete->active_self());
         l.gm->isLevelFailed = true;
       },
       true, true},
      {"objective in the frame the clock reached 0",
       [](GManagerTest& t, LevelRig& l) {
         t.run_until_clock_out(l);
         l.gm->isComplete = true;
         t.seconds(0.55);
         ASSERT_TRUE(l.complete->active_self());  // completed, paid, results shown first
         ASSERT_FALSE(l.failed->active_self());
       },
       true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::log::clear_captured();
    store().set_int("Cash", 0);
    G_manager::levelcount = 0;  // a first completion: no rate prompt over the panel
    add_ad_object();
    LevelRig level = build_level(*scenes, 5.0f);  // no layout: 5 s
    frames(1);
    c.play(*this, level);
    seconds(3);
    EXPECT_EQ(vidnet_requests(), 1);
    EXPECT_EQ(log_count("AdManager: Interstitial_Vidnet_First requested, but the ad object has no "
                        "network controllers"),
              1);
    EXPECT_EQ(level.failed->active_self(), c.failed);
    EXPECT_EQ(level.complete->active_self(), !c.failed);  // never both on screen
    EXPECT_EQ(store().get_int("Cash"), c.paid ? 200 : 0);
    // Either way the follow camera stops following.
    EXPECT_FALSE(level.vkit_cam->get_component<kits::BikeCamera>()->enabled());
    for (engine::GameObject* r : std::vector<engine::GameObject*>(rt->roots()))
      rt->destroy_immediate(r);
  }
}

TEST_F(GManagerTest, AFailureAfterAnEvenCompletionReplacesTheRatePrompt) {
  G_manager::levelcount = 1;  // the next completion is the second of the run
  store().set_int("NoDisplay", 0);
  LevelRig level = build_level(*scenes, 5.0f);
  frames(1);
  level.gm->isComplete = true;
  frames(2);
  level.gm->isLevelFailed = true;  // while completing: the failure panel comes at about 1 s
  seconds(3);
  EXPECT_TRUE(level.failed->active_self());
  EXPECT_FALSE(level.rate->active_self());
  EXPECT_FALSE(level.complete->active_self());
}

TEST_F(GManagerTest, RatePromptOnEverySecondCompletionUntilRated) {
  struct Case {
    int no_display;
    std::array<bool, 3> prompt;  // completions 1, 2, 3 of this run
  };
  const Case cases[] = {{0, {false, true, false}}, {1, {false, false, false}}};
  for (const Case& c : cases) {
    SCOPED_TRACE("NoDisplay " + std::to_string(c.no_display));
    G_manager::levelcount = 0;
    store().set_int("NoDisplay", c.no_display);
    for (int play = 0; play < 3; ++play) {
      SCOPED_TRACE("completion " + std::to_string(play + 1));
      LevelRig level = build_level(*scenes);
      frames(1);
      level.gm->isComplete = true;
      seconds(0.55);
      // At the results: the completion panel, or nothing while the prompt is on its way.
      EXPECT_EQ(level.complete->active_self(), !c.prompt[play]);
      EXPECT_FALSE(level.rate->active_self());
      seconds(0.55);
      EXPECT_EQ(level.rate->active_self(), c.prompt[play]);
      EXPECT_EQ(level.complete->active_self(), !c.prompt[play]);
      rt->destroy_immediate(level.root);
    }
    EXPECT_EQ(G_manager::levelcount, 3);
  }
}

TEST_F(GManagerTest, RateButtonsOpenTheStoreAndCloseThePrompt) {
  engine::Assets::global().set_root(PILLION_ASSETS_DIR);
  LevelRig level = build_level(*scenes);
  frames(1);
  level.rate->set_active(true);
  level.gm->RateUs();
  EXPECT_THAT(rt->addresses().opened(), testing::ElementsAre(game::GameLinks::get().rating_page()));
  EXPECT_EQ(store().get_int("firsttime"), 1);
  EXPECT_EQ(store().get_int("NoDisplay"), 1);
  seconds(0.9);
  EXPECT_TRUE(level.rate->active_self());
  seconds(0.2);  // DisappearRateus 1 s later
  EXPECT_FALSE(level.rate->active_self());
  EXPECT_TRUE(level.complete->active_self());

  // Already rated: the page opens again, nothing is written and the prompt stays for Notnow.
  store().set_int("NoDisplay", 7);
  level.rate->set_active(true);
  level.complete->set_active(false);
  level.gm->RateUs();
  seconds(1.5);
  EXPECT_EQ(rt->addresses().opened().size(), 2u);
  EXPECT_EQ(store().get_int("NoDisplay"), 7);
  EXPECT_TRUE(level.rate->active_self());
  level.gm->Notnow();
  EXPECT_FALSE(level.rate->active_self());
  EXPECT_TRUE(level.complete->active_self());
}

TEST_F(GManagerTest, PromotionButtonsOpenTheirTitles) {
  engine::Assets::global().set_root(PILLION_ASSETS_DIR);
  LevelRig level = build_level(*scenes);
  frames(1);
  std::vector<std::pair<std::string, int>> cases = {{"Link1", 1}};
  for (int n = 1; n <= game::kControllerPromoTitles; ++n)
    cases.emplace_back("OpenPromoTitle" + std::to_string(n), n);
  std::vector<std::string> expected;
  for (const auto& [handler, title] : cases) {
    ASSERT_TRUE(rt->call_method(*level.gm, handler)) << handler;
    expected.push_back(game::GameLinks::get().promo_page(title));
    EXPECT_FALSE(expected.back().empty()) << handler;
  }
  EXPECT_EQ(rt->addresses().opened(), expected);
  EXPECT_EQ(std::set<std::string>(expected.begin(), expected.end()).size(),
            static_cast<size_t>(game::kControllerPromoTitles));  // every title its own page
  // The level offers the first five titles only (the cross-promotion panel has them all).
  EXPECT_FALSE(rt->call_method(*level.gm, "OpenPromoTitle6"));
  EXPECT_FALSE(rt->call_method(*level.gm, "OpenPromoTitle0"));
  EXPECT_EQ(rt->addresses().opened().size(), expected.size());
}

TEST_F(GManagerTest, LUnlockRecordsFirstCompletionsOnly) {
  struct Case {
    int level;
    std::vector<std::pair<const char*, int>> before;
    const char* marker;  // written by this completion, or null
    int lock_level;      // afterwards; -1: the key is still absent
  };
  const Case cases[] = {
      {1, {}, "oneFirstTime", 1},
      {1, {{"oneFirstTime", 1}, {"LockLevel", 5}}, nullptr, 5},
      {1, {{"oneFirstTime", 1}, {"LockLevel", 3}, {"thirdFirstTime", 1}}, nullptr, 3},
      {3, {{"oneFirstTime", 1}, {"secondFirstTime", 1}, {"LockLevel", 2}}, "thirdFirstTime", 3},
      {4, {{"forthFirstTime", 1}, {"LockLevel", 9}}, nullptr, 9},
      {8, {{"LockLevel", 7}}, "eightFirstTime", 8},
      {10, {{"LockLevel", 9}}, "tenthFirstTime", 10},
      {0, {}, nullptr, -1},
      {11, {}, nullptr, -1},
      {-3, {}, nullptr, -1},
  };
  LevelRig level = build_level(*scenes);
  frames(1);
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    store().clear();
    engine::log::clear_captured();
    for (auto [key, value] : c.before) store().set_int(key, value);
    store().set_int("LevelLoad", c.level);
    auto before = store().entries();
    level.gm->L_unlock();
    if (c.marker) EXPECT_EQ(store().get_int(c.marker), 1);
    if (c.lock_level < 0)
      EXPECT_FALSE(store().has_key("LockLevel"));
    else
      EXPECT_EQ(store().get_int("LockLevel"), c.lock_level);
    // Nothing else is written.
    std::set<std::string> expected_keys, keys;
    for (const auto& [k, v] : before) expected_keys.insert(k);
    if (c.marker) expected_keys.insert({c.marker, "LockLevel"});
    for (const auto& [k, v] : store().entries()) keys.insert(k);
    EXPECT_EQ(keys, expected_keys);
    EXPECT_EQ(engine::log::was_logged("level1"), c.level == 1);
  }
}

}  // namespace
