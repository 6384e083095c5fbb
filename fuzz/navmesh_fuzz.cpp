// Navigation mesh files: the bytes are the shipped or cached mesh file of a small yard (a
// ground and a wall), found where the game looks for a prebuilt mesh. The game loads it (or,
// refusing it, builds the mesh itself), plans a path over it and walks an agent round the wall.
// Detour trusts the offsets inside its data, so a file must be refused before Detour reads it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "engine/core/runtime.h"
#include "engine/nav/nav_build.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_system.h"
#include "engine/physics/collider.h"
#include "fuzz/fuzz_support.h"

namespace {

void box(engine::Runtime& runtime, const char* name, engine::Vec3 at, engine::Vec3 size) {
  engine::GameObject* g = runtime.create_object(name);
  g->transform().set_position(at);
  g->add_component<engine::BoxCollider>()->size = size;
}

void yard(engine::Runtime& runtime) {
  box(runtime, "Ground", {0, -0.5f, 0}, {40, 1, 40});
  box(runtime, "Wall", {0, 1, 0}, {10, 2, 1});
}

// PILLION_NAVMESH_SEED=FILE writes the yard's mesh file as the game caches it, to FILE, and
// exits: the seed in fuzz/corpus/navmesh is made so when the file format changes.
void write_seed_if_asked() {
  const char* seed = std::getenv("PILLION_NAVMESH_SEED");
  if (!seed) return;
  const auto dir = fuzz::scratch_dir() / "seed";
  engine::Runtime runtime;
  yard(runtime);
  engine::NavSettings settings;
  settings.cache_dir = dir;
  const uint64_t key = engine::nav_key(engine::collect_static_geometry(runtime), settings);
  engine::NavSystem nav(runtime, settings);
  bool built = nav.build();
  std::error_code ec;
  std::filesystem::copy_file(engine::nav_cache_file(dir, key), seed,
                             std::filesystem::copy_options::overwrite_existing, ec);
  std::exit(built && !ec ? 0 : 1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::quiet_log();
  write_seed_if_asked();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto dir = fuzz::scratch_dir() / "navmesh";
  std::filesystem::create_directories(dir);
  {
    engine::Runtime runtime;
    yard(runtime);
    engine::NavSettings settings;
    settings.prebuilt_dir = dir;
    const uint64_t key = engine::nav_key(engine::collect_static_geometry(runtime), settings);
    fuzz::write_file(engine::nav_cache_file(dir, key), data, size);

    engine::NavSystem nav(runtime, settings);
    runtime.add_system(&nav);
    engine::GameObject* walker = runtime.create_object("Walker");
    walker->transform().set_position({0, 0, -6});
    auto* agent = walker->add_component<engine::NavMeshAgent>();
    if (nav.build()) {
      (void)nav.sample_position({3, 0, 3});
      (void)nav.find_path({0, 0, -6}, {0, 0, 6});
      agent->set_destination({0, 0, 6});
      for (int i = 0; i < 10; ++i) runtime.frame();
    }
    runtime.remove_system(&nav);
  }
  return 0;
}
