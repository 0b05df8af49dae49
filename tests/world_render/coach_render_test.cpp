// What the window shows after Present, on a display of its own at 320 x 240: the flight figures and
// the coach's line over a white scene (their pictures pixel for pixel where their rectangles say,
// nothing anywhere else, and legible), drawn only when and where they should be; and the
// glide-path lights of the home runway seen from the approach at 1 and 3 km, above, on and below
// the path.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "aircraft/cAP.h"
#include "base/frame_state.h"
#include "cockpit/coach_line.h"
#include "cockpit/figures.h"
#include "lessons/modLessons.h"
#include "world/glide_path_lights.h"
#include "world_render/scene_harness.h"
#include "world_render/window_pixels.h"

extern Direct3DSurface9 BackBufferSurface;

namespace {

constexpr int W = 320, H = 240;
using Pixels = std::vector<std::uint32_t>;

struct Rgb {
  int r, g, b;
};
Rgb Channels(std::uint32_t p) {
  return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
}

double Luminance(const Rgb& c) {
  auto lin = [](int v) {
    const double s = v / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}

class CoachRender : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    shown = new worldview::ShownScene;
    opened = shown->Open(W, H);
    scene = &shown->scene;
  }
  static void TearDownTestSuite() {
    ReleaseFigures();
    coach::ReleaseLine();
    shown->Close();
    delete shown;
    shown = nullptr;
    scene = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(opened);
    SetLessonMode(FreeFlight);
    SetFiguresShown(true);
    coach::ClearLine();
    scene->StartPosition();
  }
  void TearDown() override { coach::ClearLine(); }

