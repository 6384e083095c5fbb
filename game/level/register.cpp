/*
 * Adds the level's component classes to the engine's registry, all in one function that keeps no
 * state of its own. Each class is paired with a string equal to its class name.
 */
#include "game/level/register.h"

#include "game/level/bystanders.h"
#include "game/level/pavement_walker.h"
#include "game/level/car_parking.h"
#include "game/level/g_manager.h"
#include "game/level/level_input.h"
#include "game/level/out_of_world.h"
#include "game/level/pillion_passenger.h"
#include "game/level/level_manager.h"
#include "game/level/objective_triggers.h"
#include "game/level/passenger.h"
#include "game/level/corner_map.h"
#include "game/level/daylight.h"
#include "game/level/failure_reason.h"
#include "game/level/guide_hud.h"
#include "game/level/park_gauge_frame.h"
#include "game/level/player_start.h"
#include "game/level/route_guide.h"
#include "game/level/shown_with_layout.h"

namespace game {

// A new level component needs two edits here: the include that declares it and an add line.
void register_level_types(engine::Registry& registry) {
  // The string is written out separately from the template argument, so renaming a class does not
  // change its registered name; both have to be edited to stay equal.
  registry.add<G_manager>("G_manager");
  registry.add<LevelManager>("LevelManager");
  registry.add<LevelFinish>("LevelFinish");
  registry.add<Finishpoint>("Finishpoint");
  registry.add<GameOver>("GameOver");
  registry.add<Water_collision>("Water_collision");
  registry.add<OpenContainer>("OpenContainer");
  registry.add<Tunnel_camera>("Tunnel_camera");
  registry.add<Energy_Bar>("Energy_Bar");
  registry.add<CarParking>("CarParking");
  registry.add<Character_Animation>("Character_Animation");
  registry.add<Gm>("Gm");
  registry.add<Character_walk>("Character_walk");
  registry.add<Idle_character>("Idle_character");
  // Classes with no fields to expose, such as this one, OutOfWorld and Tunnel_camera, still
  // provide an empty reflect.
  registry.add<PavementWalker>("PavementWalker");
  registry.add<LevelInput>("LevelInput");
  registry.add<PillionPassenger>("PillionPassenger");
  registry.add<OutOfWorld>("OutOfWorld");
  registry.add<PlayerStart>("PlayerStart");
  registry.add<Daylight>("Daylight");
  registry.add<RouteGuide>("RouteGuide");
  registry.add<GuideHud>("GuideHud");
  registry.add<CornerMap>("CornerMap");
  registry.add<FailureReason>("FailureReason");
  registry.add<ParkGaugeFrame>("ParkGaugeFrame");
  registry.add<ShownWithLayout>("ShownWithLayout");
}

}  // namespace game
