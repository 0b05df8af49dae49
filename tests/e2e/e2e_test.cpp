// The real program on the test's display, driven by typed keys.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <thread>

#include "cockpit/figures.h"
#include "cockpit/frame_rate.h"
#include "program_runner.h"

namespace fs = std::filesystem;
using e2e::ProgramRun;

namespace {

std::vector<unsigned char> ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Program, StartsShowsTheWelcomePanelAndQuitsWithEscapeWritingProgress) {
  ProgramRun run;
  run.Start();
  ASSERT_TRUE(run.WaitForWindow(120)) << run.Stderr();
  ASSERT_TRUE(run.WaitForReport("mode=0", 120)) << run.LastReport() << run.Stderr();
  run.Key("Return");  // the first briefing
  ASSERT_TRUE(run.WaitForReport("mode=1 lesson=0", 120)) << run.LastReport();
  run.Key("Return");  // fly it
  ASSERT_TRUE(run.WaitForReport("mode=2 lesson=0", 120)) << run.LastReport();
  run.Key("1");                                 // starter
  ASSERT_TRUE(run.WaitForReportLines(4, 120));  // a second of flight at least
  run.Key("Escape");                            // back to the welcome panel
  ASSERT_TRUE(run.WaitForReport("mode=0", 120)) << run.LastReport();
  run.Key("Escape");  // quit
  EXPECT_EQ(run.WaitForExit(120), 0) << run.Stderr();
  EXPECT_EQ(run.Stderr(), "");
  const auto progress = ReadAll(run.Folder() / "ps.cfg");
  ASSERT_EQ(progress.size(), 4u);
  EXPECT_EQ(progress[0] | progress[1] | progress[2] | progress[3], 0);
}

// The screen's pixels as 0xRRGGBB, row 0 at the top; empty when the file cannot be read.
std::vector<std::uint32_t> ReadScreenshot(const fs::path& png, int* w, int* h) {
  int n = 0;
  unsigned char* p = stbi_load(png.c_str(), w, h, &n, 3);
  std::vector<std::uint32_t> pixels;
  if (!p) return pixels;
  pixels.resize(static_cast<std::size_t>(*w) * static_cast<std::size_t>(*h));
  for (std::size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = (std::uint32_t{p[3 * i]} << 16) | (std::uint32_t{p[3 * i + 1]} << 8) | p[3 * i + 2];
  stbi_image_free(p);
  return pixels;
}

TEST(Program, F12ShowsAndHidesTheFrameRateInTheBottomLeftCorner) {
  ProgramRun run;
  run.Start();
  ASSERT_TRUE(run.WaitForWindow(120)) << run.Stderr();
  ASSERT_TRUE(run.WaitForPicture(120)) << run.Stderr();
  // Each shot waits long enough for frames to be presented after the key, even slow ones.
  const auto Pause = [](double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  };
  const fs::path shots = run.Folder();
  run.Screenshot(shots / "off.png");
  run.Key("F12");
  Pause(2);  // past the first half second of counting
  run.Screenshot(shots / "on.png");
  run.Key("F12");
  Pause(1);
  run.Screenshot(shots / "off-again.png");
  int w = 0, h = 0;
  const auto off = ReadScreenshot(shots / "off.png", &w, &h);
  const auto on = ReadScreenshot(shots / "on.png", &w, &h);
  const auto again = ReadScreenshot(shots / "off-again.png", &w, &h);
  ASSERT_FALSE(off.empty());
  ASSERT_EQ(on.size(), off.size());
  ASSERT_EQ(again.size(), off.size());
  // White figures appear in the corner, and only there; they go when F12 is pressed again.
  using namespace frame_rate_layout;
  int whiteInCorner = 0, changedInCorner = 0, leftInCorner = 0;
  for (int y = h - static_cast<int>(Bottom + Glyph); y < h; ++y)
    for (int x = 0; x < static_cast<int>(Left + 16 * Advance); ++x) {
      const std::size_t i =
          static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
      changedInCorner += on[i] != off[i];
      whiteInCorner += on[i] == 0xFFFFFFu && off[i] != 0xFFFFFFu;
      leftInCorner += again[i] == 0xFFFFFFu && off[i] != 0xFFFFFFu;
    }
  EXPECT_GT(changedInCorner, 100);
  EXPECT_GT(whiteInCorner, 30);
  EXPECT_EQ(leftInCorner, 0);
  run.Key("Escape");
  EXPECT_EQ(run.WaitForExit(30), 0) << run.Stderr();
  EXPECT_EQ(run.Stderr(), "");
}

// In free flight the figures stand on their dark field under the console; H takes them away at
// once and the settings file keeps the choice.
TEST(Program, HHidesTheFlightFiguresAndTheSettingsKeepTheChoice) {
  ProgramRun run(800, 600);
  run.Start();
  ASSERT_TRUE(run.WaitForWindow(120)) << run.Stderr();
  ASSERT_TRUE(run.WaitForReport("mode=0", 120)) << run.LastReport() << run.Stderr();
  run.Key("F1");
  ASSERT_TRUE(run.WaitForReport("mode=3", 120)) << run.LastReport();
  ASSERT_TRUE(run.WaitForReportLines(4, 120));
  const fs::path shots = run.Folder();
  run.Screenshot(shots / "figures.png");
  run.Key("h");
  ASSERT_TRUE(run.WaitForReportLines(4, 120));
  run.Screenshot(shots / "none.png");
  int w = 0, h = 0;
  const auto on = ReadScreenshot(shots / "figures.png", &w, &h);
  const auto off = ReadScreenshot(shots / "none.png", &w, &h);
  ASSERT_FALSE(on.empty());
  ASSERT_EQ(on.size(), off.size());
  const ScreenRect box = FiguresRect(w, h);
  auto darkShare = [&](const std::vector<std::uint32_t>& shot) {
    int dark = 0;
    for (int y = box.top; y < box.Bottom(); ++y)
      for (int x = box.left; x < box.Right(); ++x) {
        const std::uint32_t p =
            shot[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)];
        dark += ((p >> 16) & 0xFF) < 40 && ((p >> 8) & 0xFF) < 40 && (p & 0xFF) < 40 ? 1 : 0;
      }
    return static_cast<double>(dark) / (box.width * box.height);
  };
  EXPECT_GT(darkShare(on), 0.7);
  EXPECT_LT(darkShare(off), 0.1);
  std::ifstream settings(run.PlayerFolder() / "config" / "korvel" / "settings.ini");
  const std::string text{std::istreambuf_iterator<char>(settings), std::istreambuf_iterator<char>()};
  EXPECT_NE(text.find("figures = no"), std::string::npos) << text;
  run.Key("Escape");
  ASSERT_TRUE(run.WaitForReport("mode=0", 120)) << run.LastReport();
  run.Key("Escape");
  EXPECT_EQ(run.WaitForExit(60), 0) << run.Stderr();
  EXPECT_EQ(run.Stderr(), "");
}

