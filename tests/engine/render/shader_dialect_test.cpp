// Every program of the renderer compiles both as GLSL 330 core and as GLSL ES 3.0 (Mesa takes
// "#version 300 es" in a desktop context through ARB_ES3_compatibility), so the phone build
// gets shaders that were compiled here.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/render/shader.h"
#include "engine/render/shader_sources.h"
#include "engine/render/window.h"

namespace engine::render_detail {
namespace {

struct Program {
  const char* name;
  std::string vertex;
  const char* fragment;
};
const Program kPrograms[] = {
    {"lit", glsl::kLitVertex, glsl::kLitFragment},
    {"shadow", glsl::kShadowVertex, glsl::kShadowFragment},
    {"lit skinned", glsl::skinned(glsl::kLitSkinnedVertex), glsl::kLitFragment},
    {"shadow skinned", glsl::skinned(glsl::kShadowSkinnedVertex), glsl::kShadowFragment},
    {"sky", glsl::kSkyVertex, glsl::kSkyFragment},
    {"ui", glsl::kUiVertex, glsl::kUiFragment},
    {"line", glsl::kLineVertex, glsl::kLineFragment},
};

TEST(ShaderDialects, EveryProgramCompilesAndLinksInBothDialects) {
  Runtime rt;
  OffscreenContext gl(rt);
  if (!epoxy_has_gl_extension("GL_ARB_ES3_compatibility"))
    GTEST_SKIP() << "this driver cannot compile GLSL ES in a desktop context";
  for (const Program& p : kPrograms) {
    for (GlslDialect d : {GlslDialect::Core330, GlslDialect::Es300}) {
      SCOPED_TRACE(std::string(p.name) + (d == GlslDialect::Es300 ? " es" : " core"));
      EXPECT_NO_THROW(Shader(p.name, p.vertex, p.fragment, d));
    }
  }
}

TEST(ShaderDialects, SourcesStartWithTheirVersionLine) {
  EXPECT_EQ(
      glsl_source("void main(){}", GlslDialect::Core330, true).rfind("#version 330 core\n", 0), 0u);
  std::string es = glsl_source("void main(){}", GlslDialect::Es300, true);
  EXPECT_EQ(es.rfind("#version 300 es\n", 0), 0u);
  EXPECT_NE(es.find("precision highp float;"), std::string::npos);
  for (const Program& p : kPrograms) {
    EXPECT_EQ(p.vertex.find("#version"), std::string::npos) << p.name;
    EXPECT_EQ(std::string(p.fragment).find("#version"), std::string::npos) << p.name;
  }
}

TEST(ShaderDialects, ACompileErrorNamesTheShader) {
  Runtime rt;
  OffscreenContext gl(rt);
  try {
    Shader("broken", "void main() { gl_Position = vec4(1); }", "void main() { oops; }",
           GlslDialect::Core330);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("broken"), std::string::npos);
    EXPECT_NE(std::string(e.what()).find("fragment"), std::string::npos);
  }
}

}  // namespace
}  // namespace engine::render_detail
