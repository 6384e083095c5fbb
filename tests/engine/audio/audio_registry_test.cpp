// What scene files and scripts see of the audio components through the registry.
#include "audio_fixture.h"

namespace {

using engine::AudioListener;
using engine::Json;

class AudioRegistry : public audiotest::AudioFixture {};

TEST_F(AudioRegistry, ListenerVolumeAndPauseAreClassWideValues) {
  const engine::TypeInfo* t = engine::Registry::global().find("AudioListener");
  ASSERT_NE(t, nullptr);
  const engine::StaticFieldInfo* volume = t->find_static("volume");
  const engine::StaticFieldInfo* pause = t->find_static("pause");
  ASSERT_NE(volume, nullptr);
  ASSERT_NE(pause, nullptr);
  AudioListener::set_volume(0);
  AudioListener::set_pause(true);
  EXPECT_EQ(volume->get(), Json(0.0));
  EXPECT_EQ(pause->get(), Json(true));
  // A script that writes them goes through the same setters (the volume stays within 0...1).
  volume->set(Json(2.5));
  pause->set(Json(false));
  EXPECT_FLOAT_EQ(AudioListener::volume, 1.0f);
  EXPECT_FALSE(AudioListener::pause);
}

TEST_F(AudioRegistry, SourceFromASceneFileKeepsItsClipAndSettings) {
  const char* doc = R"({"objects": [{"id": 1, "name": "Music", "components": [
      {"type": "AudioListener"},
      {"type": "AudioSource", "fields": {"clip": "sounds/loop.wav", "volume": 0.6, "loop": true,
        "play_on_awake": true, "pitch": 1.0, "mute": false, "spatial_blend": 0.0}}]}]})";
  auto roots = scenes.load_json(Json::parse(doc), "audio-test");
  auto* s = roots[0]->get_component<engine::AudioSource>();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->clip, engine::Assets::global().clip("sounds/loop.wav"));
  EXPECT_FLOAT_EQ(s->volume, 0.6f);
  EXPECT_TRUE(s->is_playing());  // play on awake

  const engine::TypeInfo* t = engine::Registry::global().type_of(*s);
  ASSERT_NE(t, nullptr);
  const engine::FieldInfo* playing = t->find_field("is_playing");
  ASSERT_NE(playing, nullptr);
  struct NoRefs : engine::SaveContext {
    Json object_id(const engine::GameObject*) override { return nullptr; }
    std::string material_name(const std::shared_ptr<engine::Material>&) override { return ""; }
  } save;
  EXPECT_EQ(playing->save(*s, save), Json(true));
  ASSERT_NE(t->find_method("stop"), nullptr);
  t->find_method("stop")->call(*s, 0);
  EXPECT_EQ(playing->save(*s, save), Json(false));

  // A copy of a playing source is silent until played: playing is no stored setting.
  s->play_on_awake = false;
  s->play();
  engine::GameObject* copy = rt.instantiate(*roots[0]);
  auto* cs = copy->get_component<engine::AudioSource>();
  EXPECT_FALSE(cs->is_playing());
  EXPECT_EQ(cs->clip, s->clip);
  EXPECT_TRUE(cs->loop);
}

}  // namespace
