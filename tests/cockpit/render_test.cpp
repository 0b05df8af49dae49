// The cockpit display drawn through the real device on a 320 x 240 window and read back: the
// message panel added centred over the scene darkened to a quarter, the console added over a scene
// darkened to 224/255, the opaque map following the aircraft, the bars' lengths and the checkpoint
// marker.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "aircraft/cAP.h"
#include "base/frame_state.h"
#include "base/paths.h"
#include "cockpit/message_panel.h"
#include "cockpit/modConsole.h"
#include "cockpit/modSprite.h"
#include "device/bridge.h"
#include "lessons/modLessons.h"
#include "shell/modMain.h"
#include "world/modFace.h"
#include "world/modTex.h"

namespace {

constexpr int kW = 320, kH = 240;

struct Rgb {
  int r, g, b;
};
Rgb Channels(std::uint32_t px) {
  return {static_cast<int>((px >> 16) & 0xFF), static_cast<int>((px >> 8) & 0xFF),
          static_cast<int>(px & 0xFF)};
}
std::uint32_t Pack(int r, int g, int b) {
  return 0xFF000000u | static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8 |
         static_cast<std::uint32_t>(b);
}

using Frame = std::vector<std::uint32_t>;

const std::string kLine =
    "\xd9\x82\xd9\x84 \xd8\xa8\xd8\xb3\xd9\x85 \xd8\xa7\xd9\x84\xd9\x84\xd9\x87";  // قل بسم الله

struct Box {
  int left = kW, top = kH, right = -1, bottom = -1;
  bool Empty() const { return right < left; }
  void Add(int x, int y) {
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
  }
};

class CockpitRender : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("QUILLON_MSAA", "0", 1);
    ql::SetLibraryPath(QUILLON_LIBRARY);
    SetProgramFolder(KORVEL_PROGRAM_DIR);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
    window = SDL_CreateWindow("cockpit test", 0, 0, kW, kH, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) return;
    HalfWidth = kW / 2.0f;
    HalfHeight = kH / 2.0f;
    AspectRatio = static_cast<float>(kW) / kH;
    direct3d = new Direct3D9(CreateDirect3D());
    D3DPRESENT_PARAMETERS pp{};
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Windowed = 1;
    pp.EnableAutoDepthStencil = 1;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    Device = direct3d->CreateDevice(window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp);
    if (!Device) return;
    backBuffer = new Direct3DSurface9(Device.GetRenderTarget(0));
    readBack =
        new Direct3DSurface9(Device.CreateOffscreenPlainSurface(kW, kH, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM));
    // The samplers as the program sets them at start-up.
    SetSamplerFilter(0, 3, 2);
    for (int s = 1; s <= 4; ++s) SetSamplerFilter(s, 4, 4);
    ql::MatrixPerspectiveFovLH(&ProjectionMatrix, 1.4137167f, AspectRatio, 0.01f, 255.0f);
    AirportPos1 = {380.0f, 2.54902f, 1000.0f};
    AirportPos2 = {-1920.0f, 5.098f, 1040.0f};
    LoadTextures();
    InitSprites();
    InitFaces();
    LoadConsole();
    CreateAP(cAP::Graphics::None);
    ready = true;
  }

  static void TearDownTestSuite() {
    if (!ready) return;
    ReleaseConsole();
    ReleaseFaces();
    ReleaseSprites();
    ReleaseTextures();
    ReleaseAP();
    delete readBack;
    delete backBuffer;
    Device.Release();
    delete direct3d;
    SDL_DestroyWindow(window);
  }

  void SetUp() override {
    ASSERT_TRUE(ready) << "no display, no OpenGL 3.3 device or no program folder";
    // The aircraft beside the home runway; the camera at (0, 20, 0) looking along +z.
    AP().Reset();
    CameraPosition = {0, 20, 0};
    const D3DXVECTOR3 at{0, 20, 1}, up{0, 1, 0};
    ql::MatrixLookAtLH(&ViewMatrix, &CameraPosition, &at, &up);
    SetInstrumentValues(0, 0, 0, 0);
    Lessons.clear();
    LessonCount = 0;
    LessonIndex = 0;
    CheckpointIndex = 0;
  }

  static Frame Draw(std::uint32_t scene) {
    Device.SetRenderTarget(0, *backBuffer);
    Device.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, scene, 1.0f, 0);
    if (Device.BeginScene()) {
      Render();
      Device.EndScene();
    }
    Frame f(kW * kH);
    EXPECT_EQ(Device.GetRenderTargetData(*backBuffer, *readBack), D3D_OK);
    EXPECT_TRUE(readBack->GetData(nullptr, kW * kH * 4, f.data()));
    return f;
  }

  // One lesson of one checkpoint of the given kind at the given place.
  static void OneCheckpoint(std::int32_t kind, const D3DXVECTOR3& p) {
    Lesson lesson;
    lesson.checkpointCount = 1;
    lesson.kinds = {kind};
    lesson.positions = {p};
    lesson.title = "t";
    lesson.text = {"x"};
    lesson.hasText = true;
    Lessons = {lesson};
    LessonCount = 1;
  }

  // The world point at distance z ahead of the camera that lands on window pixel (px, py).
  static D3DXVECTOR3 PointAtPixel(float px, float py, float z) {
    const float ndcX = px / HalfWidth - 1.0f, ndcY = 1.0f - py / HalfHeight;
    return {ndcX * z / ProjectionMatrix.m[0][0], 20.0f + ndcY * z / ProjectionMatrix.m[1][1], z};
  }

  static Box Changed(const Frame& a, const Frame& b, int x0, int y0, int x1, int y1) {
    Box box;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (a[y * kW + x] != b[y * kW + x]) box.Add(x, y);
    return box;
  }

  static inline SDL_Window* window = nullptr;
  static inline Direct3D9* direct3d = nullptr;
  static inline Direct3DSurface9* backBuffer = nullptr;
  static inline Direct3DSurface9* readBack = nullptr;
  static inline bool ready = false;
};

