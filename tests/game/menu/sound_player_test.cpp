// The sound player and its two settings, on objects made in code.
#include <gmock/gmock.h>

#include "menu_fixture.h"

namespace {

using game::MyAudioSettings;
using game::PlaySound;

// A clip of known length with no file behind it (silent, but timed like any clip).
std::shared_ptr<engine::AudioClip> silent_clip(float seconds = 1.0f) {
  // Only the length is filled in, and that is what the timed checks below rely on.
  auto clip = std::make_shared<engine::AudioClip>();
  clip->length = seconds;
  return clip;
}

// Each test opens the app itself, since some must put settings in the store before a player
// exists. Creating a player already reads part of them.
class MenuSoundPlayer : public menu_test::AppRun {
 protected:
  MenuSoundPlayer() {
    menu_test::register_types();
    engine::log::clear_captured();
  }

  PlaySound* make_player(const std::string& name = "Sounds") {
    engine::GameObject* obj = rt_->create_object(name);
    // Away from the origin, so a one-shot placed at a default position would be noticed.
    obj->transform().set_position({1, 2, 3});
    auto* player = obj->add_component<PlaySound>();
    // Only the crash and click clips are assigned. The others stay empty, which the test for
    // missing clips depends on.
    player->explosionSound = explosion_;
    player->buttonClickSound = silent_clip(0.1f);
    return player;
  }
  engine::AudioSource* make_source(const std::string& name, bool playing = false) {
    engine::GameObject* obj = rt_->create_object(name);
    auto* source = obj->add_component<engine::AudioSource>();
    // Five seconds outlasts the checks, so a source does not fall silent simply because its clip
    // ran out.
    source->clip = silent_clip(5.0f);
    if (playing) source->play();
    return source;
  }
  // The temporary sources that one-shots at a point play on.
  std::vector<engine::AudioSource*> one_shots() const {
    // Searched anew on each call. A destroyed object may still be listed among the roots, so it is
    // filtered out and an ended sound counts as gone.
    std::vector<engine::AudioSource*> out;
    for (engine::GameObject* root : rt_->roots())
      if (root->name() == "One shot audio" && !root->destroyed())
        out.push_back(root->get_component<engine::AudioSource>());
    return out;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) rt_->frame();
  }

  std::shared_ptr<engine::AudioClip> explosion_ = silent_clip(1.5f);
};

TEST_F(MenuSoundPlayer, FixedEffectsPlayAtThePlayerOnlyWhileSoundEffectsAreOn) {
  struct Case {
    const char* name;
    bool store_sfx_off;
    void (*reload)(PlaySound&);
    bool plays;
  };
  // A stored 0 has no effect by itself: the player goes by the value in memory, which changes only
  // on a load. That is why the last row still plays, while creating the settings component or
  // reloading silences it.
  const Case cases[] = {
      {"SFX absent", false, [](PlaySound&) {}, true},
      {"SFX 0, settings created", true,
       [](PlaySound& p) { p.game_object().add_component<MyAudioSettings>(); }, false},
      {"SFX 0, reloaded", true, [](PlaySound& p) { p.UpdateValuesFromPrefs(); }, false},
      {"SFX 0, not reloaded", true, [](PlaySound&) {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    quit_app();
    engine::log::clear_captured();
    open_app({});
    // Stored before the player is created, so the last row also shows that creation does not load
    // the effects setting.
    if (c.store_sfx_off) prefs_->set_int("SFX", 0);
    PlaySound* player = make_player();
    c.reload(*player);
    player->PlayCrashSound();
    auto shots = one_shots();
    if (!c.plays) {
      EXPECT_TRUE(shots.empty());
      continue;
    }
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0]->clip, explosion_);
    EXPECT_EQ(shots[0]->volume, 1.0f);
    EXPECT_TRUE(shots[0]->is_playing());
    EXPECT_EQ(shots[0]->transform().position(), engine::Vec3(1, 2, 3));
    // The temporary source goes away once the clip has ended.
    frames(60 * 2);
    // At 60 frames a second the 120 frames make 2 s, past the 1.5 s of the explosion clip.
    EXPECT_TRUE(one_shots().empty());
  }
}

TEST_F(MenuSoundPlayer, MissingClipsAreSkipped) {
  open_app({});
  PlaySound* player = make_player();
  // make_player leaves the splash clip unset, so this reaches the same null case as the direct
  // call below.
  player->PlaysplashSound();
  player->PlayClipAtPoint(nullptr, {0, 0, 0}, 1);
  EXPECT_TRUE(one_shots().empty());
  player->PlayClipAtPoint(explosion_, {4, 5, 6}, 0.25f);
  // Exactly one source also shows that the two calls without a clip left nothing behind.
  ASSERT_EQ(one_shots().size(), 1u);
  EXPECT_EQ(one_shots()[0]->volume, 0.25f);
}

