#pragma once
// The menu scene's controller. (Skeleton: the menu's own fields and handlers are added by the
// menu work; the class-wide return flags below are what the level scene needs today.)
#include "engine/core/component.h"
#include "engine/scene/registry.h"

namespace game {

class Menumanager : public engine::Component {
 public:
  // Switch values in the store: "Music" and "Sound" hold 0 for on, 1 for off.
  static constexpr int ON = 0;
  static constexpr int OFF = 1;
  // Return flags set by the level scene just before it loads the menu.
  static bool next;  // open the garage's vehicle panel
  static bool main;  // open the main menu

  static void reflect(engine::TypeBuilder<Menumanager>& t);
};

}  // namespace game
