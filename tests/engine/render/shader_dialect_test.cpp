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
    {"lit skinned", glsl::skinned(glsl::kLitVertex), glsl::kLitFragment},
    {"shadow skinned", glsl::skinned(glsl::kShadowVertex), glsl::kShadowFragment},
    {"sky", glsl::kSkyVertex, glsl::kSkyFragment},
    {"ui", glsl::kUiVertex, glsl::kUiFragment},
    {"line", glsl::kLineVertex, glsl::kLineFragment},
};

TEST(ShaderDialects, EveryProgramCompilesAndLinksInBothDialects) {
  Runtime rt;
  // The extension query and the compiles below need a current GL context, so this comes first.
  OffscreenContext gl(rt);
  if (!epoxy_has_gl_extension("GL_ARB_ES3_compatibility"))
    GTEST_SKIP() << "this driver cannot compile GLSL ES in a desktop context";
  for (const Program& p : kPrograms) {
    for (GlslDialect d : {GlslDialect::Core330, GlslDialect::Es300}) {
      SCOPED_TRACE(std::string(p.name) + (d == GlslDialect::Es300 ? " es" : " core"));
      // The shader is a temporary, built and dropped for each pair. A failure is recorded without
      // ending the loop, so one run shows every program and dialect that fails.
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

// A shader is handed to the driver without waiting for it; its first use (or check) waits and
// throws what failed, naming the shader and the stage, and keeps refusing after that.
TEST(ShaderDialects, ACompileErrorNamesTheShaderAtItsFirstUse) {
  Runtime rt;
  OffscreenContext gl(rt);
  const char* good_vertex = "void main() { gl_Position = vec4(1); }";
  const char* good_fragment = "out vec4 c; void main() { c = vec4(1); }";
  struct Case {
    const char* vertex;
    const char* fragment;
    const char* stage;  // named in the error; nullptr: no error
  };
  const Case cases[] = {
      {good_vertex, "void main() { oops; }", "fragment"},
      {"void main() { oops; }", good_fragment, "vertex"},
      {good_vertex, good_fragment, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stage ? c.stage : "none");
    for (int use = 0; use < 3; ++use) {
      Shader shader("broken", c.vertex, c.fragment, GlslDialect::Core330);
      for (int again = 0; again < 2; ++again) {
        try {
          if (use == 0) shader.check();
          if (use == 1) shader.use();
          if (use == 2) shader.uniform("anything");
          EXPECT_EQ(c.stage, nullptr) << "no error";
        } catch (const std::runtime_error& e) {
          ASSERT_NE(c.stage, nullptr) << e.what();
          EXPECT_NE(std::string(e.what()).find("'broken'"), std::string::npos);
          EXPECT_NE(std::string(e.what()).find(c.stage), std::string::npos);
        }
      }
    }
  }
}

}  // namespace
}  // namespace engine::render_detail
