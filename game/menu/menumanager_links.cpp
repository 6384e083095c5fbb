// Rating, sharing and the store pages behind the menu's link buttons. Every address comes from
// configuration (assets/config/links.json for the addresses and the catalogue of promoted
// titles, assets/config/menu_links.json for the titles behind Link1...Link3); the open-address
// service refuses anything that is not http or https, so a bad entry can only fail to open.
#include "engine/core/prefs.h"
#include "engine/core/runtime.h"
#include "game/menu/menu_links.h"
#include "game/menu/menumanager.h"
#include "game/progress/game_links.h"
#include "game/progress/progress_keys.h"

namespace game {

void Menumanager::Rateus() {
  play_click();
  engine::Prefs& prefs = engine::prefs();
  if (!prefs.has_key(keys::kRated)) {
    prefs.set_int(keys::kRated, 1);
    prefs.set_int(keys::kNoDisplay, 1);  // the level's rate prompt is never offered again
  }
  const GameLinks& links = GameLinks::get();
  runtime().open_url(links.store_page(bundleID.empty() ? links.bundle_id : bundleID));
}

void Menumanager::Share() {
  play_click();
  // The share dialog carries this game's store page: the configured address ends at its
  // "id=" and the bundle id follows, as for the rating page.
  const GameLinks& links = GameLinks::get();
  runtime().open_url(links.share_page(bundleID.empty() ? links.bundle_id : bundleID));
}

void Menumanager::privicy() {
  runtime().open_url(GameLinks::get().privacy_address);
}

void Menumanager::MoreApps() {
  play_click();
  runtime().open_url(GameLinks::get().developer_page);
}

void Menumanager::Link1() {
  play_click();
  open_promo_title(runtime(), MenuLinks::get().link1);
}
void Menumanager::Link2() {
  play_click();
  open_promo_title(runtime(), MenuLinks::get().link2);
}
void Menumanager::Link3() {
  play_click();
  open_promo_title(runtime(), MenuLinks::get().link3);
}

}  // namespace game
