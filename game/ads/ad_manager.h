#pragma once
// The ad object that lives for the whole run, and the single way in which the rest of the game
// asks for ads. Interstitial and rewarded requests run a two-step waterfall: the first-choice
// network shows its ad if it is ready, otherwise the request goes, unasked, to the other one.
// Banner and app-open requests go to the primary network. Main thread only.
#include "engine/core/component.h"
#include "engine/scene/registry.h"

namespace game {

class AdManager : public engine::Component {
 public:
  // The first AdManager created; a later one destroys its object on creation.
  static AdManager* Instance() { return instance_.get(); }
  void awake() override;
  void on_destroy() override;

  // The waterfall entries.
  void Interstitial_Primary_First();
  void Interstitial_Vidnet_First();
  void RewardedAd_Primary_First();
  void RewardedAd_Vidnet_First();
  void Primary_Show_Banner();
  void Primary_Hide_Banner();
  void Primary_OpenAds();

  // A full-screen ad was shown at the game's request and the return from it has not yet been
  // consumed (by the primary controller's pause/resume rule).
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
