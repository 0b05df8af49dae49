// The real program: P stops the picture where it is and shows the pause panel; every flight is kept
// in the player's flights folder, R replays it to its end without a word on standard error (the
// replay reached the recorded state), and --replay with a damaged file says so in one line and
// goes on with the reason above the welcome panel.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "e2e/program_runner.h"

namespace fs = std::filesystem;
using e2e::ProgramRun;

namespace {

void Wait(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

struct Picture {
  int w = 0, h = 0;
  std::vector<std::uint8_t> rgb;
  // Mean absolute difference per channel over a box (fractions of the picture).
  double Difference(const Picture& o, double x0, double y0, double x1, double y1) const {
    if (w != o.w || h != o.h || rgb.empty()) return 1e9;
    double sum = 0;
    long n = 0;
    for (int y = static_cast<int>(y0 * h); y < static_cast<int>(y1 * h); ++y)
      for (int x = static_cast<int>(x0 * w); x < static_cast<int>(x1 * w); ++x)
        for (int c = 0; c < 3; ++c, ++n) {
          const std::size_t i = (static_cast<std::size_t>(y) * w + x) * 3 + c;
          sum += std::abs(int(rgb[i]) - int(o.rgb[i]));
        }
    return n ? sum / n : 0;
  }
};

Picture Shot(const ProgramRun& run, const char* name) {
  const fs::path png = run.Folder().parent_path() / name;
  run.Screenshot(png);
  Picture p;
  int n = 0;
  stbi_uc* px = stbi_load(png.c_str(), &p.w, &p.h, &n, 3);
  if (px) p.rgb.assign(px, px + static_cast<std::size_t>(p.w) * p.h * 3);
  stbi_image_free(px);
  return p;
}

std::vector<fs::path> Flights(const ProgramRun& run) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (fs::directory_iterator it(run.PlayerFolder() / "data" / "korvel" / "flights", ec), end;
       !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".kfr") out.push_back(it->path());
  return out;
}

// Screenshots until one satisfies `done` (a slow machine draws late) or the time is up; the last
// one either way, so that the test's own check says what was wrong.
template <typename Done>
Picture ShotWhen(const ProgramRun& run, const char* name, Done done, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    Picture p = Shot(run, name);
    if (done(p) || std::chrono::steady_clock::now() > end) return p;
    Wait(0.25);
  }
}

bool FlightKept(const ProgramRun& run, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (Flights(run).empty() && std::chrono::steady_clock::now() < end) Wait(0.2);
  return Flights(run).size() == 1;
}

TEST(ProgramPlay, PauseHoldsThePictureAndAReplayRunsToTheRecordedEnd) {
  ProgramRun run;
  run.Start();
  ASSERT_TRUE(run.WaitForWindow(60)) << run.Stderr();
  // Keys typed before the welcome panel takes them would be lost on a slow machine.
  ASSERT_TRUE(run.WaitForReport("mode=0", 120)) << run.Stderr();
  run.Key("F1");  // free flight
  ASSERT_TRUE(run.WaitForReport("mode=3", 60)) << run.Stderr();
  run.Key("1");  // starter: the turbine spins up past 10000 in a few seconds of flight time
  Wait(6);
  run.Key("2");  // engine
  Wait(0.5);
  run.Key("3");  // full power: the take-off roll
  const Picture still = Shot(run, "standing.png");
  const Picture flying = ShotWhen(
      run, "flying.png", [&](const Picture& p) { return p.Difference(still, 0, 0, 1, 1) > 0.5; }, 60);
  ASSERT_GT(flying.Difference(still, 0, 0, 1, 1), 0.5) << "the aircraft did not start rolling";
  run.Key("p");
  // The pause panel is in the middle; then the picture stands still.
  const Picture paused = ShotWhen(
      run, "paused.png", [&](const Picture& p) { return p.Difference(flying, 0.3, 0.4, 0.7, 0.6) > 3.0; },
      60);
  ASSERT_FALSE(paused.rgb.empty());
  EXPECT_GT(paused.Difference(flying, 0.3, 0.4, 0.7, 0.6), 3.0) << "no pause panel";
  Wait(1.5);
  const Picture stillPaused = Shot(run, "paused-later.png");
  EXPECT_LT(paused.Difference(stillPaused, 0, 0, 1, 1), 0.01) << "the view moved while paused";
  run.Key("p");
  const Picture resumed = ShotWhen(
      run, "resumed.png", [&](const Picture& p) { return p.Difference(stillPaused, 0, 0, 1, 1) > 0.5; }, 60);
  EXPECT_GT(resumed.Difference(stillPaused, 0, 0, 1, 1), 0.5) << "the flight did not go on after the pause";

  run.Key("Escape");  // the flight ends and is kept
  ASSERT_TRUE(FlightKept(run, 60)) << run.Stderr();
  ASSERT_TRUE(run.WaitForReport("mode=0", 60)) << run.Stderr();
  Wait(1);
  const Picture welcome = Shot(run, "welcome.png");
  run.Key("r");  // replay it
  // The replay label at the bottom, the cockpit display back (the welcome panel gone).
  const Picture replay = ShotWhen(
      run, "replay.png", [&](const Picture& p) { return p.Difference(welcome, 0.25, 0.75, 0.75, 1.0) > 3.0; },
      60);
  EXPECT_GT(replay.Difference(welcome, 0.25, 0.75, 0.75, 1.0), 3.0) << "no replay label";
  run.Key("f");  // four times the speed: the rest of the flight in a few seconds
  // The replay (its label seen, so its flight mode reported) ends on the panel it was started from.
  ASSERT_TRUE(run.WaitForReport("mode=0", 240)) << run.Stderr();
  Wait(1);
  run.Key("Escape");  // on the welcome panel again: quit
  EXPECT_EQ(run.WaitForExit(60), 0) << run.Stderr();
  EXPECT_EQ(run.Stderr(), "") << "the replay did not end in the recorded state";
  EXPECT_EQ(Flights(run).size(), 1u) << "a replay is not a flight of its own";
}

TEST(ProgramPlay, ADamagedRecordingIsRefusedInOneLineAndTheProgramGoesOn) {
  ProgramRun run;
  const fs::path bad = run.Folder().parent_path() / "bad.kfr";
  // Version 1, a body of 1000 bytes announced, 40 there.
  std::ofstream(bad, std::ios::binary)
      << std::string("KORVELFR\x01\x00\x00\x00\xe8\x03\x00\x00", 16) << std::string(40, 'x');
  run.Start({"--replay", bad.string()});
  ASSERT_TRUE(run.WaitForWindow(60)) << run.Stderr();
  // The recording is read once the welcome panel is up; Esc typed before would go to the start.
  for (int i = 0; i < 600 && run.Stderr().empty(); ++i) Wait(0.1);
  // Said where the player looks too: the notice above the welcome panel, in the hint's place.
  EXPECT_TRUE(run.WaitForReport("screen=welcome overlays=panel,notice", 30)) << run.LastReport();
  Wait(0.5);
  ASSERT_TRUE(run.Running()) << run.Stderr();
  run.Key("Escape");
  EXPECT_EQ(run.WaitForExit(30), 0) << run.Stderr();
  EXPECT_EQ(run.Stderr(), "Recording " + bad.string() + ": cut short\n");
}

}  // namespace
