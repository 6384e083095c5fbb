#pragma once
// The cross-promotion panel: promotion entries of which one is shown at a time, a cancel
// button, and buttons that open the store pages of the promoted titles (the catalogue in
// assets/config/links.json). Only the panel's own buttons call it; it uses no ad network.
#include <vector>

#include "engine/core/component.h"
#include "engine/scene/registry.h"

namespace game {

class LocalAdManager : public engine::Component {
 public:
  void start() override;

  // Swaps the shown entry for a randomly drawn one (possibly the same) and hides the cancel
  // button until CancelBtn, 0.01 s of game time later.
  void CloseAd();
  void CancelBtn();
  void OpenPromoTitle1();
  void OpenPromoTitle2();
  void OpenPromoTitle3();
  void OpenPromoTitle4();
  void OpenPromoTitle5();
  void OpenPromoTitle6();
  void OpenPromoTitle7();
  void OpenPromoTitle8();
  void OpenPromoTitle9();
  void OpenPromoTitle10();
  void OpenPromoTitle11();
  void OpenPromoTitle12();
  void OpenPromoTitle13();
  void OpenPromoTitle14();
  void OpenPromoTitle15();
  void OpenPromoTitle16();
  void OpenPromoTitle17();
  void OpenPromoTitle18();
  void OpenPromoTitle19();
  void OpenPromoTitle20();
  void OpenPromoTitle21();
  void OpenPromoTitle22();

  std::vector<engine::Ref<engine::GameObject>> ads;
  int adCounter = 0;
  engine::Ref<engine::GameObject> cancelBtn;

  static void reflect(engine::TypeBuilder<LocalAdManager>& t);

 private:
  void open_title(int n);
};

}  // namespace game
