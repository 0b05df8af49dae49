// Window and full screen: F11 switches at any time and back to the same size and picture, and the
// choice survives a restart through the settings file.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "program_runner.h"

namespace fs = std::filesystem;
using e2e::ProgramRun;

namespace {

void Pause(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The window's size as the X server has it, "WxH".
std::string WindowSize(const ProgramRun& run) {
  std::string out = e2e::Run("timeout 10 xdotool getwindowgeometry " + run.WindowId() + " 2>/dev/null");
  const auto at = out.find("Geometry: ");
  if (at == std::string::npos) return out;
  return out.substr(at + 10, out.find('\n', at) - at - 10);
}

// Waits until the window has the size (a switch takes a frame or two), then for the picture to
// settle; returns the size it ended at.
std::string WaitForSize(const ProgramRun& run, const std::string& size) {
  std::string now;
  for (int i = 0; i < 100 && (now = WindowSize(run)) != size; ++i) Pause(0.1);
  Pause(2);
  return now;
}

// Pixels that differ by more than a little between two screenshots.
long DifferentPixels(const fs::path& a, const fs::path& b) {
  const std::string out =
      e2e::Run("compare -metric AE -fuzz 6% '" + a.string() + "' '" + b.string() + "' null: 2>&1");
  try {
    return std::stol(out);
  } catch (...) {
    return -1;
  }
}

// The share of a screenshot's pixels, in a box, that are not black.
double LitShare(const fs::path& png, const std::string& box) {
  const std::string out = e2e::Run("convert '" + png.string() + "' -crop " + box +
                                   " +repage -threshold 3% -format '%[fx:mean]' info: 2>/dev/null");
  try {
    return std::stod(out);
  } catch (...) {
    return -1;
  }
}

TEST(Display, F11SwitchesBothWaysToTheSameSizeAndPictureAndTheChoiceSurvivesARestart) {
  ProgramRun run(480, 360);
  const fs::path settings = run.PlayerFolder() / "config" / "korvel" / "settings.ini";
  fs::create_directories(settings.parent_path());
  std::ofstream(settings) << "# mine\nwindow = 320x240\nshadows = high\n";
  run.Start();
  ASSERT_TRUE(run.WaitForWindow(60)) << run.Stderr();
  ASSERT_TRUE(run.WaitForPicture(120)) << run.Stderr();
  const fs::path shots = run.Folder().parent_path();
  ASSERT_EQ(WaitForSize(run, "480x360"), "480x360");
  run.Screenshot(shots / "full1.png");
  run.Key("F11");
  ASSERT_EQ(WaitForSize(run, "320x240"), "320x240");
  run.Screenshot(shots / "window1.png");
  run.Key("F11");
  ASSERT_EQ(WaitForSize(run, "480x360"), "480x360");
  run.Screenshot(shots / "full2.png");
  run.Key("F11");
  ASSERT_EQ(WaitForSize(run, "320x240"), "320x240");
  run.Screenshot(shots / "window2.png");

  // Full screen fills the screen; the window is centred with the desktop's black around it.
  EXPECT_GT(LitShare(shots / "full1.png", "480x360+0+0"), 0.9);
  EXPECT_GT(LitShare(shots / "window1.png", "320x240+80+60"), 0.9);
  EXPECT_LT(LitShare(shots / "window1.png", "80x360+0+0"), 0.01);
  // Back to the same picture each way (the welcome panel over the aircraft at rest).
  const long screen = 480 * 360;
  EXPECT_LT(DifferentPixels(shots / "full1.png", shots / "full2.png"), screen / 100);
  EXPECT_GE(DifferentPixels(shots / "full1.png", shots / "full2.png"), 0);
  EXPECT_LT(DifferentPixels(shots / "window1.png", shots / "window2.png"), screen / 100);
  EXPECT_GE(DifferentPixels(shots / "window1.png", shots / "window2.png"), 0);

  run.Key("Escape");
  EXPECT_EQ(run.WaitForExit(90), 0) << run.Stderr();
  // The unknown line is reported once, naming the file, and kept; the choice is kept beside it.
  EXPECT_EQ(run.Stderr(),
            "Settings file " + settings.string() + ", line 3: unknown setting \"shadows\"; ignored\n");
  EXPECT_EQ(ReadText(settings), "# mine\nwindow = 320x240\nshadows = high\nfullscreen = no\n");

  run.Start();
  ASSERT_TRUE(run.WaitForWindow(60)) << run.Stderr();
  ASSERT_TRUE(run.WaitForPicture(120)) << run.Stderr();
  EXPECT_EQ(WaitForSize(run, "320x240"), "320x240");
  run.Key("Escape");
  EXPECT_EQ(run.WaitForExit(90), 0) << run.Stderr();
}

TEST(Display, TheCommandLineWindowSizeWinsOverTheSettings) {
  ProgramRun run(480, 360);
  run.Start({"--window", "400x300"});
  ASSERT_TRUE(run.WaitForWindow(60)) << run.Stderr();
  ASSERT_TRUE(run.WaitForPicture(120)) << run.Stderr();
  EXPECT_EQ(WaitForSize(run, "400x300"), "400x300");
  run.Key("Escape");
  EXPECT_EQ(run.WaitForExit(90), 0) << run.Stderr();
  EXPECT_EQ(run.Stderr(), "");
  // Nothing was changed in the program, so no settings file was written.
  EXPECT_FALSE(fs::exists(run.PlayerFolder() / "config" / "korvel" / "settings.ini"));
}

// The player resizes the window: the device follows (the picture is drawn at the new size, not
// stretched from the old one), and the size is kept for the next start.
TEST(Display, AResizedWindowIsDrawnAtItsNewSizeAndKeepsIt) {
  ProgramRun run(480, 360);
  run.Start({"--window", "320x240"});
  ASSERT_TRUE(run.WaitForWindow(60)) << run.Stderr();
  ASSERT_TRUE(run.WaitForPicture(120)) << run.Stderr();
  ASSERT_EQ(WaitForSize(run, "320x240"), "320x240");
  e2e::Run("timeout 10 xdotool windowsize " + run.WindowId() + " 400 300");
  ASSERT_EQ(WaitForSize(run, "400x300"), "400x300");
  const fs::path shots = run.Folder().parent_path();
  run.Screenshot(shots / "resized.png");
  run.Key("Escape");
  ASSERT_EQ(run.WaitForExit(90), 0) << run.Stderr();
  EXPECT_EQ(run.Stderr(), "");
  const std::string settings = ReadText(run.PlayerFolder() / "config" / "korvel" / "settings.ini");
  EXPECT_NE(settings.find("\nwindow = 400x300\n"), std::string::npos) << settings;

  // The same picture as a window made at that size from the start (centred, so elsewhere).
  run.Start({"--window", "400x300"});
  ASSERT_TRUE(run.WaitForWindow(60)) << run.Stderr();
  ASSERT_TRUE(run.WaitForPicture(120)) << run.Stderr();
  ASSERT_EQ(WaitForSize(run, "400x300"), "400x300");
  run.Screenshot(shots / "fresh.png");
  run.Key("Escape");
  EXPECT_EQ(run.WaitForExit(90), 0) << run.Stderr();
  const std::string out =
      e2e::Run("compare -metric AE -fuzz 6% '" + (shots / "resized.png").string() + "[400x300+80+60]' '" +
               (shots / "fresh.png").string() + "[400x300+40+30]' null: 2>&1");
  long differ = -1;
  try {
    differ = std::stol(out);
  } catch (...) {
  }
  EXPECT_GE(differ, 0) << out;
  EXPECT_LT(differ, 400 * 300 / 100) << out;
}

}  // namespace