TEST_F(CockpitRender, EmptyPanelDarkensTheSceneItCoversToAQuarter) {
  LessonMode = Welcome;
  ShowMessage("", {}, "");
  const Frame f = Draw(Pack(200, 100, 50));
  // The 320 x 240 window lies wholly inside the panel's black field: the scene times 64/255.
  ASSERT_EQ(panel::FieldBlendFactor, 0x00404040u);
  int worst = 0;
  for (std::uint32_t px : f) {
    const Rgb c = Channels(px);
    worst = std::max({worst, std::abs(c.r - 50), std::abs(c.g - 25), std::abs(c.b - 13)});
  }
  EXPECT_LE(worst, 1);
}

TEST_F(CockpitRender, PanelTextLandsCentredOnTheWindow) {
  LessonMode = Briefing;
  ShowMessage("", {kLine}, "");
  const Frame f = Draw(Pack(0, 0, 0));
  Box drawn;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (Channels(f[y * kW + x]).g > 60) drawn.Add(x, y);
  // The same text composed on its own: its panel pixel (x, y) belongs at window pixel
  // (x - 96, y - 8) when the 512 x 256 panel is centred on (160, 120).
  std::vector<std::uint32_t> panelPixels(panel::Width * panel::Height);
  panel::Compose("", {kLine}, "", 96.0f, panelPixels.data());
  Box composed;
  for (int y = 0; y < panel::Height; ++y)
    for (int x = 0; x < panel::Width; ++x)
      if (Channels(panelPixels[y * panel::Width + x]).g > 60) composed.Add(x - 96, y - 8);
  ASSERT_FALSE(drawn.Empty());
  EXPECT_NEAR(drawn.left, composed.left, 1);
  EXPECT_NEAR(drawn.right, composed.right, 1);
  EXPECT_NEAR(drawn.top, composed.top, 1);
  EXPECT_NEAR(drawn.bottom, composed.bottom, 1);
  // Finer than the box: the ink's centre of weight. Pixel centres lie at integer window
  // coordinates, so with the quad's edges on integers each pixel samples the texture where two
  // texels meet and the linear filter averages them: the picture lands half a pixel right of and
  // below the panel's own pixels, and no further.
  double wx = 0, wy = 0, w = 0, cx = 0, cy = 0, cw = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const double g = Channels(f[y * kW + x]).g;
      wx += g * x, wy += g * y, w += g;
      const int px = x + 96, py = y + 8;
      const double h = Channels(panelPixels[py * panel::Width + px]).g;
      cx += h * x, cy += h * y, cw += h;
    }
  EXPECT_NEAR(wx / w - cx / cw, 0.5, 0.2);
  EXPECT_NEAR(wy / w - cy / cw, 0.5, 0.2);
  // The line's ink is green and blue only, added onto black: no red appears.
  for (std::uint32_t px : f) ASSERT_LE(Channels(px).r, 1);
}

