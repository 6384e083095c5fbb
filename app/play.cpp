#include "app/play.h"

#include <iostream>
#include <optional>

#include "app/autopilot/autopilot.h"
#include "app/engine_host.h"
#include "app/game_window.h"
#include "app/temp_dir.h"
#include "engine/editor/editor.h"
#include "engine/render/window.h"

namespace app {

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
    return run_game_window(options.data_dir, options.level, options.ads, options.record, nullptr);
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
    return run_game_window(
        run.data_dir ? std::filesystem::path(*run.data_dir) : temp->path(), run.level, {},
        run.record,
        [&](engine::Runtime& rt, bool& going) {
          if (!pilot) pilot.emplace(rt, run.settings);
          pilot->before_frame();
          used = pilot->play_time();
          if (pilot->outcome() != autopilot::Outcome::Playing) {
            status = pilot->outcome() == autopilot::Outcome::Completed ? 0 : 1;
            going = false;
          }
        },
        [&] {
          std::cout << (status == 0 ? "autopilot: completed in " : "autopilot: stopped after ")
                    << used << " s" << std::endl;
          return status;
        });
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
