#pragma once
// The full-screen ad as the player sees it in the game window: while an ad has the screen (the
// game is in the background then and draws nothing), a panel naming the network and the
// format, with a close button. Escape or the button closes the ad early; otherwise it closes
// itself when its time is up.
#include <functional>
#include <string>

union SDL_Event;

namespace ads_sdk {
class AdScreen;
}
namespace engine {
class GameObject;
class Runtime;
class Text;
class Window;
}  // namespace engine

namespace app {

class AdScreenView {
 public:
  AdScreenView(engine::Runtime& runtime, ads_sdk::AdScreen& screen, engine::Window& window);
  // After each runtime frame: shows the panel while an ad has the screen and draws it.
  void after_frame();
  // The window's event filter: true for the presses the ad takes (every key, click, touch and
  // wheel turn while it has the screen); releases go on to the game.
  bool handle_event(const SDL_Event& e);
  // Told each time the player closes the ad (a recording keeps it).
  void on_player_close(std::function<void()> fn) { on_player_close_ = std::move(fn); }

 private:
  bool close_button_hit(int x, int y) const;

  engine::Runtime& runtime_;
  ads_sdk::AdScreen& screen_;
  engine::Window& window_;
  engine::GameObject* root_ = nullptr;
  engine::Text* network_ = nullptr;
  engine::Text* format_ = nullptr;
  bool shown_ = false;
  std::function<void()> on_player_close_;
};

}  // namespace app