TEST_F(CockpitRender, ConsoleIsAddedOverTheSceneDarkenedTo224) {
  LessonMode = FreeFlight;
  const Rgb lit{100, 60, 30};
  const Frame bright = Draw(Pack(lit.r, lit.g, lit.b));
  const Frame black = Draw(Pack(0, 0, 0));
  // Right of the right-hand dial and above y = 132 only the console covers the scene: the frame
  // over black is the console itself, and over the lit scene it gains 224/255 of the scene.
  int compared = 0, worst = 0, consoleInk = 0;
  for (int y = 6; y < 131; ++y)
    for (int x = 262; x < 315; ++x) {
      const Rgb a = Channels(bright[y * kW + x]), b = Channels(black[y * kW + x]);
      consoleInk += b.r + b.g + b.b;
      if (a.r == 255 || a.g == 255 || a.b == 255) continue;  // saturated: the sum is not seen
      ++compared;
      worst = std::max({worst, std::abs(a.r - b.r - lit.r * 224 / 255),
                        std::abs(a.g - b.g - lit.g * 224 / 255), std::abs(a.b - b.b - lit.b * 224 / 255)});
    }
  EXPECT_GT(consoleInk, 0) << "no console drawn";
  EXPECT_GT(compared, 53 * 125 / 2);
  EXPECT_LE(worst, 2);
  // Below the console and right of the map the scene is left as it was.
  for (int y = 136; y < kH; ++y)
    for (int x = 264; x < kW; ++x)
      ASSERT_EQ(bright[y * kW + x] & 0x00FFFFFFu, Pack(lit.r, lit.g, lit.b) & 0x00FFFFFFu) << x << "," << y;
}

TEST_F(CockpitRender, MapScrollsFourUnitsAPixel) {
  LessonMode = FreeFlight;
  const Frame a = Draw(Pack(0, 0, 0));
  // Four units east moves the map one pixel to the left; four units north moves it one pixel down.
  cAP& ap = AP();
  const D3DXVECTOR3 start = ap.position;
  ap.position.x = start.x + 4.0f;
  const Frame east = Draw(Pack(0, 0, 0));
  ap.position = start;
  ap.position.z = start.z + 4.0f;
  const Frame north = Draw(Pack(0, 0, 0));
  ap.position = start;
  int differ = 0;
  for (int y = 140; y < 232; ++y)
    for (int x = 10; x < 100; ++x) {
      differ += a[y * kW + x] != a[y * kW + x + 1];
      ASSERT_EQ(east[y * kW + x], a[y * kW + x + 1]) << x << "," << y;
      ASSERT_EQ(north[(y + 1) * kW + x], a[y * kW + x]) << x << "," << y;
    }
  EXPECT_GT(differ, 100) << "the map image is too plain here to show a shift";
}

TEST_F(CockpitRender, BarsStartAtTheConsoleAndGrowByTwiceTheGaugePlusOne) {
  LessonMode = FreeFlight;
  const Frame none = Draw(Pack(0, 0, 0));
  // GaugeA 100 (speed 0.04), GaugeB 150.
  SetInstrumentValues(0.04f, 150.0f / 737000.0f, 0, 0);
  const Frame bars = Draw(Pack(0, 0, 0));
  // Both start at x = W2 - 387.5 = -67.5, off the window, and end at -67.5 + 2 g + 1.
  const Box thrust = Changed(none, bars, 0, 0, kW, 34);
  const Box speed = Changed(none, bars, 0, 34, kW, 62);
  ASSERT_FALSE(thrust.Empty());
  ASSERT_FALSE(speed.Empty());
  EXPECT_EQ(thrust.left, 0);
  EXPECT_NEAR(thrust.right, -67.5 + 301, 1);
  EXPECT_NEAR(thrust.top, 13, 1);
  EXPECT_NEAR(thrust.bottom, 27, 1);
  EXPECT_EQ(speed.left, 0);
  EXPECT_NEAR(speed.right, -67.5 + 201, 1);
  EXPECT_NEAR(speed.top, 41, 1);
  EXPECT_NEAR(speed.bottom, 55, 1);
}

