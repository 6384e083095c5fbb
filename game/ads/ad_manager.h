#pragma once
// The ad object that survives scene loads. (Minimal form: the game's two request entries log
// the request and return; the waterfall over the two networks replaces their bodies.)
#include "engine/core/component.h"
#include "engine/scene/registry.h"

namespace game {

class AdManager : public engine::Component {
 public:
  static AdManager* Instance() { return instance_.get(); }
  void awake() override;
  void on_destroy() override;
  void Interstitial_Vidnet_First();
  void Interstitial_Primary_First();
  bool isAdShow = false;
  static void reflect(engine::TypeBuilder<AdManager>& t);

 private:
  // A Ref, so that an ad object freed with its runtime (tests start several) reads as gone.
  static engine::Ref<AdManager> instance_;
};

// Asks the ad object for an interstitial when there is one; a level started on its own (no ad
// object) logs the skipped request and goes on.
void request_interstitial_vidnet_first();
void request_interstitial_primary_first();

}  // namespace game
