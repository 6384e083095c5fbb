// The menu's start-up, level locks, back key, return flags from the level, the one-time gift,
// level selection and the outside links, on the real menu scene.
#include <gmock/gmock.h>

#include <chrono>
#include <thread>

#include "game/progress/game_links.h"
#include "menu_fixture.h"

namespace {

using game::Menumanager;
using menu_test::MenuFixture;

using MenuStartup = MenuFixture;

// Two launches share one store: the first finds no keys and must write exactly the four defaults,
// the second must bring back what the player chose. The switch values run against intuition: 0
// means on and 1 means off.
TEST_F(MenuStartup, FirstLaunchSetsUpOnceAndTheNextLaunchRestoresTheSwitches) {
  launch();
  // Has to be set before the first frames run; otherwise the check for 1.0 below would pass even
  // if start-up never touched the time scale.
  rt_->time().time_scale = 0.0001;  // as a level's pause panel leaves it
  frames();
  // The whole store is compared, so an extra key written at start-up fails here as well as a wrong
  // value.
  EXPECT_EQ(prefs().entries(),
            (std::vector<std::pair<std::string, int32_t>>{
                {"FirstTime", 1}, {"Music", 0}, {"Sound", 0}, {"Vehicle 0", 1}}));
  // This log line marks the first-launch branch. It is expected here and must be missing after the
  // relaunch, when FirstTime is already stored.
  EXPECT_TRUE(engine::log::was_logged("something"));
  EXPECT_TRUE(shown(menu_->mainmenu));
  EXPECT_TRUE(shown(menu_->Claim_panel));
  EXPECT_FALSE(shown(menu_->Loading));
  EXPECT_EQ(rt_->time().time_scale, 1.0);
  for (const auto& lock : menu_->LockLevels) EXPECT_TRUE(lock->active_self());
  // Entry 0 is the picture for on and entry 1 the one for off, so a stored 0 shows entry 0.
  EXPECT_TRUE(menu_->musicOnOff[0]->active_self());
  EXPECT_FALSE(menu_->musicOnOff[1]->active_self());

  // The player turns both switches off, then starts the game again.
  menu_->Setting();
  menu_->switchMusicStatus();
  menu_->switchSoundStatus();
  frames();
  relaunch();
  engine::AudioListener::set_pause(true);  // a level may leave the listener paused
  frames();
  EXPECT_FALSE(engine::log::was_logged("something"));
  EXPECT_EQ(prefs().get_int("Music"), 1);
  EXPECT_EQ(prefs().get_int("Sound"), 1);
  EXPECT_FALSE(engine::AudioListener::pause);
  EXPECT_FALSE(menu_->musicSource->enabled());
  EXPECT_FALSE(menu_->musicOnOff[0]->active_self());
  EXPECT_TRUE(menu_->musicOnOff[1]->active_self());
  EXPECT_FALSE(menu_->soundOnOff[0]->active_self());
  EXPECT_TRUE(menu_->soundOnOff[1]->active_self());
  // With the music switch off the menu music stays silent, but clicks are still heard.
  EXPECT_EQ(engine::AudioListener::volume, 1.0f);
  menu_->Setting();
  EXPECT_TRUE(menu_->clickSource->is_playing());
}

TEST_F(MenuStartup, LockPicturesFollowTheHighestCompletedLevel) {
  struct Case {
    int lock_level;
    int open_pictures;  // lock pictures hidden, from level 2 on
  };
  // LockLevel 3 hides pictures 0 to 2, which opens levels 2 to 4 and leaves level 5 locked. There
  // are nine pictures, so 10 and 1000000 must both stop at 9, and a negative value must hide none.
  const Case cases[] = {{0, 0}, {3, 3}, {9, 9}, {10, 9}, {-4, 0}, {1000000, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE("LockLevel " + std::to_string(c.lock_level));
    reinstall();
    prefs().set_int("LockLevel", c.lock_level);
    frames();
    ASSERT_EQ(menu_->LockLevels.size(), 9u);
    // Level 1 has no lock picture, so picture i belongs to level i + 2.
    for (int i = 0; i < 9; ++i)
      EXPECT_EQ(menu_->LockLevels[i]->active_self(), i >= c.open_pictures) << "level " << i + 2;
  }
}

using MenuPanels = MenuFixture;

TEST_F(MenuPanels, BackKeyOpensTheQuitDialogOnlyFromTheMainMenu) {
  struct Case {
    const char* name;
    void (*open)(Menumanager&);
    bool quit_dialog;
  };
  const Case cases[] = {
      {"main menu", [](Menumanager&) {}, true},
      {"vehicle panel", [](Menumanager& m) { m.Play(); }, false},
      {"level selection",
       [](Menumanager& m) {
         // The level selection is reached through the vehicle panel, so this row needs both calls
         // in this order.
         m.Play();
         m.planeselection(2);
       },
       false},
      {"settings", [](Menumanager& m) { m.Setting(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reinstall();
    frames();
    c.open(*menu_);
    // Taken before the key press because the panels differ in whether the main menu was up. The
    // quit dialog must replace the main menu, and in the other rows Escape must leave its state as
    // it was.
    const bool main_before = shown(menu_->mainmenu);
    tap(engine::Key::Escape);
    EXPECT_EQ(shown(menu_->QuitOptions), c.quit_dialog);
    EXPECT_EQ(shown(menu_->mainmenu), main_before && !c.quit_dialog);
  }
  // No closes the dialog again.
  menu_->Exit();
  menu_->No();
  EXPECT_FALSE(shown(menu_->QuitOptions));
  EXPECT_TRUE(shown(menu_->mainmenu));
  // Yes plays the sound player's click, then quits.
  menu_->Exit();
  menu_->Yes();
  EXPECT_TRUE(rt_->quit_requested());
  // The click sounds on a temporary object of this name, so finding it shows that the sound was
  // started before the quit.
  EXPECT_NE(rt_->find("One shot audio"), nullptr);
}

TEST_F(MenuPanels, ReturnFlagsFromTheLevelOpenTheirPanelOncePerMenuLoad) {
  struct Case {
    const char* name;
    bool next, main;
    bool vehicle_panel;
  };
  const Case cases[] = {
      {"next", true, false, true},
      {"main menu", false, true, false},
      {"both: the main menu is handled last", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reinstall();
    prefs().set_int("Cash", 450);
    // The flags are static and belong to no menu object, so they can be raised before the menu's
    // first frame, as a level would leave them.
    Menumanager::next = c.next;
    Menumanager::main = c.main;
    frames();
    EXPECT_EQ(shown(menu_->planeSelection), c.vehicle_panel);
    EXPECT_EQ(shown(menu_->planemodel), c.vehicle_panel);
    EXPECT_EQ(shown(menu_->mainmenu), !c.vehicle_panel);
    EXPECT_FALSE(shown(menu_->levelSelection));
    // Both flags must be lowered even when only one was raised; one left up would open its panel
    // again at the next menu load.
    EXPECT_FALSE(Menumanager::next);
    EXPECT_FALSE(Menumanager::main);
    // The garage was refreshed on the way.
    EXPECT_EQ(menu_->cashPlaceHolder->text(), "450");
    EXPECT_EQ(menu_->CashAvailable->text(), "450");
  }
  // A flag raised again during the same menu load opens nothing.
  menu_->Play();
  // The vehicle panel is open at this point. If the flags were looked at in every frame, this one
  // would bring the main menu back.
  Menumanager::main = true;
  frames();
  EXPECT_TRUE(shown(menu_->planeSelection));
  EXPECT_FALSE(shown(menu_->mainmenu));
}

using MenuGift = MenuFixture;

TEST_F(MenuGift, ClaimSetsCashTo100OnceAndClosesThePanelAfterOneSecond) {
  launch();
  // Starting from 500 tells setting from adding: a gift that was added would give 600, not 100.
  prefs().set_int("Cash", 500);  // two levels already played
  frames();
  menu_->claim_car();
  EXPECT_EQ(prefs().get_int("Cash"), 100);
  EXPECT_EQ(prefs().get_int("claimcar"), 1);
  EXPECT_EQ(prefs().get_int("get_claim"), 1);
  EXPECT_TRUE(shown(menu_->claimsound));
  // The two waits bracket the delay: at 0.9 s the panel must still be up, at 1.1 s it must be
  // gone.
  run_seconds(0.9);
  EXPECT_TRUE(shown(menu_->Claim_panel));
  run_seconds(0.2);
  EXPECT_FALSE(shown(menu_->Claim_panel));

  // A value other than 100 is needed here, since a second grant would otherwise leave no trace.
  prefs().set_int("Cash", 300);
  menu_->claim_car();
  EXPECT_EQ(prefs().get_int("Cash"), 300);

  relaunch();
  frames();
  EXPECT_FALSE(shown(menu_->Claim_panel));
}

// The gift depends on whether the key exists, not just on its value: with claimcar absent the
// claim pays out, as in the test above, while a stored 0 blocks the payment. The panel still
// closes after its second.
TEST_F(MenuGift, AKeyPresentWithoutValueOneShowsThePanelButGrantsNothing) {
  launch();
  prefs().set_int("claimcar", 0);
  prefs().set_int("Cash", 40);
  frames();
  EXPECT_TRUE(shown(menu_->Claim_panel));
  menu_->claim_car();
  EXPECT_EQ(prefs().get_int("Cash"), 40);
  EXPECT_FALSE(shown(menu_->claimsound));
  run_seconds(1.1);
  EXPECT_FALSE(shown(menu_->Claim_panel));
}

TEST_F(MenuGift, TheGiftButtonInTheSceneClaims) {
  launch();
  frames();
  ASSERT_NE(button("/Canvas/GiftPanel/Box/Claim"), nullptr);
  // Pressing the scene's own button checks the binding, which the direct calls to claim_car would
  // not miss.
  EXPECT_TRUE(button("/Canvas/GiftPanel/Box/Claim")->press());
  EXPECT_EQ(prefs().get_int("Cash"), 100);
}

using MenuLevelSelection = MenuFixture;

TEST_F(MenuLevelSelection, ALevelButtonWritesItsNumberAndLoadsTheLevelScene) {
  struct Case {
    int button;
    int level_load;  // afterwards; 7 was stored before
  };
  // Buttons count from 0 and levels from 1, so button 4 stores 5. Outside 0 to 9 nothing is
  // written and the earlier 7 stays, yet the level scene is still loaded.
  const Case cases[] = {{4, 5}, {0, 1}, {9, 10}, {10, 7}, {-1, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE("button " + std::to_string(c.button));
    reinstall();
    prefs().set_int("LevelLoad", 7);
    frames();
    menu_->Play();
    menu_->planeselection(2);
    ASSERT_TRUE(shown(menu_->levelSelection));
    menu_->levelselection(c.button);
    EXPECT_EQ(prefs().get_int("LevelLoad"), c.level_load);
    EXPECT_TRUE(shown(menu_->Loading));
    EXPECT_FALSE(shown(menu_->levelSelection));
    menu_ = nullptr;  // goes away with the menu scene
    // The load finishes on a worker at no fixed frame, so the loop stops as soon as scene 1 is
    // active and gives up after 60 rounds.
    for (int i = 0; i < 60 && rt_->active_scene() != 1; ++i) frames();
    EXPECT_EQ(rt_->active_scene(), 1);
    EXPECT_NE(rt_->find("LevelStandIn"), nullptr);
    EXPECT_EQ(rt_->find_object_of_type<Menumanager>(true), nullptr);
  }
}

TEST_F(MenuLevelSelection, LevelButtonsInTheSceneCarryTheirIndex) {
  launch();
  frames();
  menu_->Play();
  menu_->planeselection(2);
  ASSERT_NE(button("/Canvas/LevelSelection/Levels/Level4"), nullptr);
  EXPECT_TRUE(button("/Canvas/LevelSelection/Levels/Level4")->press());
  // Stored levels are the button index plus one, so the object named Level4 must carry index 3.
  EXPECT_EQ(prefs().get_int("LevelLoad"), 4);
}

TEST_F(MenuLevelSelection, TheLoadingBarFollowsTheBackgroundLoad) {
  launch();
  frames();
  ASSERT_NE(menu_->loading_bar, nullptr);
  ASSERT_EQ(menu_->loading_bar->game_object().path(), "/Canvas/Loading/ProgressBar");
  menu_->levelselection(0);
  // The load is prepared on a worker; give it time to report progress, then let the menu draw
  // one more frame before the level scene replaces it.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  frames();
  // Stops the test if the level scene has already taken over, because menu_ would then point to a
  // destroyed menu.
  ASSERT_EQ(rt_->active_scene(), 0);
  EXPECT_TRUE(shown(menu_->Loading));
  // Above 0 shows that the bar received the load's progress; below 1 shows that it was read while
  // the load was still unfinished.
  EXPECT_GT(menu_->loading_bar->value(), 0.0f);
  EXPECT_LT(menu_->loading_bar->value(), 1.0f);
}

using MenuLinks = MenuFixture;

TEST_F(MenuLinks, EachLinkOpensItsConfiguredAddress) {
  const game::GameLinks& links = game::GameLinks::get();
  // Without the configuration the expected addresses would be built from empty parts, so the
  // comparisons below would prove nothing.
  ASSERT_FALSE(links.bundle_id.empty()) << "assets/config/links.json did not load";
  struct Case {
    const char* handler;
    std::string address;
    bool click;
  };
  const Case cases[] = {
      {"Rateus", links.store_page(links.bundle_id), true},
      {"Share",
       "https://www.facebook.com/sharer/sharer.php?u=https://play.google.com/store/apps/"
       "details?id=" +
           links.bundle_id,
       true},
      {"privicy", links.privacy_address, false},
      {"MoreApps", links.developer_page, true},
      // The same title as the level's Link1.
      {"Link2", links.promo_page(1), true},
      {"OpenPromoTitle1", links.promo_page(1), false},
      {"OpenPromoTitle5", links.promo_page(5), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.handler);
    reinstall();
    frames();
    // Handlers are called by name, so the strings in the table must match the registered spelling,
    // "privicy" included.
    ASSERT_TRUE(rt_->call_method(*menu_, c.handler));
    ASSERT_EQ(rt_->addresses().opened().size(), 1u);
    EXPECT_EQ(rt_->addresses().opened()[0], c.address);
    EXPECT_THAT(c.address, testing::StartsWith("https://"));
    EXPECT_EQ(menu_->clickSource->is_playing(), c.click);
  }
  // Link1 and Link3 open two other promoted titles.
  menu_->Link1();
  menu_->Link3();
  const auto& opened = rt_->addresses().opened();
  // The menu of the last table row is still running: its address is entry 0, and Link1 and Link3
  // add entries 1 and 2. Share and Rateus then add 3 and 4.
  ASSERT_EQ(opened.size(), 3u);
  EXPECT_THAT(opened[1], testing::StartsWith("https://"));
  EXPECT_THAT(opened[2], testing::StartsWith("https://"));
  EXPECT_NE(opened[1], opened[2]);
  // The scene's own bundleID, when set, is the one rated and shared.
  menu_->bundleID = "com.example.other";
  menu_->Share();
  menu_->Rateus();
  ASSERT_EQ(opened.size(), 5u);
  EXPECT_THAT(opened[3], testing::EndsWith(
                             "u=https://play.google.com/store/apps/details?id=com.example.other"));
  EXPECT_THAT(opened[4], testing::EndsWith("details?id=com.example.other"));
}

TEST_F(MenuLinks, EveryPromotionHandlerOpensItsTitleWithoutAClick) {
  launch();
  frames();
  const game::GameLinks& links = game::GameLinks::get();
  ASSERT_EQ(links.promo_titles.size(), static_cast<size_t>(game::kPromoTitleCount));
  for (int n = 1; n <= game::kControllerPromoTitles; ++n) {
    std::string handler = "OpenPromoTitle" + std::to_string(n);
    SCOPED_TRACE(handler);
    ASSERT_TRUE(rt_->call_method(*menu_, handler));
    // One address per call is expected, so after handler n the list holds n entries and the last
    // one is the title just opened.
    ASSERT_EQ(rt_->addresses().opened().size(), static_cast<size_t>(n));
    EXPECT_EQ(rt_->addresses().opened().back(), links.promo_page(n));
  }
  EXPECT_FALSE(menu_->clickSource->is_playing());
  // The configuration may list more titles than the menu has handlers for. A name without a
  // handler must return false and open nothing, which the unchanged count confirms.
  EXPECT_FALSE(rt_->call_method(*menu_, "OpenPromoTitle6"));
  EXPECT_EQ(rt_->addresses().opened().size(), static_cast<size_t>(game::kControllerPromoTitles));
}

TEST_F(MenuLinks, RatingSuppressesTheLevelsRatePromptAndLeavesFirstLaunchAlone) {
  launch();
  frames();
  menu_->Rateus();
  EXPECT_EQ(prefs().get_int("firsttime"), 1);
  EXPECT_EQ(prefs().get_int("NoDisplay"), 1);
  // "firsttime" and "FirstTime" differ only in case. Mixing them up would make rating disturb the
  // record that set-up was done.
  EXPECT_EQ(prefs().get_int("FirstTime"), 1);
  relaunch();
  // Put back to 0 so that a second write would show: if Rateus stored NoDisplay again, it would
  // read 1 below.
  prefs().set_int("NoDisplay", 0);
  frames();
  menu_->Rateus();  // only the first press writes
  EXPECT_EQ(prefs().get_int("NoDisplay"), 0);
  EXPECT_FALSE(engine::log::was_logged("something"));
}

}  // namespace

namespace {

TEST_F(MenuLevelSelection, ALevelThatCannotLoadReturnsToTheLevelSelection) {
  launch();
  // The JSON breaks off inside the array, so it cannot be parsed. The file must be in place before
  // levelselection starts the load.
  std::ofstream(dir_.path() / "level.json") << "{\"objects\": [";  // a damaged level file
  frames();
  menu_->Play();
  menu_->planeselection(2);
  menu_->levelselection(0);
  for (int i = 0; i < 10; ++i) frames();
  // Staying in scene 0 also keeps menu_ valid for the second try.
  EXPECT_EQ(rt_->active_scene(), 0);
  EXPECT_FALSE(shown(menu_->Loading));
  EXPECT_TRUE(shown(menu_->levelSelection));
  // A second try loads again (and fails again) rather than waiting on the first load.
  menu_->levelselection(0);
  // Checked before any frame runs, so it shows the second press itself raising the loading panel.
  EXPECT_TRUE(shown(menu_->Loading));
  for (int i = 0; i < 10; ++i) frames();
  EXPECT_TRUE(shown(menu_->levelSelection));
}

}  // namespace