TEST_F(MenuSoundPlayer, TogglesStoreAndFlushTheFlippedSettingButKeepTheValueUntilReload) {
  struct Case {
    const char* name;
    // The toggles and settings are static members, so plain pointers fit in the table and one loop
    // serves both settings.
    int (*toggle)();
    const char* key;
    int* setting;
    int before, stored;
  };
  const Case cases[] = {
      {"effects on", &MyAudioSettings::ToggleSaveSoundEffectsSettings, "SFX",
       &MyAudioSettings::soundEffects, 1, 0},
      {"effects off", &MyAudioSettings::ToggleSaveSoundEffectsSettings, "SFX",
       &MyAudioSettings::soundEffects, 0, 1},
      // Any value but 1 is off, so flipping a damaged one turns the setting on.
      {"effects damaged", &MyAudioSettings::ToggleSaveSoundEffectsSettings, "SFX",
       &MyAudioSettings::soundEffects, 5, 1},
      {"background on", &MyAudioSettings::ToggleSaveBackgroundSoundSettings, "BackgroundSound",
       &MyAudioSettings::background, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    quit_app();
    open_app({});
    *c.setting = c.before;
    EXPECT_EQ(c.toggle(), c.stored);
    // The toggle returns and stores the new value but leaves the one in memory alone, so code that
    // needs the change at once has to reload, as done below.
    EXPECT_EQ(*c.setting, c.before);
    // On disk at once, without waiting for the end of the frame.
    EXPECT_EQ(menu_test::committed(dir_.path() / "progress.db").at(c.key), c.stored);
    PlaySound* player = make_player();
    player->UpdateValuesFromPrefs();
    EXPECT_EQ(*c.setting, c.stored);
  }
}

TEST_F(MenuSoundPlayer, PlayEffectIsGatedAndFallsBackToTheSourcesClip) {
  open_app({});
  engine::AudioSource* source = make_source("Engine");
  // loop: start the source's own clip, even with no clip given
  PlaySound::PlayEffect(source, nullptr, 0.5f, true);
  EXPECT_TRUE(source->is_playing());
  source->stop();
  // once: the given clip over whatever plays, else the source's own
  PlaySound::PlayOneShot(source, explosion_, 0.5f, false);
  EXPECT_EQ(source->one_shots_playing(), 1);
  PlaySound::PlayEffect(source, nullptr, 0.5f, false);
  // One-shots overlap instead of replacing each other: the explosion is still counted when the
  // source's own clip is added, giving 2. With neither clip available the count must stay there.
  EXPECT_EQ(source->one_shots_playing(), 2);
  source->clip = nullptr;
  PlaySound::PlayEffect(source, nullptr, 0.5f, false);
  EXPECT_EQ(source->one_shots_playing(), 2);
  PlaySound::PlayEffect(nullptr, explosion_, 0.5f, false);  // no source: nothing

  // Written straight to the value in memory, which is the one the gate reads; the store is not
  // involved.
  MyAudioSettings::soundEffects = 0;
  engine::AudioSource* other = make_source("Horn");
  PlaySound::PlayEffect(other, nullptr, 1, true);
  PlaySound::PlayEffect(other, explosion_, 1, false);
  EXPECT_FALSE(other->is_playing());
}

TEST_F(MenuSoundPlayer, StartDelayStartsOrPausesTheSourceListsAndRestoresTheVolume) {
  open_app({});
  // Only effects are switched off, so the two lists must part ways: the music in awakeAudioSources
  // starts, while the wind in PlaneAudioSources is paused.
  MyAudioSettings::soundEffects = 0;
  PlaySound* player = make_player();
  engine::AudioSource* music = make_source("Music");
  engine::AudioSource* wind = make_source("Wind", /*playing=*/true);
  // The empty entry checks that a gap in the list is passed over.
  player->awakeAudioSources = {music, nullptr};
  player->PlaneAudioSources = {wind};
  // Silenced first, so the volume of 1 below can only come from the delayed check.
  engine::AudioListener::set_volume(0);
  frames(1);  // start: the check runs 0.3 s later
  EXPECT_FALSE(music->is_playing());
  // With the frame above this makes 20 frames, about 0.33 s, just past the 0.3 s delay.
  frames(19);
  EXPECT_TRUE(music->is_playing());
  EXPECT_TRUE(wind->is_paused());
  EXPECT_EQ(engine::AudioListener::volume, 1.0f);

  player->PauseBgMusic();
  EXPECT_TRUE(music->is_paused());
}

TEST_F(MenuSoundPlayer, TheLastPlayerCreatedIsTheSharedInstance) {
  open_app({});
  PlaySound* first = make_player("First");
  EXPECT_EQ(PlaySound::instance.get(), first);
  PlaySound* second = make_player("Second");
  EXPECT_EQ(PlaySound::instance.get(), second);
  rt_->destroy_immediate(&second->game_object());
  // The first player still exists, but the shared instance does not fall back to it; code using
  // the instance must expect null.
  EXPECT_EQ(PlaySound::instance.get(), nullptr);
}

TEST_F(MenuSoundPlayer, CreationLoadsTheStoredBackgroundSetting) {
  open_app({});
  prefs_->set_int("BackgroundSound", 0);
  // No frame is run and no reload is called, so the stored 0 can only have been read during
  // creation.
  make_player();
  EXPECT_EQ(MyAudioSettings::background, 0);
  EXPECT_EQ(MyAudioSettings::soundEffects, 1);
}

}  // namespace
