// The world drawn on the real device at 320 x 240 and read back: the terrain's drawn heights
// against GetHeight, the start frame (sky, ground, runway, aircraft and its shadow), the sun where
// the sun direction points, and the culling of the terrain's back faces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "aircraft/cAP.h"
#include "assembler.h"
#include "base/frame_state.h"
#include "base/paths.h"
#include "shell/modMain.h"
#include "world/cLandScape.h"
#include "world/cSky.h"
#include "world/modTex.h"
#include "world_render/scene_harness.h"

extern Direct3DSurface9 BackBufferSurface;
extern Direct3DSurface9 ShadowSurface;

namespace {

constexpr int W = 320, H = 240;

struct Rgb {
  int r, g, b;
};
Rgb At(const std::vector<std::uint32_t>& p, int x, int y) {
  const std::uint32_t c = p[static_cast<std::size_t>(y) * W + x];
  return {static_cast<int>((c >> 16) & 255), static_cast<int>((c >> 8) & 255), static_cast<int>(c & 255)};
}
int Brightness(Rgb c) { return c.r + c.g + c.b; }

std::vector<std::uint32_t> Tokens(const std::string& text) {
  std::vector<std::uint32_t> tokens;
  std::string error;
  EXPECT_TRUE(shaderc::Assemble(text, &tokens, &error)) << error;
  tokens.push_back(0x0000FFFFu);
  return tokens;
}

// Where a world point lands on the 320 x 240 target with the current view (pixel centres at
// integers, rows from the top); false behind the camera.
bool Project(const D3DXVECTOR3& p, int* x, int* y) {
  D3DXMATRIX m;
  ql::MatrixMultiply(&m, &ViewMatrix, &ProjectionMatrix);
  const float cx = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0];
  const float cy = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1];
  const float cw = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3];
  if (cw <= 0) return false;
  *x = static_cast<int>(std::lround((cx / cw + 1) * 0.5 * W));
  *y = static_cast<int>(std::lround((1 - cy / cw) * 0.5 * H));
  return *x >= 0 && *x < W && *y >= 0 && *y < H;
}

class World : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    scene = new worldview::Scene;
    std::string error;
    opened = scene->Open(W, H, 0, &error);
    if (!opened) std::fprintf(stderr, "world scene: %s\n", error.c_str());
  }
  static void TearDownTestSuite() {
    scene->Close();
    delete scene;
    scene = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(opened) << "the world could not be built from " << KORVEL_PROGRAM_DIR;
    Device.SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    scene->StartPosition();
  }
  // The scene pass with a white (empty) shadow target.
  std::vector<std::uint32_t> DrawWithoutShadow(bool withAircraft) {
    Device.SetRenderTarget(0, ShadowSurface);
    Device.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00FFFFFFu, 1.0f, 0);
    Device.SetRenderTarget(0, BackBufferSurface);
    Device.Clear(D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    Device.BeginScene();
    RenderSky(CameraPosition);
    Land().Render(AP().position);
    if (withAircraft) AP().Render();
    Device.EndScene();
    return scene->ReadBack();
  }

  static worldview::Scene* scene;
  static bool opened;
};
worldview::Scene* World::scene = nullptr;
bool World::opened = false;

// ---------------------------------------------------------------- the drawn ground and GetHeight

// The terrain is drawn with the program's own Land vertex program, seen from straight above: 20
// pixels per cell around a chosen point, the height in depth (z = h / 50) and, through the height
// / 50 that the program passes on to the pixel stage (texture coordinate 1's w), colour-coded by a
// test pixel program to 1/65025 of 50 units. Grid points and cell interiors are compared with
// GetHeight; the depth is bracketed by one-pixel quads just above and below the expected height.
class DrawnHeight : public World {
 protected:
  void SetUp() override {
    World::SetUp();
    if (!heightPs) {
      std::vector<std::uint32_t> ps = Tokens(
          "ps_3_0\ndcl_texcoord1 v1\ndef c0, 255, 0.0039215686, 1, 0\n"
          "mul r0.x, v1.w, c0.x\nfrc r0.y, r0.x\nadd r0.x, r0.x, -r0.y\n"
          "mul r1.x, r0.x, c0.y\nmov r1.y, r0.y\nmov r1.zw, c0.ww\nmov oC0, r1\n");
      ql::dev_CreatePixelShader(Device.Ptr(), ps.data(), &heightPs);
      std::vector<std::uint32_t> vs = Tokens("vs_3_0\ndcl_position v0\ndcl_position o0\nmov o0, v0\n");
      ql::dev_CreateVertexShader(Device.Ptr(), vs.data(), &quadVs);
      std::vector<std::uint32_t> flat = Tokens("ps_3_0\ndef c0, 1, 0, 1, 1\nmov oC0, c0\n");
      ql::dev_CreatePixelShader(Device.Ptr(), flat.data(), &quadPs);
      const D3DVERTEXELEMENT9 e[] = {VertexElement(0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITION, 0),
                                     DeclEnd()};
      ql::dev_CreateVertexDeclaration(Device.Ptr(), e, &quadDecl);
      landVs = Device.CreateVertexShader(ProgramPath("\\ShaderCompiler\\Out\\Land.vsh.shader"));
    }
    ASSERT_NE(0u, heightPs);
    ASSERT_NE(0u, quadVs);
  }

