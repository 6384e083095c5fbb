// The game in its window (SDL's offscreen driver), from the menu into level 1, with the
// full-screen ads on: what the player holds when the pause's interstitial takes the screen or
// the window loses focus is let go for the game when they let go (or switch away), so the
// vehicle stops accelerating when the ad closes and the first Escape after it resumes the level.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "app/ad_screen_view.h"
#include "app/engine_host.h"
#include "engine/render/window.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_system.h"
#include "game/level/g_manager.h"
#include "game/menu/menumanager.h"
#include "kits/ads_sdk/simulation.h"
#include "kits/vehicle_kit/car_controller.h"

namespace {

using engine::Key;

// How the player holds the throttle.
enum class Hold { UpKey, MouseOnPedal, FingerOnPedal };
// What happens while the level waits behind the pause.
enum class Away {
  ReleaseDuringAd,    // Escape opens the interstitial; the throttle and Escape come up during it
  FocusLostDuringAd,  // Escape opens it; the player switches to another window and back
  FocusLostInPlay,    // no Escape: the player switches away while riding, and comes back
};

// How the ad leaves the screen.
enum class Close { ByItself, ByItsX };

struct Case {
  const char* name;
  Hold hold;
  Away away;
  Close close = Close::ByItself;
};

// The game as `pillion` plays it in a window: events pumped, the ad view as the window's
// filter, a frame, the ad drawn. Headless timing (1/60 s frames, ads on the frame clock: a
// shown ad closes itself after 60 frames) keeps every run the same; the level is not drawn,
// which nothing here looks at.
class Game {
 public:
  explicit Game(const std::filesystem::path& dir) {
    app::HostOptions options;
    options.data_dir = dir;
    options.log_to_stderr = false;
    host = std::make_unique<app::EngineHost>(options);
    window = std::make_unique<engine::Window>(
        rt(), engine::Window::Options{
                  .width = 640, .height = 360, .vsync = false, .title = "held input test"});
    view = std::make_unique<app::AdScreenView>(rt(), host->ads().screen(), *window);
    window->set_event_filter([this](const SDL_Event& e) { return view->handle_event(e); });
    host->launch(0);
  }
  ~Game() {
    view.reset();
    window.reset();
    host.reset();
  }

  engine::Runtime& rt() { return host->runtime(); }
  engine::Input& input() { return rt().input(); }
  bool ad_on_screen() { return host->ads().screen().showing().has_value(); }

  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      window->pump_events();
      if (auto* ui = rt().system<engine::UiSystem>())
        ui->set_screen_size(
            {static_cast<float>(window->width()), static_cast<float>(window->height())});
      rt().frame();
      view->after_frame();
      window->present();
    }
  }
  // Runs frames until `done` holds, at most `limit` of them.
  bool until(const std::function<bool()>& done, int limit = 600) {
    for (int i = 0; i < limit && !done(); ++i) frames(1);
    return done();
  }

  Uint32 window_id() { return SDL_GetWindowID(window->sdl_window()); }
  void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
  void key(SDL_Keycode k, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = window_id();
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = k;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(k);
    push(e);
  }
  void press_escape() {
    key(SDLK_ESCAPE, true);
    frames(1);
    key(SDLK_ESCAPE, false);
    frames(1);
  }
  void focus(bool gained) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = window_id();
    e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    push(e);
  }
  // The centre of the on-screen pedal that drives forward, in window coordinates.
  SDL_Point pedal() {
    for (auto* b : rt().components<engine::InputButton>())
      if (b->axis == "Vertical" && b->axis_value > 0)
        if (auto p = rt().system<engine::UiSystem>()->tap_point(b->game_object()))
          return {static_cast<int>(p->x), window->height() - static_cast<int>(p->y)};
    ADD_FAILURE() << "no forward pedal on the screen";
    return {0, 0};
  }
  // Presses, or lets go where it pressed (the pedal is hidden with the level's controls while
  // the level is paused).
  void hold(Hold how, bool down) {
    SDL_Event e{};
    if (down && how != Hold::UpKey) held_at_ = pedal();
    const SDL_Point at = held_at_;
    switch (how) {
      case Hold::UpKey:
        key(SDLK_UP, down);
        return;
      case Hold::MouseOnPedal:
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = window_id();
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = at.x;
        e.button.y = at.y;
        break;
      case Hold::FingerOnPedal:
        e.type = down ? SDL_FINGERDOWN : SDL_FINGERUP;
        e.tfinger.windowID = window_id();
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = 7;
        e.tfinger.x = static_cast<float>(at.x) / static_cast<float>(window->width());
        e.tfinger.y = static_cast<float>(at.y) / static_cast<float>(window->height());
        break;
    }
    push(e);
  }
  // A click on the ad's close button: 96 units square, 24 from the top right corner of the
  // 1280 x 720 layout, which scales with the window's height.
  void click_ad_close() {
    const int unit_per_720 = window->height();
    SDL_Event e{};
    e.button.windowID = window_id();
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = window->width() - (24 + 48) * unit_per_720 / 720;
    e.button.y = (24 + 48) * unit_per_720 / 720;
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.state = SDL_PRESSED;
    push(e);
    e.type = SDL_MOUSEBUTTONUP;
    e.button.state = SDL_RELEASED;
    push(e);
    frames(1);
  }
  // Until no ad has the screen (an ad that closes brings none after it here).
  bool ads_gone() {
    return until([this] { return !ad_on_screen(); }, 240);
  }

  bool level_paused() {
    auto* gm = game::G_manager::Instance();
    return gm && gm->levelpause_panel && gm->levelpause_panel->active_self() &&
           rt().time().time_scale < 0.001;
  }
  kits::CarController* vehicle() {
    engine::GameObject* car = game::G_manager::car.get();
    return car ? car->get_component<kits::CarController>() : nullptr;
  }

  std::unique_ptr<app::EngineHost> host;
  std::unique_ptr<engine::Window> window;
  std::unique_ptr<app::AdScreenView> view;

 private:
  SDL_Point held_at_{};
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class HeldInputWindow : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("pillion_held_input_" + std::to_string(::getpid()) + "_" + GetParam().name);
    std::filesystem::remove_all(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
};

