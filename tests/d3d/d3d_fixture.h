// A small device on a hidden window, driven through the exported functions the way Korvel drives
// them, with helpers to assemble programs and read the back buffer.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "assembler.h"
#include "quillon.h"

namespace d3dtest {

constexpr int kWidth = 64;
constexpr int kHeight = 48;

inline std::uint32_t FloatBits(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

class Device : public ::testing::Test {
 protected:
  void SetUp() override { Open(D3DMULTISAMPLE_NONE); }
  void TearDown() override { Close(); }

  void Open(std::int32_t multiSample, std::uint32_t interval = D3DPRESENT_INTERVAL_IMMEDIATE) {
    ASSERT_EQ(0, SDL_InitSubSystem(SDL_INIT_VIDEO)) << SDL_GetError();
    d3d = d3d_Create(&d3dOut);
    ASSERT_NE(0u, d3d) << "no OpenGL 3.3 implementation";
    window = SDL_CreateWindow("d3d test", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(nullptr, window) << SDL_GetError();
    pp = {};
    pp.MultiSampleType = multiSample;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Windowed = 1;
    pp.EnableAutoDepthStencil = 1;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    pp.PresentationInterval = interval;
    ASSERT_EQ(D3D_OK, d3d_CreateDevice(d3d, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev));
    ASSERT_EQ(D3D_OK, dev_GetRenderTarget(dev, 0, &backBuffer));
    ASSERT_EQ(D3D_OK, dev_CreateOffscreenPlainSurface(dev, kWidth, kHeight, D3DFMT_A8R8G8B8,
                                                      D3DPOOL_SYSTEMMEM, &readBack));
  }

  void Close() {
    for (Handle h : shaders) {
      vs_Release(h);  // both shader kinds release the same way
    }
    shaders.clear();
    if (decl) decl_Release(decl);
    decl = 0;
    surf_Release(readBack);
    surf_Release(backBuffer);
    readBack = backBuffer = 0;
    if (dev) {
      EXPECT_EQ(0u, dev_Release(dev));
    }
    dev = 0;
    if (window) SDL_DestroyWindow(window);
    window = nullptr;
    if (d3d) d3d_Release(d3d);
    d3d = 0;
  }

  static std::vector<std::uint32_t> Assemble(const std::string& text) {
    std::vector<std::uint32_t> tokens;
    std::string error;
    EXPECT_TRUE(shaderc::Assemble(text, &tokens, &error)) << error;
    tokens.push_back(0x0000FFFFu);
    return tokens;
  }

  Handle VertexShader(const std::string& text) {
    Handle h = 0;
    auto tokens = Assemble(text);
    EXPECT_EQ(D3D_OK, dev_CreateVertexShader(dev, tokens.data(), &h));
    shaders.push_back(h);
    return h;
  }
  Handle PixelShader(const std::string& text) {
    Handle h = 0;
    auto tokens = Assemble(text);
    EXPECT_EQ(D3D_OK, dev_CreatePixelShader(dev, tokens.data(), &h));
    shaders.push_back(h);
    return h;
  }

  // Position (float4, clip space) and one texture coordinate (float2).
  struct Vertex {
    float x, y, z, w, u, v;
  };
  void UsePositionTexcoord() {
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITION, 0},
        {0, 16, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
        {255, 0, D3DDECLTYPE_UNUSED, 0, 0, 0},
    };
    if (!decl) {
      ASSERT_EQ(D3D_OK, dev_CreateVertexDeclaration(dev, elements, &decl));
    }
    ASSERT_EQ(D3D_OK, dev_SetVertexDeclaration(dev, decl));
  }

  // Pass-through programs: clip-space position, texcoord 0; the pixel colour is c0 or a texture.
  void UseFlatColour() {
    if (!flatVs) {
      flatVs = VertexShader(
          "vs_3_0\ndcl_position v0\ndcl_texcoord0 v1\ndcl_position o0\ndcl_texcoord0 o1\n"
          "mov o0, v0\nmov o1, v1\n");
      flatPs = PixelShader("ps_3_0\nmov oC0, c0\n");
    }
    UsePositionTexcoord();
    dev_SetVertexShader(dev, flatVs);
    dev_SetPixelShader(dev, flatPs);
  }
  void UseTextured(int sampler = 0) {
    if (!texVs) {
      texVs = VertexShader(
          "vs_3_0\ndcl_position v0\ndcl_texcoord0 v1\ndcl_position o0\ndcl_texcoord0 o1\n"
          "mov o0, v0\nmov o1, v1\n");
      texPs = PixelShader("ps_3_0\ndcl_texcoord0 v0.xy\ndcl_2d s" + std::to_string(sampler) +
                          "\ntexld r0, v0, s" + std::to_string(sampler) + "\nmov oC0, r0\n");
    }
    UsePositionTexcoord();
    dev_SetVertexShader(dev, texVs);
    dev_SetPixelShader(dev, texPs);
  }
  void SetColour(float r, float g, float b, float a) {
    const float c[4] = {r, g, b, a};
    ASSERT_EQ(D3D_OK, dev_SetPixelShaderConstantF(dev, 0, c, 1));
  }

  // A quad in pixel coordinates (Direct3D's: pixel centres at integers, y down) as two
  // clockwise triangles of a list.
  static std::vector<Vertex> PixelQuad(float left, float top, float right, float bottom, float z = 0.5f,
                                       int w = kWidth, int h = kHeight) {
    auto cx = [&](float x) { return x / static_cast<float>(w) * 2.0f - 1.0f; };
    auto cy = [&](float y) { return 1.0f - y / static_cast<float>(h) * 2.0f; };
    const Vertex tl{cx(left), cy(top), z, 1, 0, 0}, tr{cx(right), cy(top), z, 1, 1, 0},
        bl{cx(left), cy(bottom), z, 1, 0, 1}, br{cx(right), cy(bottom), z, 1, 1, 1};
    return {tl, tr, bl, bl, tr, br};
  }
  HRESULT_ DrawList(const std::vector<Vertex>& v) {
    return dev_DrawPrimitiveUp(dev, D3DPT_TRIANGLELIST, static_cast<std::uint32_t>(v.size() / 3), v.data(),
                               sizeof(Vertex));
  }

  // The back buffer as A8R8G8B8 words, row 0 at the top.
  std::vector<std::uint32_t> ReadBack(Handle target = 0, int w = kWidth, int h = kHeight, Handle into = 0) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h, 0);
    Handle src = target ? target : backBuffer;
    Handle dst = into ? into : readBack;
    EXPECT_EQ(D3D_OK, dev_GetRenderTargetData(dev, src, dst));
    EXPECT_EQ(1, surf_GetData(dst, nullptr, static_cast<std::uint32_t>(pixels.size() * 4), pixels.data()));
    return pixels;
  }
  static std::uint32_t At(const std::vector<std::uint32_t>& p, int x, int y, int w = kWidth) {
    return p[static_cast<std::size_t>(y) * w + x] & 0x00FFFFFFu;
  }

  Handle d3d = 0, d3dOut = 0, dev = 0, backBuffer = 0, readBack = 0, decl = 0;
  Handle flatVs = 0, flatPs = 0, texVs = 0, texPs = 0;
  std::vector<Handle> shaders;
  SDL_Window* window = nullptr;
  D3DPRESENT_PARAMETERS pp{};
};

}  // namespace d3dtest
