// What the pixel program receives from the vertex program: colours under the flat shade mode, the
// colours of a vs_2_0 program that writes none, ps_3_0 inputs met by semantic whatever their
// register, and the position input that a ps_3_0 program may not declare.
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "d3d/d3d_fixture.h"

namespace d3dtest {
namespace {

constexpr std::uint32_t kClear = 0xFF000000u;

// Position, two colours and a texture coordinate, all float4.
struct ColourVertex {
  float x, y, z, w;
  float c0[4];
  float c1[4];
  float t[4];
};

class Varyings : public Device {
 protected:
  void TearDown() override {
    if (colourDecl) decl_Release(colourDecl);
    colourDecl = 0;
    Device::TearDown();
  }
  void UseColourDeclaration() {
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITION, 0},
        {0, 16, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_COLOR, 0},
        {0, 32, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_COLOR, 1},
        {0, 48, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_TEXCOORD, 0},
        {255, 0, D3DDECLTYPE_UNUSED, 0, 0, 0},
    };
    if (!colourDecl) {
      ASSERT_EQ(D3D_OK, dev_CreateVertexDeclaration(dev, elements, &colourDecl));
    }
    ASSERT_EQ(D3D_OK, dev_SetVertexDeclaration(dev, colourDecl));
  }
  void Use(Handle vs, Handle ps) {
    ASSERT_EQ(D3D_OK, dev_SetVertexShader(dev, vs));
    ASSERT_EQ(D3D_OK, dev_SetPixelShader(dev, ps));
  }
  // Each channel within one step of 8 bits of the expected 0..1 value.
  static ::testing::AssertionResult Rgb(const std::vector<std::uint32_t>& p, int x, int y, float r, float g,
                                        float b) {
    const std::uint32_t c = At(p, x, y);
    const int got[3] = {static_cast<int>((c >> 16) & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                        static_cast<int>(c & 0xFF)};
    const float want[3] = {r * 255.0f, g * 255.0f, b * 255.0f};
    for (int i = 0; i < 3; ++i) {
      if (std::abs(static_cast<float>(got[i]) - want[i]) > 1.5f) {
        return ::testing::AssertionFailure()
               << "pixel (" << x << ", " << y << ") is " << got[0] << ", " << got[1] << ", " << got[2]
               << "; expected " << want[0] << ", " << want[1] << ", " << want[2];
      }
    }
    return ::testing::AssertionSuccess();
  }
  Handle colourDecl = 0;
};

// The four corners of the target. COLOR0 carries red, COLOR1 green, the texture coordinate blue.
const ColourVertex kTopLeft{-1, 1, 0.5f, 1, {1, 0, 0, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}};
const ColourVertex kTopRight{1, 1, 0.5f, 1, {0, 0, 0, 1}, {0, 1, 0, 0}, {1, 0, 0, 0}};
const ColourVertex kBottomLeft{-1, -1, 0.5f, 1, {0.5f, 0, 0, 1}, {0, 0.5f, 0, 0}, {0, 0, 0, 0}};
const ColourVertex kBottomRight{1, -1, 0.5f, 1, {0.25f, 0, 0, 1}, {0, 0.75f, 0, 0}, {1, 0, 0, 0}};

struct ShadeCase {
  const char* name;
  const char* vs;
  const char* ps;
  std::int32_t primitive;
  std::vector<ColourVertex> vertices;
  const ColourVertex* firstOfSecond;  // the first vertex of the lower-right triangle
};

const char kVs2[] =
    "vs_2_0\ndcl_position v0\ndcl_color0 v1\ndcl_color1 v2\ndcl_texcoord0 v3\n"
    "mov oPos, v0\nmov oD0, v1\nmov oD1, v2\nmov oT0, v3\n";
const char kPs2[] = "ps_2_0\ndcl v0\ndcl v1\ndcl t0\nadd r0, v0, v1\nmov r0.z, t0.x\nmov oC0, r0\n";
const char kVs3[] =
    "vs_3_0\ndcl_position v0\ndcl_color0 v1\ndcl_color1 v2\ndcl_texcoord0 v3\n"
    "dcl_position o0\ndcl_color0 o1\ndcl_color1 o2\ndcl_texcoord0 o3\n"
    "mov o0, v0\nmov o1, v1\nmov o2, v2\nmov o3, v3\n";
const char kPs3[] =
    "ps_3_0\ndcl_color0 v0\ndcl_color1 v1\ndcl_texcoord0 v2\n"
    "add r0, v0, v1\nmov r0.z, v2.x\nmov oC0, r0\n";

void PrintTo(const ShadeCase& c, std::ostream* os) { *os << c.name; }

class FlatShading : public Varyings, public ::testing::WithParamInterface<ShadeCase> {};

// Two clockwise triangles: upper-left (top-left, top-right, bottom-left) and lower-right.
TEST_P(FlatShading, TakesColoursFromTheFirstVertexOfEachTriangle) {
  const ShadeCase& c = GetParam();
  const Handle vs = VertexShader(c.vs), ps = PixelShader(c.ps);
  UseColourDeclaration();
  Use(vs, ps);
  const std::uint32_t triangles = 2;
  auto draw = [&] {
    ASSERT_EQ(D3D_OK, dev_Clear(dev, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0));
    ASSERT_EQ(D3D_OK,
              dev_DrawPrimitiveUp(dev, c.primitive, triangles, c.vertices.data(), sizeof(ColourVertex)));
  };
  // Two pixels of each triangle, and the texture coordinate's blue there (u = x / width).
  struct Probe {
    int x, y;
    bool second;
  };
  const Probe probes[] = {{4, 4, false}, {40, 6, false}, {60, 44, true}, {24, 42, true}};
  auto u = [](int x) { return static_cast<float>(x) / kWidth; };  // pixel centres at integers

  std::uint32_t mode = 0;
  ASSERT_EQ(D3D_OK, dev_GetRenderState(dev, D3DRS_SHADEMODE, &mode));
  EXPECT_EQ(D3DSHADE_GOURAUD, mode);
  draw();
  auto smooth = ReadBack();
  // Gouraud shading blends the corners: the two pixels of a triangle differ in red and green.
  for (int i = 0; i < 4; i += 2) {
    const std::uint32_t a = At(smooth, probes[i].x, probes[i].y) & 0xFFFF00u;
    const std::uint32_t b = At(smooth, probes[i + 1].x, probes[i + 1].y) & 0xFFFF00u;
    EXPECT_NE(a, b) << "triangle " << i / 2 << " is not blended";
  }

  ASSERT_EQ(D3D_OK, dev_SetRenderState(dev, D3DRS_SHADEMODE, D3DSHADE_FLAT));
  draw();
  auto flat = ReadBack();
  for (const Probe& p : probes) {
    const ColourVertex& first = p.second ? *c.firstOfSecond : c.vertices[0];
    EXPECT_TRUE(Rgb(flat, p.x, p.y, first.c0[0] + first.c1[0], first.c0[1] + first.c1[1], u(p.x)))
        << (p.second ? "second" : "first") << " triangle";
  }

  // Back to Gouraud: the blended picture again.
  ASSERT_EQ(D3D_OK, dev_SetRenderState(dev, D3DRS_SHADEMODE, D3DSHADE_GOURAUD));
  draw();
  EXPECT_EQ(smooth, ReadBack());
}

INSTANTIATE_TEST_SUITE_P(
    Programs, FlatShading,
    ::testing::Values(ShadeCase{"vs_2_0_list",
                                kVs2,
                                kPs2,
                                D3DPT_TRIANGLELIST,
                                {kTopLeft, kTopRight, kBottomLeft, kBottomLeft, kTopRight, kBottomRight},
                                &kBottomLeft},
                      ShadeCase{"vs_3_0_list",
                                kVs3,
                                kPs3,
                                D3DPT_TRIANGLELIST,
                                {kTopLeft, kTopRight, kBottomLeft, kBottomLeft, kTopRight, kBottomRight},
                                &kBottomLeft},
                      ShadeCase{"vs_2_0_strip",
                                kVs2,
                                kPs2,
                                D3DPT_TRIANGLESTRIP,
                                {kTopLeft, kTopRight, kBottomLeft, kBottomRight},
                                &kTopRight},
                      ShadeCase{"vs_3_0_strip",
                                kVs3,
                                kPs3,
                                D3DPT_TRIANGLESTRIP,
                                {kTopLeft, kTopRight, kBottomLeft, kBottomRight},
                                &kTopRight}),
    [](const auto& info) { return std::string(info.param.name); });

// A vs_2_0 program that leaves oD0 or oD1 unwritten hands the pixel program (1, 1, 1, 1) there.
TEST_F(Varyings, UnwrittenVs20ColoursReadAsOne) {
  struct Case {
    const char* name;
    const char* vs;
    float v0[3], v1[3];  // what the pixel program reads in v0 and v1
  };
  const Case cases[] = {
      {"neither", "vs_2_0\ndcl_position v0\nmov oPos, v0\n", {1, 1, 1}, {1, 1, 1}},
      {"oD0 only",
       "vs_2_0\ndcl_position v0\ndef c0, 0.25, 0.5, 0.75, 1\nmov oPos, v0\nmov oD0, c0\n",
       {0.25f, 0.5f, 0.75f},
       {1, 1, 1}},
      {"oD1 only",
       "vs_2_0\ndcl_position v0\ndef c0, 0.75, 0, 0.5, 1\nmov oPos, v0\nmov oD1, c0\n",
       {1, 1, 1},
       {0.75f, 0, 0.5f}},
  };
  const Handle readV0 = PixelShader("ps_2_0\ndcl v0\nmov oC0, v0\n");
  const Handle readV1 = PixelShader("ps_2_0\ndcl v1\nmov oC0, v1\n");
  UseColourDeclaration();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Handle vs = VertexShader(c.vs);
    ASSERT_EQ(D3D_OK, dev_Clear(dev, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0));
    // Left half reads v0, right half v1.
    auto half = [](float left, float right) {
      const ColourVertex tl{left, 1, 0.5f, 1, {}, {}, {}}, tr{right, 1, 0.5f, 1, {}, {}, {}},
          bl{left, -1, 0.5f, 1, {}, {}, {}}, br{right, -1, 0.5f, 1, {}, {}, {}};
      return std::vector<ColourVertex>{tl, tr, bl, bl, tr, br};
    };
    const auto left = half(-1, 0), right = half(0, 1);
    Use(vs, readV0);
    ASSERT_EQ(D3D_OK, dev_DrawPrimitiveUp(dev, D3DPT_TRIANGLELIST, 2, left.data(), sizeof(ColourVertex)));
    Use(vs, readV1);
    ASSERT_EQ(D3D_OK, dev_DrawPrimitiveUp(dev, D3DPT_TRIANGLELIST, 2, right.data(), sizeof(ColourVertex)));
    auto p = ReadBack();
    EXPECT_TRUE(Rgb(p, 10, 20, c.v0[0], c.v0[1], c.v0[2]));
    EXPECT_TRUE(Rgb(p, 50, 20, c.v1[0], c.v1[1], c.v1[2]));
  }
}

