/*
 * Recognises a CPU rasteriser by the driver's name string and swaps the renderer's settings for
 * cheaper ones.
 */
#include "engine/render/software_renderer.h"

namespace engine::render_detail {

bool is_software_renderer(std::string_view gl_renderer) {
  // The match is case-sensitive and may sit anywhere in the string.
  for (std::string_view name : {"llvmpipe", "softpipe", "SWR (", "GDI Generic",
                                "Software Rasterizer"})
    if (gl_renderer.find(name) != std::string_view::npos) return true;
  return false;
}

void use_software_settings(Renderer::Settings& settings) {
  settings.msaa_samples = 1;
  settings.scene_scale = 0.6f;
  settings.shadow_map_size = 1024;
  settings.shadow_distance = 40.0f;
  settings.opaque_front_to_back = true;
}

}  // namespace engine::render_detail
