// The full-screen ad in a real game window (run under xvfb-run by ctest): drawn as a panel over
// everything while it has the screen, closed early by Escape or by its close button, and
// keeping the player's clicks and keys from the game meanwhile.
#include "app/ad_screen_view.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/render/window.h"
#include "kits/ads_sdk/simulation.h"

namespace {

void push(SDL_Event e) {
  ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

void push_escape(bool repeat = false) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
  e.key.keysym.sym = SDLK_ESCAPE;
  e.key.state = SDL_PRESSED;
  e.key.repeat = repeat ? 1 : 0;
  push(e);
}

void push_click(int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONUP;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = SDL_RELEASED;
  e.button.x = x;
  e.button.y = y;
  push(e);
}

class AdWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!engine::Window::display_available()) {
      if (std::getenv("PILLION_REQUIRE_DISPLAY")) FAIL() << "no display (run under xvfb-run)";
      GTEST_SKIP() << "no display";
    }
    window = std::make_unique<engine::Window>(
        *rt,
        engine::Window::Options{.width = 1280, .height = 720, .vsync = false, .title = "ad test"});
    rt->add_system(&window->renderer());
    sim = std::make_unique<ads_sdk::AdSimulation>(*rt, ads_sdk::AdSettings{},
                                                  ads_sdk::SdkClock::Mode::Frame);
    rt->add_system(sim.get());
    view = std::make_unique<app::AdScreenView>(*rt, sim->screen(), *window);
    window->set_event_filter([this](const SDL_Event& e) { return view->handle_event(e); });
    for (int i = 0; i < 5; ++i) step();  // the window's own first events go by
  }
  void TearDown() override {
    view.reset();
    if (sim) rt->remove_system(sim.get());
    if (window) rt->remove_system(&window->renderer());
    sim.reset();
    window.reset();
  }
  void step() {
    window->pump_events();
    rt->frame();
    view->after_frame();
    window->present();
  }
  const engine::Pixels& capture() {
    window->capture_next_frame();
    step();
    return window->captured_frame();
  }
  // Shows an ad of 30 s and runs until it has the screen.
  void show_ad() {
    ads_sdk::ScreenAd ad;
    ad.network = "Primary network";
    ad.format = "Interstitial";
    ad.duration = 30;
    ad.closed = [this](bool w) {
      closed = true;
      watched = w;
    };
    ASSERT_TRUE(sim->screen().present(ad));
    step();
    ASSERT_TRUE(rt->app_paused());
  }

  std::unique_ptr<engine::Runtime> rt = std::make_unique<engine::Runtime>();
  std::unique_ptr<engine::Window> window;
  std::unique_ptr<ads_sdk::AdSimulation> sim;
  std::unique_ptr<app::AdScreenView> view;
  bool closed = false, watched = true;
};

TEST_F(AdWindowTest, TheAdIsDrawnOverTheWindowAndEscapeClosesIt) {
  show_ad();
  const engine::Pixels& px = capture();
  engine::Color panel = px.at(100, 600);
  EXPECT_NEAR(panel.r, 0.08f, 0.02f);
  EXPECT_NEAR(panel.b, 0.14f, 0.02f);
  engine::Color close = px.at(1280 - 24 - 8, 24 + 8);  // inside the button, off its "X"
  EXPECT_GT(close.r, 0.6f);
  EXPECT_LT(close.g, 0.3f);
  // The key repeat of an Escape held since before the ad is no press of the player's.
  push_escape(true);
  step();
  EXPECT_FALSE(closed);
  EXPECT_TRUE(rt->app_paused());
  push_escape();
  step();  // the key closes it at this frame's tick; the app comes back
  EXPECT_TRUE(closed);
  EXPECT_FALSE(watched);
  EXPECT_FALSE(rt->app_paused());
  EXPECT_FALSE(sim->screen().showing());
}

TEST_F(AdWindowTest, OnlyTheCloseButtonClosesItWithAClick) {
  show_ad();
  push_click(640, 360);
  step();
  step();
  EXPECT_FALSE(closed);
  EXPECT_TRUE(rt->app_paused());
  push_click(1280 - 24 - 48, 24 + 48);
  step();
  EXPECT_TRUE(closed);
  EXPECT_FALSE(rt->app_paused());
}

TEST_F(AdWindowTest, AnAdThatRunsItsTimeClosesItselfWatched) {
  ads_sdk::ScreenAd ad;
  ad.network = "Video network";
  ad.format = "Rewarded_Android";
  ad.duration = 0.5;
  ad.closed = [this](bool w) {
    closed = true;
    watched = w;
  };
  ASSERT_TRUE(sim->screen().present(ad));
  for (int i = 0; i < 40 && !closed; ++i) step();
  EXPECT_TRUE(closed);
  EXPECT_TRUE(watched);
}

}  // namespace
