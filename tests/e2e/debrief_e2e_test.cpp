// The real program shows a debrief when a flight ends in a crash: the window shows the picture it
// keeps in the flights folder, and Enter takes it away.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "program_runner.h"

namespace fs = std::filesystem;
using e2e::ProgramRun;

namespace {

void Pause(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

fs::path NewestDebrief(const fs::path& folder) {
  fs::path found;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    if (name.size() > 12 && name.compare(name.size() - 12, 12, "-debrief.png") == 0 && e.path() > found)
      found = e.path();
  }
  return found;
}

struct Image {
  int w = 0, h = 0;
  stbi_uc* p = nullptr;
  explicit Image(const fs::path& file) {
    int n = 0;
    p = stbi_load(file.c_str(), &w, &h, &n, 3);
  }
  ~Image() { stbi_image_free(p); }
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  const stbi_uc* At(int x, int y) const { return p + (static_cast<std::size_t>(y) * w + x) * 3; }
};

// How many of a grid of the picture's pixels the screen shows at its place (centred), within 8.
int MatchingPixels(const Image& screen, const Image& picture) {
  const int x0 = (screen.w - picture.w) / 2, y0 = (screen.h - picture.h) / 2;
  int same = 0;
  for (int y = 2; y < picture.h; y += 16)
    for (int x = 2; x < picture.w; x += 16) {
      const stbi_uc* a = screen.At(x0 + x, y0 + y);
      const stbi_uc* b = picture.At(x, y);
      if (std::abs(a[0] - b[0]) <= 8 && std::abs(a[1] - b[1]) <= 8 && std::abs(a[2] - b[2]) <= 8) ++same;
    }
  return same;
}

TEST(ProgramDebrief, ACrashOnTheTakeOffRollIsDebriefedOnTheScreenAndKept) {
  ProgramRun run;
  const fs::path flights = run.PlayerFolder() / "data" / "korvel" / "flights";
  run.Start();
  ASSERT_TRUE(run.WaitForWindow(60)) << run.Stderr();
  ASSERT_TRUE(run.WaitForPicture(60)) << run.Stderr();
  Pause(1);
  run.Key("Return");  // the first briefing
  Pause(1);
  run.Key("Return");  // fly it
  Pause(1);
  run.Key("1");  // starter
  Pause(6);
  run.Key("2");
  Pause(1);
  run.Key("3");
  run.Key("End");  // flaps down
  Pause(6);
  // Full nose up halfway through the roll: the tail meets the runway.
  run.KeyDown("Down");
  fs::path png;
  for (int i = 0; i < 120 && png.empty(); ++i) {
    Pause(0.5);
    png = NewestDebrief(flights);
  }
  run.KeyUp("Down");
  ASSERT_FALSE(png.empty()) << "no debrief in " << flights << "\n" << run.Stderr();
  Pause(2);
  const fs::path shot = run.Folder().parent_path() / "shown.png";
  run.Screenshot(shot);
  const Image picture(png), screen(shot);
  ASSERT_NE(picture.p, nullptr);
  ASSERT_NE(screen.p, nullptr);
  ASSERT_LE(picture.w, screen.w);
  ASSERT_LE(picture.h, screen.h);
  const int grid = ((picture.w - 2 + 15) / 16) * ((picture.h - 2 + 15) / 16);
  EXPECT_GT(MatchingPixels(screen, picture), grid * 9 / 10) << "the window does not show the kept picture";
  std::string figures = png.string();
  figures.replace(figures.size() - 4, 4, ".txt");
  EXPECT_TRUE(fs::exists(figures)) << figures;

  run.Key("Return");  // away with it: the flight goes on behind
  Pause(2);
  const fs::path after = run.Folder().parent_path() / "after.png";
  run.Screenshot(after);
  const Image gone(after);
  ASSERT_NE(gone.p, nullptr);
  EXPECT_LT(MatchingPixels(gone, picture), grid / 2);
  run.Key("Escape");  // the welcome panel
  Pause(1);
  run.Key("Escape");  // quit
  EXPECT_EQ(run.WaitForExit(30), 0) << run.Stderr();
  EXPECT_EQ(run.Stderr(), "");
}

}  // namespace
