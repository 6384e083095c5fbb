#pragma once
// What the menu shows of the player's progress beyond its own rules, read from the saved keys
// and never written to them:
// - GarageOwnership, on a garage panel: while the item on show is owned, "OWNED" stands where
//   its price is (the price's own text stays what the garage set, only hidden); a free item not
//   yet taken shows "FREE" there.
// - LevelDoneMarks, on the level selection: a mark on the button of every completed level.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/scene/registry.h"

namespace game {

class Menumanager;

class GarageOwnership : public engine::Component {
 public:
  engine::Ref<Menumanager> garage;
  bool characters = false;  // the rider panel (else the vehicle panel)
  // What shows the price ("PRICE" and the price itself): hidden while a badge stands there.
  std::vector<engine::Ref<engine::GameObject>> price_row;
  engine::Ref<engine::GameObject> owned_badge;  // "OWNED"
  engine::Ref<engine::GameObject> free_badge;   // "FREE": price "0", not taken yet

  void on_enable() override;
  void update() override;
  static void reflect(engine::TypeBuilder<GarageOwnership>& t);

 private:
  void show();
  int shown_ = -1;  // 0 price, 1 owned, 2 free: what the price row was last set for
};

class LevelDoneMarks : public engine::Component {
 public:
  // Entry i marks the button of level i + 1.
  std::vector<engine::Ref<engine::GameObject>> marks;

  void on_enable() override;
  void update() override;
  static void reflect(engine::TypeBuilder<LevelDoneMarks>& t);

 private:
  void show();
};

}  // namespace game
