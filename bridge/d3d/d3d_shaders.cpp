// Shader objects: the translated program of one shader, its OpenGL stages compiled per variant
// (alpha test, clip planes).
#include <cstdio>
#include <cstring>

#include "d3d/d3d_device.h"

namespace quillon::d3d {

Shader::Shader(Kind kind, Device* device, shader::Program program, GLuint plain)
    : Resource(kind, device), program_(std::move(program)) {
  source_[0] = program_.glsl;
  source_[1] = kind == Kind::VertexShader ? VertexSourceWithClipPlanes(program_.glsl)
                                          : PixelSourceWithAlphaTest(program_.glsl);
  compiled_[0] = plain;
}

Shader::~Shader() {
  device_->ForgetShader(this);
  device_->MakeCurrent();
  for (GLuint c : compiled_)
    if (c) glDeleteShader(c);
}

GLuint Shader::compiled(int variant) {
  const int v = variant ? 1 : 0;
  if (!tried_[v]) {
    tried_[v] = true;
    compiled_[v] =
        source_[v] == source_[0]
            ? 0
            : CompileStage(kind() == Kind::VertexShader ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER, source_[v]);
  }
  // Without its epilogue the program still draws, only without that state.
  return compiled_[v] ? compiled_[v] : compiled_[0];
}

namespace {

bool RenameMain(std::string* s) {
  const std::size_t p = s->find("void main(");
  if (p == std::string::npos) return false;
  s->replace(p, 9, "void q_entry");
  return true;
}

}  // namespace

std::string PixelSourceWithAlphaTest(const std::string& glsl) {
  std::string s = glsl;
  if (s.find("q_oC0") == std::string::npos || !RenameMain(&s)) return glsl;
  // Direct3D compares the 8-bit alpha with the 8-bit reference.
  s += "\nuniform vec2 q_alphatest;\n"
       "void main() {\n"
       "  q_entry();\n"
       "  int f = int(q_alphatest.x);\n"
       "  if (f != 8) {\n"
       "    float a = floor(clamp(q_oC0.a, 0.0, 1.0) * 255.0 + 0.5);\n"
       "    float r = q_alphatest.y;\n"
       "    bool pass = f == 2 ? a < r : f == 3 ? a == r : f == 4 ? a <= r : f == 5 ? a > r :\n"
       "                f == 6 ? a != r : f == 7 ? a >= r : false;\n"
       "    if (!pass) discard;\n"
       "  }\n"
       "}\n";
  return s;
}

std::string VertexSourceWithClipPlanes(const std::string& glsl) {
  std::string s = glsl;
  if (s.find("q_posfix") == std::string::npos || s.find("q_zfix") == std::string::npos || !RenameMain(&s))
    return glsl;
  // The planes are given in Direct3D's clip space: undo the orientation and depth fix first.
  s += "\nuniform vec4 q_clip[6];\n"
       "out float gl_ClipDistance[6];\n"
       "void main() {\n"
       "  q_entry();\n"
       "  vec4 p = gl_Position;\n"
       "  vec4 d = vec4(p.x - q_posfix.x * p.w, -(p.y - q_posfix.y * p.w), (p.z - q_zfix.y * p.w) / "
       "q_zfix.x, p.w);\n"
       "  for (int i = 0; i < 6; ++i) gl_ClipDistance[i] = dot(d, q_clip[i]);\n"
       "}\n";
  return s;
}

GLuint CompileStage(GLenum stage, const std::string& source) {
  GLuint s = glCreateShader(stage);
  const char* text = source.c_str();
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[512] = {};
    glGetShaderInfoLog(s, sizeof(log) - 1, nullptr, log);
    for (char& c : log)
      if (c == '\n') c = ' ';
    std::fprintf(stderr, "Quillon: OpenGL refused the %s program: %s\n",
                 stage == GL_VERTEX_SHADER ? "vertex" : "pixel", log);
    glDeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace quillon::d3d
