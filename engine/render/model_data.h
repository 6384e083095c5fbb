#pragma once
// Models from glTF 2.0 files (.gltf with its buffers, or .glb), flattened into parts: one mesh
// per primitive with the node transforms baked in and converted to the game's left-handed
// axes, plus the primitive's base colour, emission and base colour image.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/mesh_data.h"

namespace engine {

struct ImageData {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;  // rows bottom first (GL order)
};

struct ModelPart {
  MeshData mesh;
  Color base_color = Color::white();
  Color emission = Color::black();
  std::shared_ptr<ImageData> image;  // null: untextured
};

struct ModelData {
  std::vector<ModelPart> parts;
  Vec3 bounds_min, bounds_max;
};

// Throws std::runtime_error naming the file and what is wrong with it.
ModelData load_gltf(const std::filesystem::path& file);

// Decodes a PNG/JPEG/... file into RGBA rows bottom first; throws naming the file.
ImageData load_image_file(const std::filesystem::path& file);

}  // namespace engine
