#include "app/play.h"

#include <cstdlib>
#include <iostream>

#include "app/engine_host.h"

namespace app {
namespace {

// TODO(lead): engine::Window::display_available() (engine/render/window.h) replaces this.
bool display_available() {
  for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY"})
    if (const char* v = std::getenv(var); v && *v) return true;
  return false;
}

}  // namespace

int play(const PlayOptions& options) {
  if (options.headless) {
    std::cout << "headless demo: not built yet" << std::endl;
    return 0;
  }
  if (!display_available()) {
    std::cout << "no display found: pillion plays in a window on a desktop (DISPLAY or "
                 "WAYLAND_DISPLAY is not set); try `pillion --headless` or `pillion scenario FILE`"
              << std::endl;
    return 0;
  }
  // TODO(lead): the windowed loop, once engine/render/window.h lands:
  //   HostOptions o; o.headless = false; o.data_dir = options.data_dir;
  //   EngineHost host(o);
  //   if (options.level) { host.prefs().set_int("LevelLoad", *options.level); host.prefs().flush(); }
  //   host.launch(options.level ? 1 : 0);
  //   engine::Window w(host.runtime(), window_options);
  //   host.runtime().add_system(&w.renderer());
  //   while (w.pump_events() && !host.runtime().quit_requested()) { host.runtime().frame(); w.present(); }
  std::cout << "the game window is not built yet" << std::endl;
  return 0;
}

}  // namespace app
