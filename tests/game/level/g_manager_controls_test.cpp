// The level controller's start-up from the saved choices, pause and resume with their volume
// rules, and the navigation buttons with and without an ad request.
#include <gmock/gmock.h>

#include "engine/core/time.h"
#include "game/ads/ad_manager.h"
#include "game/level/g_manager.h"
#include "game/menu/menumanager.h"
#include "level_fixture.h"

namespace {

using game::G_manager;
using leveltest::build_level;
using leveltest::LevelRig;

// Choices that start-up reads must be in the store before the first frame, since the controller
// picks them up there and not in build_level.
class GManagerControls : public leveltest::LevelFixture {
 protected:
  // Counts captured log lines since the last clear, so a test either clears the log first or
  // compares with a count taken earlier.
  int primary_requests() const { return log_count("Interstitial_Primary_First"); }
};

TEST_F(GManagerControls, StartUpActivatesTheSavedVehicleAndItsControls) {
  // 4 and -1 lie outside the four vehicles: no index matches them, so every bike and control set
  // must be off and the player's car null, while the level still runs.
  for (int vehicle : {0, 1, 2, 3, 4, -1}) {
    SCOPED_TRACE("SelectedVehicle " + std::to_string(vehicle));
    store().set_int("SelectedVehicle", vehicle);
    LevelRig level = build_level(*scenes);
    frames(1);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(level.bikes[i]->active_self(), i == vehicle);
      EXPECT_EQ(level.controls[i]->active_self(), i == vehicle);
    }
    // The parking zones and the passenger see the activated vehicle as the player's.
    EXPECT_EQ(G_manager::car.get(), vehicle >= 0 && vehicle < 4 ? level.bikes[vehicle] : nullptr);
    EXPECT_TRUE(level.gm->isgame);
    // The bike kit's follow camera is switched on (it was off in the scene).
    EXPECT_TRUE(level.vkit_cam->get_component<kits::BikeCamera>()->enabled());
    rt->destroy_immediate(level.root);
  }
}

TEST_F(GManagerControls, StartUpPutsTheSavedRiderTextureOnTheMaterial) {
  for (int rider : {0, 1, 2, 3, -1}) {
    SCOPED_TRACE("Selected " + std::to_string(rider));
    store().set_int("Selected", rider);
    LevelRig level = build_level(*scenes);
    // Read before the first frame, because start-up is what may replace the texture. Choices 3 and
    // -1 have no entry among the three textures and must leave this one in place.
    auto untouched = level.rider->main_texture;
    frames(1);
    if (rider >= 0 && rider < 3)
      EXPECT_EQ(level.rider->main_texture, level.rider_textures[rider]);
    else
      EXPECT_EQ(level.rider->main_texture, untouched);
    rt->destroy_immediate(level.root);
  }
}

