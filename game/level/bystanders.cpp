/*
 * Moves one figure along x in the physics step and holds another's animator at speed 0, writing
 * that value again every frame.
 */
#include "game/level/bystanders.h"

#include "engine/render/components.h"

namespace game {

namespace {
constexpr float kWalkEnd = 70.0f;
constexpr float kWalkRestart = 65.0f;
constexpr float kWalkStep = 0.01f;
}  // namespace

void Character_walk::start() {
  x = transform().position().x;
}

void Character_walk::fixed_update() {
  if (walk_Animation) walk_Animation->set_bool("Grounded", true);
  if (x < kWalkEnd) {
    x += kWalkStep;
    engine::Vec3 p = transform().position();
    transform().set_position({x, p.y, p.z});
  } else {
    // Only the field changes here: the figure stays where it is for this step, and the next one
    // places it at 65.01.
    x = kWalkRestart;
  }
}

void Character_walk::reflect(engine::TypeBuilder<Character_walk>& t) {
  t.field("x", &Character_walk::x).field("walk_Animation", &Character_walk::walk_Animation);
}

void Idle_character::update() {
  if (Idle_Animation) Idle_Animation->set_float("speed", 0);
}

void Idle_character::reflect(engine::TypeBuilder<Idle_character>& t) {
  t.field("Idle_Animation", &Idle_character::Idle_Animation);
}

}  // namespace game