  // Draws the terrain around (px, pz) with the real vertex program; the point's own pixel is
  // (160 + 20 fx, 120 - 20 fz).
  std::vector<std::uint32_t> DrawAround(float px, float pz) {
    const D3DXVECTOR4 o = MakeVec4(std::floor(px) - 8, 0, std::floor(pz) - 6, 1);
    // Rows of the grid-local to clip matrix (one dot product each): x 8 cells either side, z 6
    // cells below and above (upward on the screen, so the mesh keeps its clockwise turn seen from
    // above), depth h / 50.
    const float rows[4][4] = {{0.125f, 0, 0, -1}, {0, 0, 1.0f / 6, -1}, {0, 0.02f, 0, 0}, {0, 0, 0, 1}};
    const float zero[4] = {0, 0, 0, 0};
    Device.SetRenderTarget(0, BackBufferSurface);
    Device.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    Device.BeginScene();
    Land().Render(AP().position);  // every state, buffer and texture the terrain pass binds
    Device.SetVertexShaderConstantF(0, &rows[0][0], 4);
    Device.SetVertexShaderConstantF(4, &o.x, 1);
    Device.SetVertexShaderConstantF(5, zero, 1);
    Device.SetVertexShader(landVs);
    ql::dev_SetPixelShader(Device.Ptr(), heightPs);
    Device.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    ql::dev_DrawIndexedPrimitive(Device.Ptr(), D3DPT_TRIANGLELIST, 0, 0, 204269, 0, 406496);
    Device.EndScene();
    return scene->ReadBack();
  }

  // A one-pixel quad at (x, y) with depth z: true when it passes the depth test (LESS).
  bool QuadPasses(int x, int y, float z) {
    const float l = (x - 0.5f) / 160.0f - 1, r = (x + 0.5f) / 160.0f - 1;
    const float t = 1 - (y - 0.5f) / 120.0f, b = 1 - (y + 0.5f) / 120.0f;
    const float v[6][4] = {{l, t, z, 1}, {r, t, z, 1}, {l, b, z, 1},
                           {l, b, z, 1}, {r, t, z, 1}, {r, b, z, 1}};
    Device.BeginScene();
    Device.SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
    Device.SetRenderState(D3DRS_ZWRITEENABLE, 0);
    Device.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    ql::dev_SetVertexDeclaration(Device.Ptr(), quadDecl);
    ql::dev_SetVertexShader(Device.Ptr(), quadVs);
    ql::dev_SetPixelShader(Device.Ptr(), quadPs);
    ql::dev_DrawPrimitiveUp(Device.Ptr(), D3DPT_TRIANGLELIST, 2, v, 16);
    Device.EndScene();
    Device.SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    Device.SetRenderState(D3DRS_ZWRITEENABLE, 1);
    Device.SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    const Rgb c = At(scene->ReadBack(), x, y);
    return c.r == 255 && c.g == 0 && c.b == 255;
  }

  static float Decode(Rgb c) {
    return (static_cast<float>(c.r) + static_cast<float>(c.g) / 255.0f) * 50.0f / 255.0f;
  }

  static Handle heightPs, quadVs, quadPs, quadDecl;
  static Direct3DVertexShader9 landVs;
};
Handle DrawnHeight::heightPs = 0, DrawnHeight::quadVs = 0, DrawnHeight::quadPs = 0, DrawnHeight::quadDecl = 0;
Direct3DVertexShader9 DrawnHeight::landVs;

