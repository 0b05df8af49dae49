// The terrain and runway passes drawn by tiles, with what lies outside the view left out (and the
// shadow pass where its shadow cannot show), against the whole disc: the window's pixels after
// Present are the same, pixel for pixel, from the runway, climbing, in a steep bank, looking down,
// at the disc's edge, low over hills and high above the ground.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "aircraft/cAP.h"
#include "base/frame_state.h"
#include "world/cLandScape.h"
#include "world_render/scene_harness.h"
#include "world_render/window_pixels.h"

namespace {

constexpr int W = 320, H = 240;

class Culling : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    shown = new worldview::ShownScene;
    opened = shown->Open(W, H);
    scene = &shown->scene;
  }
  static void TearDownTestSuite() {
    SetTerrainCulling(true);
    shown->Close();
    delete shown;
    shown = nullptr;
    scene = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(opened) << "the world could not be built from " << KORVEL_PROGRAM_DIR; }

  struct Frame {
    std::vector<std::uint32_t> pixels;
    TerrainDrawCount drawn;
    bool shadowSkipped = false;
  };
  // The program's frame (both passes, the cockpit, Present), read from the window.
  Frame Draw(bool culling) {
    SetTerrainCulling(culling);
    scene->DrawFrame();
    Frame f{worldview::WindowPixels(scene->window, W, H), LastTerrainDraw(), LastShadowPassSkipped()};
    SetTerrainCulling(true);
    return f;
  }

  static worldview::ShownScene* shown;
  static worldview::Scene* scene;
  static bool opened;
};
worldview::ShownScene* Culling::shown = nullptr;
worldview::Scene* Culling::scene = nullptr;
bool Culling::opened = false;

struct View {
  const char* what;
  void (*place)(worldview::Scene&);
  bool shadowHidden = false;  // the shadow pass is left out
};

const View kViews[] = {
    {"on the runway", [](worldview::Scene& s) { s.StartPosition(); }},
    {"climbing out",
     [](worldview::Scene& s) { s.FlyAt(MakeVec3(520, 25, 1000), MakeVec3(1, 0, 0.2f), 0.35f); }},
    {"in a steep bank",
     [](worldview::Scene& s) { s.FlyAt(MakeVec3(700, 45, 900), MakeVec3(-0.3f, 0, 1), 0.05f, 1.25f); }},
    {"looking down", [](worldview::Scene& s) { s.LookFrom(MakeVec3(400, 120, 990), MakeVec3(402, 0, 1020)); },
     true},
    {"toward the disc's edge, across the land's wrap",
     [](worldview::Scene& s) { s.LookFrom(MakeVec3(2047.9f, 70, -0.3f), MakeVec3(2047.9f + 200, 40, -60)); },
     true},
    {"low over hills, diagonally",
     [](worldview::Scene& s) {
       const float h = Land().GetHeight(1300, 700);
       s.FlyAt(MakeVec3(1300, h + 4, 700), MakeVec3(-1, 0, -1), -0.1f);
     }},
    {"high above the ground, the shadow far behind",
     [](worldview::Scene& s) { s.FlyAt(MakeVec3(700, 100, 900), MakeVec3(0.2f, 0, 1), -0.2f); }, true},
};

TEST_F(Culling, EveryViewIsTheWholeDiscsPixelForPixel) {
  for (const View& v : kViews) {
    v.place(*scene);
    const Frame culled = Draw(true);
    const Frame whole = Draw(false);
    ASSERT_EQ(culled.pixels.size(), static_cast<std::size_t>(W) * H) << v.what << ": window not read";
    ASSERT_EQ(whole.pixels.size(), culled.pixels.size()) << v.what;
    int differ = 0, fx = -1, fy = -1;
    for (int i = 0; i < W * H; ++i)
      if (culled.pixels[i] != whole.pixels[i] && differ++ == 0) fx = i % W, fy = i / W;
    EXPECT_EQ(differ, 0) << v.what << ": first at " << fx << "," << fy;
    // The shadow pass is left out only where its shadow cannot show, and never without culling.
    EXPECT_EQ(culled.shadowSkipped, v.shadowHidden) << v.what;
    EXPECT_FALSE(whole.shadowSkipped) << v.what;
    // The culling left part of the disc out, and the frame shows ground, not only sky.
    EXPECT_EQ(whole.drawn.indices, 1219488u) << v.what;
    EXPECT_GT(culled.drawn.indices, 0u) << v.what;
    EXPECT_LT(culled.drawn.indices, whole.drawn.indices * 2 / 3) << v.what;
    const std::set<std::uint32_t> colours(culled.pixels.begin(), culled.pixels.end());
    EXPECT_GT(colours.size(), 150u) << v.what;
  }
}

// The same frame drawn twice gives the same pixels: what the comparison above relies on.
TEST_F(Culling, AFrameDrawnAgainIsTheSame) {
  kViews[0].place(*scene);
  const Frame a = Draw(true);
  const Frame b = Draw(true);
  EXPECT_EQ(a.pixels, b.pixels);
  // And a view a little to the side is not: the window really is read after each frame.
  scene->FlyAt(MakeVec3(420, 3.5f, 1000.5f), MakeVec3(1, 0, 0.05f));
  const Frame c = Draw(true);
  EXPECT_NE(a.pixels, c.pixels);
}

}  // namespace
