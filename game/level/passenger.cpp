/*
 * Runs the passenger ride as a small state machine over three G_manager flags. While isAnimation
 * is up, Character_Animation walks the passenger to the vehicle, disables itself and fades the
 * screen; Pickupdone then lowers isAnimation and raises isDropOnce. When isAnimation rises again,
 * Gm blackens the screen and, through Dropdone, swaps isDropOnce for isDropAnim and enables the
 * passenger, whose update walks to the drop-off point and schedules SetComplete. Gm::start has to
 * clear the flags before the first pickup.
 */
#include "game/level/passenger.h"

#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/render/components.h"
#include "engine/ui/ui.h"
#include "game/level/car_parking.h"
#include "game/level/g_manager.h"
#include "game/level/kit_access.h"

namespace game {

namespace {
constexpr float kPickupWalkSpeed = 0.4f;  // world units per second
constexpr float kDropWalkSpeed = 0.3f;
constexpr float kBoardingDistance = 0.5f;
constexpr float kFadeStep = 0.04f;  // added to the frame time on every frame of the fade

// Copies position and rotation only; if either object is missing, the target stays where it is.
void copy_pose(engine::GameObject* from, engine::GameObject* to) {
  if (from && to)
    to->transform().set_position_and_rotation(from->transform().position(),
                                              from->transform().rotation());
}
}  // namespace

// --- Character_Animation ----------------------------------------------------------------------
engine::Ref<Character_Animation> Character_Animation::instance;

void Character_Animation::awake() {
  instance = this;
}

void Character_Animation::on_destroy() {
  // Only the current holder clears the pointer, so destroying an older instance after a newer one
  // woke does not drop the newer one.
  if (instance.get() == this) instance = nullptr;
}

void Character_Animation::start() {
  // Only the position is copied; pos1 keeps its own rotation.
  if (pos1 && vkit_cam) pos1->transform().set_position(vkit_cam->transform().position());
  game_object().set_active(true);
  m_isGrounded = true;
}

void Character_Animation::viewpoint_step(std::string_view viewpoint) {
  if (car_cam_pos) kit::set_car_camera_enabled(*car_cam_pos, false);
  // The walk's fixed viewpoint owns the camera: a follow camera left on would pull it back to
  // the vehicle every frame.
  if (vkit_cam) kit::set_bike_camera_enabled(*vkit_cam, false);
  // Looked up and applied again on every frame of a walk. If the name is not found, the camera
  // stays where it is.
  campos = runtime().find(viewpoint);
  copy_pose(campos, vkit_cam);
  if (m_animator) {
    m_animator->set_bool("Grounded", m_isGrounded);
    m_animator->set_float("MoveSpeed", speed);
  }
}

void Character_Animation::update() {
  G_manager* gm = G_manager::Instance();
  if (!gm) return;
  engine::Transform& me = transform();
  float dt = engine::Time::delta_time();

  // The pickup walk. isAnimation is not cleared by Dropdone, so isDropAnim has to rule this branch
  // out during the drop-off walk.
  if (gm->isAnimation && !gm->isDropAnim) {
    viewpoint_step("Pos1");
    if (engine::GameObject* car = G_manager::car.get()) {
      engine::Vec3 target = car->transform().position();
      me.set_position(engine::move_towards(me.position(), target, kPickupWalkSpeed * dt));
      // Measured to the vehicle's position in three dimensions: from 2.5 units away the walk
      // covers 2 units at 0.4 per second, about 5 s.
      if (engine::distance(me.position(), target) < kBoardingDistance) {
        // Ends the per-frame walk until Gm::Dropdone enables the component again. The fade routine
        // and the delayed Pickupdone have to run while it is disabled.
        set_enabled(false);
        if (m_animator) m_animator->set_float("MoveSpeed", 0);
        if (fadingImage) fadingImage->set_enabled(true);
        if (!isdone) start_routine(fadingeffect());
        isdone = true;
      }
    }
  }

  if (gm->isDropAnim) {
    viewpoint_step("Pos2");
    if (point)
      me.set_position(
          engine::move_towards(me.position(), point->transform().position(), kDropWalkSpeed * dt));
    invoke("SetComplete", 3);
  }
}

// Raises the black overlay's opacity by the frame time plus 0.04 each frame. At 60 frames a second
// that is about 0.057, so alpha passes 1 after 18 steps, some 0.3 s; the fixed part makes the
// length depend on the frame rate. The overlay then stays up for 2 s until Pickupdone.
engine::Routine Character_Animation::fadingeffect() {
  float alpha = 0;
  do {
    if (fadingImage) fadingImage->color = engine::Color(0, 0, 0, alpha);
    co_await engine::next_frame();
    alpha += engine::Time::delta_time() + kFadeStep;
  } while (alpha <= 1);
  invoke("Pickupdone", 2);
}

void Character_Animation::Pickupdone() {
  CarParking* parking = CarParking::Instance();
  G_manager* gm = G_manager::Instance();
  if (parking) copy_pose(parking->pointingarrow2, parking->pointingarrow1);
  if (fadingImage) fadingImage->set_enabled(false);
  if (car_cam_pos) kit::set_car_camera_enabled(*car_cam_pos, true);
  // Back to following the vehicle, unless the level has ended meanwhile.
  if (vkit_cam && gm && gm->isgame) kit::set_bike_camera_enabled(*vkit_cam, true);
  campos = runtime().find("Vkit_MainCamera");
  if (G_manager::car) kit::set_car_controller_enabled(*G_manager::car, true);
  copy_pose(campos, vkit_cam);
  if (gm) {
    // This pair of values means the passenger is on board. The next time isAnimation is raised,
    // Gm::update takes it as the drop-off.
    gm->isAnimation = false;
    gm->isDropOnce = true;
  }
  if (fadingImage) fadingImage->color = engine::Color(1, 1, 1, 0);
  if (parking && parking->parkArea) {
    copy_pose(parking->dropArea, parking->parkArea);
    if (auto* r = parking->parkArea->get_component<engine::MeshRenderer>())
      r->material().color = engine::Color::white();
  }
  set_body_visible(false);
  // The drop-off walk starts from this pose.
  copy_pose(drop_pos, &game_object());
}

void Character_Animation::SetComplete() {
  if (G_manager* gm = G_manager::Instance()) gm->isComplete = true;
}

// Switches only a renderer, so the object itself stays active and its delayed calls can still
// arrive.
void Character_Animation::set_body_visible(bool visible) {
  if (auto* body = game_object().get_component_in_children<engine::MeshRenderer>())
    body->set_enabled(visible);
}

void Character_Animation::reflect(engine::TypeBuilder<Character_Animation>& t) {
  t.field("point", &Character_Animation::point)
      .field("drop_pos", &Character_Animation::drop_pos)
      .field("vkit_cam", &Character_Animation::vkit_cam)
      .field("pos1", &Character_Animation::pos1)
      .field("car_cam_pos", &Character_Animation::car_cam_pos)
      .field("campos", &Character_Animation::campos)
      .field("m_animator", &Character_Animation::m_animator)
      .field("speed", &Character_Animation::speed)
      .field("m_isGrounded", &Character_Animation::m_isGrounded)
      .field("fadingImage", &Character_Animation::fadingImage)
      .field("isdone", &Character_Animation::isdone)
      .static_field("instance", &Character_Animation::instance)
      .method("Pickupdone", &Character_Animation::Pickupdone)
      .method("SetComplete", &Character_Animation::SetComplete);
}

// --- Gm ---------------------------------------------------------------------------------------
engine::Ref<Gm> Gm::instance;

void Gm::awake() {
  instance = this;
}

void Gm::on_destroy() {
  if (instance.get() == this) instance = nullptr;
}

void Gm::start() {
  if (G_manager* gm = G_manager::Instance()) {
    gm->isAnimation = false;
    gm->isDropOnce = false;
    gm->isDropAnim = false;
  }
}

void Gm::update() {
  G_manager* gm = G_manager::Instance();
  // Holds until Dropdone clears isDropOnce, so the visible body and the black screen are set again
  // on every frame of the 2 s wait.
  if (!gm || !gm->isDropOnce || !gm->isAnimation) return;
  Character_Animation* passenger = Character_Animation::Instance();
  if (!passenger) return;
  passenger->set_body_visible(true);
  if (passenger->fadingImage) {
    passenger->fadingImage->set_enabled(true);
    passenger->fadingImage->color = engine::Color(0, 0, 0, 1);
  }
  invoke("Dropdone", 2);
}

void Gm::Dropdone() {
  Character_Animation* passenger = Character_Animation::Instance();
  if (passenger && passenger->fadingImage) passenger->fadingImage->set_enabled(false);
  if (passenger) passenger->set_enabled(true);
  if (G_manager* gm = G_manager::Instance()) {
    // isDropAnim starts the walk in the passenger's update; clearing isDropOnce keeps Gm::update
    // from blackening the screen again.
    gm->isDropAnim = true;
    gm->isDropOnce = false;
  }
}

void Gm::reflect(engine::TypeBuilder<Gm>& t) {
  t.static_field("instance", &Gm::instance).method("Dropdone", &Gm::Dropdone);
}

}  // namespace game