struct Place {
  const char* what;
  float x, z;
};

// The steepest grid point near (x, z): a slope where a wrong texel or diagonal shows at once.
Place Steepest(const char* what, int x0, int z0) {
  const cLandScape& land = Land();
  float best = -1;
  Place p{what, static_cast<float>(x0), static_cast<float>(z0)};
  for (int z = z0 - 40; z <= z0 + 40; ++z)
    for (int x = x0 - 40; x <= x0 + 40; ++x) {
      const float s = std::fabs(land.GetHeight(x + 1.0f, z + 0.0f) - land.GetHeight(x - 1.0f, z + 0.0f)) +
                      std::fabs(land.GetHeight(x + 0.0f, z + 1.0f) - land.GetHeight(x + 0.0f, z - 1.0f));
      if (s > best) best = s, p.x = static_cast<float>(x), p.z = static_cast<float>(z);
    }
  return p;
}

TEST_F(DrawnHeight, GridPointsAndCellsLieWhereGetHeightSays) {
  const Place places[] = {
      {"home runway threshold", 444, 999},
      {"home runway middle", 380, 1000},
      {"second airport, world x -1920", -1920, 1040},
      {"second airport's edge of the flat", -1905, 1104},
      {"near the wrap of x", 2047, 990},
      Steepest("steepest slope of the main range", 1280, 1000),
      Steepest("steepest slope by the high pass", 1300, 1720),
      Steepest("steepest shore of the sea", 700, 1200),
  };
  // Offsets inside the cell, in twentieths (pixel centres): the grid point, both triangles, the
  // diagonal, and the cell's far edges.
  const int offsets[][2] = {{0, 0}, {5, 15}, {15, 5}, {10, 10}, {0, 10}, {10, 0}, {19, 19}};
  for (const Place& place : places) {
    const std::vector<std::uint32_t> pixels = DrawAround(place.x, place.z);
    for (const auto& off : offsets) {
      const float x = place.x + off[0] / 20.0f, z = place.z + off[1] / 20.0f;
      const int px = 160 + off[0], py = 120 - off[1];
      const float want = Land().GetHeight(x, z);
      EXPECT_NEAR(Decode(At(pixels, px, py)), want, 0.01f) << place.what << " at (" << x << ", " << z << ")";
    }
  }
}

TEST_F(DrawnHeight, DepthOfEachGridPointIsItsHeight) {
  const Place places[] = {
      {"home runway", 400, 1000},
      {"second airport", -1920, 1040},
      Steepest("main range", 1280, 1000),
      Steepest("spur", 1600, 330),
  };
  for (const Place& place : places) {
    const float h = Land().GetHeight(place.x, place.z);
    DrawAround(place.x, place.z);
    // 0.1 units below the expected height the quad is hidden, 0.1 units above it shows.
    EXPECT_TRUE(QuadPasses(160, 120, (h - 0.1f) / 50.0f)) << place.what << " height " << h;
    DrawAround(place.x, place.z);
    EXPECT_FALSE(QuadPasses(160, 120, (h + 0.1f) / 50.0f)) << place.what << " height " << h;
  }
}

// ---------------------------------------------------------------- the start frame

TEST_F(World, StartFrameShowsSkyGroundRunwayAircraftAndShadow) {
  scene->DrawWorld();
  const std::vector<std::uint32_t> frame = scene->ReadBack();
  // Sky above the horizon: blue over the whole top row.
  for (int x = 0; x < W; x += 16) {
    const Rgb c = At(frame, x, 2);
    EXPECT_GT(c.b, c.r + 30) << "sky at x " << x;
    EXPECT_GT(c.b, 150) << "sky at x " << x;
  }
  // Ground below: grass beside the runway, green over red and blue.
  int gx = 0, gy = 0;
  ASSERT_TRUE(Project(MakeVec3(430, 2.6f, 1006), &gx, &gy));
  const Rgb grass = At(frame, gx, gy);
  EXPECT_GT(grass.g, grass.r);
  EXPECT_GT(grass.g, grass.b + 20);
  // The runway under and ahead of the aircraft: grey, not green.
  int rx = 0, ry = 0;
  ASSERT_TRUE(Project(MakeVec3(436, 2.549f, 999.2f), &rx, &ry));
  const Rgb runway = At(frame, rx, ry);
  EXPECT_LT(std::abs(runway.g - runway.r), 25) << rx << "," << ry;
  EXPECT_LT(std::abs(runway.g - runway.b), 35) << rx << "," << ry;
  // The aircraft at the centre: the frame without it differs there.
  const std::vector<std::uint32_t> bare = DrawWithoutShadow(false);
  EXPECT_NE(Brightness(At(frame, W / 2, H / 2)), Brightness(At(bare, W / 2, H / 2)));
  int changed = 0;
  for (int y = H / 2 - 20; y <= H / 2 + 20; ++y)
    for (int x = W / 2 - 20; x <= W / 2 + 20; ++x) changed += frame[y * W + x] != bare[y * W + x];
  EXPECT_GT(changed, 300) << "pixels of the aircraft round the centre";
}

