/*
 * Runs the play and editor commands and turns start-up exceptions into a message on stderr and an
 * exit status. The two windowed games go through run_game_window, which builds its own EngineHost,
 * while the two editor calls build a host here and lend its runtime and scenes to the editor. A
 * host holds the data folder's lock for its whole life, so a folder in use by another copy ends
 * play and both editor calls with status 2.
 */
#include "app/play.h"

#include <iostream>
#include <memory>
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
    // Only the level and the recording path are handed on. With no level given, value_or(1) picks
    // level 1; with level 3, the demo plays level 3.
    autopilot::Run demo;
    demo.level = options.level.value_or(1);
    demo.record = options.record;
    return autopilot::run_headless(demo, std::cout, std::cerr);
  }
  try {
    return run_game_window(options.data_dir, options.level, options.ads, options.record, nullptr);
  } catch (const engine::DataFolderBusy& e) {
    // Caught ahead of the general handler so that a busy folder gives status 2 and not 1.
    std::cerr << "pillion: " << e.what() << std::endl;
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "pillion: cannot start the game: " << e.what() << std::endl;
    return 1;
  }
}

int play_autopilot(const autopilot::Run& run, const std::filesystem::path& data_dir) {
  try {
    // On the heap, shared by the frames: in the browser they run after this call has left.
    struct Drive {
      autopilot::Run run;
      std::optional<TempDir> temp;
      std::unique_ptr<autopilot::Driver> pilot;
      // Stays 1 unless the pilot completes the level, so a window closed halfway reports "stopped
      // after" and a failing status.
      int status = 1;
      double used = 0;
    };
    auto drive = std::make_shared<Drive>();
    drive->run = run;
    // Kept in Drive so that the temporary folder lasts as long as the callbacks that share it.
    if (!run.data_dir) drive->temp.emplace("pillion-autopilot");
    return run_game_window(
        run.data_dir ? std::filesystem::path(*run.data_dir) : drive->temp->path(), run.level, {},
        run.record,
        [drive](engine::Runtime& rt, bool& going) {
          // Made on the first frame, because the runtime exists only once run_game_window has
          // built its host.
          if (!drive->pilot) drive->pilot = autopilot::make_driver(rt, drive->run);
          drive->pilot->before_frame();
          drive->used = drive->pilot->play_time();
          if (drive->pilot->outcome() != autopilot::Outcome::Playing) {
            drive->status = drive->pilot->outcome() == autopilot::Outcome::Completed ? 0 : 1;
            // The current frame still runs to its end; the next turn sees false and the closing
            // callback below prints the result.
            going = false;
          }
        },
        [drive] {
          std::cout << (drive->status == 0 ? "autopilot: completed in "
                                           : "autopilot: stopped after ")
                    << drive->used << " s" << std::endl;
          return drive->status;
        });
  } catch (const std::exception& e) {
    std::cerr << "pillion autopilot: cannot start the game: " << e.what() << std::endl;
    return 2;
  }
}

int edit_by_script(const std::filesystem::path& data_dir, const std::filesystem::path& scene_file,
                   const std::filesystem::path& script, bool save) {
  try {
    HostOptions host_options;
    host_options.headless = true;
    host_options.data_dir = data_dir;
    EngineHost host(host_options);
    return engine::run_editor_script(host.runtime(), host.scenes(), scene_file, script, save,
                                     std::cerr);
  } catch (const engine::DataFolderBusy& e) {
    std::cerr << "pillion editor: " << e.what() << std::endl;
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "pillion editor: " << e.what() << std::endl;
    return 1;
  }
}

int edit(const std::filesystem::path& data_dir, const std::filesystem::path& scene_file) {
  if (!engine::Window::display_available()) {  // before the game opens its store and sound
    std::cerr << "pillion editor: no display here; the editor needs a desktop window" << std::endl;
    return 1;
  }
  try {
    HostOptions host_options;
    // play_without_saving stays false, so a data folder that cannot hold the progress is an error
    // here, where the game window would play on.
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
