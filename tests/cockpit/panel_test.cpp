// The message panel checked by its pixels.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "cockpit/message_panel.h"

namespace {

using Pixels = std::vector<std::uint32_t>;

Pixels Compose(const std::string& title, const std::vector<std::string>& lines, const std::string& footer,
               float dpi = 96.0f, std::vector<panel::Placement>* placements = nullptr) {
  Pixels p(panel::Width * panel::Height, 0xDEADBEEFu);
  panel::Compose(title, lines, footer, dpi, p.data(), placements);
  return p;
}

int Red(std::uint32_t px) { return (px >> 16) & 0xFF; }
int Green(std::uint32_t px) { return (px >> 8) & 0xFF; }
int Blue(std::uint32_t px) { return px & 0xFF; }

// Pixels of the line colour (0, 160, 160), antialiased: green and blue lit, red dark.
bool IsLineInk(std::uint32_t px) { return Green(px) > 40 && Blue(px) > 40 && Red(px) < 10; }
// Pixels of the grey title and footer colour.
bool IsGreyInk(std::uint32_t px) {
  return Red(px) > 40 && std::abs(Red(px) - Green(px)) < 3 && std::abs(Red(px) - Blue(px)) < 3;
}

int TopInkRow(const Pixels& p, int fromRow, int toRow, bool (*ink)(std::uint32_t)) {
  for (int y = fromRow; y < toRow; ++y)
    for (int x = 0; x < panel::Width; ++x)
      if (ink(p[y * panel::Width + x])) return y;
  return -1;
}

const std::string kLine =
    "\xd9\x82\xd9\x84 \xd8\xa8\xd8\xb3\xd9\x85 \xd8\xa7\xd9\x84\xd9\x84\xd9\x87";  // قل بسم الله
const std::string kTitle =
    "\xd8\xaa\xd8\xb9\xd9\x84\xd9\x8a\xd9\x85 \xd8\xa7\xd9\x84\xd8\xb7\xd9\x8a\xd8\xb1\xd8\xa7\xd9\x86";

TEST(MessagePanel, ArabicFontIsInstalled) { EXPECT_FALSE(panel::ArabicFontFamily().empty()); }

TEST(MessagePanel, BlackFieldInsideAGreenishMargin) {
  const Pixels p = Compose("", {}, "");
  auto at = [&](int x, int y) { return p[y * panel::Width + x]; };
  EXPECT_EQ(at(0, 0), 0x00002020u);
  EXPECT_EQ(at(3, 100), 0x00002020u);
  EXPECT_EQ(at(4, 4), 0x00000000u);
  EXPECT_EQ(at(507, 251), 0x00000000u);
  EXPECT_EQ(at(508, 251), 0x00002020u);
  EXPECT_EQ(at(300, 252), 0x00002020u);
  EXPECT_EQ(at(511, 255), 0x00002020u);
}

TEST(MessagePanel, FourthByteIsZeroEverywhere) {
  const Pixels p = Compose(kTitle, {kLine, kLine}, "footer");
  for (std::uint32_t px : p) ASSERT_EQ(px >> 24, 0u);
}

TEST(MessagePanel, LinesAreCentredOn118AndSpaced32Apart) {
  struct Case {
    int n;
    std::vector<double> tops;
  };
  const Case cases[] = {{1, {118}}, {2, {102, 134}}, {3, {86, 118, 150}}, {5, {54, 86, 118, 150, 182}}};
  for (const Case& c : cases) {
    std::vector<panel::Placement> placed;
    Compose(kTitle, std::vector<std::string>(c.n, kLine), "f", 96.0f, &placed);
    ASSERT_EQ(placed.size(), static_cast<size_t>(c.n + 2));
    EXPECT_EQ(placed.front().y, 0.0);
    EXPECT_EQ(placed.back().y, 220.0);
    for (int i = 0; i < c.n; ++i) EXPECT_EQ(placed[i + 1].y, c.tops[i]) << c.n << " lines, line " << i;
  }
}

TEST(MessagePanel, FiveLinesPaintWhereOneLineAt118Paints) {
  // The ink of one line at 118 starts at some row r; in a panel of five the same line starts at
  // r - 64, r - 32, r, r + 32 and r + 64.
  const Pixels one = Compose("", {kLine}, "");
  const int r = TopInkRow(one, 0, panel::Height, IsLineInk);
  ASSERT_GT(r, 100);
  // Glyphs are taller than the 32-pixel spacing, so each line is looked at on its own: the other
  // four are empty but still count for the layout.
  int expected = r - 64;
  for (int i = 0; i < 5; ++i, expected += 32) {
    std::vector<std::string> lines(5);
    lines[i] = kLine;
    EXPECT_EQ(TopInkRow(Compose("", lines, ""), 0, panel::Height, IsLineInk), expected) << "line " << i;
  }
}

TEST(MessagePanel, TextIsCentredByItsMeasuredWidth) {
  std::vector<panel::Placement> placed;
  Compose("abc", {"a", "a much longer line of text"}, "xyz", 96.0f, &placed);
  for (const auto& p : placed) EXPECT_NEAR(p.x + p.width * 0.5, 256.0, 1e-9);
  EXPECT_GT(placed[2].width, placed[1].width * 5);
}

TEST(MessagePanel, TitleWiderThanThePanelIsCutAtBothSides) {
  std::string wide;
  for (int i = 0; i < 8; ++i) wide += kTitle + " ";
  std::vector<panel::Placement> placed;
  const Pixels p = Compose(wide, {}, "", 96.0f, &placed);
  EXPECT_LT(placed[0].x, 0.0);
  EXPECT_GT(placed[0].x + placed[0].width, 512.0);
  auto inkInColumns = [&](int x0, int x1) {
    for (int y = 0; y < 60; ++y)
      for (int x = x0; x < x1; ++x)
        if (IsGreyInk(p[y * panel::Width + x])) return true;
    return false;
  };
  EXPECT_TRUE(inkInColumns(0, 24));
  EXPECT_TRUE(inkInColumns(488, 512));
}

TEST(MessagePanel, SecondMessageLeavesNothingOfTheFirst) {
  Pixels p(panel::Width * panel::Height);
  panel::Compose(kTitle, std::vector<std::string>(5, kLine + kLine), "first footer", 96.0f, p.data());
  panel::Compose("x", {"y"}, "z", 96.0f, p.data());
  EXPECT_EQ(p, Compose("x", {"y"}, "z"));
}

TEST(MessagePanel, EmptyLinesDrawTitleAndFooterOnly) {
  const Pixels p = Compose(kTitle, {}, "footer");
  EXPECT_EQ(TopInkRow(p, 0, panel::Height, IsLineInk), -1);
  EXPECT_GE(TopInkRow(p, 0, 60, IsGreyInk), 0);
  EXPECT_GE(TopInkRow(p, 220, 256, IsGreyInk), 220);
}

TEST(MessagePanel, SamePixelSizeAt96And120DotsPerInch) {
  EXPECT_FLOAT_EQ(panel::BaseFontSizeFor(96.0f), 21.0f);
  EXPECT_FLOAT_EQ(panel::BaseFontSizeFor(120.0f), 16.8f);
  EXPECT_EQ(Compose(kTitle, {kLine}, "f", 96.0f), Compose(kTitle, {kLine}, "f", 120.0f));
}

struct InkBox {
  int top = -1, bottom = -1, left = -1, right = -1;
  int Height() const { return top < 0 ? 0 : bottom - top + 1; }
  int Width() const { return left < 0 ? 0 : right - left + 1; }
};

// Where ink of a colour lies between two rows.
InkBox InkExtent(const Pixels& p, int fromRow, int toRow, bool (*ink)(std::uint32_t)) {
  InkBox box;
  for (int y = fromRow; y < toRow; ++y)
    for (int x = 0; x < panel::Width; ++x)
      if (ink(p[y * panel::Width + x])) {
        if (box.top < 0) box.top = y, box.left = x, box.right = x;
        box.bottom = y;
        box.left = std::min(box.left, x);
        box.right = std::max(box.right, x);
      }
  return box;
}

// The same for a text drawn in white with cairo's own text interface, where the font size is the
// em in pixels whatever the display, at the same coverage threshold as the panel's inks (a quarter
// of full). The toy interface does not shape, so only texts that need no shaping compare.
InkBox ReferenceInk(const std::string& text, double emPixels) {
  Pixels p(panel::Width * panel::Height, 0);
  cairo_surface_t* surface =
      cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(p.data()), CAIRO_FORMAT_RGB24,
                                          panel::Width, panel::Height, panel::Width * 4);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_select_font_face(cr, panel::ArabicFontFamily().c_str(), CAIRO_FONT_SLANT_NORMAL,
                         CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, emPixels);
  cairo_move_to(cr, 20, 160);
  cairo_show_text(cr, text.c_str());
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
  return InkExtent(p, 0, panel::Height, [](std::uint32_t px) { return Red(px) >= 64; });
}

