// The flight figures and the coach's line without a device: the figures against the aircraft's
// state, their texts, how often they are read, the pictures' fields and ink, where each overlay
// stands in windows of every size, and the line's life and tone.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "aircraft/cAP.h"
#include "cockpit/coach_line.h"
#include "cockpit/figures.h"
#include "cockpit/message_panel.h"
#include "device/bridge.h"
#include "sound/modDS.h"
#include "world/cLandScape.h"

namespace {

// WCAG's relative luminance of an 8-bit sRGB colour, and the contrast of two.
double Luminance(int r, int g, int b) {
  auto lin = [](int c) {
    const double s = c / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}
double Contrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

// A premultiplied pixel over white.
void OverWhite(std::uint32_t p, int* r, int* g, int* b) {
  const int a = static_cast<int>(p >> 24);
  *r = static_cast<int>((p >> 16) & 0xFF) + (255 - a);
  *g = static_cast<int>((p >> 8) & 0xFF) + (255 - a);
  *b = static_cast<int>(p & 0xFF) + (255 - a);
}

// What a picture shows over a white scene inside its box: the field's luminance (its most common
// colour), the brightest ink's, and the ink's extent.
struct Legibility {
  double field = 1, ink = 0;
  int inkPixels = 0, outsideBox = 0;
  int inkLeft = 1 << 20, inkRight = -1, inkTop = 1 << 20, inkBottom = -1;
};
Legibility Read(const std::vector<std::uint32_t>& pixels, int width, int height, int boxWidth,
                int boxHeight) {
  Legibility l;
  std::vector<int> fieldCount(256, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = pixels[static_cast<std::size_t>(y) * width + x];
      if (x >= boxWidth || y >= boxHeight) {
        l.outsideBox += p != 0 ? 1 : 0;
        continue;
      }
      int r, g, b;
      OverWhite(p, &r, &g, &b);
      const double lum = Luminance(r, g, b);
      fieldCount[static_cast<std::size_t>(std::min(255.0, lum * 255))]++;
      if (lum > 0.3) {
        ++l.inkPixels;
        l.ink = std::max(l.ink, lum);
        l.inkLeft = std::min(l.inkLeft, x), l.inkRight = std::max(l.inkRight, x);
        l.inkTop = std::min(l.inkTop, y), l.inkBottom = std::max(l.inkBottom, y);
      }
    }
  const auto mode = std::max_element(fieldCount.begin(), fieldCount.end()) - fieldCount.begin();
  l.field = (static_cast<double>(mode) + 0.5) / 255;
  return l;
}

class Figures : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ql::SetLibraryPath(QUILLON_LIBRARY);
    CreateAP(cAP::Graphics::None);
    // Level ground 2 units high everywhere.
    Land().FillHeights(
        std::vector<float>(static_cast<std::size_t>(cLandScape::Size) * cLandScape::Size, 2.0f));
  }
  static void TearDownTestSuite() {
    Land().FillHeights({});
    ReleaseAP();
  }
  static void Pose(const D3DXVECTOR3& p, const D3DXVECTOR3& v, const D3DXVECTOR3& forward) {
    cAP& ap = AP();
    ap.position = p;
    ap.velocity = v;
    D3DXVECTOR3 f = forward;
    ql::Vec3Normalize(&f, &f);
    ap.forward = f;
    ap.up = {0, 1, 0};
    ql::Vec3Cross(&ap.right, &ap.up, &ap.forward);
  }
};

