#pragma once
// A headless runtime with the scene module (timed calls by name) and every type of the game
// registered, and helpers to feed input between frames.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/render/components.h"
#include "engine/scene/scene_system.h"
#include "engine/ui/ui.h"
#include "game/all_types/register_all.h"

namespace vehicles_test {

inline void register_types() {
  game::register_all(engine::Registry::global());
}

class VehiclesFixture : public ::testing::Test {
 protected:
  VehiclesFixture() {
    register_types();
    engine::log::clear_captured();
    fresh();
  }
  // A new empty runtime (for each case of a table).
  void fresh(engine::RuntimeOptions options = {}) {
    scenes.reset();
    rt.reset();
    rt = std::make_unique<engine::Runtime>(options);
    scenes = std::make_unique<engine::SceneSystem>(*rt, std::vector<std::filesystem::path>{});
  }
  ~VehiclesFixture() override {
    scenes.reset();
    rt.reset();
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) rt->frame();
  }
  // Down for one frame, then up.
  void tap(engine::Key k) {
    rt->input().set_key(k, true);
    frames(1);
    rt->input().set_key(k, false);
  }
  void hold_axis(const std::string& name, float value) {
    rt->input().set_axis_override(name, value);
  }
  engine::GameObject* object(const std::string& name, engine::Vec3 position = {},
                             engine::Quat rotation = {}) {
    engine::GameObject* o = rt->create_object(name);
    o->transform().set_position_and_rotation(position, rotation);
    return o;
  }

  std::unique_ptr<engine::Runtime> rt;
  std::unique_ptr<engine::SceneSystem> scenes;
};

inline void expect_near(engine::Vec3 got, engine::Vec3 want, float tolerance,
                        const std::string& what) {
  EXPECT_NEAR(got.x, want.x, tolerance) << what;
  EXPECT_NEAR(got.y, want.y, tolerance) << what;
  EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

}  // namespace vehicles_test
