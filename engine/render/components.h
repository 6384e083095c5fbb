#pragma once
// The rendering data side: what an object looks like (mesh and material), lamps, cameras and
// animator parameters, as components with all their state. The render module draws them; with
// no window nothing changes for game code.
#include <map>
#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/scene/registry.h"

namespace engine {

class MeshRenderer : public Component {
 public:
  // "box", "plane", "cylinder", "sphere", "capsule", or a model path ("models/bike.gltf").
  std::string mesh = "box";
  bool cast_shadows = true;
  // The material shared with every renderer that uses it.
  const std::shared_ptr<Material>& shared_material() const { return material_; }
  void set_shared_material(std::shared_ptr<Material> m) { material_ = std::move(m); }
  // This renderer's own copy (made on first use), so changing it changes only this object.
  Material& material();
  static void reflect(TypeBuilder<MeshRenderer>& t);

 private:
  std::shared_ptr<Material> material_;
  bool own_material_ = false;
};

enum class LightType { Directional, Point, Spot };

// A lamp; `enabled` turns it on and off.
class Light : public Component {
 public:
  LightType type = LightType::Point;
  Color color = Color::white();
  float intensity = 1.0f;
  float range = 10.0f;
  float spot_angle = 30.0f;
  bool shadows = false;
  static void reflect(TypeBuilder<Light>& t);
};

// A render target that a camera draws into instead of the window, read back as pixels.
struct RenderTexture {
  int width = 0, height = 0;
  std::shared_ptr<void> gpu;
};

class Camera : public Component {
 public:
  float field_of_view = 60.0f;  // vertical, degrees
  float near_clip = 0.3f;
  float far_clip = 1000.0f;
  int depth = 0;  // higher draws later
  Color background = Color(0.55f, 0.7f, 0.9f, 1);
  std::shared_ptr<RenderTexture> target_texture;
  // The enabled camera tagged "MainCamera", else the enabled camera of greatest depth.
  static Camera* main();
  static void reflect(TypeBuilder<Camera>& t);
};

// Animation parameters; the renderer (or nothing, headless) reads them.
class Animator : public Component {
 public:
  float speed = 1.0f;
  void set_float(const std::string& name, float v) { floats_[name] = v; }
  float get_float(const std::string& name) const;
  void set_bool(const std::string& name, bool v) { bools_[name] = v; }
  bool get_bool(const std::string& name) const;
  void set_integer(const std::string& name, int v) { ints_[name] = v; }
  int get_integer(const std::string& name) const;
  void set_trigger(const std::string& name) { triggers_[name] = true; }
  void reset_trigger(const std::string& name) { triggers_.erase(name); }
  bool get_trigger(const std::string& name) const { return triggers_.count(name) > 0; }
  // The state being played ("Idle", "Walk", ...), set by game code with play().
  std::string state;
  void play(const std::string& s) { state = s; }
  static void reflect(TypeBuilder<Animator>& t);

 private:
  std::map<std::string, float> floats_;
  std::map<std::string, bool> bools_;
  std::map<std::string, int> ints_;
  std::map<std::string, bool> triggers_;
};

void register_render_types(Registry& registry);

}  // namespace engine
