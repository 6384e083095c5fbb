/*
 * Holds the behaviour behind the rendering components: private copies of shared materials, the
 * choice of the main camera, and lookup of animator parameters. The reflect functions list the
 * state that is exposed by name, and register_render_types makes the types known to a registry.
 * Nothing here draws.
 */
#include "engine/render/components.h"

#include "engine/core/runtime.h"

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

// A parameter that was never set reads as 0, or false for bools. Using find() keeps the lookup
// from adding an entry.
float Animator::get_float(const std::string& name) const {
  auto it = floats_.find(name);
  return it == floats_.end() ? 0.0f : it->second;
}
bool Animator::get_bool(const std::string& name) const {
  auto it = bools_.find(name);
  return it != bools_.end() && it->second;
}
int Animator::get_integer(const std::string& name) const {
  auto it = ints_.find(name);
  return it == ints_.end() ? 0 : it->second;
}

// Only speed and state are reflected; the parameter maps are reachable through their setters and
// getters alone.
void Animator::reflect(TypeBuilder<Animator>& t) {
  t.field("speed", &Animator::speed).field("state", &Animator::state);
}

void register_render_types(Registry& registry) {
  registry.add<MeshRenderer>("MeshRenderer");
  registry.add<Light>("Light");
  registry.add<Camera>("Camera");
  registry.add<Animator>("Animator");
}

}  // namespace engine
