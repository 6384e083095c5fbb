// Scene files: the bytes are a scene file loaded into a running game's scene, and the
// navigation mesh is then built from its static colliders (as the first physics step after a
// load does). Every refusal is a SceneError or a logged "No navigation mesh"; anything else
// (a crash, a sanitizer report, an uncaught exception) is a fault.
#include <cstddef>
#include <cstdint>

#include "engine/core/runtime.h"
#include "engine/nav/nav_system.h"
#include "engine/scene/registry.h"
#include "engine/scene/scene_system.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/json_mutator.h"
#include "game/all_types/register_all.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::quiet_log();
  game::register_all(engine::Registry::global());
  return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size,
                                          unsigned seed) {
  return fuzz::mutate_json(data, size, max_size, seed);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto file = fuzz::scratch_dir() / "scene.json";
  fuzz::write_file(file, data, size);
  {
    engine::Runtime runtime;
    engine::NavSystem nav(runtime);  // no cache folder: every mesh is built
    runtime.add_system(&nav);
    engine::SceneSystem scenes(runtime, {});
    try {
      scenes.load_file(file);
      if (nav.build()) nav.find_path({0, 0, 0}, {10, 0, 10});
    } catch (const engine::SceneError&) {
    }
    runtime.remove_system(&nav);
  }
  return 0;
}
