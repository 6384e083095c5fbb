#pragma once
// Whether the GL driver draws on the CPU (Mesa's llvmpipe or softpipe, OpenSWR, Microsoft's
// GDI renderer). There 4x multisampling costs more than the rest of a level frame (about 30 of
// 50 ms at 1280x720 under llvmpipe), so the window draws one sample a pixel.
#include <string_view>

#include "engine/render/renderer.h"

namespace engine::render_detail {

// `gl_renderer` is glGetString(GL_RENDERER). GPU drivers that compile with LLVM say so too
// ("AMD Radeon ... LLVM 15"): only the software rasterisers' own names count.
bool is_software_renderer(std::string_view gl_renderer);

// A cheaper picture for a window on a software rasteriser, whose time goes with the pixels it
// shades and the triangles it sets up: one sample a pixel, the scene at 0.6 of the window's
// width and height scaled up under a full-size UI, a 1024 shadow map over the nearest 40 m
// (shadows farther away are not drawn), and opaque draws nearest first. A GPU keeps the
// defaults.
void use_software_settings(Renderer::Settings& settings);

}  // namespace engine::render_detail
