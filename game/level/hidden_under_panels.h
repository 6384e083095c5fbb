#pragma once
// HiddenUnderPanels: a HUD canvas of its own (a layout's energy bar) that is not drawn while
// any of the level's result or pause panels is up, as the HUD the level controller hides
// itself is not. Only the canvas's drawing goes: its object stays active, so what runs on it
// (the bar draining) carries on by its own rules.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/scene/registry.h"

namespace game {

class HiddenUnderPanels : public engine::Component {
 public:
  std::vector<engine::Ref<engine::GameObject>> panels;

  void on_enable() override;
  void late_update() override;
  static void reflect(engine::TypeBuilder<HiddenUnderPanels>& t);

 private:
  void apply();
};

}  // namespace game
