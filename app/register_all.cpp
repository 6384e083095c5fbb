// Every module's types, in one place: the scene loader, the editor and scenario scripts can name
// only what is registered here.
#include "app/register_all.h"

#include "engine/scene/scene_system.h"
#include "engine/ui/ui.h"
#include "game/ads/register.h"

namespace app {

void register_all(engine::Registry& registry) {
  static engine::Registry* done = nullptr;
  if (done == &registry) return;
  done = &registry;
  engine::register_scene_types(registry);
  engine::register_ui_types(registry);
  game::register_ads_types(registry);
}

}  // namespace app
