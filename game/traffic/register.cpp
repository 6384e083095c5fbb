/*
 * Enters the traffic component types in the caller's registry, each under a string spelled like
 * its class.
 */
#include "game/traffic/register.h"

#include "game/traffic/car_instantiate.h"
#include "game/traffic/car_path.h"
#include "game/traffic/move_path.h"
#include "game/traffic/navigation_script.h"
#include "game/traffic/node_script.h"
#include "game/traffic/traffic_junction.h"
#include "game/traffic/turn_back.h"
#include "game/traffic/two_way_road.h"

namespace game {

// Each string is separate from the C++ type beside it, so renaming a class leaves its registered
// name as it was until the string is edited too.
void register_traffic_types(engine::Registry& registry) {
  registry.add<NodeScript>("NodeScript");
  registry.add<CarPath>("CarPath");
  registry.add<Car_Instantiate>("Car_Instantiate");
  registry.add<NavigationScript>("NavigationScript");
  registry.add<NavigationScript_1>("NavigationScript_1");
  registry.add<Pedestrian_movement>("Pedestrian_movement");
  registry.add<Move_Path>("Move_Path");
  registry.add<Move>("Move");
  registry.add<TurnBack>("TurnBack");
  registry.add<TwoWayRoad>("TwoWayRoad");
  registry.add<TrafficJunction>("TrafficJunction");
}

}  // namespace game
