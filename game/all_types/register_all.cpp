/*
 * Fills a registry with component types by calling one registration function per module: the
 * engine's first, then the two kits, then the game's own. A type in a new module becomes known to
 * scenes only once its function is added to this list.
 */
#include "game/all_types/register_all.h"

#include "engine/audio/audio.h"
#include "engine/nav/register.h"
#include "engine/physics/register.h"
#include "engine/render/components.h"
#include "engine/scene/scene_system.h"
#include "engine/ui/ui.h"
#include "game/ads/register.h"
#include "game/level/register.h"
#include "game/menu/register.h"
#include "game/traffic/register.h"
#include "game/vehicles/register.h"
#include "kits/bike_kit/register.h"
#include "kits/vehicle_kit/register.h"

namespace game {

void register_all(engine::Registry& registry) {
  static engine::Registry* done = nullptr;
  if (done == &registry) return;
  // Holds the address of the registry filled last, so a repeat call with it returns before
  // anything is registered a second time.
  done = &registry;
  engine::register_scene_types(registry);
  engine::register_ui_types(registry);
  engine::register_audio_types(registry);
  engine::register_render_types(registry);
  engine::register_physics_types(registry);
  engine::register_nav_types(registry);
  kits::register_vehicle_kit_types(registry);
  kits::register_bike_kit_types(registry);
  register_ads_types(registry);
  register_menu_types(registry);
  register_level_types(registry);
  register_vehicles_types(registry);
  register_traffic_types(registry);
}

}  // namespace game
