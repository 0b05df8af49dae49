// Every panel of the shipped mission pack, composed as the player sees it: the welcome panel, each
// lesson's briefing and the success panel. The lines stand 32 pixels apart whatever the font, so the
// font's ink must fit that pitch: no two texts' ink may meet, and none may be cut at the edges.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "base/frame_state.h"
#include "base/paths.h"
#include "cockpit/message_panel.h"
#include "lessons/modLessons.h"
#include "world/cLandScape.h"

namespace {

namespace fs = std::filesystem;

struct Panel {
  std::string title;
  std::vector<std::string> lines;
  std::string footer;
};

std::vector<Panel>& Recorded() {
  static std::vector<Panel> panels;
  return panels;
}

void Record(const std::string& title, const std::vector<std::string>& lines, const std::string& footer) {
  Recorded().push_back({title, lines, footer});
}

// The panels of the shipped pack, in the order a player meets them.
std::vector<Panel> ReadShippedPanels() {
  char pattern[] = "/tmp/korvel-panels-XXXXXX";
  if (!mkdtemp(pattern)) return {};
  const fs::path folder = pattern;
  std::error_code ec;
  fs::copy_file(fs::path(KORVEL_PROGRAM_DIR) / "lemsa.nls", folder / "lemsa.nls", ec);
  SetProgramFolder(folder);
  char program[] = "Korvel";
  char* argv[] = {program, nullptr};
  SetCommandLine(1, argv);
  Land().FillHeights(std::vector<float>(static_cast<std::size_t>(cLandScape::Size) * cLandScape::Size, 2.5f));
  std::vector<Panel> panels;
  if (!ec && LoadMissionPack()) {
    Recorded().clear();
    SetPanelObserver(&Record);
    SetLessonMode(Welcome);
    for (std::int32_t i = 0; i <= LessonCount; ++i) {
      LessonIndex = i;  // LessonCount itself is the success panel
      ShowBriefing();
    }
    SetPanelObserver(nullptr);
    panels = Recorded();
  }
  fs::remove_all(folder, ec);
  return panels;
}

// The ink of one text of a panel: the panel composed with every other text empty (the layout
// depends only on how many lines there are), compared with the empty panel. A pixel counts as ink
// from a quarter of the text's full colour on, where antialiasing starts to read as a stroke.
struct Ink {
  std::vector<bool> mask;
  int top = -1, bottom = -1, left = -1, right = -1;
};

Ink InkOf(const Panel& panel, std::size_t text, panel::Placement* placement) {
  const std::size_t count = panel.lines.size() + 2;
  Panel alone{"", std::vector<std::string>(panel.lines.size()), ""};
  if (text == 0) {
    alone.title = panel.title;
  } else if (text == count - 1) {
    alone.footer = panel.footer;
  } else {
    alone.lines[text - 1] = panel.lines[text - 1];
  }
  std::vector<std::uint32_t> pixels(panel::Width * panel::Height), empty(pixels.size());
  std::vector<panel::Placement> placed;
  panel::Compose(alone.title, alone.lines, alone.footer, 96.0f, pixels.data(), &placed);
  panel::Compose("", std::vector<std::string>(panel.lines.size()), "", 96.0f, empty.data());
  *placement = placed[text];
  Ink ink;
  ink.mask.assign(pixels.size(), false);
  for (int y = 0; y < panel::Height; ++y) {
    for (int x = 0; x < panel::Width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * panel::Width + x;
      int most = 0;
      for (int shift : {0, 8, 16}) {
        const int d =
            static_cast<int>((pixels[i] >> shift) & 0xFF) - static_cast<int>((empty[i] >> shift) & 0xFF);
        most = std::max(most, std::abs(d));
      }
      if (most < 40) continue;
      ink.mask[i] = true;
      if (ink.top < 0) ink.top = y, ink.left = x, ink.right = x;
      ink.bottom = y;
      ink.left = std::min(ink.left, x);
      ink.right = std::max(ink.right, x);
    }
  }
  return ink;
}

// Pixels of `a` that touch ink of `b`, on them or beside them (eight neighbours).
std::vector<std::pair<int, int>> Contact(const Ink& a, const Ink& b) {
  std::vector<std::pair<int, int>> where;
  for (int y = std::max(a.top, 0); y <= a.bottom; ++y) {
    for (int x = std::max(a.left, 0); x <= a.right; ++x) {
      if (!a.mask[static_cast<std::size_t>(y) * panel::Width + x]) continue;
      bool meets = false;
      for (int dy = -1; dy <= 1 && !meets; ++dy)
        for (int dx = -1; dx <= 1 && !meets; ++dx) {
          const int nx = x + dx, ny = y + dy;
          meets = nx >= 0 && ny >= 0 && nx < panel::Width && ny < panel::Height &&
                  b.mask[static_cast<std::size_t>(ny) * panel::Width + nx];
        }
      if (meets) where.emplace_back(x, y);
    }
  }
  return where;
}

std::string TextName(const Panel& p, std::size_t text) {
  if (text == 0) return "the title \"" + p.title + "\"";
  if (text == p.lines.size() + 1) return "the footer \"" + p.footer + "\"";
  return "line " + std::to_string(text) + " \"" + p.lines[text - 1] + "\"";
}

class ShippedPanels : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { panels_ = ReadShippedPanels(); }
  static std::vector<Panel> panels_;
};
std::vector<Panel> ShippedPanels::panels_;

