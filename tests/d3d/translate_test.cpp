// The tables that turn Direct3D's enumerations into OpenGL's: every listed value, the values around
// each table's ends, and the blend values that only make sense as a pair.
#include <gtest/gtest.h>

#include "d3d/gl_translate.h"

namespace quillon::d3d {
namespace {

struct Row {
  const char* what;
  std::uint32_t d3d;
  GLenum got, want;
};

TEST(Translate, EveryValueAndTheFallbackOnEitherSide) {
  const Row rows[] = {
      {"cmp 0", 0, CompareFunc(0), GL_ALWAYS},
      {"cmp never", D3DCMP_NEVER, CompareFunc(D3DCMP_NEVER), GL_NEVER},
      {"cmp greaterequal", D3DCMP_GREATEREQUAL, CompareFunc(D3DCMP_GREATEREQUAL), GL_GEQUAL},
      {"cmp always", D3DCMP_ALWAYS, CompareFunc(D3DCMP_ALWAYS), GL_ALWAYS},
      {"cmp 9", 9, CompareFunc(9), GL_ALWAYS},
      {"blend 0", 0, BlendFactor(0), GL_ONE},
      {"blend zero", D3DBLEND_ZERO, BlendFactor(D3DBLEND_ZERO), GL_ZERO},
      {"blend srcalphasat", D3DBLEND_SRCALPHASAT, BlendFactor(D3DBLEND_SRCALPHASAT), GL_SRC_ALPHA_SATURATE},
      {"blend bothsrcalpha alone", D3DBLEND_BOTHSRCALPHA, BlendFactor(D3DBLEND_BOTHSRCALPHA), GL_ONE},
      {"blend invblendfactor", D3DBLEND_INVBLENDFACTOR, BlendFactor(D3DBLEND_INVBLENDFACTOR),
       GL_ONE_MINUS_CONSTANT_COLOR},
      {"blend 16", 16, BlendFactor(16), GL_ONE},
      {"blendop add", D3DBLENDOP_ADD, BlendEquation(D3DBLENDOP_ADD), GL_FUNC_ADD},
      {"blendop max", D3DBLENDOP_MAX, BlendEquation(D3DBLENDOP_MAX), GL_MAX},
      {"blendop 6", 6, BlendEquation(6), GL_FUNC_ADD},
      {"stencil keep", D3DSTENCILOP_KEEP, StencilOp(D3DSTENCILOP_KEEP), GL_KEEP},
      {"stencil incrsat", D3DSTENCILOP_INCRSAT, StencilOp(D3DSTENCILOP_INCRSAT), GL_INCR},
      {"stencil decr", D3DSTENCILOP_DECR, StencilOp(D3DSTENCILOP_DECR), GL_DECR_WRAP},
      {"stencil 9", 9, StencilOp(9), GL_KEEP},
      {"address wrap", D3DTADDRESS_WRAP, static_cast<GLenum>(AddressMode(D3DTADDRESS_WRAP)), GL_REPEAT},
      {"address mirroronce", D3DTADDRESS_MIRRORONCE, static_cast<GLenum>(AddressMode(D3DTADDRESS_MIRRORONCE)),
       GL_MIRROR_CLAMP_TO_EDGE},
      {"address 6", 6, static_cast<GLenum>(AddressMode(6)), GL_REPEAT},
      {"address huge", 0xFFFFFFFFu, static_cast<GLenum>(AddressMode(0xFFFFFFFFu)), GL_REPEAT},
  };
  for (const Row& r : rows) EXPECT_EQ(r.got, r.want) << r.what;
}

TEST(Translate, BothSrcAlphaSetsTheDestinationFactorToo) {
  GLenum s = 0, d = 0;
  BlendPair(D3DBLEND_BOTHSRCALPHA, D3DBLEND_ZERO, &s, &d);
  EXPECT_EQ(s, static_cast<GLenum>(GL_SRC_ALPHA));
  EXPECT_EQ(d, static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA));
  BlendPair(D3DBLEND_BOTHINVSRCALPHA, D3DBLEND_ZERO, &s, &d);
  EXPECT_EQ(s, static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA));
  EXPECT_EQ(d, static_cast<GLenum>(GL_SRC_ALPHA));
  BlendPair(D3DBLEND_DESTCOLOR, D3DBLEND_INVDESTALPHA, &s, &d);
  EXPECT_EQ(s, static_cast<GLenum>(GL_DST_COLOR));
  EXPECT_EQ(d, static_cast<GLenum>(GL_ONE_MINUS_DST_ALPHA));
}

TEST(Translate, PrimitiveCountsBecomeVertexCountsWithinWhatADrawTakes) {
  struct Case {
    std::int32_t type;
    std::uint32_t count;
    bool ok;
    GLenum mode;
    std::uint32_t vertices;
  };
  const Case cases[] = {
      {D3DPT_POINTLIST, 5, true, GL_POINTS, 5},
      {D3DPT_LINELIST, 5, true, GL_LINES, 10},
      {D3DPT_LINESTRIP, 5, true, GL_LINE_STRIP, 6},
      {D3DPT_TRIANGLELIST, 5, true, GL_TRIANGLES, 15},
      {D3DPT_TRIANGLESTRIP, 5, true, GL_TRIANGLE_STRIP, 7},
      {D3DPT_TRIANGLEFAN, 5, true, GL_TRIANGLE_FAN, 7},
      {D3DPT_TRIANGLELIST, 0x2AAAAAAA, true, GL_TRIANGLES, 0x7FFFFFFE},
      {D3DPT_TRIANGLELIST, 0x2AAAAAAB, false, 0, 0},  // 2^31 + 1 vertices
      {D3DPT_TRIANGLESTRIP, 0xFFFFFFFFu, false, 0, 0},
      {0, 1, false, 0, 0},
      {7, 1, false, 0, 0},
      {-1, 1, false, 0, 0},
  };
  for (const Case& c : cases) {
    GLenum mode = 0;
    std::uint32_t n = 0;
    ASSERT_EQ(PrimitiveMode(c.type, c.count, &mode, &n), c.ok) << c.type << " x " << c.count;
    if (!c.ok) continue;
    EXPECT_EQ(mode, c.mode) << c.type;
    EXPECT_EQ(n, c.vertices) << c.type;
  }
}

}  // namespace
}  // namespace quillon::d3d
