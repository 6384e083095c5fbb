/*
 * Runs a panel of promotion entries: closing the current one swaps in a randomly drawn entry and
 * brings the cancel button back a moment later. The index of the entry on show is kept in
 * adCounter, which start() resets and CloseAd() both reads and replaces. The numbered methods take
 * no arguments and pass their own number, 1 to 22, to one shared helper that opens the title.
 */
#include "game/ads/local_ad_manager.h"

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "game/progress/game_links.h"

namespace game {
namespace {

// An unset reference is skipped, so a list slot or button left empty in the scene does no harm
// here.
void show(const engine::Ref<engine::GameObject>& obj, bool on) {
  if (obj) obj->set_active(on);
}

}  // namespace

void LocalAdManager::start() {
  // The first CloseAd() therefore hides entry 0, whichever entry the scene left active.
  adCounter = 0;
}

void LocalAdManager::CloseAd() {
  show(cancelBtn, false);
  if (ads.empty()) {
    // The panel needs at least one entry; a scene without any is an editing error.
    engine::log::infof("LocalAdManager on {}: no promotion entries", game_object().path());
    return;
  }
  const int old_index = adCounter;
  // Signed, so that it compares correctly with an old index that may be negative.
  const int count = static_cast<int>(ads.size());
  adCounter = runtime().random().range(0, count);  // 0 ... count - 1
  // The old index is checked because adCounter is a reflected field and may not fit the list.
  // Hiding comes before showing since the draw can repeat: with 3 entries and old index 2, drawing
  // 2 again hides entry 2 and then shows it. In the reverse order the panel would end up blank.
  if (old_index >= 0 && old_index < count) show(ads[static_cast<size_t>(old_index)], false);
  show(ads[static_cast<size_t>(adCounter)], true);
  // The method is named by a string the compiler does not check, so renaming CancelBtn means
  // changing it here and in reflect().
  invoke("CancelBtn", 0.01);
}

void LocalAdManager::CancelBtn() {
  show(cancelBtn, true);
}

void LocalAdManager::open_title(int n) {
  open_promo_title(runtime(), n);
}

void LocalAdManager::OpenPromoTitle1() {
  open_title(1);
}
void LocalAdManager::OpenPromoTitle2() {
  open_title(2);
}
void LocalAdManager::OpenPromoTitle3() {
  open_title(3);
}
void LocalAdManager::OpenPromoTitle4() {
  open_title(4);
}
void LocalAdManager::OpenPromoTitle5() {
  open_title(5);
}
void LocalAdManager::OpenPromoTitle6() {
  open_title(6);
}
void LocalAdManager::OpenPromoTitle7() {
  open_title(7);
}
void LocalAdManager::OpenPromoTitle8() {
  open_title(8);
}
void LocalAdManager::OpenPromoTitle9() {
  open_title(9);
}
void LocalAdManager::OpenPromoTitle10() {
  open_title(10);
}
void LocalAdManager::OpenPromoTitle11() {
  open_title(11);
}
void LocalAdManager::OpenPromoTitle12() {
  open_title(12);
}
void LocalAdManager::OpenPromoTitle13() {
  open_title(13);
}
void LocalAdManager::OpenPromoTitle14() {
  open_title(14);
}
void LocalAdManager::OpenPromoTitle15() {
  open_title(15);
}
void LocalAdManager::OpenPromoTitle16() {
  open_title(16);
}
void LocalAdManager::OpenPromoTitle17() {
  open_title(17);
}
void LocalAdManager::OpenPromoTitle18() {
  open_title(18);
}
void LocalAdManager::OpenPromoTitle19() {
  open_title(19);
}
void LocalAdManager::OpenPromoTitle20() {
  open_title(20);
}
void LocalAdManager::OpenPromoTitle21() {
  open_title(21);
}
void LocalAdManager::OpenPromoTitle22() {
  open_title(22);
}

void LocalAdManager::reflect(engine::TypeBuilder<LocalAdManager>& t) {
  using L = LocalAdManager;
  // Each name is registered as text beside its member pointer; a new numbered title needs its own
  // method and its own entry here.
  t.field("ads", &L::ads)
      .field("adCounter", &L::adCounter)
      .field("cancelBtn", &L::cancelBtn)
      .method("CloseAd", &L::CloseAd)
      .method("CancelBtn", &L::CancelBtn)
      .method("OpenPromoTitle1", &L::OpenPromoTitle1)
      .method("OpenPromoTitle2", &L::OpenPromoTitle2)
      .method("OpenPromoTitle3", &L::OpenPromoTitle3)
      .method("OpenPromoTitle4", &L::OpenPromoTitle4)
      .method("OpenPromoTitle5", &L::OpenPromoTitle5)
      .method("OpenPromoTitle6", &L::OpenPromoTitle6)
      .method("OpenPromoTitle7", &L::OpenPromoTitle7)
      .method("OpenPromoTitle8", &L::OpenPromoTitle8)
      .method("OpenPromoTitle9", &L::OpenPromoTitle9)
      .method("OpenPromoTitle10", &L::OpenPromoTitle10)
      .method("OpenPromoTitle11", &L::OpenPromoTitle11)
      .method("OpenPromoTitle12", &L::OpenPromoTitle12)
      .method("OpenPromoTitle13", &L::OpenPromoTitle13)
      .method("OpenPromoTitle14", &L::OpenPromoTitle14)
      .method("OpenPromoTitle15", &L::OpenPromoTitle15)
      .method("OpenPromoTitle16", &L::OpenPromoTitle16)
      .method("OpenPromoTitle17", &L::OpenPromoTitle17)
      .method("OpenPromoTitle18", &L::OpenPromoTitle18)
      .method("OpenPromoTitle19", &L::OpenPromoTitle19)
      .method("OpenPromoTitle20", &L::OpenPromoTitle20)
      .method("OpenPromoTitle21", &L::OpenPromoTitle21)
      .method("OpenPromoTitle22", &L::OpenPromoTitle22);
}

}  // namespace game
