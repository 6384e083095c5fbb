// The browser's forms of the platform services (the web build compiles this file in place of
// platform_desktop.cpp). The page's script (app/web/pre.js) mounts the data folder on
// IndexedDB before main runs and keeps the state of its copies in Module.pillionStore.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdlib>

#include "engine/core/log.h"
#include "engine/core/platform.h"

namespace engine {

bool DesktopLauncher::launch(const std::string& address) {
  // The address was checked by AddressOpener; a new tab with no way back to this page.
  const int opened = EM_ASM_INT(
      { return window.open(UTF8ToString($0), "_blank", "noopener,noreferrer") !== null ? 1 : 0; },
      address.c_str());
  if (!opened) log::infof("cannot open {}: the browser refused a new tab", address);
  return true;
}

// The page's thread pool (PTHREAD_POOL_SIZE in cmake/web_page.cmake) holds the scene worker,
// the store's checkpoint thread, the two ad networks' threads and these.
unsigned helper_threads() { return 2; }

void persist_data_folder() {
  MAIN_THREAD_ASYNC_EM_ASM({
    if (Module.pillionStore) Module.pillionStore.persist();
  });
}

std::string data_folder_problem() {
  // A pointer is an int in wasm32.
  char* text = reinterpret_cast<char*>(MAIN_THREAD_EM_ASM_INT({
    const p = (Module.pillionStore && Module.pillionStore.problem) || "";
    const n = lengthBytesUTF8(p) + 1;
    const out = _malloc(n);
    stringToUTF8(p, out, n);
    return out;
  }));
  std::string problem = text ? text : "";
  free(text);
  return problem;
}

namespace {

struct Loop {
  std::function<bool()> frame;
  std::function<int()> end;
};

void one_frame(void* arg) {
  auto* loop = static_cast<Loop*>(arg);
  if (loop->frame()) return;
  emscripten_cancel_main_loop();
  const int status = loop->end();
  // What the frames held goes as on the desktop (threads joined, the store closed), then the
  // data folder is copied out. The runtime stays, so that copy can finish; the page learns the
  // game is over and its status (the tests wait for it).
  delete loop;
  persist_data_folder();
  EM_ASM({
    Module.gameStatus = $0;
    if (Module.onGameEnd) Module.onGameEnd($0);
  }, status);
}

}  // namespace

int run_frames(const std::function<bool()>& frame, const std::function<int()>& end) {
  // The caller's stack stays as it is (the loop is simulated as infinite), so what `frame`
  // refers to lives on; the loop's own state lives as long as the program.
  auto* loop = new Loop{frame, end};
  emscripten_set_main_loop_arg(one_frame, loop, 0, true);
  return 0;  // not reached
}

}  // namespace engine
