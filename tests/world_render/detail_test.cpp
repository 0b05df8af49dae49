// The balanced and fast detail levels against exact, from the same cameras: the window's pixels
// after Present within 50 dB (PSNR) of exact on balanced, the far program and the coarser cells in
// use, and no crack on either level: with the sky left out (the target cleared to a colour the
// ground never has), no pixel below the ground's horizon line shows the clear colour where exact
// shows ground.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "aircraft/cAP.h"
#include "base/frame_state.h"
#include "shell/modMain.h"
#include "world/cLandScape.h"
#include "world_render/scene_harness.h"
#include "world_render/window_pixels.h"

extern Direct3DSurface9 BackBufferSurface;

namespace {

constexpr int W = 320, H = 240;
constexpr std::uint32_t Clear = 0x00FF00FFu;  // magenta: no ground, sky or haze is this colour

class Detail : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    shown = new worldview::ShownScene;
    opened = shown->Open(W, H);
    scene = &shown->scene;
  }
  static void TearDownTestSuite() {
    SetTerrainDetail(TerrainDetail::Exact);
    shown->Close();
    delete shown;
    shown = nullptr;
    scene = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(opened) << "the world could not be built"; }
  void TearDown() override { SetTerrainDetail(TerrainDetail::Exact); }

  // The program's frame on the level, read from the window.
  std::vector<std::uint32_t> Frame(TerrainDetail level) {
    SetTerrainDetail(level);
    scene->DrawFrame();
    return worldview::WindowPixels(scene->window, W, H);
  }
  // The ground and runways alone over the clear colour, read back.
  std::vector<std::uint32_t> Ground(TerrainDetail level) {
    SetTerrainDetail(level);
    RenderShadowPass();
    Device.SetRenderTarget(0, BackBufferSurface);
    Device.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, Clear, 1.0f, 0);
    if (Device.BeginScene()) {
      Land().Render(AP().position);
      Device.EndScene();
    }
    std::vector<std::uint32_t> p = scene->ReadBack();
    for (std::uint32_t& c : p) c &= 0x00FFFFFFu;
    return p;
  }

  static worldview::ShownScene* shown;
  static worldview::Scene* scene;
  static bool opened;
};
worldview::ShownScene* Detail::shown = nullptr;
worldview::Scene* Detail::scene = nullptr;
bool Detail::opened = false;

double Psnr(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    for (int s = 0; s <= 16; s += 8) {
      const double d = static_cast<double>((a[i] >> s) & 255) - static_cast<double>((b[i] >> s) & 255);
      sum += d * d;
    }
  const double mse = sum / (3.0 * static_cast<double>(a.size()));
  return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// A point of open water (height 0 for 20 units around), searched for on the land.
D3DXVECTOR3 Water() {
  const cLandScape& land = Land();
  for (int z = 40; z < cLandScape::Size - 40; z += 8)
    for (int x = 40; x < cLandScape::Size - 40; x += 8) {
      bool open = true;
      for (int k = -20; k <= 20 && open; k += 4)
        open = land.GetHeight(static_cast<float>(x + k), static_cast<float>(z)) == 0 &&
               land.GetHeight(static_cast<float>(x), static_cast<float>(z + k)) == 0;
      if (open) return MakeVec3(static_cast<float>(x), 0, static_cast<float>(z));
    }
  return MakeVec3(0, -1, 0);
}

struct View {
  const char* what;
  void (*place)(worldview::Scene&);
};

const View kViews[] = {
    {"on the runway", [](worldview::Scene& s) { s.StartPosition(); }},
    {"climbing at 20 units",
     [](worldview::Scene& s) { s.FlyAt(MakeVec3(520, 20 + 2.6f, 1000), MakeVec3(1, 0, 0.2f), 0.2f); }},
    {"climbing at 50 units",
     [](worldview::Scene& s) { s.FlyAt(MakeVec3(640, 50 + 2.6f, 1020), MakeVec3(1, 0, 0.3f), 0.15f); }},
    {"in a steep bank",
     [](worldview::Scene& s) { s.FlyAt(MakeVec3(700, 45, 900), MakeVec3(-0.3f, 0, 1), 0.05f, 1.25f); }},
    {"low over water",
     [](worldview::Scene& s) {
       const D3DXVECTOR3 w = Water();
       s.FlyAt(MakeVec3(w.x, 3, w.z), MakeVec3(1, 0, 0.4f), -0.05f);
     }},
    {"toward the disc's rim",
     [](worldview::Scene& s) { s.LookFrom(MakeVec3(2047.9f, 70, -0.3f), MakeVec3(2047.9f + 200, 40, -60)); }},
};

TEST_F(Detail, BalancedIsWithin50DecibelsOfExactInEveryView) {
  ASSERT_GE(Water().y, 0.0f) << "no open water on the land";
  for (const View& v : kViews) {
    v.place(*scene);
    const std::vector<std::uint32_t> exact = Frame(TerrainDetail::Exact);
    const TerrainDrawCount exactDrawn = LastTerrainDraw();
    const std::vector<std::uint32_t> balanced = Frame(TerrainDetail::Balanced);
    const TerrainDrawCount balancedDrawn = LastTerrainDraw();
    ASSERT_EQ(exact.size(), static_cast<std::size_t>(W) * H) << v.what << ": window not read";
    ASSERT_EQ(balanced.size(), exact.size()) << v.what;
    const double psnr = Psnr(exact, balanced);
    std::printf("%-24s balanced against exact: %.1f dB, %u of %u indices drawn\n", v.what, psnr,
                balancedDrawn.indices, exactDrawn.indices);
    EXPECT_GE(psnr, 50.0) << v.what;
    // The level does draw less, in part with the far program, and exact never uses that program.
    EXPECT_EQ(exactDrawn.farIndices, 0u) << v.what;
    EXPECT_LT(balancedDrawn.indices, exactDrawn.indices) << v.what;
    EXPECT_GT(balancedDrawn.farIndices, 0u) << v.what;
  }
}

// The lowest row of each column that shows the clear colour above the ground (-1 when the column's
// top pixel is already ground): below it, exact shows ground all the way down.
TEST_F(Detail, NoLevelShowsACrackBelowTheGroundsHorizon) {
  for (const View& v : kViews) {
    v.place(*scene);
    const std::vector<std::uint32_t> exact = Ground(TerrainDetail::Exact);
    for (const TerrainDetail level : {TerrainDetail::Balanced, TerrainDetail::Fast}) {
      const std::vector<std::uint32_t> coarse = Ground(level);
      int cracks = 0, ground = 0, fx = -1, fy = -1;
      for (int x = 0; x < W; ++x) {
        // The ground's horizon in this column on exact: the first ground pixel from the top.
        int top = 0;
        while (top < H && exact[static_cast<std::size_t>(top) * W + x] == Clear) ++top;
        // Two rows of slack for the coarser silhouette of a far hill.
        for (int y = top + 2; y < H; ++y) {
          const std::size_t i = static_cast<std::size_t>(y) * W + x;
          if (exact[i] == Clear) continue;
          ++ground;
          if (coarse[i] == Clear && cracks++ == 0) fx = x, fy = y;
        }
      }
      EXPECT_EQ(cracks, 0) << v.what << (level == TerrainDetail::Fast ? " (fast)" : " (balanced)")
                           << ": first at " << fx << "," << fy;
      EXPECT_GT(ground, W * H / 8) << v.what << ": the view shows ground";
    }
  }
}

}  // namespace
