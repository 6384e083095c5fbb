#include "game/ads/register.h"

#include "game/ads/ad_manager.h"

namespace game {
void register_ads_types(engine::Registry& registry) { registry.add<AdManager>("AdManager"); }
}  // namespace game
