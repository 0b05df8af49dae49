#include "gl_runner.h"

#include <cstdio>

namespace shadertest {

bool AssembleText(const std::string& text, std::vector<std::uint32_t>* tokens, std::string* error) {
  return shaderc::Assemble(text, tokens, error);
}

GlRunner& GlRunner::Get() {
  static GlRunner runner;
  return runner;
}

GlRunner::GlRunner() {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  window_ = SDL_CreateWindow("shader test", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!window_) return;
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) return;
  glGenFramebuffers(1, &fbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glGenTextures(4, targets_);
  GLenum bufs[4];
  for (int i = 0; i < 4; ++i) {
    glBindTexture(GL_TEXTURE_2D, targets_[i]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, kSize, kSize, 0, GL_RGBA, GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, targets_[i], 0);
    bufs[i] = GL_COLOR_ATTACHMENT0 + i;
  }
  glDrawBuffers(4, bufs);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return;
  // A quad over the whole target as a strip, position in attribute 0.
  const float quad[] = {-1, -1, 0, 1, 1, -1, 0, 1, -1, 1, 0, 1, 1, 1, 0, 1};
  glGenVertexArrays(1, &vao_);
  glBindVertexArray(vao_);
  glGenBuffers(1, &vbo_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, nullptr);
  glEnableVertexAttribArray(0);
  glViewport(0, 0, kSize, kSize);
  ok_ = true;
}

namespace {

GLuint Compile(GLenum kind, const std::string& src, std::string* error) {
  GLuint s = glCreateShader(kind);
  const char* p = src.c_str();
  glShaderSource(s, 1, &p, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[4096];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    *error = std::string(kind == GL_VERTEX_SHADER ? "vertex" : "pixel") + " GLSL: " + log + "\n" + src;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

bool GlRunner::Draw(const std::string& vsAsm, const std::string& psAsm, const Uniforms& u,
                    std::string* error) {
  if (!ok_) {
    *error = "no GL context";
    return false;
  }
  std::vector<std::uint32_t> vt, pt;
  if (!AssembleText(vsAsm, &vt, error) || !AssembleText(psAsm, &pt, error)) return false;
  return DrawTokens(vt, pt, u, error);
}

bool GlRunner::DrawTokens(const std::vector<std::uint32_t>& vt, const std::vector<std::uint32_t>& pt,
                          const Uniforms& u, std::string* error) {
  if (!ok_) {
    *error = "no GL context";
    return false;
  }
  quillon::shader::Program vp, pp;
  if (!quillon::shader::Translate(vt.data(), vt.size(), &vp, error)) return false;
  if (!quillon::shader::Translate(pt.data(), pt.size(), &pp, error)) return false;
  GLuint vsh = Compile(GL_VERTEX_SHADER, quillon::shader::VertexSourceFor(vp, pp), error);
  if (!vsh) return false;
  GLuint fsh = Compile(GL_FRAGMENT_SHADER, pp.glsl, error);
  if (!fsh) return false;
  GLuint prog = glCreateProgram();
  glAttachShader(prog, vsh);
  glAttachShader(prog, fsh);
  glLinkProgram(prog);
  glDeleteShader(vsh);
  glDeleteShader(fsh);
  GLint linked = 0;
  glGetProgramiv(prog, GL_LINK_STATUS, &linked);
  if (!linked) {
    char log[4096];
    glGetProgramInfoLog(prog, sizeof log, nullptr, log);
    *error = std::string("link: ") + log;
    glDeleteProgram(prog);
    return false;
  }
  glUseProgram(prog);
  auto loc = [&](const std::string& n) { return glGetUniformLocation(prog, n.c_str()); };
  for (auto& [r, v] : u.vc) glUniform4fv(loc("vc[" + std::to_string(r) + "]"), 1, v.data());
  for (auto& [r, v] : u.pc) glUniform4fv(loc("pc[" + std::to_string(r) + "]"), 1, v.data());
  for (auto& [r, v] : u.vi) glUniform4iv(loc("vi[" + std::to_string(r) + "]"), 1, v.data());
  for (auto& [r, v] : u.pi) glUniform4iv(loc("pi[" + std::to_string(r) + "]"), 1, v.data());
  for (auto& [r, v] : u.vb) glUniform1i(loc("vb[" + std::to_string(r) + "]"), v);
  for (auto& [r, v] : u.pb) glUniform1i(loc("pb[" + std::to_string(r) + "]"), v);
  glUniform4f(loc("q_posfix"), 0.0f, 0.0f, 0.0f, 0.0f);  // pixel centres are not under test here
  glUniform2f(loc("q_zfix"), 2.0f, -1.0f);
  glUniform1f(loc("q_frontsign"), u.frontSign);
  for (auto& s : pp.samplers) glUniform1i(loc("ps_s" + std::to_string(s.reg)), s.reg);
  for (auto& s : vp.samplers) glUniform1i(loc("vs_s" + std::to_string(s.reg)), 16 + s.reg);
  // Constant attributes for the inputs other than position: location n gets (n, n+1, n+2, n+3) / 8.
  for (auto& in : vp.inputs)
    if (in.reg != 0)
      glVertexAttrib4f(in.reg, in.reg / 8.0f, (in.reg + 1) / 8.0f, (in.reg + 2) / 8.0f, (in.reg + 3) / 8.0f);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glClearColor(kClear, kClear, kClear, kClear);
  glClear(GL_COLOR_BUFFER_BIT);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  for (int i = 0; i < 4; ++i) {
    pixels_[i].assign(kSize * kSize * 4, 0.0f);
    glReadBuffer(GL_COLOR_ATTACHMENT0 + i);
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_FLOAT, pixels_[i].data());
  }
  glDeleteProgram(prog);
  GLenum err = glGetError();
  if (err != GL_NO_ERROR) {
    *error = "GL error " + std::to_string(err);
    return false;
  }
  return true;
}

Vec4 GlRunner::Pixel(int x, int y, int target) const {
  const float* p = &pixels_[target][(y * kSize + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

void GlRunner::Texture2D(int unit, const Vec4 (&t)[2][2], bool mips) {
  GLuint tex;
  glGenTextures(1, &tex);
  glActiveTexture(GL_TEXTURE0 + unit);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, 2, 2, 0, GL_RGBA, GL_FLOAT, &t[0][0][0]);
  if (mips) {
    // Level 1 is one texel of its own value, so that a level choice shows in the result.
    const float one[4] = {10, 20, 30, 40};
    glTexImage2D(GL_TEXTURE_2D, 1, GL_RGBA32F, 1, 1, 0, GL_RGBA, GL_FLOAT, one);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
  } else {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glActiveTexture(GL_TEXTURE0);
}

void GlRunner::TextureCube(int unit) {
  GLuint tex;
  glGenTextures(1, &tex);
  glActiveTexture(GL_TEXTURE0 + unit);
  glBindTexture(GL_TEXTURE_CUBE_MAP, tex);
  for (int f = 0; f < 6; ++f) {
    // Face f is filled with (f, f, f, 1).
    float texel[4] = {float(f), float(f), float(f), 1.0f};
    glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, 0, GL_RGBA32F, 1, 1, 0, GL_RGBA, GL_FLOAT, texel);
  }
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glActiveTexture(GL_TEXTURE0);
}

void GlRunner::TextureVolume(int unit) {
  GLuint tex;
  glGenTextures(1, &tex);
  glActiveTexture(GL_TEXTURE0 + unit);
  glBindTexture(GL_TEXTURE_3D, tex);
  // 1 x 1 x 2: slice 0 is (1, 0, 0, 1), slice 1 is (0, 1, 0, 1).
  const float data[8] = {1, 0, 0, 1, 0, 1, 0, 1};
  glTexImage3D(GL_TEXTURE_3D, 0, GL_RGBA32F, 1, 1, 2, 0, GL_RGBA, GL_FLOAT, data);
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glActiveTexture(GL_TEXTURE0);
}

}  // namespace shadertest
