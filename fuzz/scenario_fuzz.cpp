// Scenario scripts: the bytes are a script, parsed and checked against the registry of every
// type the game registers (every command, reference and value is read; unknown types are
// refused with a line-numbered reason). A parse never throws and never runs anything.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/scenario/script.h"
#include "engine/scene/registry.h"
#include "engine/scene/scene_system.h"
#include "fuzz/fuzz_support.h"
#include "game/all_types/register_all.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::quiet_log();
  game::register_all(engine::Registry::global());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  app::scenario::ParseContext context{engine::Registry::global(), 2};
  auto result = app::scenario::parse_script(text, "fuzz.scenario", context);
  (void)result;
  return 0;
}
