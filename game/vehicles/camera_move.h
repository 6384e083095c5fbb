#pragma once
// CameraMove: an orbit camera driven by the touch kit's drag and zoom axes, with its settings
// record OrbitSettings (edited in the scene as one object: "orbitSettings": {"distance": 12}).
#include "engine/core/component.h"
#include "engine/scene/registry.h"

namespace game {

struct OrbitSettings {
  float distance = 10;
  float horizontalSpeed = 5;
  float verticalSpeed = 2.5f;
  float distanceSpeed = 10;
  float minVerticalAngle = -20;
  float maxVerticalAngle = 80;
  float minDistance = 5;
  float maxDistance = 50;
  float orbitDamping = 4;
  float distanceDamping = 4;
};

class CameraMove : public engine::Component {
 public:
  engine::Ref<engine::GameObject> target;
  OrbitSettings orbitSettings;

  void on_enable() override;
  void late_update() override;
  static void reflect(engine::TypeBuilder<CameraMove>& t);

 private:
  engine::Transform* m_transform = nullptr;
  float m_orbitX = 0;
  float m_orbitY = 0;
  float m_orbitDistance = 0;
};

}  // namespace game

namespace engine {
// The settings record as a JSON object of its fields; fields left out keep their defaults.
template <>
struct FieldCodec<game::OrbitSettings> {
  static const char* type() { return "OrbitSettings"; }
  static Json save(const game::OrbitSettings& v, SaveContext&);
  static void load(game::OrbitSettings& v, const Json& j, LoadContext&);
};
}  // namespace engine
