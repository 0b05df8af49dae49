// Rendering through the exports on llvmpipe, read back with GetRenderTargetData.
#include <algorithm>
#include <cmath>

#include "d3d/d3d_fixture.h"

namespace d3dtest {
namespace {

constexpr std::uint32_t kClear = 0xFF000000u;

class Render : public Device {
 protected:
  // A managed A8R8G8B8 texture filled row by row from words, row 0 first.
  Handle Texture(int w, int h, const std::vector<std::uint32_t>& texels,
                 std::int32_t format = D3DFMT_A8R8G8B8, const void* raw = nullptr,
                 std::uint32_t rawBytes = 0) {
    Handle t = 0, s = 0;
    EXPECT_EQ(D3D_OK, dev_CreateTexture(dev, w, h, 1, 0, format, D3DPOOL_MANAGED, &t));
    EXPECT_EQ(D3D_OK, tex_GetSurfaceLevel(t, 0, &s));
    if (raw)
      EXPECT_EQ(1, surf_SetData(s, nullptr, rawBytes, raw));
    else
      EXPECT_EQ(1, surf_SetData(s, nullptr, static_cast<std::uint32_t>(texels.size() * 4), texels.data()));
    surf_Release(s);
    textures.push_back(t);
    return t;
  }
  void TearDown() override {
    for (Handle t : textures) tex_Release(t);
    textures.clear();
    Device::TearDown();
  }
  std::vector<Handle> textures;
};

TEST_F(Render, ClockwiseTriangleIsDrawnAndCounterClockwiseCulled) {
  ASSERT_EQ(D3D_OK, dev_Clear(dev, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0));
  UseFlatColour();
  SetColour(1, 0, 0, 1);
  // Left half: clockwise on screen (y down). Right half: the same triangle wound the other way.
  std::vector<Vertex> v = {
      {-0.9f, 0.8f, 0.5f, 1, 0, 0}, {-0.1f, 0.8f, 0.5f, 1, 0, 0}, {-0.5f, -0.8f, 0.5f, 1, 0, 0},
      {0.1f, 0.8f, 0.5f, 1, 0, 0},  {0.5f, -0.8f, 0.5f, 1, 0, 0}, {0.9f, 0.8f, 0.5f, 1, 0, 0},
  };
  ASSERT_EQ(D3D_OK, DrawList(v));
  auto p = ReadBack();
  EXPECT_EQ(0xFF0000u, At(p, kWidth / 4, kHeight / 2));
  EXPECT_EQ(0x000000u, At(p, 3 * kWidth / 4, kHeight / 2));

  // CULL_CW removes the other one; CULL_NONE keeps both.
  dev_Clear(dev, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0);
  dev_SetRenderState(dev, D3DRS_CULLMODE, D3DCULL_CW);
  ASSERT_EQ(D3D_OK, DrawList(v));
  p = ReadBack();
  EXPECT_EQ(0x000000u, At(p, kWidth / 4, kHeight / 2));
  EXPECT_EQ(0xFF0000u, At(p, 3 * kWidth / 4, kHeight / 2));
  dev_SetRenderState(dev, D3DRS_CULLMODE, D3DCULL_NONE);
  ASSERT_EQ(D3D_OK, DrawList(v));
  p = ReadBack();
  EXPECT_EQ(0xFF0000u, At(p, kWidth / 4, kHeight / 2));
  EXPECT_EQ(0xFF0000u, At(p, 3 * kWidth / 4, kHeight / 2));
}

TEST_F(Render, DepthRunsFromZeroToOneWithLessEqualByDefault) {
  ASSERT_EQ(D3D_OK, dev_Clear(dev, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0));
  UseFlatColour();
  // Region A: near then far then equal.
  SetColour(1, 0, 0, 1);
  DrawList(PixelQuad(0, 0, 16, 48, 0.5f));
  SetColour(0, 1, 0, 1);
  DrawList(PixelQuad(0, 0, 16, 48, 0.7f));  // behind: hidden
  SetColour(0, 0, 1, 1);
  DrawList(PixelQuad(0, 16, 16, 48, 0.5f));  // equal depth passes LESSEQUAL
  // Region B: z just below 0 lies in front of the near plane and is clipped; z = 0 is drawn.
  SetColour(1, 1, 1, 1);
  DrawList(PixelQuad(24, 0, 40, 48, -0.1f));
  SetColour(1, 0, 1, 1);
  DrawList(PixelQuad(24, 24, 40, 48, 0.0f));
  // Region C: z = 1 against the cleared 1 passes.
  SetColour(1, 1, 0, 1);
  DrawList(PixelQuad(48, 0, 64, 48, 1.0f));
  auto p = ReadBack();
  EXPECT_EQ(0xFF0000u, At(p, 8, 8));
  EXPECT_EQ(0x0000FFu, At(p, 8, 30));
  EXPECT_EQ(0x000000u, At(p, 32, 8));
  EXPECT_EQ(0xFF00FFu, At(p, 32, 30));
  EXPECT_EQ(0xFFFF00u, At(p, 56, 20));
}

TEST_F(Render, TexelRowZeroIsAtTheTopOfASprite) {
  dev_Clear(dev, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0);
  Handle t = Texture(2, 2, {0xFFFF0000u, 0xFFFF0000u, 0xFF0000FFu, 0xFF0000FFu});
  ASSERT_EQ(D3D_OK, dev_SetTexture(dev, 0, t));
  UseTextured();
  ASSERT_EQ(D3D_OK, DrawList(PixelQuad(0, 0, kWidth, kHeight)));
  auto p = ReadBack();
  EXPECT_EQ(0xFF0000u, At(p, 10, 2));
  EXPECT_EQ(0x0000FFu, At(p, 10, kHeight - 3));
}

TEST_F(Render, RenderToTextureIsUprightWhenSampledBack) {
  Handle rt = 0, rtSurface = 0;
  ASSERT_EQ(D3D_OK,
            dev_CreateTexture(dev, 32, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &rt));
  textures.push_back(rt);
  ASSERT_EQ(D3D_OK, tex_GetSurfaceLevel(rt, 0, &rtSurface));
  ASSERT_EQ(D3D_OK, dev_SetRenderTarget(dev, 0, rtSurface));
  // The back buffer's depth buffer serves the smaller target.
  ASSERT_EQ(D3D_OK, dev_Clear(dev, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FFu, 1.0f, 0));
  UseFlatColour();
  SetColour(1, 0, 0, 1);
  ASSERT_EQ(D3D_OK, DrawList(PixelQuad(0, 0, 32, 16, 0.5f, 32, 32)));
  Handle small = 0;
  ASSERT_EQ(D3D_OK, dev_CreateOffscreenPlainSurface(dev, 32, 32, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &small));
  auto direct = ReadBack(rtSurface, 32, 32, small);
  EXPECT_EQ(0xFF0000u, At(direct, 16, 4, 32));
  EXPECT_EQ(0x0000FFu, At(direct, 16, 28, 32));
  surf_Release(small);

  ASSERT_EQ(D3D_OK, dev_SetRenderTarget(dev, 0, backBuffer));
  dev_Clear(dev, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0);
  ASSERT_EQ(D3D_OK, dev_SetTexture(dev, 0, rt));
  UseTextured();
  ASSERT_EQ(D3D_OK, DrawList(PixelQuad(0, 0, kWidth, kHeight)));
  auto p = ReadBack();
  EXPECT_EQ(0xFF0000u, At(p, 32, 4));
  EXPECT_EQ(0x0000FFu, At(p, 32, kHeight - 4));
  dev_SetTexture(dev, 0, 0);
  EXPECT_EQ(1u, surf_Release(rtSurface));  // the texture itself is still held
}

TEST_F(Render, SpriteAtIntegerPositionsCoversExactlyItsPixels) {
  dev_Clear(dev, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0);
  UseFlatColour();
  SetColour(1, 1, 1, 1);
  ASSERT_EQ(D3D_OK, DrawList(PixelQuad(10, 12, 20, 22)));
  auto p = ReadBack();
  for (int y = 8; y < 26; ++y)
    for (int x = 6; x < 24; ++x) {
      const bool inside = x >= 10 && x < 20 && y >= 12 && y < 22;
      ASSERT_EQ(inside ? 0xFFFFFFu : 0u, At(p, x, y)) << x << "," << y;
    }
}

TEST_F(Render, HalfPixelOffsetMapsEveryTexelToOnePixel) {
  // Direct3D's texel-exact sprite: corners half a pixel up and left of the pixel grid.
  std::vector<std::uint32_t> texels(100);
  for (int j = 0; j < 10; ++j)
    for (int i = 0; i < 10; ++i) texels[j * 10 + i] = 0xFF000000u | (i * 20u) << 16 | (j * 20u) << 8 | 0x80u;
  Handle t = Texture(10, 10, texels);
  dev_Clear(dev, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0);
  dev_SetTexture(dev, 0, t);
  UseTextured();
  ASSERT_EQ(D3D_OK, DrawList(PixelQuad(9.5f, 9.5f, 19.5f, 19.5f)));
  auto p = ReadBack();
  for (int j = 0; j < 10; ++j)
    for (int i = 0; i < 10; ++i)
      ASSERT_EQ(texels[j * 10 + i] & 0xFFFFFFu, At(p, 10 + i, 10 + j)) << i << "," << j;
  EXPECT_EQ(0u, At(p, 9, 12));
  EXPECT_EQ(0u, At(p, 20, 12));
  EXPECT_EQ(0u, At(p, 12, 20));
}

TEST_F(Render, VertexTextureFetchOfAFloatTextureMovesVertices) {
  const float offset[4] = {0.5f, 0.0f, 0.0f, 0.0f};  // half the clip width: 16 pixels
  Handle t = Texture(1, 1, {}, D3DFMT_A32B32G32R32F, offset, sizeof offset);
  ASSERT_EQ(D3D_OK, dev_SetTexture(dev, D3DVERTEXTEXTURESAMPLER0, t));
  Handle vs = VertexShader(
      "vs_3_0\ndcl_position v0\ndcl_texcoord0 v1\ndcl_position o0\ndcl_texcoord0 o1\ndcl_2d s0\n"
      "def c10, 0.5, 0.5, 0, 0\nmov r0, c10\ntexldl r1, r0, s0\nadd o0, v0, r1\nmov o1, v1\n");
  UseFlatColour();
  dev_SetVertexShader(dev, vs);
  SetColour(0, 1, 0, 1);
  dev_Clear(dev, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0);
  ASSERT_EQ(D3D_OK, DrawList(PixelQuad(0, 0, 16, kHeight)));
  auto p = ReadBack();
  EXPECT_EQ(0u, At(p, 8, 20));
  EXPECT_EQ(0x00FF00u, At(p, 24, 20));
  EXPECT_EQ(0u, At(p, 40, 20));
}

// Direct3D's blend equation on 8-bit channels, written out from its definitions.
struct BlendCase {
  const char* name;
  std::uint32_t src, dst, op;
};

float Factor(std::uint32_t f, const float s[4], const float d[4], const float k[4], int c) {
  switch (f) {
    case D3DBLEND_ZERO:
      return 0;
    case D3DBLEND_ONE:
      return 1;
    case D3DBLEND_SRCCOLOR:
      return s[c];
    case D3DBLEND_INVSRCCOLOR:
      return 1 - s[c];
    case D3DBLEND_SRCALPHA:
      return s[3];
    case D3DBLEND_INVSRCALPHA:
      return 1 - s[3];
    case D3DBLEND_DESTALPHA:
      return d[3];
    case D3DBLEND_INVDESTALPHA:
      return 1 - d[3];
    case D3DBLEND_DESTCOLOR:
      return d[c];
    case D3DBLEND_INVDESTCOLOR:
      return 1 - d[c];
    case D3DBLEND_SRCALPHASAT:
      return c == 3 ? 1 : std::min(s[3], 1 - d[3]);
    case D3DBLEND_BLENDFACTOR:
      return k[c];
    case D3DBLEND_INVBLENDFACTOR:
      return 1 - k[c];
    default:
      return -1;
  }
}

class Blend : public Render, public ::testing::WithParamInterface<BlendCase> {};

TEST_P(Blend, MatchesTheBlendEquation) {
  const BlendCase& bc = GetParam();
  Handle rt = 0, surface = 0;
  ASSERT_EQ(D3D_OK, dev_CreateTexture(dev, kWidth, kHeight, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                      D3DPOOL_DEFAULT, &rt));
  textures.push_back(rt);
  ASSERT_EQ(D3D_OK, tex_GetSurfaceLevel(rt, 0, &surface));
  dev_SetRenderTarget(dev, 0, surface);
  const std::uint32_t dstWord = 0x804080C0u;  // a 0.5, r 0.25, g 0.5, b 0.75
  const std::uint32_t factorWord = 0x40FF8020u;
  const float d[4] = {0x40 / 255.0f, 0x80 / 255.0f, 0xC0 / 255.0f, 0x80 / 255.0f};
  const float s[4] = {1.0f, 0.5f, 0.0f, 0.25f};
  const float k[4] = {1.0f, 0x80 / 255.0f, 0x20 / 255.0f, 0x40 / 255.0f};
  dev_Clear(dev, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, dstWord, 1.0f, 0);
  UseFlatColour();
  SetColour(s[0], s[1], s[2], s[3]);
  dev_SetRenderState(dev, D3DRS_ALPHABLENDENABLE, 1);
  dev_SetRenderState(dev, D3DRS_SRCBLEND, bc.src);
  dev_SetRenderState(dev, D3DRS_DESTBLEND, bc.dst);
  dev_SetRenderState(dev, D3DRS_BLENDOP, bc.op);
  dev_SetRenderState(dev, D3DRS_BLENDFACTOR, factorWord);
  ASSERT_EQ(D3D_OK, DrawList(PixelQuad(0, 0, kWidth, kHeight)));
  std::vector<std::uint32_t> p(kWidth * kHeight);
  ASSERT_EQ(D3D_OK, dev_GetRenderTargetData(dev, surface, readBack));
  surf_GetData(readBack, nullptr, kWidth * kHeight * 4, p.data());
  surf_Release(surface);
  const std::uint32_t got = p[20 * kWidth + 20];
  const int shifts[4] = {16, 8, 0, 24};
  for (int c = 0; c < 4; ++c) {
    float fs = Factor(bc.src, s, d, k, c), fd = Factor(bc.dst, s, d, k, c);
    float r;
    switch (bc.op) {
      case D3DBLENDOP_SUBTRACT:
        r = s[c] * fs - d[c] * fd;
        break;
      case D3DBLENDOP_REVSUBTRACT:
        r = d[c] * fd - s[c] * fs;
        break;
      case D3DBLENDOP_MIN:
        r = std::min(s[c], d[c]);
        break;
      case D3DBLENDOP_MAX:
        r = std::max(s[c], d[c]);
        break;
      default:
        r = s[c] * fs + d[c] * fd;
        break;
    }
    const float expected = std::clamp(r, 0.0f, 1.0f) * 255.0f;
    const float actual = static_cast<float>((got >> shifts[c]) & 0xFF);
    EXPECT_NEAR(expected, actual, 1.6f) << bc.name << " channel " << c;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, Blend,
    ::testing::Values(BlendCase{"one_zero", D3DBLEND_ONE, D3DBLEND_ZERO, D3DBLENDOP_ADD},
                      BlendCase{"alpha", D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD},
                      BlendCase{"additive", D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_ADD},
                      BlendCase{"modulate", D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, D3DBLENDOP_ADD},
                      BlendCase{"srccolor", D3DBLEND_SRCCOLOR, D3DBLEND_INVSRCCOLOR, D3DBLENDOP_ADD},
                      BlendCase{"destalpha", D3DBLEND_DESTALPHA, D3DBLEND_INVDESTALPHA, D3DBLENDOP_ADD},
                      BlendCase{"invdestcolor", D3DBLEND_INVDESTCOLOR, D3DBLEND_ONE, D3DBLENDOP_ADD},
                      BlendCase{"alphasat", D3DBLEND_SRCALPHASAT, D3DBLEND_ONE, D3DBLENDOP_ADD},
                      BlendCase{"blendfactor", D3DBLEND_BLENDFACTOR, D3DBLEND_INVBLENDFACTOR, D3DBLENDOP_ADD},
                      BlendCase{"subtract", D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_SUBTRACT},
                      BlendCase{"revsubtract", D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_REVSUBTRACT},
                      BlendCase{"min", D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_MIN},
                      BlendCase{"max", D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_MAX}),
    [](const ::testing::TestParamInfo<BlendCase>& i) { return std::string(i.param.name); });

TEST_F(Render, BothSrcAlphaSetsBothFactors) {
  dev_Clear(dev, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FFu, 1.0f, 0);
  UseFlatColour();
  SetColour(1, 0, 0, 0.25f);
  dev_SetRenderState(dev, D3DRS_ALPHABLENDENABLE, 1);
  dev_SetRenderState(dev, D3DRS_SRCBLEND, D3DBLEND_BOTHSRCALPHA);
  dev_SetRenderState(dev, D3DRS_DESTBLEND, D3DBLEND_ONE);  // ignored
  DrawList(PixelQuad(0, 0, kWidth, kHeight));
  auto p = ReadBack();
  const std::uint32_t c = At(p, 5, 5);
  EXPECT_NEAR(64, static_cast<int>(c >> 16), 2);
  EXPECT_NEAR(191, static_cast<int>(c & 0xFF), 2);
}

TEST_F(Render, BorderAddressingReturnsTheBorderColour) {
  Handle t = Texture(2, 2, {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu});
  dev_SetTexture(dev, 0, t);
  UseTextured();
  auto quad = PixelQuad(0, 0, kWidth, kHeight);
  for (Vertex& v : quad) {
    v.u = v.u * 0.5f + 1.25f;  // u from 1.25 to 1.75: outside the texture
  }
  dev_Clear(dev, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0);
  dev_SetSamplerState(dev, 0, D3DSAMP_BORDERCOLOR, 0xFF00FF00u);
  dev_SetSamplerState(dev, 0, D3DSAMP_ADDRESSU, D3DTADDRESS_BORDER);
  dev_SetSamplerState(dev, 0, D3DSAMP_ADDRESSV, D3DTADDRESS_BORDER);
  ASSERT_EQ(D3D_OK, DrawList(quad));
  auto p = ReadBack();
  EXPECT_EQ(0x00FF00u, At(p, 30, 20));
  // Wrapping (the default) repeats the texture instead.
  dev_SetSamplerState(dev, 0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
  dev_SetSamplerState(dev, 0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
  ASSERT_EQ(D3D_OK, DrawList(quad));
  p = ReadBack();
  EXPECT_EQ(0xFFFFFFu, At(p, 30, 20));
}

TEST_F(Render, AlphaTestDiscardsBelowTheReference) {
  dev_Clear(dev, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0);
  UseFlatColour();
  dev_SetRenderState(dev, D3DRS_ALPHATESTENABLE, 1);
  dev_SetRenderState(dev, D3DRS_ALPHAREF, 0x80);
  dev_SetRenderState(dev, D3DRS_ALPHAFUNC, D3DCMP_GREATER);
  SetColour(1, 0, 0, 0.25f);
  DrawList(PixelQuad(0, 0, 32, kHeight));
  SetColour(0, 1, 0, 0.75f);
  DrawList(PixelQuad(32, 0, 64, kHeight));
  auto p = ReadBack();
  EXPECT_EQ(0u, At(p, 16, 20));
  EXPECT_EQ(0x00FF00u, At(p, 48, 20));
}

TEST_F(Render, ColourWriteMaskClipPlaneAndStencil) {
  UseFlatColour();
  // Colour write: red only.
  dev_Clear(dev, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, kClear, 1.0f, 0);
  dev_SetRenderState(dev, D3DRS_COLORWRITEENABLE, 1);
  SetColour(1, 1, 1, 1);
  DrawList(PixelQuad(0, 0, kWidth, 16));
  dev_SetRenderState(dev, D3DRS_COLORWRITEENABLE, 0xF);
  // Clip plane x >= 0 in clip space: only the right half of this band.
  const float plane[4] = {1, 0, 0, 0};
  dev_SetClipPlane(dev, 0, plane);
  dev_SetRenderState(dev, D3DRS_CLIPPLANEENABLE, 1);
  SetColour(0, 1, 0, 1);
  DrawList(PixelQuad(0, 16, kWidth, 32));
  dev_SetRenderState(dev, D3DRS_CLIPPLANEENABLE, 0);
  // Stencil: mark the left half, then draw only where marked.
  dev_SetRenderState(dev, D3DRS_STENCILENABLE, 1);
  dev_SetRenderState(dev, D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
  dev_SetRenderState(dev, D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
  dev_SetRenderState(dev, D3DRS_STENCILREF, 1);
  dev_SetRenderState(dev, D3DRS_COLORWRITEENABLE, 0);
  DrawList(PixelQuad(0, 32, 32, 48));
  dev_SetRenderState(dev, D3DRS_COLORWRITEENABLE, 0xF);
  dev_SetRenderState(dev, D3DRS_STENCILFUNC, D3DCMP_EQUAL);
  dev_SetRenderState(dev, D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
  SetColour(0, 0, 1, 1);
  DrawList(PixelQuad(0, 32, kWidth, 48));
  auto p = ReadBack();
  EXPECT_EQ(0xFF0000u, At(p, 20, 8));
  EXPECT_EQ(0u, At(p, 10, 24));
  EXPECT_EQ(0x00FF00u, At(p, 50, 24));
  EXPECT_EQ(0x0000FFu, At(p, 10, 40));
  EXPECT_EQ(0u, At(p, 50, 40));
}

// A list large enough for the device to send in parts on a software renderer: every triangle is
// drawn, in order. Triangle i covers only the centre of pixel i mod 3072 and carries its layer
// i / 3072 in red, so each pixel shows the last layer that reached it; 90,000 triangles leave
// layer 29 on the first 912 pixels and 28 on the rest. The same with the parts turned off.
TEST_F(Render, LargeIndexedListsDrawEveryTriangleInOrder) {
  constexpr int kPixels = kWidth * kHeight;
  constexpr int kTriangles = 90000;
  for (const char* split : {"1", "0"}) {
    SCOPED_TRACE(std::string("QUILLON_SPLIT_DRAWS=") + split);
    setenv("QUILLON_SPLIT_DRAWS", split, 1);
    Close();
    Open(D3DMULTISAMPLE_NONE);
    unsetenv("QUILLON_SPLIT_DRAWS");
    const Handle vs = VertexShader(
        "vs_3_0\ndcl_position v0\ndcl_texcoord0 v1\ndcl_position o0\ndcl_texcoord0 o1\n"
        "mov o0, v0\nmov o1, v1\n");
    const Handle ps =
        PixelShader("ps_3_0\ndcl_texcoord0 v0\ndef c1, 0, 0, 0, 1\nmov r0, c1\nmov r0.xy, v0\nmov oC0, r0\n");
    UsePositionTexcoord();
    dev_SetVertexShader(dev, vs);
    dev_SetPixelShader(dev, ps);
    dev_SetRenderState(dev, D3DRS_CULLMODE, D3DCULL_NONE);
    dev_SetRenderState(dev, D3DRS_ZENABLE, 0);
    dev_Clear(dev, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0);
    std::vector<Vertex> vertices;
    vertices.reserve(kTriangles * 3);
    for (int i = 0; i < kTriangles; ++i) {
      const int p = i % kPixels, x = p % kWidth, y = p / kWidth;
      const int layer = i / kPixels;  // the triangles over one pixel, numbered
      const float u = static_cast<float>(layer * 8) / 255.0f, v = static_cast<float>(p % 256) / 255.0f;
      // Legs of 1.8 pixels from the pixel's top-left corner: its centre inside, its neighbours' out.
      auto cx = [](float px) { return px / kWidth * 2.0f - 1.0f; };
      auto cy = [](float py) { return 1.0f - py / kHeight * 2.0f; };
      const float l = static_cast<float>(x) - 0.5f, t = static_cast<float>(y) - 0.5f;
      vertices.push_back({cx(l), cy(t), 0.5f, 1, u, v});
      vertices.push_back({cx(l + 1.8f), cy(t), 0.5f, 1, u, v});
      vertices.push_back({cx(l), cy(t + 1.8f), 0.5f, 1, u, v});
    }
    std::vector<std::uint32_t> indices(vertices.size());
    for (std::size_t k = 0; k < indices.size(); ++k) indices[k] = static_cast<std::uint32_t>(k);
    Handle vb = 0, ib = 0;
    ASSERT_EQ(D3D_OK,
              dev_CreateVertexBuffer(dev, static_cast<std::uint32_t>(vertices.size() * sizeof(Vertex)), 0, 0,
                                     D3DPOOL_MANAGED, &vb));
    ASSERT_EQ(1, vb_SetData(vb, 0, static_cast<std::uint32_t>(vertices.size() * sizeof(Vertex)),
                            vertices.data(), 0));
    ASSERT_EQ(D3D_OK, dev_CreateIndexBuffer(dev, static_cast<std::uint32_t>(indices.size() * 4), 0,
                                            D3DFMT_INDEX32, D3DPOOL_MANAGED, &ib));
    ASSERT_EQ(1, ib_SetData(ib, 0, static_cast<std::uint32_t>(indices.size() * 4), indices.data(), 0));
    dev_SetStreamSource(dev, 0, vb, 0, sizeof(Vertex));
    dev_SetIndices(dev, ib);
    ASSERT_EQ(D3D_OK, dev_DrawIndexedPrimitive(dev, D3DPT_TRIANGLELIST, 0, 0, kTriangles * 3, 0, kTriangles));
    const auto pixels = ReadBack();
    int wrong = 0;
    for (int p = 0; p < kPixels && wrong < 5; ++p) {
      const int layer = p < kTriangles % kPixels ? kTriangles / kPixels : kTriangles / kPixels - 1;
      const std::uint32_t c = At(pixels, p % kWidth, p / kWidth);
      const int red = static_cast<int>(c >> 16), green = static_cast<int>((c >> 8) & 255);
      if (std::abs(red - layer * 8) > 1 || std::abs(green - p % 256) > 1) {
        ADD_FAILURE() << "pixel " << p << ": red " << red << " (layer " << layer << " wants " << layer * 8
                      << "), green " << green << " (wants " << p % 256 << ")";
        ++wrong;
      }
    }
    dev_SetIndices(dev, 0);
    dev_SetStreamSource(dev, 0, 0, 0, 0);
    ib_Release(ib);
    vb_Release(vb);
  }
}

// A depth-only clear keeps the stencil: what draws marked, and what a stencil clear set, both
// before and after the target changes and comes back.
TEST_F(Render, DepthOnlyClearKeepsTheStencil) {
  UseFlatColour();
  Handle target = 0, surface = 0;
  ASSERT_EQ(D3D_OK, dev_CreateTexture(dev, kWidth, kHeight, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                      D3DPOOL_DEFAULT, &target));
  ASSERT_EQ(D3D_OK, tex_GetSurfaceLevel(target, 0, &surface));
  auto drawWhereStencilIs = [&](std::uint32_t ref) {
    dev_SetRenderState(dev, D3DRS_STENCILENABLE, 1);
    dev_SetRenderState(dev, D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    dev_SetRenderState(dev, D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    dev_SetRenderState(dev, D3DRS_STENCILREF, ref);
    SetColour(0, 0, 1, 1);
    DrawList(PixelQuad(0, 0, kWidth, kHeight));
    dev_SetRenderState(dev, D3DRS_STENCILENABLE, 0);
  };
  // A stencil clear to 5, a depth-only clear, a draw elsewhere: the stencil is still 5.
  dev_Clear(dev, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, kClear, 1.0f, 5);
  dev_Clear(dev, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  dev_SetRenderTarget(dev, 0, surface);
  dev_Clear(dev, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0);
  dev_SetRenderTarget(dev, 0, backBuffer);
  dev_Clear(dev, D3DCLEAR_ZBUFFER, 0, 0.5f, 0);
  drawWhereStencilIs(5);
  auto p = ReadBack();
  EXPECT_EQ(0x0000FFu, At(p, 10, 10));
  EXPECT_EQ(0x0000FFu, At(p, 50, 40));
  // Draws mark the left half with 7; depth-only clears follow; only the left half passes 7.
  dev_Clear(dev, D3DCLEAR_TARGET, kClear, 1.0f, 0);
  dev_SetRenderState(dev, D3DRS_STENCILENABLE, 1);
  dev_SetRenderState(dev, D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
  dev_SetRenderState(dev, D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
  dev_SetRenderState(dev, D3DRS_STENCILREF, 7);
  dev_SetRenderState(dev, D3DRS_COLORWRITEENABLE, 0);
  DrawList(PixelQuad(0, 0, 32, kHeight));
  dev_SetRenderState(dev, D3DRS_COLORWRITEENABLE, 0xF);
  dev_SetRenderState(dev, D3DRS_STENCILENABLE, 0);
  dev_Clear(dev, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  dev_Clear(dev, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  drawWhereStencilIs(7);
  p = ReadBack();
  EXPECT_EQ(0x0000FFu, At(p, 10, 24));
  EXPECT_EQ(0u, At(p, 50, 24));
  surf_Release(surface);
  tex_Release(target);
}

TEST_F(Render, IndexedStripsFansAndSixteenAndThirtyTwoBitIndices) {
  UseFlatColour();
  SetColour(1, 1, 0, 1);
  dev_Clear(dev, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0);
  auto q = PixelQuad(0, 0, 32, 24);  // tl, tr, bl, bl, tr, br
  const Vertex strip[4] = {q[0], q[1], q[2], q[5]};
  Handle vb = 0, ib16 = 0, ib32 = 0;
  ASSERT_EQ(D3D_OK, dev_CreateVertexBuffer(dev, sizeof strip, 0, 0, D3DPOOL_MANAGED, &vb));
  ASSERT_EQ(1, vb_SetData(vb, 0, sizeof strip, strip, 0));
  const std::uint16_t i16[4] = {0, 1, 2, 3};
  const std::uint32_t i32[4] = {0, 1, 3, 2};  // a fan: tl, tr, br, bl
  ASSERT_EQ(D3D_OK, dev_CreateIndexBuffer(dev, sizeof i16, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib16));
  ASSERT_EQ(D3D_OK, dev_CreateIndexBuffer(dev, sizeof i32, 0, D3DFMT_INDEX32, D3DPOOL_MANAGED, &ib32));
  ib_SetData(ib16, 0, sizeof i16, i16, 0);
  ib_SetData(ib32, 0, sizeof i32, i32, 0);
  dev_SetStreamSource(dev, 0, vb, 0, sizeof(Vertex));
  dev_SetIndices(dev, ib16);
  dev_SetRenderState(dev, D3DRS_CULLMODE, D3DCULL_NONE);
  ASSERT_EQ(D3D_OK, dev_DrawIndexedPrimitive(dev, D3DPT_TRIANGLESTRIP, 0, 0, 4, 0, 2));
  // The same quad moved right through the base vertex of a second copy in the buffer.
  dev_SetIndices(dev, ib32);
  ASSERT_EQ(D3D_OK, dev_DrawPrimitive(dev, D3DPT_TRIANGLESTRIP, 0, 2));
  auto p = ReadBack();
  EXPECT_EQ(0xFFFF00u, At(p, 16, 12));
  EXPECT_EQ(0u, At(p, 48, 12));
  dev_Clear(dev, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0);
  ASSERT_EQ(D3D_OK, dev_DrawIndexedPrimitive(dev, D3DPT_TRIANGLEFAN, 0, 0, 4, 0, 2));
  p = ReadBack();
  EXPECT_EQ(0xFFFF00u, At(p, 16, 12));
  EXPECT_EQ(0xFFFF00u, At(p, 30, 22));
  dev_Clear(dev, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0);
  const std::uint16_t up[6] = {0, 1, 2, 2, 1, 3};
  ASSERT_EQ(D3D_OK, dev_DrawIndexedPrimitiveUp(dev, D3DPT_TRIANGLELIST, 0, 4, 2, up, D3DFMT_INDEX16, strip,
                                               sizeof(Vertex)));
  p = ReadBack();
  EXPECT_EQ(0xFFFF00u, At(p, 16, 12));
  dev_SetStreamSource(dev, 0, 0, 0, 0);
  dev_SetIndices(dev, 0);
  vb_Release(vb);
  ib_Release(ib16);
  ib_Release(ib32);
}

// Each format sampled back: its memory layout and the values Direct3D gives missing channels.
struct FormatCase {
  const char* name;
  std::int32_t format;
  std::vector<std::uint8_t> texel;
  std::uint32_t rgb, alpha;  // expected colour and alpha, 8 bits each
};

class Formats : public Render, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(Formats, SampleAsDirect3DDefinesThem) {
  const FormatCase& fc = GetParam();
  Handle t = Texture(1, 1, {}, fc.format, fc.texel.data(), static_cast<std::uint32_t>(fc.texel.size()));
  dev_SetTexture(dev, 0, t);
  UseTextured();
  Handle alphaPs = PixelShader("ps_3_0\ndcl_texcoord0 v0.xy\ndcl_2d s0\ntexld r0, v0, s0\nmov oC0, r0.w\n");
  dev_Clear(dev, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0);
  DrawList(PixelQuad(0, 0, 32, kHeight));
  dev_SetPixelShader(dev, alphaPs);
  DrawList(PixelQuad(32, 0, 64, kHeight));
  auto p = ReadBack();
  const std::uint32_t got = At(p, 10, 10), alpha = At(p, 40, 10) & 0xFF;
  for (int shift : {16, 8, 0})
    EXPECT_NEAR(static_cast<int>((fc.rgb >> shift) & 0xFF), static_cast<int>((got >> shift) & 0xFF), 1)
        << fc.name << " channel at bit " << shift;
  EXPECT_NEAR(static_cast<int>(fc.alpha), static_cast<int>(alpha), 1) << fc.name;
}

std::vector<std::uint8_t> FloatBytes(std::initializer_list<float> v) {
  std::vector<std::uint8_t> b(v.size() * 4);
  std::memcpy(b.data(), std::data(v), b.size());
  return b;
}

INSTANTIATE_TEST_SUITE_P(
    Textures, Formats,
    ::testing::Values(FormatCase{"A8R8G8B8", D3DFMT_A8R8G8B8, {0x10, 0x20, 0x30, 0x40}, 0x302010, 0x40},
                      FormatCase{"X8R8G8B8", D3DFMT_X8R8G8B8, {0x10, 0x20, 0x30, 0x00}, 0x302010, 0xFF},
                      FormatCase{"R5G6B5", D3DFMT_R5G6B5, {0x00, 0xF8}, 0xFF0000, 0xFF},
                      FormatCase{"A8", D3DFMT_A8, {0x80}, 0x000000, 0x80},
                      FormatCase{"L8", D3DFMT_L8, {0x80}, 0x808080, 0xFF},
                      FormatCase{"A8L8", D3DFMT_A8L8, {0x40, 0xC0}, 0x404040, 0xC0},
                      FormatCase{"A32B32G32R32F", D3DFMT_A32B32G32R32F,
                                 FloatBytes({0.25f, 0.5f, 0.75f, 1.0f}), 0x4080BF, 0xFF}),
    [](const ::testing::TestParamInfo<FormatCase>& i) { return std::string(i.param.name); });

TEST_F(Render, EachMipLevelHoldsItsOwnTexels) {
  Handle t = 0;
  ASSERT_EQ(D3D_OK, dev_CreateTexture(dev, 4, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t));
  textures.push_back(t);
  const std::uint32_t colours[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
  for (std::uint32_t level = 0; level < 3; ++level) {
    Handle s = 0;
    ASSERT_EQ(D3D_OK, tex_GetSurfaceLevel(t, level, &s));
    std::vector<std::uint32_t> texels((4u >> level) * (4u >> level), colours[level]);
    ASSERT_EQ(1, surf_SetData(s, nullptr, static_cast<std::uint32_t>(texels.size() * 4), texels.data()));
    surf_Release(s);
  }
  dev_SetTexture(dev, 0, t);
  dev_SetSamplerState(dev, 0, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
  UseTextured();
  for (int level = 0; level < 3; ++level) {
    Handle ps = PixelShader("ps_3_0\ndcl_2d s0\ndef c1, 0.5, 0.5, 0, " + std::to_string(level) +
                            "\ntexldl r0, c1, s0\nmov oC0, r0\n");
    dev_SetPixelShader(dev, ps);
    dev_Clear(dev, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0);
    DrawList(PixelQuad(0, 0, kWidth, kHeight));
    auto p = ReadBack();
    EXPECT_EQ(colours[level] & 0xFFFFFFu, At(p, 5, 5)) << "level " << level;
  }
}

// Vertex colours in each declaration type, passed straight to the pixel.
struct DeclCase {
  const char* name;
  std::uint8_t type;
  std::vector<std::uint8_t> bytes;
  std::uint32_t rgb;
};

class DeclTypes : public Render, public ::testing::WithParamInterface<DeclCase> {};

TEST_P(DeclTypes, FeedTheShaderInputOfTheirUsage) {
  const DeclCase& dc = GetParam();
  const std::uint16_t stride = 16 + 16;
  const D3DVERTEXELEMENT9 elements[] = {
      {0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITION, 0},
      {0, 16, dc.type, 0, D3DDECLUSAGE_COLOR, 0},
      {255, 0, D3DDECLTYPE_UNUSED, 0, 0, 0},
  };
  Handle d = 0;
  ASSERT_EQ(D3D_OK, dev_CreateVertexDeclaration(dev, elements, &d));
  Handle vs = VertexShader(
      "vs_3_0\ndcl_position v0\ndcl_color0 v1\ndcl_position o0\ndcl_color0 o1\nmov o0, v0\nmov o1, v1\n");
  Handle ps = PixelShader("ps_3_0\ndcl_color0 v0\nmov oC0, v0\n");
  const auto quad = PixelQuad(0, 0, kWidth, kHeight);
  std::vector<std::uint8_t> vertices(quad.size() * stride, 0);
  for (std::size_t i = 0; i < quad.size(); ++i) {
    std::memcpy(&vertices[i * stride], &quad[i], 16);
    std::memcpy(&vertices[i * stride + 16], dc.bytes.data(), dc.bytes.size());
  }
  dev_SetVertexDeclaration(dev, d);
  dev_SetVertexShader(dev, vs);
  dev_SetPixelShader(dev, ps);
  dev_Clear(dev, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0);
  ASSERT_EQ(D3D_OK, dev_DrawPrimitiveUp(dev, D3DPT_TRIANGLELIST, 2, vertices.data(), stride));
  auto p = ReadBack();
  const std::uint32_t got = At(p, 20, 20);
  for (int shift : {16, 8, 0})
    EXPECT_NEAR(static_cast<int>((dc.rgb >> shift) & 0xFF), static_cast<int>((got >> shift) & 0xFF), 1)
        << dc.name;
  decl_Release(d);
}

std::vector<std::uint8_t> ShortBytes(std::initializer_list<std::int16_t> v) {
  std::vector<std::uint8_t> b(v.size() * 2);
  std::memcpy(b.data(), std::data(v), b.size());
  return b;
}

INSTANTIATE_TEST_SUITE_P(
    Vertices, DeclTypes,
    ::testing::Values(DeclCase{"D3DCOLOR", D3DDECLTYPE_D3DCOLOR, {0x33, 0x22, 0x11, 0xFF}, 0x112233},
                      DeclCase{"UBYTE4N", D3DDECLTYPE_UBYTE4N, {0x11, 0x22, 0x33, 0xFF}, 0x112233},
                      DeclCase{"FLOAT4", D3DDECLTYPE_FLOAT4, FloatBytes({1.0f, 0.5f, 0.0f, 1.0f}), 0xFF8000},
                      DeclCase{"FLOAT3", D3DDECLTYPE_FLOAT3, FloatBytes({0.0f, 1.0f, 0.5f}), 0x00FF80},
                      DeclCase{"SHORT4N", D3DDECLTYPE_SHORT4N, ShortBytes({32767, 0, 16384, 32767}),
                               0xFF0080},
                      DeclCase{"USHORT4N", D3DDECLTYPE_USHORT4N, ShortBytes({0, -1, 0, -1}), 0x00FF00}),
    [](const ::testing::TestParamInfo<DeclCase>& i) { return std::string(i.param.name); });

TEST_F(Render, VolumeTextureSlicesAreSampledByDepth) {
  Handle vt = 0, vol = 0;
  ASSERT_EQ(D3D_OK, dev_CreateVolumeTexture(dev, 1, 1, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &vt));
  ASSERT_EQ(D3D_OK, vtex_GetVolumeLevel(vt, 0, &vol));
  const std::uint32_t slices[2] = {0xFFFF0000u, 0xFF0000FFu};
  ASSERT_EQ(1, vol_SetData(vol, nullptr, sizeof slices, slices));
  vol_Release(vol);
  dev_SetTexture(dev, 0, vt);
  UseTextured();
  dev_Clear(dev, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0);
  for (int slice = 0; slice < 2; ++slice) {
    Handle ps = PixelShader("ps_3_0\ndcl_volume s0\ndef c1, 0.5, 0.5, " +
                            std::string(slice ? "0.75" : "0.25") + ", 0\ntexld r0, c1, s0\nmov oC0, r0\n");
    dev_SetPixelShader(dev, ps);
    DrawList(PixelQuad(slice * 32.0f, 0, slice * 32.0f + 32, kHeight));
  }
  auto p = ReadBack();
  EXPECT_EQ(0xFF0000u, At(p, 10, 10));
  EXPECT_EQ(0x0000FFu, At(p, 50, 10));
  dev_SetTexture(dev, 0, 0);
  EXPECT_EQ(0u, vtex_Release(vt));
}

TEST_F(Render, Dxt1BlockDecodesWhereTheImplementationHasS3tc) {
  Handle t = 0;
  const HRESULT_ hr = dev_CreateTexture(dev, 4, 4, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &t);
  if (hr == D3DERR_NOTAVAILABLE) GTEST_SKIP() << "no S3TC in this OpenGL";
  ASSERT_EQ(D3D_OK, hr);
  textures.push_back(t);
  Handle s = 0;
  tex_GetSurfaceLevel(t, 0, &s);
  const std::uint8_t block[8] = {0x00, 0xF8, 0x00, 0x00, 0, 0, 0, 0};  // colour 0 pure red everywhere
  ASSERT_EQ(1, surf_SetData(s, nullptr, sizeof block, block));
  surf_Release(s);
  dev_SetTexture(dev, 0, t);
  UseTextured();
  dev_Clear(dev, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0);
  DrawList(PixelQuad(0, 0, kWidth, kHeight));
  auto p = ReadBack();
  EXPECT_EQ(0xFF0000u, At(p, 20, 20));
}

// Point samples at u = 1.25 of a red-blue texture under each addressing mode.
struct AddressCase {
  const char* name;
  std::uint32_t mode;
  std::uint32_t rgb;
};

class Addressing : public Render, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(Addressing, PicksTheTexelOfItsRule) {
  Handle t = Texture(2, 1, {0xFFFF0000u, 0xFF0000FFu});
  dev_SetTexture(dev, 0, t);
  dev_SetSamplerState(dev, 0, D3DSAMP_ADDRESSU, GetParam().mode);
  dev_SetSamplerState(dev, 0, D3DSAMP_BORDERCOLOR, 0xFF00FF00u);
  Handle ps = PixelShader("ps_3_0\ndcl_2d s0\ndef c1, 1.25, 0.5, 0, 0\ntexld r0, c1, s0\nmov oC0, r0\n");
  UseTextured();
  dev_SetPixelShader(dev, ps);
  dev_Clear(dev, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0);
  DrawList(PixelQuad(0, 0, kWidth, kHeight));
  auto p = ReadBack();
  EXPECT_EQ(GetParam().rgb, At(p, 20, 20));
}

INSTANTIATE_TEST_SUITE_P(Samplers, Addressing,
                         ::testing::Values(AddressCase{"wrap", D3DTADDRESS_WRAP, 0xFF0000},
                                           AddressCase{"mirror", D3DTADDRESS_MIRROR, 0x0000FF},
                                           AddressCase{"clamp", D3DTADDRESS_CLAMP, 0x0000FF},
                                           AddressCase{"border", D3DTADDRESS_BORDER, 0x00FF00}),
                         [](const ::testing::TestParamInfo<AddressCase>& i) {
                           return std::string(i.param.name);
                         });

TEST_F(Render, MaxMipLevelAndLinearFilteringAreApplied) {
  Handle t = 0;
  ASSERT_EQ(D3D_OK, dev_CreateTexture(dev, 2, 2, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t));
  textures.push_back(t);
  const std::uint32_t level0[4] = {0xFF000000u, 0xFFFFFFFFu, 0xFF000000u, 0xFFFFFFFFu};
  const std::uint32_t level1 = 0xFF00FF00u;
  Handle s = 0;
  tex_GetSurfaceLevel(t, 0, &s);
  surf_SetData(s, nullptr, sizeof level0, level0);
  surf_Release(s);
  tex_GetSurfaceLevel(t, 1, &s);
  surf_SetData(s, nullptr, 4, &level1);
  surf_Release(s);
  dev_SetTexture(dev, 0, t);
  UseTextured();
  // Halfway between a black and a white texel: point gives one of them, linear the mean.
  Handle ps = PixelShader("ps_3_0\ndcl_2d s0\ndef c1, 0.5, 0.25, 0, 0\ntexld r0, c1, s0\nmov oC0, r0\n");
  dev_SetPixelShader(dev, ps);
  dev_SetSamplerState(dev, 0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  dev_SetSamplerState(dev, 0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  dev_SetSamplerState(dev, 0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  dev_Clear(dev, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0);
  DrawList(PixelQuad(0, 0, kWidth, kHeight));
  auto p = ReadBack();
  EXPECT_NEAR(0x80, static_cast<int>(At(p, 20, 20) & 0xFF), 2);
  // MAXMIPLEVEL 1 keeps sampling off level 0.
  dev_SetSamplerState(dev, 0, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
  dev_SetSamplerState(dev, 0, D3DSAMP_MAXMIPLEVEL, 1);
  DrawList(PixelQuad(0, 0, kWidth, kHeight));
  p = ReadBack();
  EXPECT_EQ(0x00FF00u, At(p, 20, 20));
}

}  // namespace
}  // namespace d3dtest