TEST(MessagePanel, EmIs28PixelsAt96And120DotsPerInch) {
  // An alef is a single upright stroke, about 0.7 em high: its height follows the em. Title
  // 1.3 em, lines 1 em, footer 0.7 em. A row of digits measures the em along the line, where an
  // error of a few per cent shows as several pixels.
  const std::string alef = "\xd8\xa7";
  const std::string digits = "0123456789 0123456789 0123456789";
  struct Case {
    const char* part;
    double em;
    int fromRow, toRow;
    bool (*ink)(std::uint32_t);
  };
  const Case cases[] = {
      {"title", 28 * 1.3, 0, 80, IsGreyInk},
      {"line", 28, 90, 200, IsLineInk},
      {"footer", 28 * 0.7, 214, 256, IsGreyInk},
  };
  for (float dpi : {96.0f, 120.0f}) {
    const Pixels p = Compose(alef, {alef}, alef, dpi);
    for (const Case& c : cases) {
      const int expected = ReferenceInk(alef, c.em).Height();
      ASSERT_GT(expected, c.em * 0.5);
      EXPECT_NEAR(InkExtent(p, c.fromRow, c.toRow, c.ink).Height(), expected, 1)
          << c.part << " at " << dpi << " dpi";
    }
    const int expected = ReferenceInk(digits, 28).Width();
    ASSERT_GT(expected, 300);
    EXPECT_NEAR(InkExtent(Compose("", {digits}, "", dpi), 90, 200, IsLineInk).Width(), expected, 2)
        << dpi << " dpi";
  }
}

