#include "app/game_window.h"

#include <chrono>

#include "app/ad_screen_view.h"
#include "app/engine_host.h"
#include "app/frame_rate_log.h"
#include "app/replay/session.h"
#include "app/window_settings.h"
#include "engine/core/platform.h"
#include "engine/render/window.h"
#include "engine/ui/ui_system.h"
#include "kits/ads_sdk/simulation.h"

namespace app {

int run_game_window(const std::filesystem::path& data_dir, std::optional<int> level,
                    const ads_sdk::AdSettings& ads,
                    const std::optional<std::filesystem::path>& record,
                    const BeforeFrame& before_frame, const AfterGame& after_game) {
  HostOptions host_options;
  host_options.headless = false;
  host_options.data_dir = data_dir;
  host_options.ads = ads;
  host_options.play_without_saving = true;
  host_options.ads_on_frame_clock = record.has_value();
  EngineHost host(host_options);
  engine::Runtime& rt = host.runtime();
  // The window opens as the player left it last time.
  const std::filesystem::path settings_file = data_dir / "settings.json";
  WindowSettings settings = load_window_settings(settings_file);
  engine::Window::Options window_options;
  window_options.width = settings.width;
  window_options.height = settings.height;
  window_options.fullscreen = settings.fullscreen;
  // Told once in the log too (EngineHost); the title keeps saying it while the game runs.
  if (!host.prefs().saves()) window_options.title = "Pillion (progress is not being saved)";
  engine::Window window(rt, window_options);
  // The frame that swaps the level in shows the loading screen once more while it uploads the
  // level and primes the driver's shaders; the level's first picture is the next frame's.
  window.renderer().settings().hold_picture_on_scene_swap = true;
  rt.add_system(&window.renderer());
  auto remember_window = [&] {
    WindowSettings now{window.windowed_width(), window.windowed_height(), window.fullscreen()};
    if (now == settings) return;
    if (save_window_settings(settings_file, now)) settings = now;
  };
  FrameRateLog frame_rate;
  const auto clock_start = std::chrono::steady_clock::now();
  AdScreenView ad_view(rt, host.ads().screen(), window);
  std::optional<replay::Recorder> recorder;
  window.set_event_filter([&](const SDL_Event& e) { return ad_view.handle_event(e); });
  // The player's close of an ad is the one thing outside the input a replay must be told.
  ad_view.on_player_close([&] {
    if (recorder) recorder->event(replay::Event::close_ad());
  });
  if (level) {
    // As the menu does when a level button is pressed.
    host.prefs().set_int("LevelLoad", *level);
    host.prefs().flush();
  }
  if (record) {
    recorder.emplace(host, *record, "window",
                     level ? "pillion --level " + std::to_string(*level) : "pillion");
    recorder->event(replay::Event::launch(level ? 1 : 0));
  }
  host.launch(level ? 1 : 0);
  bool going = true;
  // One turn of the game, in the frame order of docs/architecture.md; false once it is over.
  auto frame = [&] {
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
  };
  auto end = [&] {
    remember_window();
    if (recorder) recorder->finish();
    const int status = after_game ? after_game() : 0;
    rt.remove_system(&window.renderer());
    return status;
  };
  return engine::run_frames(frame, end);
}

}  // namespace app
