#pragma once
// GPU copies of meshes and images. Each remembers the GL context it was made in; a copy from
// another (or a destroyed) context is never used, the caller makes a new one.
#include <cstdint>
#include <memory>

#include "engine/render/gl.h"
#include "engine/render/mesh_data.h"
#include "engine/render/model_data.h"

namespace engine::render_detail {

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ebo = 0, skin_vbo = 0;
  GLsizei index_count = 0;
  Vec3 center;       // of the bounding box
  float radius = 0;  // of the bounding sphere around center
  uint64_t context = 0;
  GpuMesh() = default;
  GpuMesh(const GpuMesh&) = delete;
  GpuMesh& operator=(const GpuMesh&) = delete;
  ~GpuMesh();
};
// `skin`: a skinned mesh's joints and weights, one per vertex (null for a rigid mesh).
std::unique_ptr<GpuMesh> upload_mesh(const MeshData& mesh,
                                     const std::vector<VertexSkin>* skin = nullptr);

struct GpuTexture {
  GLuint id = 0;
  int width = 0, height = 0;
  uint64_t context = 0;
  GpuTexture() = default;
  GpuTexture(const GpuTexture&) = delete;
  GpuTexture& operator=(const GpuTexture&) = delete;
  ~GpuTexture();
  bool valid_here() const;
};
// RGBA8 with mipmaps, repeating.
std::shared_ptr<GpuTexture> upload_texture(const ImageData& image);
// One channel (font atlas).
std::shared_ptr<GpuTexture> upload_alpha_texture(int w, int h, const unsigned char* pixels);

// Vertex attribute locations shared by the mesh programs.
enum Attrib : GLuint {
  kPosition = 0,
  kNormal = 1,
  kUv = 2,
  kModel0 = 3,
  kColor = 7,
  kEmission = 8,
  kJoints = 9,
  kWeights = 10,
  kVertexColor = 11
};

}  // namespace engine::render_detail
