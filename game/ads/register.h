/*
 * Declares the call that adds the ad components to a registry.
 */
#pragma once
#include "engine/scene/registry.h"

namespace game {
void register_ads_types(engine::Registry& registry);
}
