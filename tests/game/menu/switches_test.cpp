// The settings panel's music and sound switches.
#include <gmock/gmock.h>

#include "menu_fixture.h"

namespace {

using game::Menumanager;
using menu_test::MenuFixture;

using Switches = MenuFixture;

TEST_F(Switches, PressesFlipTheStoredValueIndicatorsVolumeAndMenuMusic) {
  struct Case {
    const char* name;
    int music_before, sound_before;  // stored before launch (a second launch restores them)
    const char* presses;             // m = music switch, s = sound switch
    int music, sound;
    float volume;
    bool music_source_enabled;
  };
  const Case cases[] = {
      {"music off", 0, 0, "m", 1, 0, 0.0f, false},
      {"music twice", 0, 0, "mm", 0, 0, 1.0f, true},
      {"sound off", 0, 0, "s", 0, 1, 1.0f, false},
      {"sound twice", 0, 0, "ss", 0, 0, 1.0f, true},
      // Each switch turns the menu music on, whatever the other one says.
      {"music on with sound off", 1, 1, "m", 0, 1, 1.0f, true},
      {"sound on with music off", 1, 1, "s", 1, 0, 1.0f, true},
      // A damaged value counts as off: pressing turns the switch on.
      {"damaged music value", 7, 0, "m", 0, 0, 1.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    close();
    engine::log::clear_captured();
    {
      engine::Prefs store(store_file());
      store.set_int("FirstTime", 1);
      store.set_int("Music", c.music_before);
      store.set_int("Sound", c.sound_before);
    }
    launch();
    frames();
    menu_->Setting();
    for (const char* p = c.presses; *p; ++p) {
      if (*p == 'm')
        menu_->switchMusicStatus();
      else
        menu_->switchSoundStatus();
      EXPECT_TRUE(menu_->clickSource->is_playing());
    }
    EXPECT_EQ(prefs().get_int("Music"), c.music);
    EXPECT_EQ(prefs().get_int("Sound"), c.sound);
    EXPECT_EQ(engine::AudioListener::volume, c.volume);
    EXPECT_EQ(menu_->musicSource->enabled(), c.music_source_enabled);
    if (c.music_source_enabled) EXPECT_TRUE(menu_->musicSource->is_playing());
    // Indicators: entry 0 while on, entry 1 while off (a switch never pressed keeps what
    // start-up showed).
    EXPECT_EQ(menu_->musicOnOff[0]->active_self(), c.music == 0);
    EXPECT_EQ(menu_->musicOnOff[1]->active_self(), c.music != 0);
    EXPECT_EQ(menu_->soundOnOff[0]->active_self(), c.sound == 0);
    EXPECT_EQ(menu_->soundOnOff[1]->active_self(), c.sound != 0);
  }
}

TEST_F(Switches, SceneSwitchButtonsAreBound) {
  launch();
  frames();
  menu_->Setting();
  ASSERT_NE(button("/Canvas/Settings/MusicSwitch"), nullptr);
  EXPECT_TRUE(button("/Canvas/Settings/MusicSwitch")->press());
  EXPECT_TRUE(button("/Canvas/Settings/SoundSwitch")->press());
  EXPECT_EQ(prefs().get_int("Music"), 1);
  EXPECT_EQ(prefs().get_int("Sound"), 1);
  EXPECT_TRUE(button("/Canvas/Settings/Back")->press());
  EXPECT_TRUE(shown(menu_->mainmenu));
}

}  // namespace
