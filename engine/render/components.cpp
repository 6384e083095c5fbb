#include "engine/render/components.h"

#include <algorithm>
#include <cmath>

#include "engine/core/runtime.h"
#include "engine/core/time.h"

namespace engine {

Material& MeshRenderer::material() {
  // The first call gives this renderer its own copy, so a colour change on one car does not
  // repaint every car that shares the material.
  if (!own_material_) {
    // Without a material the copy starts from a default one. Only this renderer's pointer is
    // replaced, so the others keep the shared original.
    auto copy = material_ ? std::make_shared<Material>(*material_) : std::make_shared<Material>();
    if (!copy->name.empty()) copy->name += " (Instance)";
    material_ = std::move(copy);
    own_material_ = true;
  }
  return *material_;
}

void MeshRenderer::reflect(TypeBuilder<MeshRenderer>& t) {
  // "material" is bound to the pointer itself and not to material(), so access through reflection
  // does not trigger a private copy.
  t.field("mesh", &MeshRenderer::mesh)
      .field("cast_shadows", &MeshRenderer::cast_shadows)
      .field("material", &MeshRenderer::material_);
}

void Light::reflect(TypeBuilder<Light>& t) {
  t.field("type", &Light::type)
      .enum_values<LightType>({{"Directional", LightType::Directional},
                               {"Point", LightType::Point},
                               {"Spot", LightType::Spot}})
      .field("color", &Light::color)
      .field("intensity", &Light::intensity)
      .field("range", &Light::range)
      .field("spot_angle", &Light::spot_angle)
      .field("shadows", &Light::shadows);
}

// The first camera tagged "MainCamera" ends the search, whatever its depth. Otherwise the strict
// comparison keeps the first of equals: depths 0, 2, 2 give the second camera. Null without a
// current runtime or any camera.
Camera* Camera::main() {
  if (!Runtime::has_current()) return nullptr;
  Camera* best = nullptr;
  for (Camera* c : Runtime::current().components<Camera>()) {
    if (c->compare_tag("MainCamera")) return c;
    if (!best || c->depth > best->depth) best = c;
  }
  return best;
}

void Camera::reflect(TypeBuilder<Camera>& t) {
  t.field("field_of_view", &Camera::field_of_view)
      .field("near_clip", &Camera::near_clip)
      .field("far_clip", &Camera::far_clip)
      .field("depth", &Camera::depth)
      .field("background", &Camera::background);
}

float Animator::get_float(std::string_view name) const {
  auto it = floats_.find(name);
  return it == floats_.end() ? 0.0f : it->second;
}
bool Animator::get_bool(std::string_view name) const {
  auto it = bools_.find(name);
  return it != bools_.end() && it->second;
}
int Animator::get_integer(std::string_view name) const {
  auto it = ints_.find(name);
  return it == ints_.end() ? 0 : it->second;
}

void Animator::play(const std::string& s) {
  if (s == current_.state) return;
  if (current_.state.empty()) {
    // The first state of all starts whole: there is nothing to fade from.
    fade_ = kCrossfadeSeconds;
  } else {
    previous_ = current_;
    fade_ = 0;
  }
  current_ = Layer{s, 0, 0};
  state = s;
}

float Animator::blend() const {
  return std::clamp(fade_ / kCrossfadeSeconds, 0.0f, 1.0f);
}

std::string_view Animator::chosen_state() const {
  if (seated) return "Seated";
  auto holds_still = [&](std::string_view name) {
    auto it = floats_.find(name);
    return it != floats_.end() && it->second <= 0;
  };
  if (get_bool("Grounded") && ground_speed_ > kWalkingSpeed && !holds_still("MoveSpeed") &&
      !holds_still("speed"))
    return "Walk";
  return "Idle";
}

void Animator::advance(float dt, float moved) {
  // The ground speed is smoothed over about a sixth of a second: a body moved in physics steps
  // covers no ground in some frames and two steps in others.
  if (dt > 0) {
    const float k = 1.0f - std::exp(-dt / 0.15f);
    ground_speed_ += (moved / dt - ground_speed_) * k;
  }
  if (!state.empty() && state != current_.state) play(state);  // set by the scene or editor
  if (controller == Controller::Character) {
    const std::string_view chosen = chosen_state();
    if (chosen != current_.state) play(std::string(chosen));
  }
  for (Layer* l : {&current_, &previous_}) {
    l->time += dt * speed;
    l->distance += moved;
  }
  fade_ = std::min(fade_ + dt, kCrossfadeSeconds);
  if (fade_ >= kCrossfadeSeconds) previous_ = Layer{};
}

float Animator::move_progress() const {
  if (move_seconds <= 0) return 1.0f;
  const float t = std::clamp(current_.time / move_seconds, 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

void Animator::late_update() {
  if (moves_object && controller == Controller::Clip) {
    Transform& tr = transform();
    if (!move_started_) {
      from_position_ = tr.local_position();
      from_rotation_ = tr.local_rotation();
      move_started_ = true;
    }
    advance(Time::delta_time(), 0);
    const float k = move_progress();
    // Once there it is left alone: a pose set again each frame would count as a move.
    if (k == placed_progress_) return;
    placed_progress_ = k;
    tr.set_local_position(lerp(from_position_, to_position, k));
    tr.set_local_rotation(slerp(from_rotation_, Quat::euler(to_rotation), k));
    return;
  }
  const Vec3 p = transform().position();
  float moved = 0;
  if (placed_) {
    moved = std::hypot(p.x - last_position_.x, p.z - last_position_.z);
    // A jump of metres in one frame is the object placed somewhere else, not a walk.
    if (moved > 2.0f) moved = 0;
  }
  const Vec3 step = p - last_position_;
  last_position_ = p;
  placed_ = true;
  advance(Time::delta_time(), moved);
  if (faces_motion && current_.state == "Walk" && moved > 1e-5f) {
    // Turn about the vertical toward the way the object went this frame.
    Transform& tr = transform();
    const float want = std::atan2(step.x, step.z) * 180.0f / 3.14159265f;
    const float have = tr.rotation().euler_angles().y;
    const float turn = std::remainder(want - have, 360.0f);
    const float most = kTurnDegreesPerSecond * Time::delta_time();
    tr.set_rotation(Quat::euler(0, have + std::clamp(turn, -most, most), 0));
  }
}

void Animator::reflect(TypeBuilder<Animator>& t) {
  t.field("speed", &Animator::speed)
      .field("controller", &Animator::controller)
      .enum_values<Controller>(
          {{"Character", Controller::Character}, {"Clip", Controller::Clip}})
      .field("seated", &Animator::seated)
      .field("faces_motion", &Animator::faces_motion)
      .field("moves_object", &Animator::moves_object)
      .field("to_position", &Animator::to_position)
      .field("to_rotation", &Animator::to_rotation)
      .field("move_seconds", &Animator::move_seconds)
      .field("state", &Animator::state);
}

void register_render_types(Registry& registry) {
  registry.add<MeshRenderer>("MeshRenderer");
  registry.add<Light>("Light");
  registry.add<Camera>("Camera");
  registry.add<Animator>("Animator");
}

}  // namespace engine
