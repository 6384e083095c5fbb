/*
 * Turns GLSL bodies without a version line into a linked program: the constructor prefixes both
 * through glsl_source(), compiles them with compile_stage() and links them, throwing with the
 * driver's log when a step fails. uniform() then looks locations up by name and remembers them. A
 * GL context must be current throughout, also when a Shader is destroyed.
 */
#include "engine/render/shader.h"

#include <stdexcept>
#include <utility>

namespace engine::render_detail {

std::string glsl_source(std::string_view body, GlslDialect dialect, bool fragment) {
  std::string s;
  if (dialect == GlslDialect::Core330) {
    s = "#version 330 core\n";
  } else {
    s = "#version 300 es\n";
    // GLSL ES has no default precision for floats in a fragment shader, nor for sampler2DShadow,
    // so code using them would not compile without these lines.
    s += fragment ? "precision highp float;\nprecision highp sampler2DShadow;\n"
                  : "precision highp float;\n";
  }
  s += body;
  return s;
}

GLuint compile_stage(GLenum stage, const std::string& source, std::string* log) {
  GLuint s = glCreateShader(stage);
  const char* src = source.c_str();
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
    std::string text(static_cast<size_t>(len > 0 ? len : 1), '\0');
    glGetShaderInfoLog(s, len, nullptr, text.data());
    if (log) *log = text;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

Shader::Shader(std::string name, std::string_view vertex, std::string_view fragment, GlslDialect d)
    : name_(std::move(name)) {
  std::string log;
  GLuint vs = compile_stage(GL_VERTEX_SHADER, glsl_source(vertex, d, false), &log);
  if (!vs) throw std::runtime_error("shader '" + name_ + "' (vertex) does not compile: " + log);
  GLuint fs = compile_stage(GL_FRAGMENT_SHADER, glsl_source(fragment, d, true), &log);
  if (!fs) {
    // The destructor does not run when a constructor throws, so the failure paths delete their GL
    // objects themselves.
    glDeleteShader(vs);
    throw std::runtime_error("shader '" + name_ + "' (fragment) does not compile: " + log);
  }
  program_ = glCreateProgram();
  glAttachShader(program_, vs);
  glAttachShader(program_, fs);
  glLinkProgram(program_);
  // Still attached, the stages are only marked here; GL frees them together with the program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program_, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetProgramiv(program_, GL_INFO_LOG_LENGTH, &len);
    std::string text(static_cast<size_t>(len > 0 ? len : 1), '\0');
    glGetProgramInfoLog(program_, len, nullptr, text.data());
    glDeleteProgram(program_);
    program_ = 0;
    throw std::runtime_error("shader '" + name_ + "' does not link: " + text);
  }
}

Shader::~Shader() {
  if (program_) glDeleteProgram(program_);
}

// Swapping leaves the old program to the moved-from object, whose destructor deletes it.
Shader& Shader::operator=(Shader&& o) noexcept {
  std::swap(name_, o.name_);
  std::swap(program_, o.program_);
  std::swap(uniforms_, o.uniforms_);
  return *this;
}

GLint Shader::uniform(const char* name) {
  auto it = uniforms_.find(name);
  if (it != uniforms_.end()) return it->second;
  GLint loc = glGetUniformLocation(program_, name);
  // An unknown name gives -1, which is cached too; glUniform calls ignore that location.
  uniforms_.emplace(name, loc);
  return loc;
}

}  // namespace engine::render_detail
