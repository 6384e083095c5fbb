// The garage: browsing the four vehicles and three riders, prices, purchases and selection.
#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/runtime.h"
#include "engine/scene/assets.h"
#include "engine/ui/ui.h"
#include "game/menu/menu_util.h"
#include "game/menu/menumanager.h"
#include "game/progress/progress_keys.h"

namespace game {

using keys::character_key;
using keys::vehicle_key;
using menu_detail::show;
using menu_detail::show_at;

namespace {

constexpr int kVehicles = 4;
constexpr int kCharacters = 3;

struct Ratings {
  float speed, handling, acceleration;
};
constexpr Ratings kRatings[kVehicles] = {
    {0.5f, 0.6f, 0.4f},
    {0.6f, 0.65f, 0.7f},
    {0.75f, 0.8f, 0.75f},
    {0.85f, 0.8f, 0.85f},
};

// A counter set out of range (from a scene or a script) steps from the nearest item; never
// i + 1 or i - 1 on the raw value, which overflows at INT_MAX or INT_MIN.
int wrap_previous(int i, int count) {
  i = std::clamp(i, 0, count - 1);
  return i == 0 ? count - 1 : i - 1;
}
int wrap_next(int i, int count) {
  i = std::clamp(i, 0, count - 1);
  return i == count - 1 ? 0 : i + 1;
}

void set_fill(const engine::Ref<engine::Image>& bar, float amount) {
  if (engine::Image* image = bar.get()) image->set_fill_amount(amount);
}

void set_text(const engine::Ref<engine::Text>& text, std::string value) {
  if (engine::Text* t = text.get()) t->set_text(std::move(value));
}

const std::string& price_text(const std::vector<std::string>& prices, int index) {
  static const std::string none;
  if (index < 0 || index >= static_cast<int>(prices.size())) return none;
  return prices[static_cast<size_t>(index)];
}

}  // namespace

int Menumanager::parse_price(const std::vector<std::string>& prices, int index,
                             const char* what) const {
  const std::string& text = price_text(prices, index);
  int price = -1;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, price);
  if (text.empty() || error != std::errc() || stop != end || price < 0) {
    engine::log::infof(
        "Menumanager: price '{}' of {} {} is not a whole number of 0 or more; "
        "purchase refused",
        text, what, index);
    return -1;
  }
  return price;
}

void Menumanager::garage_refresh() {
  updateVehicleStats(vehicleCounter);
  updateCashOptions(vehicleCounter);
  updateCashOptions1(characterCounter);
}

void Menumanager::planeselection(int option) {
  play_click();
  engine::Prefs& prefs = engine::prefs();
  if (option == 0 || option == 1) {
    const int old = vehicleCounter;
    const int now = option == 0 ? wrap_previous(old, kVehicles) : wrap_next(old, kVehicles);
    show(displayMessageText, false);
    show(planemodel, true);
    vehicleCounter = now;
    show_at(planes, old, false);
    show_at(planes, now, true);
    updateVehicleStats(now);
    updateCashOptions(now);
  } else if (option == 2) {
    if (prefs.get_int(vehicle_key(vehicleCounter)) == 1) {
      show(planeSelection, false);
      show(planemodel, false);
      show(levelSelection, true);
      prefs.set_int(keys::kSelectedVehicle, vehicleCounter);
    } else {
      show_refusal(displayMessageText, lockImage, "disappearMessage");
    }
  } else if (option == 3) {
    show(displayMessageText, false);
    show(planeSelection, false);
    show(planemodel, false);
    show(mainmenu, true);
    garage_refresh();
  }
}

void Menumanager::updateVehicleStats(int veh) {
  if (veh < 0 || veh >= kVehicles) return;
  const Ratings& r = kRatings[veh];
  set_fill(Speed, r.speed);
  set_fill(Handling, r.handling);
  set_fill(Acceleration, r.acceleration);
}

void Menumanager::updateCashOptions(int veh) {
  engine::Prefs& prefs = engine::prefs();
  set_text(vehiclePricePlaceHolder, price_text(vehiclePrices, veh));
  set_text(cashPlaceHolder, std::to_string(prefs.get_int(keys::kCash)));
  const bool owned = prefs.get_int(vehicle_key(veh)) != 0;
  show(buyButton, !owned);
  show(lockImage, !owned);
}