TEST_P(HeldInputWindow, WhatThePlayerLetsGoBehindAnAdIsLetGoForTheGame) {
  const Case& c = GetParam();
  Game game(dir);
  // The menu: the networks load their ads, then level 1 is chosen (its ad closed).
  game.frames(60);
  auto menus = game.rt().components<game::Menumanager>();
  ASSERT_FALSE(menus.empty());
  menus.front()->levelselection(0);
  game.frames(2);
  ASSERT_TRUE(game.ads_gone());
  ASSERT_TRUE(game.until([&] { return game.rt().active_scene() == 1 && game.vehicle(); }));
  game.frames(60);
  ASSERT_FALSE(game.level_paused());

  // Riding on the throttle.
  game.hold(c.hold, true);
  game.frames(60);
  kits::CarController* vehicle = game.vehicle();
  ASSERT_NE(vehicle, nullptr);
  ASSERT_EQ(vehicle->input().throttle, 1.0f);
  ASSERT_GT(vehicle->speed(), 1.0f);

  if (c.away == Away::FocusLostInPlay) {
    game.focus(false);
    game.frames(10);
    EXPECT_TRUE(game.rt().app_paused());
    game.focus(true);
    game.frames(10);
  } else {
    // Escape pauses the level and the pause's interstitial takes the screen.
    game.key(SDLK_ESCAPE, true);
    ASSERT_TRUE(game.until([&] { return game.ad_on_screen(); }, 60));
    EXPECT_TRUE(game.level_paused());
    EXPECT_TRUE(game.rt().app_paused());
    if (c.away == Away::ReleaseDuringAd) {
      game.hold(c.hold, false);
      game.key(SDLK_ESCAPE, false);
      game.frames(10);
    } else {
      // The releases happen in the other window: this one never hears them.
      game.focus(false);
      game.frames(10);
      game.focus(true);
      game.frames(10);
    }
    ASSERT_TRUE(game.ad_on_screen()) << "the ad is still there";
    if (c.close == Close::ByItsX) {
      game.click_ad_close();
      EXPECT_FALSE(game.ad_on_screen()) << "closed by the player";
    }
  }
  // Back from the ad (and from an app-open ad that a return may bring): paused, nothing held.
  ASSERT_TRUE(game.ads_gone());
  EXPECT_FALSE(game.rt().app_paused());
  EXPECT_TRUE(game.level_paused());
  game.frames(30);
  EXPECT_FALSE(game.input().key(Key::Up));
  EXPECT_FALSE(game.input().key(Key::Escape));
  EXPECT_FALSE(game.input().mouse_button(0));
  EXPECT_EQ(game.input().touches().size(), 0u);
  EXPECT_EQ(game.input().axis_raw("Vertical"), 0.0f);
  EXPECT_EQ(game.input().axis("Vertical"), 0.0f);

  // The first Escape resumes the level, and the vehicle rolls on without throttle.
  game.press_escape();
  EXPECT_FALSE(game.level_paused());
  game.frames(5);
  EXPECT_EQ(vehicle->input().throttle, 0.0f);
  EXPECT_EQ(vehicle->throttle(), 0.0f);
  const float speed = vehicle->speed();
  game.frames(60);
  EXPECT_LT(vehicle->speed(), speed) << "no longer accelerating";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HeldInputWindow,
    ::testing::Values(Case{"UpKeyReleasedDuringAd", Hold::UpKey, Away::ReleaseDuringAd},
                      Case{"UpKeyReleasedDuringAdClosedByItsX", Hold::UpKey, Away::ReleaseDuringAd,
                           Close::ByItsX},
                      Case{"MouseReleasedDuringAdClosedByItsX", Hold::MouseOnPedal,
                           Away::ReleaseDuringAd, Close::ByItsX},
                      Case{"MouseReleasedDuringAd", Hold::MouseOnPedal, Away::ReleaseDuringAd},
                      Case{"FingerLiftedDuringAd", Hold::FingerOnPedal, Away::ReleaseDuringAd},
                      Case{"UpKeyFocusLostDuringAd", Hold::UpKey, Away::FocusLostDuringAd},
                      Case{"MouseFocusLostDuringAd", Hold::MouseOnPedal, Away::FocusLostDuringAd},
                      Case{"FingerFocusLostDuringAd", Hold::FingerOnPedal, Away::FocusLostDuringAd},
                      Case{"UpKeyFocusLostInPlay", Hold::UpKey, Away::FocusLostInPlay},
                      Case{"MouseFocusLostInPlay", Hold::MouseOnPedal, Away::FocusLostInPlay},
                      Case{"FingerFocusLostInPlay", Hold::FingerOnPedal, Away::FocusLostInPlay}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
