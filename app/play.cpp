#include "app/play.h"

#include <iostream>

#include "app/engine_host.h"
#include "engine/editor/editor.h"
#include "engine/render/window.h"
#include "engine/ui/ui_system.h"

namespace app {

int play(const PlayOptions& options) {
  if (options.headless) {
    std::cout << "headless demo: not built yet" << std::endl;
    return 0;
  }
  if (!engine::Window::display_available()) {
    std::cout << "no display found: pillion plays in a window on a desktop; try "
                 "`pillion scenario FILE` to run the game headless"
              << std::endl;
    return 0;
  }
  try {
    HostOptions host_options;
    host_options.headless = false;
    host_options.data_dir = options.data_dir;
    EngineHost host(host_options);
    engine::Runtime& rt = host.runtime();
    engine::Window window(rt, engine::Window::Options{});
    rt.add_system(&window.renderer());
    if (options.level) {
      // As the menu does when a level button is pressed.
      host.prefs().set_int("LevelLoad", *options.level);
      host.prefs().flush();
    }
    host.launch(options.level ? 1 : 0);
    while (window.pump_events() && !rt.quit_requested()) {
      // Touches and clicks are laid out against the window as it is now.
      if (auto* ui = rt.system<engine::UiSystem>())
        ui->set_screen_size({static_cast<float>(window.width()), static_cast<float>(window.height())});
      rt.frame();
      window.present();
    }
    rt.remove_system(&window.renderer());
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "pillion: cannot start the game: " << e.what() << std::endl;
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
    host_options.headless = false;
    host_options.data_dir = data_dir;
    EngineHost host(host_options);
    return engine::run_editor(host.runtime(), host.scenes(), scene_file);
  } catch (const std::exception& e) {
    std::cerr << "pillion editor: " << e.what() << std::endl;
    return 1;
  }
}

}  // namespace app