// Ink per column over the rows of the single line at 118.
std::vector<int> ColumnInk(const Pixels& p) {
  std::vector<int> ink(panel::Width, 0);
  for (int y = 100; y < 170; ++y)
    for (int x = 4; x < 508; ++x) ink[x] += Green(p[y * panel::Width + x]);  // inside the black field
  return ink;
}

std::pair<int, int> InkExtent(const std::vector<int>& ink) {
  int a = 0, b = panel::Width - 1;
  while (a < b && ink[a] == 0) ++a;
  while (b > a && ink[b] == 0) --b;
  return {a, b};
}

// How far the glyph profile of `part` differs from the full line's ink starting at column `at`.
double Mismatch(const std::vector<int>& full, int at, const std::vector<int>& part, int from, int len) {
  double diff = 0, total = 0;
  for (int i = 0; i < len; ++i) {
    const int x = at + i;
    const int f = (x >= 0 && x < panel::Width) ? full[x] : 0;
    diff += std::abs(f - part[from + i]);
    total += part[from + i];
  }
  return diff / std::max(total, 1.0);
}

TEST(MessagePanel, KeyNameOfAMacroLineStandsAtItsLeftEnd) {
  const std::string key = " <Esc>";
  const std::string words =
      "\xd9\x84\xd9\x84\xd8\xae\xd8\xb1\xd9\x88\xd8\xac \xd8\xa7\xd8\xb6\xd8\xba\xd8\xb7";
  const std::vector<int> full = ColumnInk(Compose("", {key + words}, ""));
  const std::vector<int> alone = ColumnInk(Compose("", {"<Esc>"}, ""));
  const auto [fa, fb] = InkExtent(full);
  const auto [ka, kb] = InkExtent(alone);
  const int len = kb - ka + 1;
  // Best match of the key's glyphs near either end of the line, allowing a pixel of shift.
  double left = 1e9, right = 1e9;
  for (int s = -1; s <= 1; ++s) {
    left = std::min(left, Mismatch(full, fa + s, alone, ka, len));
    right = std::min(right, Mismatch(full, fb - len + 1 + s, alone, ka, len));
  }
  EXPECT_LT(left, 0.25);
  EXPECT_LT(left, right);
}

}  // namespace
