#pragma once
// Models from glTF 2.0 files (.gltf with its buffers, or .glb), flattened into parts: one mesh
// per primitive with the node transforms baked in and converted to the game's left-handed
// axes, plus the primitive's base colour, emission and base colour image.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/mesh_data.h"
#include "engine/render/skin.h"

namespace engine {

struct ImageData {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;  // rows bottom first (GL order)
};

// The joints that move a vertex of a skinned part (indices into the model's skeleton) and how
// much each does (the weights add up to 1), and the vertex's colour (the base colour of the
// part it came from: see ModelData).
struct VertexSkin {
  uint8_t joints[4] = {0, 0, 0, 0};
  float weights[4] = {1, 0, 0, 0};
  uint8_t color[4] = {255, 255, 255, 255};
};

struct ModelPart {
  MeshData mesh;  // a skinned part's in its bind pose
  std::vector<VertexSkin> skin;  // one per vertex for a skinned part; empty for a rigid one
  Color base_color = Color::white();
  Color emission = Color::black();
  std::shared_ptr<ImageData> image;  // null: untextured
};

struct ModelData {
  std::vector<ModelPart> parts;
  Vec3 bounds_min, bounds_max;
  // The skin of the model's skinned parts (one skin a model) and its clips; empty when the
  // model is rigid. The skinned parts without an image and of one emission are merged into one
  // part, white, their base colours kept in the vertices: a person is posed and drawn in one
  // draw, not one a colour.
  Skeleton skeleton;
  std::vector<Clip> clips;
  bool skinned() const { return !skeleton.joints.empty(); }
};

// Throws std::runtime_error naming the file and what is wrong with it (a skin of more than
// kMaxJoints joints among it).
ModelData load_gltf(const std::filesystem::path& file);

// Decodes a PNG/JPEG/... file into RGBA rows bottom first; throws naming the file.
ImageData load_image_file(const std::filesystem::path& file);

}  // namespace engine