  // The overlays alone over a white scene, presented and read from the window.
  static Pixels OverWhite(void (*draw)() = nullptr) {
    Device.SetRenderTarget(0, BackBufferSurface);
    Device.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFFFFFFu, 1.0f, 0);
    if (Device.BeginScene()) {
      if (draw) {
        draw();
      } else {
        RenderFigures();
        coach::RenderLine();
      }
      Device.EndScene();
    }
    Device.Present();
    return worldview::WindowPixels(scene->window, W, H);
  }

  // Every pixel of the window against a picture (premultiplied, pictureWidth wide) laid over white
  // with its top-left texel at (left, top): the largest difference of a channel inside the
  // picture's box, and how many pixels outside it are not white.
  struct Match {
    int worst = 0, strayOutside = 0;
  };
  static Match Compare(const Pixels& window, const std::vector<std::uint32_t>& picture, int pictureWidth,
                       const ScreenRect& box) {
    Match m;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const Rgb seen = Channels(window[static_cast<std::size_t>(y) * W + x]);
        const bool inside = x >= box.left && x < box.Right() && y >= box.top && y < box.Bottom();
        if (!inside) {
          m.strayOutside += (seen.r != 255 || seen.g != 255 || seen.b != 255) ? 1 : 0;
          continue;
        }
        const std::uint32_t p =
            picture[static_cast<std::size_t>(y - box.top) * pictureWidth + (x - box.left)];
        const int a = static_cast<int>(p >> 24);
        const Rgb want = Channels(p);
        m.worst = std::max({m.worst, std::abs(seen.r - (want.r + 255 - a)),
                            std::abs(seen.g - (want.g + 255 - a)), std::abs(seen.b - (want.b + 255 - a))});
      }
    return m;
  }

  // The darkest common colour inside a box (the field) and the brightest (the ink), as luminances.
  static void FieldAndInk(const Pixels& window, const ScreenRect& box, double* field, double* ink,
                          int* inkPixels) {
    std::vector<int> count(256, 0);
    *ink = 0;
    *inkPixels = 0;
    for (int y = box.top; y < box.Bottom(); ++y)
      for (int x = box.left; x < box.Right(); ++x) {
        const double l = Luminance(Channels(window[static_cast<std::size_t>(y) * W + x]));
        count[static_cast<std::size_t>(std::min(255.0, l * 255))]++;
        *ink = std::max(*ink, l);
        *inkPixels += l > 0.3 ? 1 : 0;
      }
    *field = (static_cast<double>(std::max_element(count.begin(), count.end()) - count.begin()) + 0.5) / 255;
  }

  // The home runway approached from the east, the aircraft on the extended centre line at the
  // given distance from the lights and angle above them; the window after the world is drawn and
  // presented.
  // Each light from the runway outward: W white, R red, ? neither.
  struct Seen {
    std::string lights;
  };
  // Each light's disc where it is drawn, sampled at its centre and the four pixels around it.
  static Seen Look(double distance, double degrees) {
    const glidepath::LightSet& set = glidepath::LightSets()[0];
    const double a = degrees / 57.29577951308232;
    const D3DXVECTOR3 p = {static_cast<float>(set.aim.x + distance),
                           static_cast<float>(set.aim.y + glidepath::LightHeight + distance * std::tan(a)),
                           set.aim.z - glidepath::FirstLightOffset - 1.5f * glidepath::LightSpacing};
    scene->FlyAt(p, {-1, 0, 0}, -0.05f);
    scene->DrawWorld(true);
    Device.Present();
    const Pixels window = worldview::WindowPixels(scene->window, W, H);
    Seen seen;
    if (window.size() != static_cast<std::size_t>(W) * H) return seen;
    D3DXMATRIX toScreen;
    ql::MatrixMultiply(&toScreen, &ViewMatrix, &ProjectionMatrix);
    for (int i = 0; i < glidepath::LightsPerSet; ++i) {
      const glidepath::DrawnLight light = glidepath::Drawn(set, i, CameraPosition);
      D3DXVECTOR4 c;
      ql::Vec3Transform(&c, &light.centre, &toScreen);
      const int x = static_cast<int>(std::lround((c.x / c.w + 1) * W / 2 - 0.5));
      const int y = static_cast<int>(std::lround((1 - c.y / c.w) * H / 2 - 0.5));
      int white = 0, red = 0;
      for (const auto& [dx, dy] : {std::pair{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
        if (x + dx < 0 || x + dx >= W || y + dy < 0 || y + dy >= H) continue;
        const Rgb px = Channels(window[static_cast<std::size_t>(y + dy) * W + x + dx]);
        white += px.r > 240 && px.g > 240 && px.b > 240 ? 1 : 0;
        red += px.r > 200 && px.g < 80 && px.b < 80 ? 1 : 0;
      }
      seen.lights += white >= 4 ? 'W' : red >= 4 ? 'R' : '?';
    }
    return seen;
  }

  static worldview::ShownScene* shown;
  static worldview::Scene* scene;
  static bool opened;
};
worldview::ShownScene* CoachRender::shown = nullptr;
worldview::Scene* CoachRender::scene = nullptr;
bool CoachRender::opened = false;

TEST_F(CoachRender, FiguresShowTheirPictureWhereTheirRectangleSaysAndReadOverWhite) {
  scene->FlyAt({520, 14, 999.5f}, {-1, 0, 0});
  AP().velocity = {-0.045f, -0.0021f, 0};
  SimTime = 100.0f;
  const Pixels window = OverWhite();
  ASSERT_EQ(window.size(), static_cast<std::size_t>(W) * H);

  using namespace figures_layout;
  std::vector<std::uint32_t> picture(static_cast<std::size_t>(TextureWidth) * TextureHeight);
  ComposeFigures(RowsFor(ReadFigures(AP())), picture.data());
  const ScreenRect box = FiguresRect(W, H);
  const Match m = Compare(window, picture, TextureWidth, box);
  EXPECT_LE(m.worst, 3) << "the window does not show the figures' picture texel for texel";
  EXPECT_EQ(m.strayOutside, 0);

  double field = 0, ink = 0;
  int inkPixels = 0;
  FieldAndInk(window, box, &field, &ink, &inkPixels);
  EXPECT_LT(field, 0.03);
  EXPECT_GE((ink + 0.05) / (field + 0.05), 4.5);
  EXPECT_GT(inkPixels, 600);
}

TEST_F(CoachRender, TheLineShowsCentredInItsBandInItsColour) {
  for (const bool praise : {false, true}) {
    const std::string text = praise ? "أحسنت" : "خفّف الميل";
    SetFiguresShown(false);
    coach::Say(text, praise);
    const Pixels window = OverWhite();
    using namespace coach::line_layout;
    std::vector<std::uint32_t> picture(static_cast<std::size_t>(TextureWidth) * TextureHeight);
    const ScreenRect band = coach::LineRect(W, H);
    const int width = coach::ComposeLine(text, praise, band.width, picture.data());
    const ScreenRect box{band.left + (band.width - width) / 2, band.top, width, BoxHeight};
    const Match m = Compare(window, picture, TextureWidth, box);
    EXPECT_LE(m.worst, 3) << praise;
    EXPECT_EQ(m.strayOutside, 0) << praise;

    double field = 0, ink = 0;
    int inkPixels = 0;
    FieldAndInk(window, box, &field, &ink, &inkPixels);
    EXPECT_GE((ink + 0.05) / (field + 0.05), 4.5) << praise;
    EXPECT_GT(inkPixels, 60) << praise;
    // Green for praise, amber for a correction: the brightest ink's blue against its red.
    int red = 0, blue = 0;
    for (int y = box.top; y < box.Bottom(); ++y)
      for (int x = box.left; x < box.Right(); ++x) {
        const Rgb c = Channels(window[static_cast<std::size_t>(y) * W + x]);
        if (c.r + c.g + c.b > red + blue + 200) red = c.r, blue = c.b;
      }
    if (praise)
      EXPECT_GT(blue, 120);
    else
      EXPECT_LT(blue, 160);
  }
}

TEST_F(CoachRender, NothingShowsWhenHiddenOrOutOfFlight) {
  const Pixels white(static_cast<std::size_t>(W) * H, 0xFFFFFFu);
  SetFiguresShown(false);
  EXPECT_EQ(OverWhite(), white) << "figures hidden, no line";
  SetFiguresShown(true);
  coach::Say("خفّف الميل", false);
  for (const std::int32_t mode : {Welcome, Briefing}) {
    SetLessonMode(mode);
    EXPECT_EQ(OverWhite(), white) << "mode " << mode;
  }
  SetLessonMode(Flight);
  EXPECT_NE(OverWhite(), white);
  coach::ClearLine();
  ToggleFigures();
  EXPECT_EQ(OverWhite(), white) << "H pressed";
}

// Placed by the caller (as a table of what each screen draws would place them), on any screen:
// each picture exactly where it is told, and nothing of it anywhere else.
TEST_F(CoachRender, TheCallerCanPlaceEachOfThem) {
  SetLessonMode(Welcome);
  scene->FlyAt({520, 14, 999.5f}, {-1, 0, 0});
  using namespace figures_layout;
  std::vector<std::uint32_t> picture(static_cast<std::size_t>(TextureWidth) * TextureHeight);
  ComposeFigures(RowsFor(ReadFigures(AP())), picture.data());
  const Pixels figures = OverWhite([] { RenderFiguresAt(12, 100); });
  const Match m = Compare(figures, picture, TextureWidth, {12, 100, BoxWidth, BoxHeight});
  EXPECT_LE(m.worst, 3);
  EXPECT_EQ(m.strayOutside, 0);

  coach::Say("خفّف الميل", false);
  std::vector<std::uint32_t> line(static_cast<std::size_t>(coach::line_layout::TextureWidth) *
                                  coach::line_layout::TextureHeight);
  const int width = coach::ComposeLine("خفّف الميل", false, 200, line.data());
  const Pixels said = OverWhite([] { coach::RenderLineIn({20, 30, 200, 44}); });
  const Match n = Compare(said, line, coach::line_layout::TextureWidth,
                          {20 + (200 - width) / 2, 30, width, coach::line_layout::BoxHeight});
  EXPECT_LE(n.worst, 3);
  EXPECT_EQ(n.strayOutside, 0);
}

// The picture is composed when its text changes and only then: frames that show the same figures
// compose nothing, a quarter of a second later with another speed they do.
TEST_F(CoachRender, FiguresAreComposedOnlyWhenTheirTextChanges) {
  scene->FlyAt({520, 14, 999.5f}, {-1, 0, 0});
  AP().velocity = {-0.045f, 0, 0};
  SimTime = 200.0f;
  const Pixels first = OverWhite();
  const int composed = FigureCompositions();
  AP().velocity = {-0.06f, 0, 0};
  for (int frame = 0; frame < 5; ++frame) {
    SimTime += 0.04f;  // within the quarter second: the figures are not read again
    EXPECT_EQ(OverWhite(), first) << frame;
  }
  EXPECT_EQ(FigureCompositions(), composed);
  SimTime = 200.3f;
  const Pixels faster = OverWhite();
  EXPECT_EQ(FigureCompositions(), composed + 1);
  EXPECT_NE(faster, first);
  SimTime = 200.6f;  // read again, the same text: nothing composed
  EXPECT_EQ(OverWhite(), faster);
  EXPECT_EQ(FigureCompositions(), composed + 1);
}

TEST_F(CoachRender, GlidePathLightsShowFourTwoAndNoWhiteLightsAboveOnAndBelowThePath) {
  struct Case {
    double distance, degrees;
    const char* lights;
  };
  // 143 units are 1 km, 429 are 3 km. The outer lights turn white first as the aircraft rises.
  const Case cases[] = {
      {143, 4.2, "WWWW"},  {143, 3.0, "RRWW"}, {143, 1.9, "RRRR"}, {143, 2.67, "RRRW"},
      {143, 3.33, "RWWW"}, {429, 4.2, "WWWW"}, {429, 3.0, "RRWW"}, {429, 1.9, "RRRR"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Look(c.distance, c.degrees).lights, c.lights)
        << c.distance << " units out, " << c.degrees << " degrees";
}

// Seen only from their approach: not from past them on the runway, far off to the side or beyond
// 5 km; and the path they mark is the 3 degree one through the touchdown point.
TEST_F(CoachRender, GlidePathLightsAreNotSeenFromOutsideTheirApproach) {
  const glidepath::LightSet& set = glidepath::LightSets()[0];
  EXPECT_TRUE(glidepath::SeenFrom(set, {set.aim.x + 143, 10, set.aim.z}));
  EXPECT_FALSE(glidepath::SeenFrom(set, {set.aim.x - 60, 10, set.aim.z}));
  EXPECT_FALSE(glidepath::SeenFrom(set, {set.aim.x + 100, 10, set.aim.z + 80}));
  EXPECT_FALSE(glidepath::SeenFrom(set, {set.aim.x + 800, 40, set.aim.z}));
  EXPECT_EQ(glidepath::WhiteLights(set, {set.aim.x + 143, set.aim.y + 0.15f + 7.5f, set.aim.z - 5.45f}), 2);
}

}  // namespace