TEST(Program, ClosingTheWindowShutsDownInOrder) {
  ProgramRun run;
  run.Start();
  ASSERT_TRUE(run.WaitForWindow(120)) << run.Stderr();
  ASSERT_TRUE(run.WaitForReport("mode=0", 120)) << run.LastReport() << run.Stderr();
  ASSERT_TRUE(run.RequestClose());
  EXPECT_EQ(run.WaitForExit(120), 0) << run.Stderr();
  EXPECT_TRUE(fs::exists(run.Folder() / "ps.cfg"));
}

TEST(Program, SecondCopyShowsTheMessageAndTheFirstKeepsRunning) {
  ProgramRun run;
  run.Start();
  ASSERT_TRUE(run.WaitForWindow(120)) << run.Stderr();
  // The second copy runs with the same runtime folder, so it sees the first one's lock.
  const std::string out = e2e::Run(
      "env XDG_RUNTIME_DIR='" + (run.Folder().parent_path() / "runtime").string() +
      "' KORVEL_NO_MESSAGE_BOXES=1 '" + (run.Folder() / "Korvel").string() + "' 2>&1; echo status=$?");
  EXPECT_NE(out.find("\xd8\xa7\xd9\x84\xd8\xa8\xd8\xb1\xd9\x86\xd8\xa7\xd9\x85\xd8\xac "
                     "\xd8\xb4\xd8\xba\xd8\xa7\xd9\x84"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("status=1"), std::string::npos) << out;
  // The first copy's loop runs on (a second of its reports at least).
  EXPECT_TRUE(run.WaitForReportLines(4, 120)) << run.Stderr();
  EXPECT_TRUE(run.Running()) << run.Stderr();
  ASSERT_TRUE(run.WaitForReport("mode=0", 120)) << run.LastReport();
  run.Key("Escape");
  EXPECT_EQ(run.WaitForExit(120), 0) << run.Stderr();
}

TEST(Program, MissingMissionPackEndsAfterTheMessageAndKeepsTheProgressFile) {
  ProgramRun run;
  fs::remove(run.Folder() / "lemsa.nls");
  { std::ofstream(run.Folder() / "ps.cfg", std::ios::binary) << std::string("\x03\x00\x00\x00tail", 8); }
  const auto before = ReadAll(run.Folder() / "ps.cfg");
  run.Start();
  // A start-up that stops is a failure, not a normal end.
  EXPECT_EQ(run.WaitForExit(120), 2) << run.Stderr();
  EXPECT_NE(run.Stderr().find("Error reading mission pack"), std::string::npos) << run.Stderr();
  EXPECT_EQ(ReadAll(run.Folder() / "ps.cfg"), before);
}

}  // namespace
