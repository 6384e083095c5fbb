#include "game/ads/ad_manager.h"

#include "engine/core/log.h"
#include "engine/core/runtime.h"

namespace game {

engine::Ref<AdManager> AdManager::instance_;

void AdManager::awake() {
  // The first ad object lives for the whole run; any later copy (the menu scene loaded again)
  // removes itself.
  if (instance_ && instance_.get() != this) {
    runtime().destroy(&game_object());
    return;
  }
  instance_ = this;
  game_object().dont_destroy_on_load();
}

void AdManager::on_destroy() {
  if (instance_.get() == this) instance_ = nullptr;
}

void AdManager::Interstitial_Vidnet_First() { engine::log::info("AdManager: Interstitial_Vidnet_First requested"); }
void AdManager::Interstitial_Primary_First() { engine::log::info("AdManager: Interstitial_Primary_First requested"); }

void AdManager::reflect(engine::TypeBuilder<AdManager>& t) {
  t.field("isAdShow", &AdManager::isAdShow)
      .method("Interstitial_Vidnet_First", &AdManager::Interstitial_Vidnet_First)
      .method("Interstitial_Primary_First", &AdManager::Interstitial_Primary_First);
}

void request_interstitial_vidnet_first() {
  if (auto* ads = AdManager::Instance()) return ads->Interstitial_Vidnet_First();
  engine::log::info("no ad object: Interstitial_Vidnet_First skipped");
}

void request_interstitial_primary_first() {
  if (auto* ads = AdManager::Instance()) return ads->Interstitial_Primary_First();
  engine::log::info("no ad object: Interstitial_Primary_First skipped");
}

}  // namespace game
