#pragma once
// Whether the GL driver draws on the CPU (Mesa's llvmpipe or softpipe, OpenSWR, Microsoft's
// GDI renderer). There 4x multisampling costs more than the rest of a level frame (about 30 of
// 50 ms at 1280x720 under llvmpipe), so the window draws one sample a pixel.
#include <string_view>

namespace engine::render_detail {

// `gl_renderer` is glGetString(GL_RENDERER). GPU drivers that compile with LLVM say so too
// ("AMD Radeon ... LLVM 15"): only the software rasterisers' own names count.
bool is_software_renderer(std::string_view gl_renderer);

}  // namespace engine::render_detail
