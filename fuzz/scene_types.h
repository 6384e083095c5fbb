#pragma once
// The types a scene file may name (the engine's, physics and navigation), registered once for
// the targets that read scene files or scripts that name their types.
#include "engine/nav/register.h"
#include "engine/physics/register.h"
#include "engine/scene/registry.h"
#include "engine/scene/scene_system.h"

namespace fuzz {

inline void register_scene_types() {
  engine::Registry& registry = engine::Registry::global();
  engine::register_scene_types(registry);
  engine::register_physics_types(registry);
  engine::register_nav_types(registry);
}

}  // namespace fuzz
