/*
 * Moves an object once a frame in one of five independent ways. CameraRotate and TCS_OrbitCamera
 * keep their angles in fields, build a rotation from them and derive the position from that
 * rotation. Cam_move_zoom stores no angle and swings the object on from wherever it stands. The
 * rigs that have a target leave their object where it is while the target is null. Both
 * angle-keeping rigs read their first yaw from the transform in start(), which has to run before
 * their first late_update().
 */
#include "game/vehicles/camera_rigs.h"

#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/physics/rigidbody.h"
#include "game/vehicles/rig_target.h"

namespace game {
namespace {

using engine::Quat;
using engine::Vec3;

// Physics must not turn a rig that carries a body.
void freeze_rotation(engine::Rigidbody* body) {
  // The flag is added to the constraints already set on the body, and a rig without a body is left
  // alone.
  if (body) body->constraints |= engine::Rigidbody::FreezeRotation;
}

}  // namespace

// --- CameraRotate --------------------------------------------------------------------------

void CameraRotate::start() {
  Vec3 angles = transform().euler_angles();
  x = angles.y;
  // The limits reach below zero, so the pitch has to be signed: a tilt given as 350 would count as
  // beyond a limit of 80 instead of as -10.
  y = signed_angle(angles.x);
  rigidbody_ = get_component<engine::Rigidbody>();
  freeze_rotation(rigidbody_);
}

void CameraRotate::late_update() {
  if (!target) {
    // The rig needs a target; without one it stays where it is rather than failing each frame.
    if (!warned_) engine::log::infof("CameraRotate on {} has no target", game_object().path());
    // The flag is never cleared, so each rig logs this once, even if a target is set and lost
    // again later.
    warned_ = true;
    return;
  }
  // The distance here is the one from before this frame's limit below. With an xSpeed of 120 and a
  // distance of 5 the step is 120 × 5 × 0.02 = 12 degrees.
  x += xSpeed * distance * 0.02f;
  y -= engine::Input::get_axis("Mouse Y") * ySpeed * 0.02f;
  y = limit(y, yMinLimit, yMaxLimit);
  Quat rotation = Quat::euler(y, x, 0);
  distance = limit(distance, distanceMin, distanceMax);
  transform().set_rotation(rotation);
  transform().set_position(behind(rig_target_position(*target), rotation, distance));
}

void CameraRotate::reflect(engine::TypeBuilder<CameraRotate>& t) {
  t.field("target", &CameraRotate::target)
      .field("distance", &CameraRotate::distance)
      .field("xSpeed", &CameraRotate::xSpeed)
      .field("ySpeed", &CameraRotate::ySpeed)
      .field("yMinLimit", &CameraRotate::yMinLimit)
      .field("yMaxLimit", &CameraRotate::yMaxLimit)
      .field("distanceMin", &CameraRotate::distanceMin)
      .field("distanceMax", &CameraRotate::distanceMax)
      .field("x", &CameraRotate::x)
      .field("y", &CameraRotate::y);
}

// --- TCS_OrbitCamera -----------------------------------------------------------------------

void TCS_OrbitCamera::start() {
  // Only the wanted yaw is taken from the transform. smoothX keeps its own value, so the view
  // eases from there to x over the first frames.
  x = transform().euler_angles().y;
  freeze_rotation(get_component<engine::Rigidbody>());
}

void TCS_OrbitCamera::late_update() {
  if (!target) return;
  const float dt = engine::Time::delta_time();
  // One part of the step is fixed per frame and the other follows the frame time: with an xSpeed
  // of 5 and a frame of 0.02 s, it is 0.1 + 0.4 = 0.5 degrees.
  x += xSpeed * 0.02f + dt * 20.0f;
  // Each frame closes a share of the gap, a tenth at 0.02 s. As x keeps moving on by 0.5 degrees,
  // the view settles about 4.5 degrees behind it.
  smoothX = engine::lerp(smoothX, x, dt * 5.0f);
  smoothY = engine::lerp(smoothY, y, dt * 5.0f);
  Quat rotation = Quat::euler(smoothY, smoothX, 0);
  transform().set_rotation(rotation);
  transform().set_position(behind(rig_target_position(*target), rotation, distance));
}

void TCS_OrbitCamera::reflect(engine::TypeBuilder<TCS_OrbitCamera>& t) {
  t.field("target", &TCS_OrbitCamera::target)
      .field("distance", &TCS_OrbitCamera::distance)
      .field("xSpeed", &TCS_OrbitCamera::xSpeed)
      .field("ySpeed", &TCS_OrbitCamera::ySpeed)
      .field("yMinLimit", &TCS_OrbitCamera::yMinLimit)
      .field("yMaxLimit", &TCS_OrbitCamera::yMaxLimit)
      .field("x", &TCS_OrbitCamera::x)
      .field("y", &TCS_OrbitCamera::y)
      .field("smoothX", &TCS_OrbitCamera::smoothX)
      .field("smoothY", &TCS_OrbitCamera::smoothY);
}

// --- Cam_move_zoom -------------------------------------------------------------------------

void Cam_move_zoom::update() {
  if (!target) return;
  const Vec3 centre = rig_target_position(*target);
  engine::Transform& me = transform();
  // Facing the target comes first: the swing below turns position and rotation by the same amount,
  // so the object still faces the target afterwards.
  me.look_at(centre);
  // Swing about the world's vertical through the target; the turn also turns the camera.
  const Quat swing = Quat::angle_axis(engine::Time::delta_time() * 10.0f, Vec3::up());
  // The offset from the target is turned and added back, which keeps the distance and the height.
  // At 10 degrees per second a full circle takes 36 seconds.
  me.set_position_and_rotation(centre + swing * (me.position() - centre), swing * me.rotation());
}

void Cam_move_zoom::reflect(engine::TypeBuilder<Cam_move_zoom>& t) {
  t.field("target", &Cam_move_zoom::target);
}

// --- followCar -----------------------------------------------------------------------------

void followCar::start() {
  // The lookup happens once, so an object that gets the tag later is not picked up.
  target = runtime().find_with_tag("Player");
}

void followCar::late_update() {
  if (!target) return;
  // The offset is added along the world axes and the rotation is not touched, so the camera does
  // not turn with its target.
  transform().set_position(rig_target_position(*target) + offset);
}

void followCar::reflect(engine::TypeBuilder<followCar>& t) {
  t.field("target", &followCar::target).field("offset", &followCar::offset);
}

// --- RotationCamera ------------------------------------------------------------------------

void RotationCamera::update() {
  // Scaling by the frame time makes a speed of 90 a quarter turn per second at any frame rate. The
  // default of 0 leaves the object still.
  transform().rotate({0, engine::Time::delta_time() * speed, 0});
}

void RotationCamera::reflect(engine::TypeBuilder<RotationCamera>& t) {
  t.field("speed", &RotationCamera::speed);
}

}  // namespace game