// Pixel inputs meet vertex outputs by usage and index; the register numbers on either side are
// the programs' own. Decoys carry other values under neighbouring semantics and registers.
TEST_F(Varyings, Ps30InputsMeetVertexOutputsBySemanticNotRegister) {
  const Handle vs = VertexShader(
      "vs_3_0\ndcl_position v0\n"
      "dcl_position o0\ndcl_color0 o1\ndcl_texcoord0 o2\ndcl_texcoord1 o3\ndcl_color1 o4\ndcl_texcoord5 o5\n"
      "def c0, 0.2, 0.4, 0.6, 0.8\ndef c1, 1, 1, 1, 1\n"
      "mov o0, v0\n"
      "mov o1, c0.yyyy\n"    // COLOR0 = 0.4
      "mov o2, c0.wwww\n"    // TEXCOORD0 = 0.8
      "mov o3, c0.xxxx\n"    // TEXCOORD1 = 0.2
      "mov o4, c1\n"         // COLOR1 = 1
      "mov o5, c0.zzzz\n");  // TEXCOORD5 = 0.6
  const Handle ps = PixelShader(
      "ps_3_0\ndcl_texcoord1 v0\ndcl_color0 v3\ndcl_texcoord5 v1\ndef c0, 0, 0, 0, 1\n"
      "mov r0, c0\nmov r0.x, v0.x\nmov r0.y, v3.y\nmov r0.z, v1.z\nmov oC0, r0\n");
  UseColourDeclaration();
  Use(vs, ps);
  ASSERT_EQ(D3D_OK, dev_Clear(dev, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0));
  const std::vector<ColourVertex> quad = {kTopLeft,    kTopRight, kBottomLeft,
                                          kBottomLeft, kTopRight, kBottomRight};
  ASSERT_EQ(D3D_OK, dev_DrawPrimitiveUp(dev, D3DPT_TRIANGLELIST, 2, quad.data(), sizeof(ColourVertex)));
  auto p = ReadBack();
  EXPECT_TRUE(Rgb(p, 10, 10, 0.2f, 0.4f, 0.6f));
  EXPECT_TRUE(Rgb(p, 50, 40, 0.2f, 0.4f, 0.6f));
}

// A pixel program reads its position through vPos; a position input is refused at creation.
TEST_F(Varyings, Ps30PositionInputIsRefused) {
  for (const char* text :
       {"ps_3_0\ndcl_position v0\nmov oC0, v0\n", "ps_3_0\ndcl_position1 v2\nmov oC0, c0\n"}) {
    SCOPED_TRACE(text);
    auto tokens = Assemble(text);
    Handle h = 0xDEAD;
    EXPECT_EQ(D3DERR_INVALIDCALL, dev_CreatePixelShader(dev, tokens.data(), &h));
    EXPECT_EQ(0u, h);
    if (h && h != 0xDEAD) ps_Release(h);
  }
  // vPos itself stays available.
  auto tokens = Assemble("ps_3_0\ndcl vPos.xy\nmov oC0, vPos.xxxx\n");
  Handle h = 0;
  EXPECT_EQ(D3D_OK, dev_CreatePixelShader(dev, tokens.data(), &h));
  ps_Release(h);
}

}  // namespace
}  // namespace d3dtest