TEST_F(ShippedPanels, AreTheWelcomeEachBriefingAndTheSuccessPanel) {
  ASSERT_FALSE(panel::ArabicFontFamily().empty());
  ASSERT_GE(panels_.size(), 3u) << "the shipped pack " KORVEL_PROGRAM_DIR "/lemsa.nls did not load";
  EXPECT_EQ(panels_.front().title, WelcomeTitle);
  EXPECT_EQ(panels_.back().title, SuccessTitle);
  for (const Panel& p : panels_) EXPECT_FALSE(p.lines.empty()) << p.title;
}

TEST_F(ShippedPanels, NoTwoTextsInkMeet) {
  for (const Panel& p : panels_) {
    const std::size_t count = p.lines.size() + 2;
    std::vector<Ink> inks;
    for (std::size_t t = 0; t < count; ++t) {
      panel::Placement placed{};
      inks.push_back(InkOf(p, t, &placed));
      ASSERT_GE(inks.back().top, 0) << p.title << ": " << TextName(p, t) << " draws no ink";
    }
    // Every pair, not only neighbours: a tall mark could reach past the next line.
    for (std::size_t a = 0; a < count; ++a) {
      for (std::size_t b = a + 1; b < count; ++b) {
        const auto where = Contact(inks[a], inks[b]);
        if (where.empty()) continue;
        int firstRow = where.front().second, lastRow = firstRow;
        for (const auto& [x, y] : where) firstRow = std::min(firstRow, y), lastRow = std::max(lastRow, y);
        ADD_FAILURE() << "panel \"" << p.title << "\": " << TextName(p, a) << " and " << TextName(p, b)
                      << " meet at " << where.size() << " pixels, rows " << firstRow << " to " << lastRow
                      << ", first at column " << where.front().first;
      }
    }
  }
}

TEST_F(ShippedPanels, NoTextIsCutAtTheEdges) {
  // The black field is (4, 4) to (507, 251): ink inside it and a logical box within the panel's
  // width are drawn whole.
  for (const Panel& p : panels_) {
    for (std::size_t t = 0; t < p.lines.size() + 2; ++t) {
      panel::Placement placed{};
      const Ink ink = InkOf(p, t, &placed);
      std::ostringstream where;
      where << "panel \"" << p.title << "\", " << TextName(p, t) << ": ink rows " << ink.top << " to "
            << ink.bottom << ", columns " << ink.left << " to " << ink.right << ", box x " << placed.x
            << " width " << placed.width;
      EXPECT_GE(placed.x, 4.0) << where.str();
      EXPECT_LE(placed.x + placed.width, 508.0) << where.str();
      EXPECT_GE(ink.top, 4) << where.str();
      EXPECT_LE(ink.bottom, 251) << where.str();
      EXPECT_GE(ink.left, 4) << where.str();
      EXPECT_LE(ink.right, 507) << where.str();
    }
  }
}

// The key names of the pack's own lines stand apart from the words: "<Enter> ..." with a space, so
// that the verb beside it on screen does not run into it. The macros' fixed texts keep their own
// form; they are the only lines that begin with a space (the loader trims the pack's lines).
TEST_F(ShippedPanels, KeyNamesOfThePackAreFollowedByASpace) {
  int keys = 0;
  for (const Panel& p : panels_) {
    std::vector<std::string> texts = p.lines;
    texts.push_back(p.footer);
    for (const std::string& text : texts) {
      if (!text.empty() && text[0] == ' ') continue;
      for (std::size_t at = text.find('>'); at != std::string::npos; at = text.find('>', at + 1)) {
        ++keys;
        EXPECT_TRUE(at + 1 == text.size() || text[at + 1] == ' ') << p.title << ": \"" << text << "\"";
      }
    }
  }
  EXPECT_GT(keys, 0);
}

}  // namespace