TEST_F(Figures, ReadTheAircraftInTheDebriefsUnits) {
  // Speeds in units per step (256 a second), heights in units (7 m each) over ground at 2.
  struct Case {
    const char* what;
    D3DXVECTOR3 position, velocity, forward;
    float speed, height, altitude, climb, heading;
  };
  const Case cases[] = {
      {"level, west", {400, 12, 999.5f}, {-0.05f, 0, 0}, {-1, 0, 0}, 89.6f, 69.02f, 84.0f, 0.0f, 270.0f},
      {"climbing, north",
       {0, 22.14f, 0},
       {0, 0.002f, 0.04f},
       {0, 0, 1},
       71.77f,
       140.0f,
       154.98f,
       3.584f,
       0.0f},
      {"sinking, east", {0, 3.14f, 0}, {0.03f, -0.003f, 0}, {1, 0, 0}, 54.03f, 7.0f, 21.98f, -5.376f, 90.0f},
      {"south-west", {0, 10, 0}, {-0.02f, 0, -0.02f}, {-1, 0, -1}, 50.68f, 55.02f, 70.0f, 0.0f, 225.0f},
      {"standing on the runway",
       {442, 2.14f, 999.5f},
       {0, 0, 0},
       {-1, 0, 0},
       0.0f,
       0.0f,
       14.98f,
       0.0f,
       270.0f},
      {"a wheel in the ground",
       {0, 2.1f, 0},
       {0, -0.001f, 0},
       {0, 0, -1},
       1.792f,
       0.0f,
       14.7f,
       -1.792f,
       180.0f},
  };
  for (const Case& c : cases) {
    Pose(c.position, c.velocity, c.forward);
    const FlightFigures f = ReadFigures(AP());
    EXPECT_NEAR(f.speed, c.speed, 0.02) << c.what;
    EXPECT_NEAR(f.height, c.height, 0.02) << c.what;
    EXPECT_NEAR(f.altitude, c.altitude, 0.02) << c.what;
    EXPECT_NEAR(f.verticalSpeed, c.climb, 0.002) << c.what;
    EXPECT_NEAR(f.heading, c.heading, 0.01) << c.what;
  }
}

TEST(FigureTexts, NumbersAreRoundedAndWrittenAfterTheirLabels) {
  const std::string rlm = "\u200F";
  struct Case {
    FlightFigures f;
    const char *speed, *height, *altitude, *climb, *heading;
  };
  const Case cases[] = {
      {{89.6f, 69.02f, 84.0f, 0.0f, 270.0f}, "90 م/ث", "69 م", "84 م", "0.0 م/ث", "270°"},
      {{71.4f, 0.4f, 1234.4f, 3.584f, 0.2f}, "71 م/ث", "0 م", "1234 م", "\u2066+3.6\u2069 م/ث", "000°"},
      {{0.0f, 7.0f, 21.98f, -5.376f, 5.4f}, "0 م/ث", "7 م", "22 م", "\u2066-5.4\u2069 م/ث", "005°"},
      // A climb under a tenth either way has no sign; a heading that rounds to 360 is north.
      {{1.0f, 1.0f, 1.0f, -0.04f, 359.6f}, "1 م/ث", "1 م", "1 م", "0.0 م/ث", "000°"},
      {{1.0f, 1.0f, 1.0f, -0.07f, 0.0f}, "1 م/ث", "1 م", "1 م", "0.0 م/ث", "000°"},
      {{1.0f, 1.0f, 1.0f, 0.12f, 0.0f}, "1 م/ث", "1 م", "1 م", "\u2066+0.1\u2069 م/ث", "000°"},
  };
  for (const Case& c : cases) {
    const FigureRows rows = RowsFor(c.f);
    EXPECT_EQ(rows[0].label, "السرعة");
    EXPECT_EQ(rows[1].label, "الارتفاع عن الأرض");
    EXPECT_EQ(rows[2].label, "الارتفاع عن سطح البحر");
    EXPECT_EQ(rows[3].label, "السرعة العمودية");
    EXPECT_EQ(rows[4].label, "الاتجاه");
    EXPECT_EQ(rows[0].value, rlm + c.speed);
    EXPECT_EQ(rows[1].value, rlm + c.height);
    EXPECT_EQ(rows[2].value, rlm + c.altitude);
    EXPECT_EQ(rows[3].value, rlm + c.climb);
    EXPECT_EQ(rows[4].value, rlm + c.heading);
  }
}