void Menumanager::updateCashOptions1(int veh) {
  engine::Prefs& prefs = engine::prefs();
  set_text(CharacterPrice, price_text(CharacterPrices, veh));
  set_text(CashAvailable, std::to_string(prefs.get_int(keys::kCash)));
  if (prefs.get_int(character_key(veh)) != 0) {
    show(BuyButton, false);
    show(CharacterLockImage, false);
  } else {
    show(BuyButton, true);
    // A free character shows its buy button without a lock; it is owned once "bought" for 0.
    show(CharacterLockImage, price_text(CharacterPrices, veh) != "0");
  }
}

// Both purchases go through here, called from their button's handler: the ownership key and
// the new cash are written in the same frame. The store commits every key changed in a frame in
// one transaction at the end of that frame, so the two writes reach the disk together: a kill
// can never leave a paid item unowned or an owned item unpaid. Nothing here may flush between
// the two writes.
bool Menumanager::purchase(const std::vector<std::string>& prices, int index, const char* what,
                           const std::string& owned_key) {
  engine::Prefs& prefs = engine::prefs();
  const int price = parse_price(prices, index, what);
  if (price < 0 || prefs.get_int(keys::kCash) < price) return false;
  prefs.set_int(owned_key, 1);
  prefs.set_int(keys::kCash, prefs.get_int(keys::kCash) - price);
  return true;
}

void Menumanager::show_refusal(const engine::Ref<engine::GameObject>& message,
                               const engine::Ref<engine::GameObject>& lock, std::string_view hide) {
  show(message, true);
  show(lock, false);
  invoke(hide, 2);
}

void Menumanager::hide_refusal(const engine::Ref<engine::GameObject>& message,
                               const engine::Ref<engine::GameObject>& lock) {
  show(message, false);
  show(lock, true);
  show(planemodel, true);
}

void Menumanager::buyVehicle() {
  if (!purchase(vehiclePrices, vehicleCounter, "vehicle", vehicle_key(vehicleCounter))) {
    show_refusal(displayMessageText, lockImage, "disappearMessage");
    return;
  }
  updateCashOptions(vehicleCounter);
  updateVehicleStats(vehicleCounter);
}

void Menumanager::disappearMessage() {
  hide_refusal(displayMessageText, lockImage);
}

void Menumanager::changeButton() {
  show(planeSelection, false);
  show_at(PlayerMesh, vehicleCounter, true);
  show(CharacterPanel, true);
}

void Menumanager::ChangeCharacter(int change) {
  if (change != 0 && change != 1) return;
  const int now = change == 1 ? wrap_previous(characterCounter, kCharacters)
                              : wrap_next(characterCounter, kCharacters);
  show(MessageToDisplay, false);
  characterCounter = now;
  if (skinMesh.size() > 1 && skinMesh[1] && now < static_cast<int>(bodyTexture.size()))
    skinMesh[1]->main_texture = bodyTexture[static_cast<size_t>(now)];
  updateCashOptions1(now);
}

void Menumanager::BuyCharacter() {
  if (!purchase(CharacterPrices, characterCounter, "character", character_key(characterCounter))) {
    show_refusal(MessageToDisplay, CharacterLockImage, "disappearMessage1");
    return;
  }
  updateCashOptions1(characterCounter);
}

void Menumanager::disappearMessage1() {
  hide_refusal(MessageToDisplay, CharacterLockImage);
}

void Menumanager::BackToBikeSelection() {
  show(planeSelection, true);
  show_at(PlayerMesh, vehicleCounter, false);
  show(CharacterPanel, false);
  engine::Prefs& prefs = engine::prefs();
  if (prefs.get_int(character_key(characterCounter)) == 1)
    prefs.set_int(keys::kSelected, characterCounter);
}

void Menumanager::LessCashMsg() {
  show(displayMessageText, false);
  // selectVehicleMessage is never assigned; writing it would blank the scene's wording for
  // every later refusal, so only a configured text replaces it.
  if (selectVehicleMessage.empty() || !displayMessageText) return;
  if (auto* text = displayMessageText->get_component_in_children<engine::Text>(true))
    text->set_text(selectVehicleMessage);
}

}  // namespace game
