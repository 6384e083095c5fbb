/*
 * Adds the four ad components to the registry, each under a fixed name; changing a string changes
 * the name its type is registered by.
 */
#include "game/ads/register.h"

#include "game/ads/ad_manager.h"
#include "game/ads/local_ad_manager.h"
#include "game/ads/primary_ads_controller.h"
#include "game/ads/vidnet_ads.h"

namespace game {
void register_ads_types(engine::Registry& registry) {
  registry.add<AdManager>("AdManager");
  registry.add<PrimaryAdsController>("PrimaryAdsController");
  registry.add<VidnetAds>("VidnetAds");
  registry.add<LocalAdManager>("LocalAdManager");
}
}  // namespace game