// The bars are added onto the scene, twice darkened to 224/255 (by the console's draw and by
// their own): over the blue sky, the pale haze at the horizon and the ground each bar still
// stands out from its empty track and keeps an amber hue rather than running to white.
TEST_F(CockpitRender, BarsReadAsAmberOverSkyHazeAndGround) {
  LessonMode = FreeFlight;
  SetInstrumentValues(0.04f, 150.0f / 737000.0f, 0, 0);  // thrust bar to x 233, speed bar to x 133
  struct Case {
    const char* scene;
    Rgb colour;
  };
  for (const Case& c :
       {Case{"blue sky", {80, 130, 215}}, Case{"haze", {190, 196, 202}}, Case{"grass", {60, 90, 30}}}) {
    const Frame f = Draw(Pack(c.colour.r, c.colour.g, c.colour.b));
    auto mean = [&](int x0, int x1, int y) {
      Rgb m{0, 0, 0};
      for (int x = x0; x < x1; ++x) {
        const Rgb p = Channels(f[y * kW + x]);
        m.r += p.r, m.g += p.g, m.b += p.b;
      }
      const int n = x1 - x0;
      return Rgb{m.r / n, m.g / n, m.b / n};
    };
    for (const auto& [y, end] : {std::pair{20, 233}, std::pair{48, 133}}) {
      const Rgb bar = mean(end - 60, end - 10, y), track = mean(end + 10, end + 40, y);
      EXPECT_GE(bar.r - bar.b, 80) << c.scene << ": the bar at row " << y << " runs to white (" << bar.r
                                   << ", " << bar.g << ", " << bar.b << ")";
      EXPECT_GE(std::abs(bar.r - track.r) + std::abs(bar.g - track.g) + std::abs(bar.b - track.b), 90)
          << c.scene << ": the bar at row " << y << " does not stand out from its track";
    }
  }
}

TEST_F(CockpitRender, CheckpointMarkerStandsInTheWorldOnlyInFlight) {
  // A spot right of the map and below the console, 30 units ahead.
  const D3DXVECTOR3 p = PointAtPixel(290, 190, 30);
  LessonMode = FreeFlight;
  const Frame empty = Draw(Pack(10, 20, 30));
  OneCheckpoint(Waypoint, p);
  const Frame freeFlight = Draw(Pack(10, 20, 30));
  EXPECT_TRUE(Changed(empty, freeFlight, 262, 134, kW, kH).Empty()) << "a marker in free flight";

  LessonMode = Flight;
  const Box small = Changed(empty, Draw(Pack(10, 20, 30)), 262, 134, kW, kH);
  OneCheckpoint(TouchClimb, p);
  const Box large = Changed(empty, Draw(Pack(10, 20, 30)), 262, 134, kW, kH);
  OneCheckpoint(Climb, p);
  const Box climb = Changed(empty, Draw(Pack(10, 20, 30)), 262, 134, kW, kH);
  ASSERT_FALSE(small.Empty());
  ASSERT_FALSE(large.Empty());
  EXPECT_TRUE(climb.Empty()) << "a climb is not marked";
  // Both are the same image, 4 and 10 units across, centred where the point projects.
  const double pixelsPerUnit = ProjectionMatrix.m[1][1] / 30.0 * HalfHeight;
  EXPECT_NEAR((small.left + small.right) / 2.0, 290, 1.5);
  EXPECT_NEAR((small.top + small.bottom) / 2.0, 190, 1.5);
  EXPECT_NEAR((large.left + large.right) / 2.0, 290, 1.5);
  EXPECT_NEAR((large.top + large.bottom) / 2.0, 190, 1.5);
  // The quad turns to face the camera, so its near edge stands a little closer than 30 units.
  EXPECT_LE(small.bottom - small.top + 1, 4 * pixelsPerUnit + 4);
  EXPECT_NEAR(static_cast<double>(large.bottom - large.top + 1) / (small.bottom - small.top + 1), 2.5, 0.3);
  EXPECT_NEAR(static_cast<double>(large.right - large.left + 1) / (small.right - small.left + 1), 2.5, 0.3);
}

}  // namespace
