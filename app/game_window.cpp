#include "app/game_window.h"

#include <chrono>
#include <iostream>
#include <memory>

#include "app/ad_screen_view.h"
#include "app/engine_host.h"
#include "app/frame_rate_log.h"
#include "app/replay/session.h"
#include "app/unsaved_progress.h"
#include "app/window_settings.h"
#include "engine/core/platform.h"
#include "engine/render/window.h"
#include "engine/ui/ui_system.h"
#include "kits/ads_sdk/simulation.h"

namespace app {

namespace {

HostOptions window_host_options(const std::filesystem::path& data_dir,
                                const ads_sdk::AdSettings& ads, bool recording) {
  HostOptions o;
  o.headless = false;
  o.data_dir = data_dir;
  o.ads = ads;
  o.play_without_saving = true;
  o.ads_on_frame_clock = recording;
  return o;
}

// Starts reading the game's first scene on the scene worker: the file is parsed while the
// window and its GL context open, and launch() takes it from there.
int read_first_scene_ahead(engine::Runtime& rt, int scene) {
  rt.read_scene_ahead(scene);
  return scene;
}

engine::Window::Options window_options(const WindowSettings& settings, bool saves) {
  engine::Window::Options o;
  o.width = settings.width;
  o.height = settings.height;
  o.fullscreen = settings.fullscreen;
  // Told once in the log too (EngineHost); the title keeps saying it while the game runs.
  if (!saves) o.title = "Pillion (progress is not being saved)";
  return o;
}

// Everything the window's game holds from its first frame to its last, in one object on the
// heap: in the browser the frames run after the call that started them has left (its stack is
// not kept), so nothing a frame uses may live on it.
struct WindowGame {
  WindowGame(const std::filesystem::path& data_dir, const ads_sdk::AdSettings& ads,
             const std::optional<std::filesystem::path>& record, int scene, BeforeFrame before,
             AfterGame after)
      : before_frame(std::move(before)),
        after_game(std::move(after)),
        host(window_host_options(data_dir, ads, record.has_value())),
        rt(host.runtime()),
        first_scene(read_first_scene_ahead(rt, scene)),
        // The window opens as the player left it last time.
        settings_file(data_dir / "settings.json"),
        settings(load_window_settings(settings_file)),
        window(rt, window_options(settings, host.prefs().saves())),
        clock_start(std::chrono::steady_clock::now()),
        ad_view(rt, host.ads().screen(), window) {}

  void remember_window() {
    WindowSettings now{window.windowed_width(), window.windowed_height(), window.fullscreen()};
    if (now == settings) return;
    if (save_window_settings(settings_file, now)) settings = now;
  }

  // One turn of the game, in the frame order of docs/architecture.md; false once it is over.
  bool frame() {
    if (!going || !window.pump_events() || rt.quit_requested()) return false;
    // Touches and clicks are laid out against the window as it is now.
    if (auto* ui = rt.system<engine::UiSystem>())
      ui->set_screen_size(
          {static_cast<float>(window.width()), static_cast<float>(window.height())});
    if (before_frame) before_frame(rt, going);
    if (recorder)
      recorder->frame();
    else
      rt.frame();
    ad_view.after_frame();
    window.present();
    frame_rate.frame(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - clock_start).count());
    // A change of full screen is kept at once; a new size when the game closes.
    if (window.fullscreen() != settings.fullscreen) remember_window();
    return true;
  }

  int end() {
    remember_window();
    int status = 0;
    if (recorder) {
      try {
        recorder->finish();
      } catch (const replay::RecordingError& e) {
        std::cerr << "pillion: " << e.what() << std::endl;
        status = 1;
      }
    }
    if (auto unsaved = unsaved_progress(host.prefs())) {
      std::cerr << "pillion: " << *unsaved << std::endl;
      status = 1;
    }
    if (after_game) status = after_game();
    rt.remove_system(&window.renderer());
    return status;
  }

  BeforeFrame before_frame;
  AfterGame after_game;
  EngineHost host;
  engine::Runtime& rt;
  const int first_scene;  // read ahead before the window below opens
  const std::filesystem::path settings_file;
  WindowSettings settings;
  engine::Window window;
  FrameRateLog frame_rate;
  const std::chrono::steady_clock::time_point clock_start;
  AdScreenView ad_view;
  std::optional<replay::Recorder> recorder;
  bool going = true;
};

}  // namespace

int run_game_window(const std::filesystem::path& data_dir, std::optional<int> level,
                    const ads_sdk::AdSettings& ads,
                    const std::optional<std::filesystem::path>& record,
                    const BeforeFrame& before_frame, const AfterGame& after_game) {
  // Before the game's threads start (the scene worker, the ad SDKs').
  engine::Window::ask_for_driver_thread();
  auto game =
      std::make_shared<WindowGame>(data_dir, ads, record, level ? 1 : 0, before_frame, after_game);
  engine::Runtime& rt = game->rt;
  engine::Window& window = game->window;
  // The frame that swaps the level in shows the loading screen once more while it uploads the
  // level and primes the driver's shaders; the level's first picture is the next frame's.
  window.renderer().settings().hold_picture_on_scene_swap = true;
  rt.add_system(&window.renderer());
  WindowGame* g = game.get();
  window.set_event_filter([g](const SDL_Event& e) { return g->ad_view.handle_event(e); });
  // The player's close of an ad is the one thing outside the input a replay must be told.
  g->ad_view.on_player_close([g] {
    if (g->recorder) g->recorder->event(replay::Event::close_ad());
  });
  if (level) {
    // As the menu does when a level button is pressed.
    g->host.prefs().set_int("LevelLoad", *level);
    g->host.prefs().flush();
  }
  if (record) {
    g->recorder.emplace(g->host, *record, "window",
                        level ? "pillion --level " + std::to_string(*level) : "pillion");
    g->recorder->event(replay::Event::launch(level ? 1 : 0));
  }
  g->host.launch(g->first_scene);
  return engine::run_frames([game] { return game->frame(); }, [game] { return game->end(); });
}

}  // namespace app
