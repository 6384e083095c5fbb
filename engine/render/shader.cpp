/*
 * Compiles and links GLSL programs without making the caller wait for each one. The constructor
 * hands both stages to the driver and asks for no status; check(), which use() and uniform() call
 * until the program has linked, collects the result, throws if it failed and remembers either
 * outcome. The stage objects are kept until then because their logs explain a failed link. Once
 * linked, uniform locations are cached by name.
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
    // GLSL ES gives fragment shaders no default precision for float or sampler2DShadow, so those
    // using them would not compile without these.
    s += fragment ? "precision highp float;\nprecision highp sampler2DShadow;\n"
                  : "precision highp float;\n";
  }
  s += body;
  return s;
}

namespace {

GLuint stage_of(GLenum stage, const std::string& source) {
  GLuint s = glCreateShader(stage);
  const char* src = source.c_str();
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  return s;
}

// The stage's compiler log if it did not compile, else "".
std::string stage_failure(GLuint s) {
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (ok) return "";
  GLint len = 0;
  glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
  // At least one character long, so a failure without a log still returns a non-empty text;
  // callers tell failure by that.
  std::string text(static_cast<size_t>(len > 0 ? len : 1), '\0');
  glGetShaderInfoLog(s, len, nullptr, text.data());
  return text;
}

}  // namespace

GLuint compile_stage(GLenum stage, const std::string& source, std::string* log) {
  GLuint s = stage_of(stage, source);
  if (std::string text = stage_failure(s); !text.empty()) {
    if (log) *log = text;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

Shader::Shader(std::string name, std::string_view vertex, std::string_view fragment, GlslDialect d)
    : name_(std::move(name)) {
  vertex_ = stage_of(GL_VERTEX_SHADER, glsl_source(vertex, d, false));
  fragment_ = stage_of(GL_FRAGMENT_SHADER, glsl_source(fragment, d, true));
  program_ = glCreateProgram();
  glAttachShader(program_, vertex_);
  glAttachShader(program_, fragment_);
  glLinkProgram(program_);
}

void Shader::check() {
  if (linked_) return;
  // After a failure the handles are gone, so a later call only throws the kept text again.
  if (failure_.empty()) {
    GLint ok = 0;
    glGetProgramiv(program_, GL_LINK_STATUS, &ok);
    if (!ok) {
      // A stage that did not compile also makes the link fail, so its log is looked at first, as
      // the cause.
      if (std::string log = stage_failure(vertex_); !log.empty()) {
        failure_ = "shader '" + name_ + "' (vertex) does not compile: " + log;
      } else if (log = stage_failure(fragment_); !log.empty()) {
        failure_ = "shader '" + name_ + "' (fragment) does not compile: " + log;
      } else {
        GLint len = 0;
        glGetProgramiv(program_, GL_INFO_LOG_LENGTH, &len);
        std::string text(static_cast<size_t>(len > 0 ? len : 1), '\0');
        glGetProgramInfoLog(program_, len, nullptr, text.data());
        failure_ = "shader '" + name_ + "' does not link: " + text;
      }
    }
    glDetachShader(program_, vertex_);
    glDetachShader(program_, fragment_);
    glDeleteShader(vertex_);
    glDeleteShader(fragment_);
    vertex_ = fragment_ = 0;
    if (!ok) {
      glDeleteProgram(program_);
      program_ = 0;
    }
  }
  if (!failure_.empty()) throw std::runtime_error(failure_);
  linked_ = true;
}

Shader::~Shader() {
  if (vertex_) glDeleteShader(vertex_);
  if (fragment_) glDeleteShader(fragment_);
  if (program_) glDeleteProgram(program_);
}

Shader& Shader::operator=(Shader&& o) noexcept {
  // Swapping leaves this object's old GL handles in o, whose destructor frees them.
  std::swap(name_, o.name_);
  std::swap(program_, o.program_);
  std::swap(vertex_, o.vertex_);
  std::swap(fragment_, o.fragment_);
  std::swap(linked_, o.linked_);
  std::swap(failure_, o.failure_);
  std::swap(uniforms_, o.uniforms_);
  return *this;
}

GLint Shader::uniform(const char* name) {
  if (!linked_) check();
  auto it = uniforms_.find(name);
  if (it != uniforms_.end()) return it->second;
  GLint loc = glGetUniformLocation(program_, name);
  // A name the program does not use is cached as -1 too, which glUniform calls ignore.
  uniforms_.emplace(name, loc);
  return loc;
}

}  // namespace engine::render_detail