TEST(FigureTexts, AreReadFourTimesASecondAndAtOnceWhenTheClockGoesBack) {
  FigureSchedule s;
  struct Step {
    float t;
    bool due;
  };
  const Step steps[] = {{10.0f, true},  {10.1f, false}, {10.249f, false}, {10.25f, true},
                        {10.3f, false}, {2.0f, true},   {2.2f, false},    {2.5f, true}};
  for (const Step& step : steps) EXPECT_EQ(s.Due(step.t), step.due) << step.t;
  s.Restart();
  EXPECT_TRUE(s.Due(2.6f));
}

// The widest texts a flight gives, composed: each row's label and value keep apart, everything
// stays inside the box, and over a white scene the ink stands out from the field by far more than
// 4.5 : 1.
TEST(FigurePicture, WidestTextsFitTheBoxAndReadOverWhite) {
  using namespace figures_layout;
  const FigureRows rows = RowsFor({188.0f, 8888.0f, 8888.0f, -88.8f, 358.0f});
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(TextureWidth) * TextureHeight, 0xDEADBEEFu);
  ComposeFigures(rows, pixels.data());
  const Legibility l = Read(pixels, TextureWidth, TextureHeight, BoxWidth, BoxHeight);
  EXPECT_EQ(l.outsideBox, 0);
  EXPECT_GT(l.inkPixels, 800);
  EXPECT_GE(l.inkLeft, 2);
  EXPECT_LE(l.inkRight, BoxWidth - 3);
  EXPECT_GE(l.inkTop, 2);
  EXPECT_LE(l.inkBottom, BoxHeight - 3);
  EXPECT_LT(l.field, 0.03);
  EXPECT_GE(Contrast(l.ink, l.field), 4.5 * 2);

  // Measured as composed: the label starts right of the value's end, with room between.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
  cairo_t* cr = cairo_create(surface);
  {
    panel::PanelText w(cr);
    for (const FigureRow& row : rows) {
      const double label = w.Measure(row.label, Em).width, value = w.Measure(row.value, Em, true).width;
      EXPECT_LE(value, Margin + ValueWidth - 2) << row.value;
      EXPECT_GE(BoxWidth - Margin - label, Margin + ValueWidth + 8) << row.label;
    }
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

// Window sizes from the smallest the window allows to a large desktop: each overlay inside the
// window and apart from the other; from 800 x 600 up also apart from the cockpit's map and console.
TEST(OverlayPlaces, StayInsideTheWindowAndApart) {
  struct Size {
    int w, h;
  };
  const Size sizes[] = {{320, 240},  {640, 480},  {800, 600},  {1024, 768},  {1271, 720},
                        {1272, 720}, {1280, 720}, {1366, 768}, {1920, 1080}, {2560, 1440}};
  for (const Size& s : sizes) {
    const ScreenRect figures = FiguresRect(s.w, s.h), line = coach::LineRect(s.w, s.h);
    EXPECT_TRUE(figures.Inside(s.w, s.h)) << s.w << "x" << s.h;
    EXPECT_TRUE(line.Inside(s.w, s.h)) << s.w << "x" << s.h;
    EXPECT_GE(line.width, 280) << s.w << "x" << s.h;
    EXPECT_FALSE(figures.Overlaps(line)) << s.w << "x" << s.h;
    if (s.w >= 800 && s.h >= 600) {
      const ScreenRect map{4, 4, 256, 256}, console{s.w - 516, 4, 512, 128};
      for (const ScreenRect& o : {figures, line}) {
        EXPECT_FALSE(o.Overlaps(map)) << s.w << "x" << s.h;
        EXPECT_FALSE(o.Overlaps(console)) << s.w << "x" << s.h;
      }
    }
  }
  // From 1272 pixels across the line stands at the top, in the gap between map and console.
  EXPECT_EQ(coach::LineRect(1280, 720).top, 8);
  EXPECT_EQ(coach::LineRect(1271, 720).top, 140);
}

class CoachLine : public ::testing::Test {
 protected:
  void SetUp() override {
    coach::ClearLine();
    tones.clear();
    SetCueObserver([](Cue cue, std::int32_t a, std::int32_t) {
      if (cue == Cue::Chime) tones.push_back(a);
    });
  }
  void TearDown() override {
    SetCueObserver(nullptr);
    coach::ClearLine();
  }
  static std::vector<int> tones;
};
std::vector<int> CoachLine::tones;

TEST_F(CoachLine, ShowsForFourSecondsOfStepsWithItsTone) {
  EXPECT_FALSE(coach::LineShown());
  EXPECT_EQ(coach::LineText(), "");
  coach::Say("خفّف الميل", false);
  EXPECT_EQ(tones, std::vector<int>{0});
  for (int step = 0; step < coach::LineSteps; ++step) {
    ASSERT_TRUE(coach::LineShown()) << step;
    ASSERT_EQ(coach::LineText(), "خفّف الميل") << step;
    EXPECT_FALSE(coach::LinePraise());
    coach::StepLine();
  }
  EXPECT_FALSE(coach::LineShown());
  EXPECT_EQ(coach::LineText(), "");
  coach::StepLine();  // nothing to count down
  EXPECT_FALSE(coach::LineShown());
}

TEST_F(CoachLine, ANewLineReplacesTheOldAndStartsItsOwnTime) {
  coach::Say("السرعة عالية للهبوط", false);
  for (int step = 0; step < 1000; ++step) coach::StepLine();
  coach::Say("أحسنت", true);
  EXPECT_EQ(tones, (std::vector<int>{0, 1}));
  EXPECT_TRUE(coach::LinePraise());
  for (int step = 0; step < coach::LineSteps - 1; ++step) coach::StepLine();
  EXPECT_EQ(coach::LineText(), "أحسنت");
  coach::StepLine();
  EXPECT_FALSE(coach::LineShown());
  EXPECT_FALSE(coach::LinePraise());
}

TEST_F(CoachLine, ClearingOrSayingNothingHidesTheLineSilently) {
  coach::Say("خفّف الميل", false);
  coach::ClearLine();
  EXPECT_FALSE(coach::LineShown());
  coach::Say("خفّف الميل", false);
  coach::Say("", false);
  EXPECT_FALSE(coach::LineShown());
  EXPECT_EQ(tones, (std::vector<int>{0, 0}));
}

// The box is as wide as its text; a text too long for the room is set smaller and still fits it;
// praise and correction differ in colour; over white both read far above 4.5 : 1.
TEST(LinePicture, FitsItsTextAndItsRoom) {
  using namespace coach::line_layout;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(TextureWidth) * TextureHeight);
  const std::string shortText = "أحسنت";
  const std::string longText = "أنت أخفض من المسار — ارفع المقدمة قليلاً";
  const int small = coach::ComposeLine(shortText, true, 488, pixels.data());
  const Legibility praise = Read(pixels, TextureWidth, TextureHeight, small, BoxHeight);
  const int wide = coach::ComposeLine(longText, false, 488, pixels.data());
  const Legibility correction = Read(pixels, TextureWidth, TextureHeight, wide, BoxHeight);
  EXPECT_GT(small, 60);
  EXPECT_GT(wide, small + 150);
  EXPECT_LE(wide, 488);
  for (const Legibility* l : {&praise, &correction}) {
    EXPECT_EQ(l->outsideBox, 0);
    EXPECT_GT(l->inkPixels, 150);
    EXPECT_LT(l->field, 0.03);
    EXPECT_GE(Contrast(l->ink, l->field), 9.0);
  }
  EXPECT_GE(correction.inkLeft, 4);
  EXPECT_LE(correction.inkRight, wide - 5);

  // In a room of 280 pixels the long line is set smaller, its ink still inside the box.
  const int narrow = coach::ComposeLine(longText, false, 280, pixels.data());
  const Legibility cut = Read(pixels, TextureWidth, TextureHeight, narrow, BoxHeight);
  EXPECT_LE(narrow, 280);
  EXPECT_EQ(cut.outsideBox, 0);
  EXPECT_GE(cut.inkLeft, 2);
  EXPECT_LE(cut.inkRight, narrow - 3);
}

}  // namespace
