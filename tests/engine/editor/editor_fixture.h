#pragma once
// Types and a scene for the editor tests: Probe has a field of every kind the registry knows
// and counts the hooks it gets; PathNode runs in the editor (like the game's node paths).
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/gizmos.h"
#include "engine/render/components.h"
#include "engine/scene/method_binding.h"
#include "engine/scene/scene_system.h"

namespace engine::test {

struct Probe : Component {
  bool flag = false;
  int count = 0;
  float speed = 0;
  std::string label;
  Vec2 v2;
  Vec3 v3;
  Quat q;
  Color color;
  LightType kind = LightType::Directional;
  GameObject* target = nullptr;
  Ref<GameObject> weak;
  Light* lamp = nullptr;
  std::shared_ptr<Texture> tex;
  std::shared_ptr<Material> mat;
  std::vector<int> numbers;
  std::vector<GameObject*> nodes;
  MethodBinding on_done;

  // Hook counts, not fields.
  int awakes = 0, starts = 0, updates = 0, validates = 0, editor_updates = 0, gizmo_draws = 0;
  void awake() override { ++awakes; }
  void start() override { ++starts; }
  void update() override {
    ++updates;
    ++count;
  }
  void on_validate() override { ++validates; }
  void editor_update() override { ++editor_updates; }
  void on_draw_gizmos(Gizmos& g) override {
    ++gizmo_draws;
    g.color = Color(0, 1, 0);
    g.draw_line(transform().position(), v3);
    g.draw_wire_cube(v3, {1, 1, 1});
    g.draw_cube(v3, {0.2f, 0.2f, 0.2f});
  }
  void Nudge() { speed += 1; }
  void Add(int n) { count += n; }
  int doubled() const { return count * 2; }  // read-only
  static void reflect(TypeBuilder<Probe>& t);
};

struct PathNode : Component {
  float speed = 0;
  int starts = 0;
  void start() override { ++starts; }
  static void reflect(TypeBuilder<PathNode>& t) {
    t.field("speed", &PathNode::speed).runs_in_editor();
  }
};

// Registers the engine's and the test's types in the global registry, once.
void register_editor_test_types();

std::filesystem::path fixture_scene();  // data/every_field.json
// data/generated_layout.json: a scene in the layout the generators in tools/ write.
std::filesystem::path generated_scene();
std::string read_text(const std::filesystem::path& f);

// Every object's description with references named by path, plus what describe() leaves out.
Json describe_all(const Runtime& rt, const SceneSystem& scenes);

// A fresh folder under the temp directory, removed at destruction.
struct TempDir {
  TempDir();
  ~TempDir();
  std::filesystem::path path;
};

}  // namespace engine::test