TEST_F(World, AircraftShadowDarkensTheRunwayUnderIt) {
  RenderShadowPass();
  Device.SetRenderTarget(0, BackBufferSurface);
  Device.Clear(D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  Device.BeginScene();
  RenderSky(CameraPosition);
  Land().Render(AP().position);
  Device.EndScene();
  const std::vector<std::uint32_t> shadowed = scene->ReadBack();
  const std::vector<std::uint32_t> lit = DrawWithoutShadow(false);
  // The shadow's centre: the aircraft's origin carried away from the sun down to the runway.
  D3DXVECTOR3 p;
  AP().GetPosition(&p);
  const float drop = p.y - 2.549f;
  const D3DXVECTOR3 centre = MakeVec3(p.x, 2.549f, p.z - drop * 2.55f);
  int sx = 0, sy = 0;
  ASSERT_TRUE(Project(centre, &sx, &sy));
  const Rgb under = At(shadowed, sx, sy), open = At(lit, sx, sy);
  EXPECT_LT(Brightness(under), Brightness(open) * 80 / 100) << "at " << sx << "," << sy;
  // It falls on the runway: grey there when lit.
  EXPECT_LT(std::abs(open.g - open.r), 25);
  // Only ground near the aircraft darkens: nothing in the sky or far away.
  int darker = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const int d = Brightness(At(lit, x, y)) - Brightness(At(shadowed, x, y));
      if (d > 30) {
        ++darker;
        EXPECT_GT(y, H / 2 - 10) << "darkened above the horizon at " << x << "," << y;
      }
    }
  EXPECT_GT(darker, 200);
}

// ---------------------------------------------------------------- the rim of the world

// The terrain disc ends 255 units from the eye. From every height the aircraft reaches, the ground
// at its rim has the colour of the sky behind it, so no edge shows: over the home plains, the
// ground 240 to 254 units away (where no nearer ground hides it) looks as the sky drawn alone
// looks there, while ground 190 away still shows. A narrow view toward the rim gives each distance
// rows of its own even from low down, where the rim lies just under the horizon.
TEST_F(World, RimOfTheTerrainMeetsTheSkyAtEveryHeight) {
  const D3DXMATRIX projection = ProjectionMatrix;
  ql::MatrixPerspectiveFovLH(&ProjectionMatrix, 0.25f, static_cast<float>(W) / H, 0.01f, 255.0f);
  const D3DXVECTOR3 from = MakeVec3(440, 0, 1000);
  auto visible = [](const D3DXVECTOR3& eye, const D3DXVECTOR3& p) {
    for (int k = 1; k < 200; ++k) {
      const float f = static_cast<float>(k) / 200;
      const float x = eye.x + (p.x - eye.x) * f, y = eye.y + (p.y - eye.y) * f, z = eye.z + (p.z - eye.z) * f;
      if (Land().GetHeight(x, z) > y + 0.02f) return false;
    }
    return true;
  };
  for (const float above : {5.0f, 20.0f, 50.0f, 100.0f}) {
    int seen = 0;
    for (const float heading : {-0.5f, 0.0f, 0.5f}) {  // west, and turned 0.5 rad to each side
      const float dx = -std::cos(heading), dz = std::sin(heading);
      const D3DXVECTOR3 eye = MakeVec3(from.x, Land().GetHeight(from.x, from.z) + above, from.z);
      auto groundAt = [&](float distance) {
        const float x = eye.x + distance * dx, z = eye.z + distance * dz;
        return MakeVec3(x, Land().GetHeight(x, z), z);
      };
      scene->LookFrom(eye, groundAt(247));
      scene->DrawWorld(false);
      const std::vector<std::uint32_t> frame = scene->ReadBack();
      Device.SetRenderTarget(0, BackBufferSurface);
      Device.BeginScene();
      RenderSky(CameraPosition);
      Device.EndScene();
      const std::vector<std::uint32_t> sky = scene->ReadBack();
      auto gapAt = [&](const D3DXVECTOR3& p, int* row) {
        int px = 0, py = 0;
        if (!Project(p, &px, &py)) return -1;
        *row = py;
        const Rgb a = At(frame, px, py), b = At(sky, px, py);
        return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
      };
      int row = 0;
      for (float distance = 240; distance < 255; distance += 1) {
        const D3DXVECTOR3 p = groundAt(distance);
        const int gap = gapAt(p, &row);
        ASSERT_GE(gap, 0) << "the ground " << distance << " away is out of view";
        if (!visible(eye, p)) continue;
        ++seen;
        EXPECT_LE(gap, 5) << "the rim shows " << distance << " units away (row " << row << ") from " << above
                          << " above the ground, heading " << heading;
      }
      const D3DXVECTOR3 nearer = groundAt(190);
      if (visible(eye, nearer)) {
        EXPECT_GT(gapAt(nearer, &row), 6)
            << "no ground 190 units away from " << above << ", heading " << heading;
      }
    }
    EXPECT_GE(seen, 10) << "the rim is hidden in every direction from " << above << " above the ground";
  }
  ProjectionMatrix = projection;
}