TEST_F(GManagerControls, StartUpAppliesTheAudioSwitchesAndClearsTheScore) {
  struct Case {
    int music, sound;
    bool listener_paused, music_enabled;  // starting from paused and disabled
  };
  // The keys act crosswise: a nonzero Music pauses the whole listener, and a nonzero Sound
  // disables the music source. With Music 1 and Sound 0 the listener is paused although the source
  // is enabled. Any nonzero value counts, as 2 and 5 show.
  const Case cases[] = {{0, 0, false, true},
                        {1, 1, true, false},
                        {1, 0, true, true},
                        {0, 1, false, false},
                        {2, 5, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("Music " + std::to_string(c.music) + " Sound " + std::to_string(c.sound));
    store().set_int("Music", c.music);
    store().set_int("Sound", c.sound);
    store().set_int("Score", 12);
    engine::AudioListener::set_pause(true);
    LevelRig level = build_level(*scenes);
    // Has to come between the build and the first frame. Start-up then has to switch the source on
    // itself in the rows with Sound 0.
    level.music->set_enabled(false);
    frames(1);
    EXPECT_EQ(engine::AudioListener::pause, c.listener_paused);
    EXPECT_EQ(level.music->enabled(), c.music_enabled);
    EXPECT_EQ(store().get_int("Score"), 0);
    // The key must still exist, so the score is cleared by storing 0 and not by deleting the
    // entry.
    EXPECT_TRUE(store().has_key("Score"));
    rt->destroy_immediate(level.root);
  }
}

TEST_F(GManagerControls, PauseAndResumeSetOppositeVolumes) {
  struct Case {
    int sound, music;
    float paused_volume, resumed_volume;
  };
  // The paused volume is 1 only when both values are nonzero, and the resumed volume is the
  // opposite: 1 and 0 give 0 then 1, while 2 and 3 give 1 then 0.
  const Case cases[] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {1, 1, 1, 0}, {2, 3, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("Sound " + std::to_string(c.sound) + " Music " + std::to_string(c.music));
    engine::log::clear_captured();
    LevelRig level = build_level(*scenes);
    frames(1);
    // Written after start-up, which saw the previous pass's values, so Pause and Resume must read
    // the store when they are called.
    store().set_int("Sound", c.sound);
    store().set_int("Music", c.music);
    level.gm->Pause();
    EXPECT_FLOAT_EQ(engine::AudioListener::volume, c.paused_volume);
    EXPECT_FLOAT_EQ(engine::Time::time_scale(), 0.0001f);
    EXPECT_FALSE(level.gm->isgame);
    EXPECT_TRUE(level.pause->active_self());
    EXPECT_FALSE(level.timebar->active_self());
    EXPECT_FALSE(level.gameplay->active_self());
    EXPECT_EQ(primary_requests(), 1);
    EXPECT_TRUE(engine::log::was_logged("no ad object: Interstitial_Primary_First skipped"));

    // Paused, the clock holds: no tick in two seconds.
    std::string shown = level.timer->text();
    seconds(2);
    EXPECT_EQ(level.timer->text(), shown);

    level.gm->Resume();
    EXPECT_FLOAT_EQ(engine::AudioListener::volume, c.resumed_volume);
    EXPECT_FLOAT_EQ(engine::Time::time_scale(), 1.0f);
    EXPECT_TRUE(level.gm->isgame);
    EXPECT_FALSE(level.pause->active_self());
    EXPECT_TRUE(level.timebar->active_self());
    EXPECT_TRUE(level.gameplay->active_self());
    EXPECT_EQ(primary_requests(), 1);
    // Just over one second at normal speed, enough for one tick to change the text.
    seconds(1.1);
    EXPECT_NE(level.timer->text(), shown);
    rt->destroy_immediate(level.root);
  }
}

TEST_F(GManagerControls, RestartReloadsTheLevelAtOnceWithAnAdRequest) {
  rt->create_object("AdManager")->add_component<game::AdManager>();
  LevelRig level = build_level(*scenes);
  frames(1);
  level.gm->Pause();
  // Taken after Pause, which makes a request of its own; only the one from Restart may be added.
  int before = primary_requests();
  level.gm->Restart();
  EXPECT_FLOAT_EQ(engine::Time::time_scale(), 1.0f);
  EXPECT_FALSE(level.pause->active_self());
  EXPECT_EQ(primary_requests(), before + 1);
  EXPECT_TRUE(
      engine::log::was_logged("AdManager: Interstitial_Primary_First requested, but the ad object "
                              "has no network controllers"));
  // The reload takes effect in the next frame. Scene 1 of the fixture is an empty file, so no
  // controller may be found afterwards.
  frames(1);
  EXPECT_EQ(rt->active_scene(), 1);
  EXPECT_EQ(rt->find("G_manager"), nullptr);  // the old level is gone
}

TEST_F(GManagerControls, GamePlayRestartReloadsWithoutAnAdRequest) {
  LevelRig level = build_level(*scenes);
  frames(1);
  level.gm->isLevelFailed = true;
  seconds(1.5);
  ASSERT_TRUE(level.failed->active_self());
  int before = primary_requests();
  // The failure has switched the follow camera off; without this check the next one could pass
  // with a camera that never stopped.
  ASSERT_FALSE(level.vkit_cam->get_component<kits::BikeCamera>()->enabled());
  level.gm->GamePlay_Restart();
  EXPECT_TRUE(level.vkit_cam->get_component<kits::BikeCamera>()->enabled());
  EXPECT_FALSE(level.failed->active_self());
  EXPECT_EQ(primary_requests(), before);
  frames(1);
  EXPECT_EQ(rt->active_scene(), 1);
}

TEST_F(GManagerControls, MainMenuAndNextReturnToTheMenuWithTheirFlags) {
  struct Case {
    const char* handler;
    bool main, next;
    float time_scale_after;  // pressed while paused
  };
  const Case cases[] = {{"Mainmenu", true, false, 0.0001f}, {"Nextclick", false, true, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.handler);
    // The flags are static and outlive the level. Left alone, the true that Mainmenu sets in main
    // would still be there in the Nextclick pass, which expects false.
    game::Menumanager::main = false;
    game::Menumanager::next = false;
    store().set_int("LevelLoad", 4);
    // The first pass ends in scene 0, so scene 1 is loaded again to make the return to the menu a
    // real change.
    rt->load_scene_now(1);
    LevelRig level = build_level(*scenes);
    frames(1);
    level.gm->Pause();
    int before = primary_requests();
    ASSERT_TRUE(rt->call_method(*level.gm, c.handler));
    EXPECT_EQ(game::Menumanager::main, c.main);
    EXPECT_EQ(game::Menumanager::next, c.next);
    EXPECT_TRUE(level.loading->active_self());
    EXPECT_FLOAT_EQ(engine::Time::time_scale(), c.time_scale_after);
    EXPECT_EQ(primary_requests(), before + 1);
    if (c.next) EXPECT_FALSE(level.pause->active_self());
    EXPECT_EQ(store().get_int("LevelLoad"), 4);
    frames(engine::Runtime::kHeadlessAsyncFrames + 1);
    EXPECT_EQ(rt->active_scene(), 0);
    EXPECT_EQ(rt->find("G_manager"), nullptr);
    // Mainmenu leaves the clock at 0.0001, which would otherwise slow the pass that follows.
    engine::Time::set_time_scale(1);
  }
}

}  // namespace
