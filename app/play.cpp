#include "app/play.h"

#include <chrono>
#include <functional>
#include <iostream>
#include <optional>

#include "app/ad_screen_view.h"
#include "app/autopilot/autopilot.h"
#include "app/engine_host.h"
#include "app/frame_rate_log.h"
#include "app/replay/session.h"
#include "app/temp_dir.h"
#include "app/window_settings.h"
#include "engine/editor/editor.h"
#include "engine/render/window.h"
#include "engine/ui/ui_system.h"
#include "kits/ads_sdk/simulation.h"

namespace app {

namespace {

// The windowed game loop; `before_frame` (if any) feeds the next frame's input.
int run_window(const std::filesystem::path& data_dir, std::optional<int> level,
               const ads_sdk::AdSettings& ads, const std::optional<std::filesystem::path>& record,
               const std::function<void(engine::Runtime&, bool&)>& before_frame) {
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
  while (going && window.pump_events() && !rt.quit_requested()) {
    // Touches and clicks are laid out against the window as it is now.
    if (auto* ui = rt.system<engine::UiSystem>())
      ui->set_screen_size({static_cast<float>(window.width()), static_cast<float>(window.height())});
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
  }
  remember_window();
  if (recorder) recorder->finish();
  rt.remove_system(&window.renderer());
  return 0;
}

}  // namespace

int play(const PlayOptions& options) {
  if (options.headless || !engine::Window::display_available()) {
    std::cout << "no display: playing the demo, level " << options.level.value_or(1)
              << " by the autopilot, headless" << std::endl;
    autopilot::Run demo;
    demo.level = options.level.value_or(1);
    demo.record = options.record;
    return autopilot::run_headless(demo, std::cout, std::cerr);
  }
  try {
    return run_window(options.data_dir, options.level, options.ads, options.record, nullptr);
  } catch (const engine::DataFolderBusy& e) {
    std::cerr << "pillion: " << e.what() << std::endl;
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "pillion: cannot start the game: " << e.what() << std::endl;
    return 1;
  }
}

int play_autopilot(const autopilot::Run& run, const std::filesystem::path& data_dir) {
  try {
    std::optional<TempDir> temp;
    if (!run.data_dir) temp.emplace("pillion-autopilot");
    std::optional<autopilot::Pilot> pilot;
    int status = 1;
    double used = 0;
    run_window(run.data_dir ? std::filesystem::path(*run.data_dir) : temp->path(), run.level, {},
               run.record, [&](engine::Runtime& rt, bool& going) {
                 if (!pilot) pilot.emplace(rt, run.settings);
                 pilot->before_frame();
                 used = pilot->play_time();
                 if (pilot->outcome() != autopilot::Outcome::Playing) {
                   status = pilot->outcome() == autopilot::Outcome::Completed ? 0 : 1;
                   going = false;
                 }
               });
    std::cout << (status == 0 ? "autopilot: completed in " : "autopilot: stopped after ") << used
              << " s" << std::endl;
    return status;
  } catch (const std::exception& e) {
    std::cerr << "pillion autopilot: cannot start the game: " << e.what() << std::endl;
    return 2;
  }
}

int edit(const std::filesystem::path& data_dir, const std::filesystem::path& scene_file) {
  if (!engine::Window::display_available()) {  // before the game opens its store and sound
    std::cerr << "pillion editor: no display here; the editor needs a desktop window" << std::endl;
    return 1;
  }
  try {
    HostOptions host_options;
    host_options.headless = false;
    host_options.data_dir = data_dir;
    EngineHost host(host_options);
    return engine::run_editor(host.runtime(), host.scenes(), scene_file);
  } catch (const engine::DataFolderBusy& e) {
    std::cerr << "pillion editor: " << e.what() << std::endl;
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "pillion editor: " << e.what() << std::endl;
    return 1;
  }
}

}  // namespace app
