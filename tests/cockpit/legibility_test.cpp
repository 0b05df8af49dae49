// Every text of the panels legible over the brightest scene: the message panel drawn by the
// cockpit through the real device on a 320 x 240 window over a white scene, and read from the
// window after Present. Each text's colour must stand at least 4.5 : 1 (the WCAG AA ratio) against
// the field around it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/frame_state.h"
#include "cockpit/message_panel.h"
#include "cockpit/modConsole.h"
#include "lessons/modLessons.h"
#include "shell/modMain.h"
#include "world_render/scene_harness.h"
#include "world_render/window_pixels.h"

namespace {

constexpr int W = 320, H = 240;
using Frame = std::vector<std::uint32_t>;

// The relative luminance of a 0x00RRGGBB pixel, as WCAG defines it for sRGB.
double Luminance(std::uint32_t px) {
  auto linear = [](int c) {
    const double v = c / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear((px >> 16) & 0xFF) + 0.7152 * linear((px >> 8) & 0xFF) + 0.0722 * linear(px & 0xFF);
}

double Contrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

class PanelLegibility : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    shown = new worldview::ShownScene;
    opened = shown->Open(W, H);
    if (opened) LoadConsole();
  }
  static void TearDownTestSuite() {
    if (opened) ReleaseConsole();
    shown->Close();
    delete shown;
    shown = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(opened) << "no display, no OpenGL 3.3 device or no program folder";
    LessonMode = Briefing;
  }

  // A frame of the panel over a scene of one colour, as the window shows it.
  static Frame Draw(std::uint32_t scene) {
    Device.SetRenderTarget(0, BackBufferSurface);
    Device.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, scene, 1.0f, 0);
    if (Device.BeginScene()) {
      Render();
      Device.EndScene();
    }
    Device.Present();
    return worldview::WindowPixels(shown->scene.window, W, H);
  }

  static inline worldview::ShownScene* shown = nullptr;
  static inline bool opened = false;
};

const std::string kTitle = "تعليم الطيران";
const std::string kLine = "ارفع مقدمة الطائرة بالسهم السفلي";
const std::string kFooter = "<Esc> للقائمة     <Enter> للبدء اضغط";

TEST_F(PanelLegibility, EveryTextStandsOutOfTheFieldOverAWhiteScene) {
  constexpr std::uint32_t White = 0xFFFFFFFFu;
  ShowMessage("", {}, "");
  const Frame field = Draw(White);
  ASSERT_EQ(field.size(), static_cast<std::size_t>(W) * H) << "the window cannot be read";
  struct Case {
    const char* text;
    std::string title, line, footer;
  };
  const Case cases[] = {
      {"the title", kTitle, "", ""},
      {"a line", "", kLine, ""},
      {"the footer", "", "", kFooter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ShowMessage(c.title, {c.line}, c.footer);
    const Frame f = Draw(White);
    ASSERT_EQ(f.size(), field.size());
    // The text's pixels: where it changes the field. Its colour is what the cores of its strokes
    // reach, the brightest tenth of them (the edges are blended into the field).
    std::vector<double> ink;
    double fieldLight = 0;
    for (std::size_t i = 0; i < f.size(); ++i) {
      const std::uint32_t a = f[i], b = field[i];
      int most = 0;
      for (int shift : {0, 8, 16})
        most = std::max(
            most, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
      if (most < 24) continue;
      ink.push_back(Luminance(a));
      fieldLight += Luminance(b);
    }
    ASSERT_GT(ink.size(), 100u) << "the text is not on the window";
    fieldLight /= static_cast<double>(ink.size());
    std::sort(ink.begin(), ink.end());
    const double text = ink[ink.size() * 9 / 10];
    const double ratio = Contrast(text, fieldLight);
    std::printf("[ contrast ] %s: %.2f : 1 (text %.3f, field %.3f)\n", c.text, ratio, text, fieldLight);
    EXPECT_GE(ratio, 4.5);
  }
}

}  // namespace
