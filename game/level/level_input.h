#pragma once
// The player's ways out of play, on the level controller's object: Escape (a phone's back
// button, a pad's Start) pauses the level through G_manager's own Pause, as the pause button
// does, and from the pause panel goes back into play through Resume. When the app goes to the
// background (the window loses focus or is minimised, a full-screen ad) during play, the level
// pauses the same way but asks for no interstitial, so the player comes back to the pause
// panel instead of a bike already moving, and not to an ad.
#include "engine/core/component.h"
#include "engine/scene/registry.h"

namespace game {

class G_manager;

class LevelInput : public engine::Component {
 public:
  void update() override;
  void on_application_pause(bool paused) override;

  // The level is being played: the clock runs and no pause, result or loading panel is up
  // (an emptied energy bar shows the failure panel with the clock still marked running).
  static bool playing(const G_manager& gm);
  // The pause panel is up and nothing has been chosen from it yet.
  static bool paused_on_panel(const G_manager& gm);

  static void reflect(engine::TypeBuilder<LevelInput>& t);
};

}  // namespace game
