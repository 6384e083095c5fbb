#pragma once
// The rendering data side: what an object looks like (mesh and material), lamps, cameras and
// animator parameters, as components with all their state. The render module draws them; with
// no window nothing changes for game code.
#include <map>
#include <memory>
#include <string>
#include <string_view>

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

// A character's (or a moving part's) animation: which clip of its skinned meshes plays, and
// how far. The renderer draws every skinned mesh on this object and below it in the pose of
// these clips; headless nothing is drawn, but the states and their times advance just the same.
//
// The Character controller chooses the state each frame from the parameters the game sets and
// from how fast its object moves over the ground:
// - "Seated" for a seated character (`seated`: riders, the passenger on the pillion);
// - "Walk" while the bool "Grounded" is set, the object moves faster than kWalkingSpeed, and
//   no "MoveSpeed" or "speed" that was set is 0 or less (the game holding the character
//   still); the walk's clip advances with the distance walked, so the feet keep to the ground
//   at any speed; with `faces_motion` the walker also turns (up to kTurnDegreesPerSecond)
//   to face the way it goes, so its strides point where its object moves;
// - "Idle" otherwise.
// The Clip controller plays `state` as the scene or play() sets it (doors, lifts). A change of
// state crossfades from the one before over kCrossfadeSeconds.
//
// With `moves_object`, a Clip animator also carries its own object, eased, from where it stood
// when its clip began to `to_position` and `to_rotation` (local, Euler degrees) over
// `move_seconds`: a door on its hinge, whose collider goes with it, the same with or without a
// window.
class Animator : public Component {
 public:
  enum class Controller { Character, Clip };
  static constexpr float kCrossfadeSeconds = 0.2f;
  static constexpr float kWalkingSpeed = 0.05f;  // metres a second
  static constexpr float kTurnDegreesPerSecond = 270.0f;

  float speed = 1.0f;  // playback rate of the clips' time
  Controller controller = Controller::Character;
  bool seated = false;
  bool faces_motion = false;
  bool moves_object = false;
  Vec3 to_position;
  Vec3 to_rotation;
  float move_seconds = 1.0f;
  // The state playing now ("Idle", "Walk", "Seated", "Open", ...).
  std::string state;

  void set_float(const std::string& name, float v) { floats_[name] = v; }
  float get_float(std::string_view name) const;
  bool has_float(std::string_view name) const { return floats_.find(name) != floats_.end(); }
  void set_bool(const std::string& name, bool v) { bools_[name] = v; }
  bool get_bool(std::string_view name) const;
  void set_integer(const std::string& name, int v) { ints_[name] = v; }
  int get_integer(std::string_view name) const;
  void set_trigger(const std::string& name) { triggers_[name] = true; }
  void reset_trigger(const std::string& name) { triggers_.erase(name); }
  bool get_trigger(std::string_view name) const { return triggers_.find(name) != triggers_.end(); }
  // Crossfades to state s now (the Character controller may choose another on its next step).
  void play(const std::string& s);

  // How far a playing state is: seconds of its clip time and metres walked since it began.
  struct Layer {
    std::string state;
    float time = 0;
    float distance = 0;
  };
  const Layer& current() const { return current_; }
  const Layer& previous() const { return previous_; }
  // The current layer's share of the pose, rising from 0 to 1 over the crossfade.
  float blend() const;
  // The object's smoothed speed over the ground (metres a second).
  float ground_speed() const { return ground_speed_; }
  // The state the Character controller chooses now.
  std::string_view chosen_state() const;
  // One step of dt seconds in which the object moved `moved` metres over the ground.
  void advance(float dt, float moved);
  // How far a moving object has gone from where it stood toward its target, eased: 0...1.
  float move_progress() const;

  void late_update() override;
  static void reflect(TypeBuilder<Animator>& t);

 private:
  // Looked up by name without making a string (every character asks a few each frame).
  std::map<std::string, float, std::less<>> floats_;
  std::map<std::string, bool, std::less<>> bools_;
  std::map<std::string, int, std::less<>> ints_;
  std::map<std::string, bool, std::less<>> triggers_;
  Layer current_, previous_;
  float fade_ = kCrossfadeSeconds;  // seconds since the current state began, up to the fade
  float ground_speed_ = 0;
  bool placed_ = false;  // last_position_ holds the object's position of the last step
  Vec3 last_position_;
  bool move_started_ = false;  // from_position_ and from_rotation_ hold the start
  Vec3 from_position_;
  Quat from_rotation_;
  float placed_progress_ = -1;  // the move_progress() the object was last put at
};

void register_render_types(Registry& registry);

}  // namespace engine
