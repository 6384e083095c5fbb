/*
 * Orbits a camera around a target and stores the orbit's settings as JSON. Each late_update() adds
 * the drag to two angles and a wanted distance, limits them, and eases the camera's rotation and
 * its distance towards them. The position is computed last, from the rotation just set, so that
 * the two agree. Saving and loading share one table that pairs each setting's name with its
 * member.
 */
#include "game/vehicles/camera_move.h"

#include <utility>

#include "game/vehicles/rig_target.h"
#include "kits/touch_kit/touch_axes.h"

namespace game {

void CameraMove::on_enable() {
  m_transform = &transform();
}

void CameraMove::late_update() {
  if (!target) return;
  OrbitSettings& s = orbitSettings;
  m_orbitX += kits::TouchAxes::get_axis("Mouse X") * s.horizontalSpeed;
  m_orbitY -= kits::TouchAxes::get_axis("Mouse Y") * s.verticalSpeed;
  // Zooming writes to the settings record itself, so a save made afterwards holds the zoomed
  // distance. m_orbitDistance is the distance in use, which follows it.
  s.distance -= kits::TouchAxes::get_axis("Mouse ScrollWheel") * s.distanceSpeed;
  // The stored angle is limited, not just the one shown; otherwise a drag past the limit would
  // pile up and have to be undone before the camera moved back.
  m_orbitY = limit(m_orbitY, s.minVerticalAngle, s.maxVerticalAngle);
  s.distance = limit(s.distance, s.minDistance, s.maxDistance);
  m_orbitDistance = engine::lerp(m_orbitDistance, s.distance, s.distanceDamping);

  // The pointer is null until on_enable() has run, and the object's own transform is used then.
  engine::Transform& me = m_transform ? *m_transform : transform();
  engine::Quat wanted = engine::Quat::euler(m_orbitY, m_orbitX, 0);
  me.set_rotation(engine::slerp(me.rotation(), wanted, 2 * s.orbitDamping));
  me.set_position(behind(rig_target_position(*target), me.rotation(), m_orbitDistance));
}

void CameraMove::reflect(engine::TypeBuilder<CameraMove>& t) {
  t.field("target", &CameraMove::target)
      .field("orbitSettings", &CameraMove::orbitSettings)
      .field("m_orbitX", &CameraMove::m_orbitX)
      .field("m_orbitY", &CameraMove::m_orbitY)
      .field("m_orbitDistance", &CameraMove::m_orbitDistance);
}

}  // namespace game

namespace engine {
namespace {
// Both save() and load() walk this table. A new setting needs a row here, or it is not saved and
// its key is refused on loading.
constexpr std::pair<const char*, float game::OrbitSettings::*> kOrbitFields[] = {
    {"distance", &game::OrbitSettings::distance},
    {"horizontalSpeed", &game::OrbitSettings::horizontalSpeed},
    {"verticalSpeed", &game::OrbitSettings::verticalSpeed},
    {"distanceSpeed", &game::OrbitSettings::distanceSpeed},
    {"minVerticalAngle", &game::OrbitSettings::minVerticalAngle},
    {"maxVerticalAngle", &game::OrbitSettings::maxVerticalAngle},
    {"minDistance", &game::OrbitSettings::minDistance},
    {"maxDistance", &game::OrbitSettings::maxDistance},
    {"orbitDamping", &game::OrbitSettings::orbitDamping},
    {"distanceDamping", &game::OrbitSettings::distanceDamping},
};
}  // namespace

Json FieldCodec<game::OrbitSettings>::save(const game::OrbitSettings& v, SaveContext&) {
  Json j = Json::object();
  for (const auto& [name, member] : kOrbitFields) j[name] = v.*member;
  return j;
}

void FieldCodec<game::OrbitSettings>::load(game::OrbitSettings& v, const Json& j, LoadContext&) {
  if (!j.is_object()) throw FieldError("expected object, got " + std::string(j.type_name()));
  // Values are written as they are read, so when a key fails, those before it have already been
  // changed in v.
  for (const auto& [key, value] : j.items()) {
    bool known = false;
    for (const auto& [name, member] : kOrbitFields) {
      if (key != name) continue;
      if (!value.is_number()) throw FieldError("'" + key + "': expected number");
      v.*member = value.get<float>();
      known = true;
    }
    // An unknown key is an error, so a misspelt setting is reported and not silently left at its
    // default.
    if (!known) throw FieldError("unknown setting '" + key + "'");
  }
}

}  // namespace engine
