#include "app/ad_screen_view.h"

#include <SDL.h>

#include "engine/core/runtime.h"
#include "engine/render/window.h"
#include "engine/ui/ui.h"
#include "kits/ads_sdk/ad_screen.h"

namespace app {
namespace {

// The close button: a square in the top-right corner of the 1280 x 720 reference layout.
constexpr float kCloseSize = 96, kCloseMargin = 24;

// Anchors are fractions of the parent's rectangle and size adds to the span between them: equal
// anchors give a box of just that size, while {0, 0} to {1, 1} with a zero size fills the parent.
engine::GameObject* ui_object(engine::Runtime& rt, const char* name, engine::GameObject* parent,
                              engine::Vec2 anchor_min, engine::Vec2 anchor_max,
                              engine::Vec2 position, engine::Vec2 size) {
  engine::GameObject* o = rt.create_object(name, parent ? &parent->transform() : nullptr);
  auto* r = o->add_component<engine::RectTransform>();
  r->anchor_min = anchor_min;
  r->anchor_max = anchor_max;
  r->anchored_position = position;
  r->size_delta = size;
  return o;
}

// Centred on the parent, with y counted upwards from its middle.
engine::Text* label(engine::Runtime& rt, const char* name, engine::GameObject* parent, float y,
                    int size, const std::string& value) {
  engine::GameObject* o =
      ui_object(rt, name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, y}, {1200, 120});
  auto* t = o->add_component<engine::Text>();
  t->font_size = size;
  t->set_text(value);
  return t;
}

}  // namespace

AdScreenView::AdScreenView(engine::Runtime& runtime, ads_sdk::AdScreen& screen,
                           engine::Window& window)
    : runtime_(runtime), screen_(screen), window_(window) {
  root_ = runtime_.create_object("AdScreen");
  root_->set_active(false);
  // network_ and format_ point into this tree, so it has to outlive scene loads.
  root_->dont_destroy_on_load();
  root_->add_component<engine::Canvas>()->sort_order = 10000;  // over every game canvas
  auto* stretch = root_->add_component<engine::RectTransform>();
  stretch->anchor_min = {0, 0};
  stretch->anchor_max = {1, 1};
  stretch->size_delta = {0, 0};
  engine::GameObject* panel = ui_object(runtime_, "Panel", root_, {0, 0}, {1, 1}, {0, 0}, {0, 0});
  panel->add_component<engine::Image>()->color = engine::Color(0.08f, 0.09f, 0.14f, 1);
  network_ = label(runtime_, "Network", panel, 80, 64, "");
  format_ = label(runtime_, "Format", panel, -20, 44, "");
  label(runtime_, "Hint", panel, -160, 24, "Advertisement - Escape or X closes it");
  // The offset runs from the corner to the square's centre: 24 + 96 / 2 = 72 units left and down.
  engine::GameObject* close =
      ui_object(runtime_, "Close", panel, {1, 1}, {1, 1},
                {-(kCloseMargin + kCloseSize / 2), -(kCloseMargin + kCloseSize / 2)},
                {kCloseSize, kCloseSize});
  close->add_component<engine::Image>()->color = engine::Color(0.75f, 0.2f, 0.2f, 1);
  // The label's own 1200 x 120 box is far larger than the button, so it is cut to the button's
  // size.
  label(runtime_, "X", close, 0, 48, "X")
      ->game_object()
      .get_component<engine::RectTransform>()
      ->size_delta = {kCloseSize, kCloseSize};
}

void AdScreenView::after_frame() {
  auto showing = screen_.showing();
  if (showing.has_value() != shown_) {
    shown_ = showing.has_value();
    if (shown_) {
      network_->set_text(showing->first);
      format_->set_text(showing->second);
    }
    root_->set_active(shown_);
  }
  // No game frame runs while the ad has the screen, so nothing else draws the window.
  if (shown_ && runtime_.app_paused())
    window_.renderer().draw_ui_only(window_.width(), window_.height(), {});
}

// Repeats the constructor's placement in SDL window coordinates, where y grows downwards from the
// top. In a 1920 x 1080 window the scale is 1.5, so the button covers x 1740 to 1884 and y 36 to
// 180.
bool AdScreenView::close_button_hit(int x, int y) const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_.sdl_window(), &w, &h);
  float scale = static_cast<float>(h) / 720.0f;  // the layout scales by window height
  float right = static_cast<float>(w) - kCloseMargin * scale;
  float top = kCloseMargin * scale;
  float size = kCloseSize * scale;
  return x >= right - size && x <= right && y >= top && y <= top + size;
}

bool AdScreenView::handle_event(const SDL_Event& e) {
  if (!screen_.showing()) return false;
  // A fresh press of Escape: the key repeat of an Escape held since before the ad (the one
  // that paused the level) is no player asking to close it.
  if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE && !e.key.repeat) {
    screen_.close_by_player();
    if (on_player_close_) on_player_close_();
    return true;
  }
  // A pad's Start or Back is its Escape.
  if (e.type == SDL_CONTROLLERBUTTONDOWN && (e.cbutton.button == SDL_CONTROLLER_BUTTON_START ||
                                             e.cbutton.button == SDL_CONTROLLER_BUTTON_BACK)) {
    screen_.close_by_player();
    if (on_player_close_) on_player_close_();
    return true;
  }
  if (e.type == SDL_MOUSEBUTTONUP && close_button_hit(e.button.x, e.button.y)) {
    screen_.close_by_player();
    if (on_player_close_) on_player_close_();
    return true;
  }
  // The ad covers the game: presses, clicks and touches go to the ad meanwhile. Releases are
  // the game's (the window passes them on): a key or finger held into the ad and let go
  // during it is let go for the game too.
  // A pad's controls are taken the same way: what leaves rest during the ad is the ad's.
  return e.type == SDL_KEYDOWN || e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEMOTION ||
         e.type == SDL_MOUSEWHEEL || e.type == SDL_FINGERDOWN || e.type == SDL_FINGERMOTION ||
         e.type == SDL_CONTROLLERBUTTONDOWN || e.type == SDL_CONTROLLERAXISMOTION;
}

}  // namespace app
