/*
 * Copies meshes and images from CPU memory into GL objects whose owners delete them again. Every
 * upload needs a current context and stores its id; the destructors and valid_here() compare that
 * id with the current one before the GL names are used. A mesh becomes a vertex array with its
 * buffers, while both kinds of texture go through upload_levels(), which adds the smaller mip
 * levels.
 */
#include "engine/render/gpu_resources.h"

#include <cstddef>

#include "engine/render/gl_context.h"
#include "engine/render/mipmaps.h"

namespace engine::render_detail {

GpuMesh::~GpuMesh() {
  // Another context may be current instead, where the same numbers can name objects of its own, so
  // deleting here could destroy those.
  if (context != current_context_id()) return;  // the context went away, and its objects too
  glDeleteVertexArrays(1, &vao);
  glDeleteBuffers(1, &vbo);
  glDeleteBuffers(1, &ebo);
  if (skin_vbo) glDeleteBuffers(1, &skin_vbo);
}

std::unique_ptr<GpuMesh> upload_mesh(const MeshData& mesh, const std::vector<VertexSkin>* skin) {
  auto g = std::make_unique<GpuMesh>();
  g->context = current_context_id();
  g->index_count = static_cast<GLsizei>(mesh.indices.size());
  // The bounding sphere sits at the middle of the bounding box and reaches its corners: a 2 x 2 x
  // 1 box has a diagonal of 3, so the radius is 1.5.
  g->center = (mesh.bounds_min + mesh.bounds_max) * 0.5f;
  g->radius = length(mesh.bounds_max - mesh.bounds_min) * 0.5f;
  glGenVertexArrays(1, &g->vao);
  glGenBuffers(1, &g->vbo);
  glGenBuffers(1, &g->ebo);
  // Bound before the rest because the vertex array records the index buffer binding and the
  // attribute pointers set while it is bound.
  glBindVertexArray(g->vao);
  glBindBuffer(GL_ARRAY_BUFFER, g->vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(MeshVertex)),
               mesh.vertices.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g->ebo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(uint32_t)), mesh.indices.data(),
               GL_STATIC_DRAW);
  const auto stride = static_cast<GLsizei>(sizeof(MeshVertex));
  // Each pointer call remembers the buffer bound to GL_ARRAY_BUFFER at that moment, so these three
  // read vbo even after skin_vbo is bound below. The last argument is a byte offset into that
  // buffer.
  glEnableVertexAttribArray(kPosition);
  glVertexAttribPointer(kPosition, 3, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(MeshVertex, position)));
  glEnableVertexAttribArray(kNormal);
  glVertexAttribPointer(kNormal, 3, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
  glEnableVertexAttribArray(kUv);
  glVertexAttribPointer(kUv, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
  // A skin whose size differs from the vertex count is left out and the mesh is uploaded without
  // one; a shorter buffer would be read past its end when drawing.
  if (skin && skin->size() == mesh.vertices.size()) {
    glGenBuffers(1, &g->skin_vbo);
    glBindBuffer(GL_ARRAY_BUFFER, g->skin_vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(skin->size() * sizeof(VertexSkin)),
                 skin->data(), GL_STATIC_DRAW);
    const auto skin_stride = static_cast<GLsizei>(sizeof(VertexSkin));
    glEnableVertexAttribArray(kJoints);
    // Not normalized, so joint index 7 reaches the shader as 7.0; the colour below is normalized,
    // so 255 becomes 1.0.
    glVertexAttribPointer(kJoints, 4, GL_UNSIGNED_BYTE, GL_FALSE, skin_stride,
                          reinterpret_cast<void*>(offsetof(VertexSkin, joints)));
    glEnableVertexAttribArray(kWeights);
    glVertexAttribPointer(kWeights, 4, GL_FLOAT, GL_FALSE, skin_stride,
                          reinterpret_cast<void*>(offsetof(VertexSkin, weights)));
    glEnableVertexAttribArray(kVertexColor);
    glVertexAttribPointer(kVertexColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, skin_stride,
                          reinterpret_cast<void*>(offsetof(VertexSkin, color)));
  }
  // Per-instance attributes are pointed at the frame's instance buffer at draw time.
  for (GLuint i = 0; i < 6; ++i) {
    glEnableVertexAttribArray(kModel0 + i);
    // A divisor of 1 moves these on once per instance instead of once per vertex. They have no
    // buffer yet, so a draw must point them first.
    glVertexAttribDivisor(kModel0 + i, 1);
  }
  // Unbound so that a later index buffer binding does not change this mesh's vertex array.
  glBindVertexArray(0);
  return g;
}

namespace {

// Uploads the image and its smaller levels (made on the CPU, see mipmaps.h) to the bound
// texture.
void upload_levels(GLint internal_format, GLenum format, int w, int h, int channels,
                   const unsigned char* pixels) {
  // GL expects rows padded to 4 bytes by default; a one-channel image 5 pixels wide has rows of 5
  // bytes and would be read as if they took 8.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, internal_format, w, h, 0, format, GL_UNSIGNED_BYTE, pixels);
  const std::vector<MipLevel> levels = smaller_mip_levels(w, h, channels, pixels);
  for (size_t i = 0; i < levels.size(); ++i)
    glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i + 1), internal_format, levels[i].width,
                 levels[i].height, 0, format, GL_UNSIGNED_BYTE, levels[i].pixels.data());
  // Level 0 is the full image, so the count of smaller levels is also the last level's number.
  // Without this limit, a chain ending before 1x1 would leave the texture incomplete for mipmapped
  // filtering.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels.size()));
}

}  // namespace

GpuTexture::~GpuTexture() {
  if (context == current_context_id() && id) glDeleteTextures(1, &id);
}

bool GpuTexture::valid_here() const {
  return id && context == current_context_id();
}

std::shared_ptr<GpuTexture> upload_texture(const ImageData& image) {
  auto t = std::make_shared<GpuTexture>();
  t->context = current_context_id();
  t->width = image.width;
  t->height = image.height;
  glGenTextures(1, &t->id);
  glBindTexture(GL_TEXTURE_2D, t->id);
  // Four channels are read per pixel, so the image must hold width * height * 4 bytes without row
  // padding.
  upload_levels(GL_RGBA8, GL_RGBA, image.width, image.height, 4, image.rgba.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  return t;
}

std::shared_ptr<GpuTexture> upload_alpha_texture(int w, int h, const unsigned char* pixels) {
  auto t = std::make_shared<GpuTexture>();
  t->context = current_context_id();
  t->width = w;
  t->height = h;
  glGenTextures(1, &t->id);
  glBindTexture(GL_TEXTURE_2D, t->id);
  // The single channel is stored as red, so a shader finds the value in the red component.
  upload_levels(GL_R8, GL_RED, w, h, 1, pixels);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Clamped, unlike the repeating image textures, so filtering at one edge does not blend in
  // texels from the opposite edge.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return t;
}

}  // namespace engine::render_detail
