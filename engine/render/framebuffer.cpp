/*
 * Creates the framebuffers for drawing and for the shadow map, and reads finished pictures back
 * into memory. Both make functions store the current context's id in the object before creating
 * any GL names, and the destructor compares that id before deleting them. They leave the new
 * framebuffer and its attachments bound, so a caller has to bind its own target afterwards.
 */
#include "engine/render/framebuffer.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "engine/render/gl_context.h"

namespace engine::render_detail {

// GL names count only within their context. Under another one the same numbers could belong to
// unrelated objects, so nothing is deleted unless the creating context is current.
Framebuffer::~Framebuffer() {
  if (context != current_context_id()) return;
  glDeleteFramebuffers(1, &fbo);
  if (color_rb) glDeleteRenderbuffers(1, &color_rb);
  if (depth_rb) glDeleteRenderbuffers(1, &depth_rb);
  if (color_tex) glDeleteTextures(1, &color_tex);
  if (depth_tex) glDeleteTextures(1, &depth_tex);
}

// Tests whatever is bound to GL_FRAMEBUFFER, so it must run while the new one is still bound. When
// it throws, the caller's unique_ptr destroys the object and its GL names.
static void check_complete(const char* what, int w, int h) {
  GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  if (status != GL_FRAMEBUFFER_COMPLETE)
    throw std::runtime_error(std::string("the driver refuses a ") + what + " of " +
                             std::to_string(w) + "x" + std::to_string(h) + " (status " +
                             std::to_string(status) + ")");
}

std::unique_ptr<Framebuffer> make_color_target(int w, int h, int samples) {
  // Starts at 0, so a query that yields nothing makes every size fail the check below.
  GLint max_size = 0;
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &max_size);
  if (w <= 0 || h <= 0 || w > max_size || h > max_size)
    throw std::runtime_error("render target size " + std::to_string(w) + "x" + std::to_string(h) +
                             " is outside 1..." + std::to_string(max_size));
  auto f = std::make_unique<Framebuffer>();
  f->context = current_context_id();
  f->width = w, f->height = h;
  GLint max_samples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
  // Capped to the driver's limit: asking for 8 where 4 is the most gives 4. Requests of 1 or less
  // become 0, which selects the texture path.
  f->samples = samples > 1 ? std::min(samples, static_cast<int>(max_samples)) : 0;
  glGenFramebuffers(1, &f->fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, f->fbo);
  if (f->samples > 1) {
    glGenRenderbuffers(1, &f->color_rb);
    glBindRenderbuffer(GL_RENDERBUFFER, f->color_rb);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, f->samples, GL_RGBA8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, f->color_rb);
  } else {
    glGenTextures(1, &f->color_tex);
    glBindTexture(GL_TEXTURE_2D, f->color_tex);
    // The null pointer reserves storage without uploading; the contents are undefined until
    // something is drawn or cleared.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The default minifying filter expects mipmaps; with level 0 alone the texture would be
    // incomplete and could not be sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, f->color_tex, 0);
  }
  glGenRenderbuffers(1, &f->depth_rb);
  glBindRenderbuffer(GL_RENDERBUFFER, f->depth_rb);
  // Depth needs the same sample count as colour, or the framebuffer is incomplete.
  if (f->samples > 1)
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, f->samples, GL_DEPTH_COMPONENT24, w, h);
  else
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, f->depth_rb);
  check_complete("render target", w, h);
  return f;
}

std::unique_ptr<Framebuffer> make_shadow_target(int size) {
  auto f = std::make_unique<Framebuffer>();
  f->context = current_context_id();
  f->width = f->height = size;
  glGenTextures(1, &f->depth_tex);
  glBindTexture(GL_TEXTURE_2D, f->depth_tex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT,
               GL_UNSIGNED_INT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // A lookup then returns the result of a comparison instead of the depth: 1 where the reference
  // depth is less than or equal to the stored one, so nothing nearer to the light covers the
  // point.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &f->fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, f->fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, f->depth_tex, 0);
  // There is no colour attachment. Without turning off the draw and read buffers, desktop GL 3.3
  // would report the framebuffer incomplete. glDrawBuffers is used because GLES 3.0 has no
  // glDrawBuffer.
  GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  check_complete("shadow map", size, size);
  return f;
}

// The source must be single-sampled, since glReadPixels cannot read a multisampled framebuffer.
// The pack alignment stays at 1 afterwards.
std::vector<unsigned char> read_rgba_top_down(int w, int h) {
  std::vector<unsigned char> px(static_cast<size_t>(w) * h * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  // GL rows run bottom to top; pictures and JPEG files top to bottom.
  const size_t row = static_cast<size_t>(w) * 4;
  std::vector<unsigned char> tmp(row);
  // Swaps rows from both ends toward the middle. With 5 rows it swaps 0 with 4 and 1 with 3, and
  // row 2 stays.
  for (int y = 0; y < h / 2; ++y) {
    unsigned char* a = px.data() + static_cast<size_t>(y) * row;
    unsigned char* b = px.data() + static_cast<size_t>(h - 1 - y) * row;
    std::memcpy(tmp.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, tmp.data(), row);
  }
  return px;
}

}  // namespace engine::render_detail
