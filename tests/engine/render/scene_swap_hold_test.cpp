// The frame that swaps a scene in during play, in a window whose renderer holds the picture then
// (Renderer::Settings::hold_picture_on_scene_swap, which the game's window turns on): that frame
// sends the new scene to the GPU and shows nothing new, and the next frame draws the scene
// without a first upload. Runs through SDL's offscreen driver (no display needed).
#include <gtest/gtest.h>

#include "engine/render/components.h"
#include "engine/render/window.h"

namespace engine::test {
namespace {

// Scene 0 is a red sky; scene 1 a blue one over a sphere and a capsule lit by a sun with
// shadows, meshes scene 0 does not have.
struct TwoScenes : SceneBackend {
  Runtime& rt;
  explicit TwoScenes(Runtime& runtime) : rt(runtime) { rt.set_scene_backend(this); }
  ~TwoScenes() override { rt.set_scene_backend(nullptr); }

  std::unique_ptr<PreparedScene> prepare(int index, std::atomic<float>&) override {
    auto scene = std::make_unique<PreparedScene>();
    scene->build_index = index;
    return scene;
  }
  std::vector<GameObject*> build(PreparedScene& scene) override {
    GameObject* cam = rt.create_object("Camera");
    cam->add_component<Camera>()->background =
        scene.build_index == 0 ? Color(0.9f, 0.1f, 0.1f) : Color(0.1f, 0.1f, 0.9f);
    if (scene.build_index == 0) return {cam};
    GameObject* sun = rt.create_object("Sun");
    sun->transform().set_rotation(Quat::euler(50, -30, 0));
    Light* light = sun->add_component<Light>();
    light->type = LightType::Directional;
    light->shadows = true;
    std::vector<GameObject*> roots{cam, sun};
    for (const char* mesh : {"sphere", "capsule"}) {
      GameObject* obj = rt.create_object(mesh);
      obj->transform().set_position({mesh[0] == 's' ? -1.0f : 1.0f, -1.5f, 5});
      obj->add_component<MeshRenderer>()->mesh = mesh;
      roots.push_back(obj);
    }
    return roots;
  }
  GameObject* clone(const GameObject&, Transform*) override { return nullptr; }
  bool has_method(const Component&, std::string_view) const override { return false; }
  bool call_method(Component&, std::string_view, std::optional<int>) override { return false; }
  int scene_count() const override { return 2; }
};

bool blue_sky(const Pixels& px) {
  Color sky = px.at(px.width / 2, px.height / 4);
  return sky.b > sky.r;
}

TEST(SceneSwapInTheWindow, TheSwapFrameUploadsTheSceneAndTheNextOneShowsIt) {
  for (bool hold : {true, false}) {
    for (bool background : {false, true}) {
      SCOPED_TRACE(std::string(hold ? "holding" : "not holding") +
                   (background ? ", background load" : ", load at the next frame"));
      Runtime rt;
      TwoScenes scenes(rt);
      Window window(rt, {.width = 640, .height = 360, .vsync = false});
      Renderer& renderer = window.renderer();
      renderer.settings().hold_picture_on_scene_swap = hold;
      rt.add_system(&renderer);
      auto frame = [&] {
        ASSERT_TRUE(window.pump_events());
        window.capture_next_frame();
        rt.frame();
        window.present();
      };
      // The first frame after a launch is drawn: there is no picture before it to keep.
      rt.load_scene_now(0);
      frame();
      EXPECT_FALSE(renderer.held_frame());
      EXPECT_EQ(renderer.stats().views, 1);
      EXPECT_FALSE(blue_sky(window.captured_frame()));

      std::shared_ptr<SceneLoad> load;
      if (background)
        load = rt.load_scene_async(1);
      else
        rt.load_scene(1);
      for (int i = 0; i < 10 && rt.active_scene() != 1; ++i) frame();
      ASSERT_EQ(rt.active_scene(), 1);
      EXPECT_GT(renderer.stats().uploads, 0) << "the swap frame sends the new meshes";
      EXPECT_EQ(renderer.held_frame(), hold);
      if (hold) {
        EXPECT_EQ(renderer.stats().views, 0);
        // The window still shows the old scene: the capture asked for waits for a picture.
        EXPECT_FALSE(blue_sky(window.captured_frame()));
        frame();
        EXPECT_FALSE(renderer.held_frame());
        EXPECT_EQ(renderer.stats().uploads, 0) << "the first picture has nothing left to send";
        EXPECT_GT(renderer.stats().draw_calls, 2);
      }
      EXPECT_EQ(renderer.stats().views, 1);
      EXPECT_TRUE(blue_sky(window.captured_frame()));
      // Every later frame draws as usual.
      frame();
      EXPECT_FALSE(renderer.held_frame());
      EXPECT_EQ(renderer.stats().views, 1);
      rt.remove_system(&renderer);
    }
  }
}

}  // namespace
}  // namespace engine::test
