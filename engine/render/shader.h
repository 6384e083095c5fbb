#pragma once
// A linked GLSL program. Sources are written without a #version line: it is put in front at
// load, "#version 330 core" on desktop GL and "#version 300 es" (with default precisions) on
// GLES, so every shader of the game stays valid in both dialects.
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/render/gl.h"

namespace engine::render_detail {

enum class GlslDialect { Core330, Es300 };

// The full source as compiled for the dialect.
std::string glsl_source(std::string_view body, GlslDialect dialect, bool fragment);

class Shader {
 public:
  Shader() = default;
  // Hands the sources to the driver to compile and link, without waiting for it: with a driver
  // thread (Mesa's glthread) that work runs beside the caller's until the program is checked,
  // which its first use does.
  Shader(std::string name, std::string_view vertex, std::string_view fragment, GlslDialect d);
  ~Shader();
  Shader(Shader&& o) noexcept { *this = std::move(o); }
  Shader& operator=(Shader&& o) noexcept;

  // Waits for the compile and link; throws std::runtime_error with the shader's name and the
  // compiler's log if either failed (every time it is asked again).
  void check();
  void use() {
    if (!linked_) check();
    glUseProgram(program_);
  }
  GLint uniform(const char* name);
  GLuint program() const { return program_; }

 private:
  std::string name_;
  GLuint program_ = 0;
  GLuint vertex_ = 0, fragment_ = 0;  // until checked: their logs tell why a link failed
  bool linked_ = false;
  std::string failure_;  // why it cannot be used, once checked
  std::unordered_map<std::string, GLint> uniforms_;
};

// Compiles one stage; returns 0 and fills log on failure.
GLuint compile_stage(GLenum stage, const std::string& source, std::string* log);

}  // namespace engine::render_detail
