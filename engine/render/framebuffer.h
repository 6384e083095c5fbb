#pragma once
// Off-screen framebuffers: the multisampled target a view is drawn into, single-sampled
// targets that are read back (captures, camera target textures) and the sun's depth map.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render/gl.h"

namespace engine::render_detail {

struct Framebuffer {
  GLuint fbo = 0;
  GLuint color_rb = 0, depth_rb = 0;  // renderbuffers (multisampled targets)
  GLuint color_tex = 0, depth_tex = 0;
  int width = 0, height = 0, samples = 0;
  uint64_t context = 0;
  Framebuffer() = default;
  Framebuffer(const Framebuffer&) = delete;
  Framebuffer& operator=(const Framebuffer&) = delete;
  ~Framebuffer();
};

// Colour RGBA8 and 24-bit depth; samples > 1 gives a multisampled one (renderbuffers),
// otherwise the colour is a texture. Throws std::runtime_error when the driver refuses it.
std::unique_ptr<Framebuffer> make_color_target(int w, int h, int samples);
// A depth texture with comparison on, for shadow lookups.
std::unique_ptr<Framebuffer> make_shadow_target(int size);

// Reads the bound read framebuffer's colour as RGBA rows, top row first.
std::vector<unsigned char> read_rgba_top_down(int w, int h);

}  // namespace engine::render_detail
