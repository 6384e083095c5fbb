// Model files (glTF): the bytes are read as a .gltf file through the model loader, skins and
// clips included. A damaged file is refused with an error naming it; nothing may crash.
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "engine/render/model_data.h"
#include "engine/render/skin.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/json_mutator.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::quiet_log();
  return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size,
                                          unsigned seed) {
  return fuzz::mutate_json(data, size, max_size, seed);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto file = fuzz::scratch_dir() / "model.gltf";
  fuzz::write_file(file, data, size);
  try {
    engine::ModelData m = engine::load_gltf(file);
    // What the renderer does with a loaded skin: every clip posed at a few times.
    std::vector<engine::JointPose> pose;
    std::vector<glm::mat4> matrices;
    for (const engine::Clip& clip : m.clips)
      for (float t : {0.0f, 0.37f, clip.duration, clip.duration * 2 + 0.1f}) {
        pose = engine::rest_pose(m.skeleton);
        engine::sample_clip(clip, t, pose);
        engine::joint_matrices(m.skeleton, pose, matrices);
      }
  } catch (const std::runtime_error&) {
    // Refused, as a damaged file should be.
  }
  return 0;
}
