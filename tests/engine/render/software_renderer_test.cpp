// The window draws one sample a pixel on a software rasteriser, where multisampling costs more
// than the rest of the frame; GPU drivers keep it, including those whose names mention LLVM.
#include <gtest/gtest.h>

#include "engine/render/software_renderer.h"

namespace {

TEST(SoftwareRenderer, OnlyTheSoftwareRasterisersNamesCount) {
  struct Case {
    const char* gl_renderer;
    bool software;
  };
  const Case cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"SWR (LLVM 11.0.1, 256 bits)", true},
      {"GDI Generic", true},
      {"Software Rasterizer", true},
      {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
      {"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(engine::render_detail::is_software_renderer(c.gl_renderer), c.software) << c.gl_renderer;
}

}  // namespace
