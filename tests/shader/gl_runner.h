// Runs translated programs for real: a hidden GL 3.3 core window, a 4 x 4 framebuffer of four
// RGBA32F colour targets, a quad over all of it, and the float results read back.
#pragma once

#include <SDL.h>
#include <epoxy/gl.h>

#include <array>
#include <string>
#include <vector>

#include "assembler.h"
#include "shader/translator.h"

namespace shadertest {

using Vec4 = std::array<float, 4>;

constexpr int kSize = 4;
constexpr float kClear = -7.0f;  // left where a pixel was discarded

struct Uniforms {
  std::vector<std::pair<int, Vec4>> vc, pc;
  std::vector<std::pair<int, std::array<int, 4>>> vi, pi;
  std::vector<std::pair<int, int>> vb, pb;
  float frontSign = 1.0f;
};

class GlRunner {
 public:
  static GlRunner& Get();
  bool ok() const { return ok_; }

  // Assembles both programs, translates, links and draws. Returns false with *error on any failure.
  bool Draw(const std::string& vsAsm, const std::string& psAsm, const Uniforms& u, std::string* error);
  bool DrawTokens(const std::vector<std::uint32_t>& vt, const std::vector<std::uint32_t>& pt,
                  const Uniforms& u, std::string* error);
  // Pixel (x, y) of colour target n, rows counted from the top as the programs see them.
  Vec4 Pixel(int x, int y, int target = 0) const;

  // 2 x 2 RGBA32F texture on unit `unit` with texels t[row][col]; v = 0 is row 0.
  void Texture2D(int unit, const Vec4 (&t)[2][2], bool mips = false);
  void TextureCube(int unit);
  void TextureVolume(int unit);

 private:
  GlRunner();
  bool ok_ = false;
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  GLuint fbo_ = 0, targets_[4] = {}, vao_ = 0, vbo_ = 0;
  std::vector<float> pixels_[4];
};

bool AssembleText(const std::string& text, std::vector<std::uint32_t>* tokens, std::string* error);

}  // namespace shadertest
