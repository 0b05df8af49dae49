// The frame-rate display in the window after Present: off by default, shown by its toggle in the
// bottom-left corner only, white figures over the world, and gone again when toggled off.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "base/modUtil.h"
#include "cockpit/frame_rate.h"
#include "world_render/scene_harness.h"
#include "world_render/window_pixels.h"

namespace {

constexpr int W = 320, H = 240;

class FrameRateDisplay : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    shown = new worldview::ShownScene;
    opened = shown->Open(W, H);
    scene = &shown->scene;
    if (opened) {
      InitClock();  // the presents are timed with the program's clock
      InitFrameRate();
    }
  }
  static void TearDownTestSuite() {
    if (FrameRateShown()) ToggleFrameRate();
    ReleaseFrameRate();
    shown->Close();
    delete shown;
    shown = nullptr;
    scene = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(opened);
    if (FrameRateShown()) ToggleFrameRate();
    scene->StartPosition();
  }
  std::vector<std::uint32_t> Frame() {
    scene->DrawFrame();
    return worldview::WindowPixels(scene->window, W, H);
  }
  // Inside the corner the text may take: its left margin, 16 glyphs, the glyph height and the
  // bottom margin.
  static bool InCorner(int x, int y) {
    using namespace frame_rate_layout;
    return x < Left + 16 * Advance + Glyph && y >= H - Bottom - Glyph;
  }
  struct Changes {
    int inside = 0, outside = 0, white = 0;
  };
  static Changes Compare(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    Changes c;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const std::uint32_t p = a[y * W + x], q = b[y * W + x];
        if (p == q) continue;
        (InCorner(x, y) ? c.inside : c.outside)++;
        if ((q & 0xFFu) > 235 && ((q >> 8) & 0xFFu) > 235 && ((q >> 16) & 0xFFu) > 235) ++c.white;
      }
    return c;
  }

  static worldview::ShownScene* shown;
  static worldview::Scene* scene;
  static bool opened;
};
worldview::ShownScene* FrameRateDisplay::shown = nullptr;
worldview::Scene* FrameRateDisplay::scene = nullptr;
bool FrameRateDisplay::opened = false;

TEST_F(FrameRateDisplay, IsOffUntilToggledThenDrawnInTheCornerOnly) {
  EXPECT_FALSE(FrameRateShown());
  const std::vector<std::uint32_t> off = Frame();
  ASSERT_EQ(off.size(), static_cast<std::size_t>(W) * H);
  EXPECT_EQ(Frame(), off) << "the same frame again, with the display off";

  ToggleFrameRate();
  ASSERT_TRUE(FrameRateShown());
  const std::vector<std::uint32_t> first = Frame();  // no whole half second yet: "-- fps"
  const Changes placeholder = Compare(off, first);
  EXPECT_EQ(placeholder.outside, 0);
  EXPECT_GT(placeholder.inside, 40);
  EXPECT_GT(placeholder.white, 10);

  // After half a second of frames the figures replace the placeholder, still in the corner.
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(700)) scene->DrawFrame();
  const std::vector<std::uint32_t> figures = Frame();
  const Changes measured = Compare(off, figures);
  EXPECT_EQ(measured.outside, 0);
  EXPECT_GT(measured.inside, placeholder.inside) << "digits, the point and both units";
  EXPECT_GT(measured.white, placeholder.white);
  EXPECT_NE(Compare(first, figures).inside, 0);

  ToggleFrameRate();
  EXPECT_FALSE(FrameRateShown());
  EXPECT_EQ(Frame(), off) << "nothing left behind";
}

}  // namespace