// ---------------------------------------------------------------- sun and culling

TEST_F(World, SunIsDrawnInTheSunDirection) {
  const D3DXVECTOR3 eye = MakeVec3(300, 60, 1000);
  const D3DXVECTOR3 toward = MakeVec3(300, 60 + 100, 1000 + 255);
  scene->LookFrom(eye, toward);
  scene->DrawWorld(false);
  const std::vector<std::uint32_t> frame = scene->ReadBack();
  int bx = 0, by = 0, best = -1;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (Brightness(At(frame, x, y)) > best) best = Brightness(At(frame, x, y)), bx = x, by = y;
  EXPECT_GT(best, 3 * 235);
  EXPECT_NEAR(bx, W / 2.0, 6);
  EXPECT_NEAR(by, H / 2.0, 6);
  // Away from it the sky is plain: turned 90 degrees there is no such spot.
  scene->LookFrom(eye, MakeVec3(300 + 255, 60 + 100, 1000));
  scene->DrawWorld(false);
  const std::vector<std::uint32_t> aside = scene->ReadBack();
  EXPECT_LT(Brightness(At(aside, W / 2, H / 2)), 3 * 225);
}

TEST_F(World, TerrainBackFacesAreCulled) {
  // From below the flat home airfield, looking up: everything in view is the underside of level
  // ground (a steep face far away could turn its front to a camera under the ground).
  const D3DXVECTOR3 eye = MakeVec3(400, -3, 1008), at = MakeVec3(400, 10, 1009);
  scene->LookFrom(eye, at);
  scene->DrawWorld(false);
  const std::vector<std::uint32_t> culled = scene->ReadBack();
  Device.SetRenderTarget(0, BackBufferSurface);
  Device.Clear(D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  Device.BeginScene();
  RenderSky(CameraPosition);
  Device.EndScene();
  const std::vector<std::uint32_t> skyOnly = scene->ReadBack();
  int drawn = 0, fx = -1, fy = -1;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (culled[y * W + x] != skyOnly[y * W + x] && drawn++ == 0) fx = x, fy = y;
  EXPECT_EQ(drawn, 0) << "terrain drawn from below, first at " << fx << "," << fy;
  // Without culling the same view shows the ground's underside: the culling hid it.
  Device.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  Device.BeginScene();
  Land().Render(AP().position);
  Device.EndScene();
  const std::vector<std::uint32_t> unculled = scene->ReadBack();
  Device.SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  int differ = 0;
  for (std::size_t i = 0; i < unculled.size(); ++i) differ += unculled[i] != skyOnly[i];
  EXPECT_GT(differ, W * H / 4);
}

}  // namespace
