/*
 * Searches the driver's renderer string, case-sensitively and at any position, for the names of
 * known CPU rasterisers.
 */
#include "engine/render/software_renderer.h"

namespace engine::render_detail {

bool is_software_renderer(std::string_view gl_renderer) {
  for (std::string_view name : {"llvmpipe", "softpipe", "SWR (", "GDI Generic",
                                "Software Rasterizer"})
    if (gl_renderer.find(name) != std::string_view::npos) return true;
  return false;
}

}  // namespace engine::render_detail
