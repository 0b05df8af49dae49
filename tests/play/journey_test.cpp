// A player's journey through every passage of the real program, in one run on a small window:
// a flight that crashes, its debrief over the flight and keys typed under it, pause by P and by a
// lost focus, a replay ended early, a flight that never leaves the runway, a flight debriefed over
// the welcome panel, a replay to its end and Esc on its debrief. After each step it checks what
// the player sees: the screen the program reports with the overlays it drew, the picture moving
// where the scene moves and standing where it should, and the program still running.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "e2e/program_runner.h"

namespace fs = std::filesystem;
using e2e::ProgramRun;

namespace {

void Wait(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

struct Picture {
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;
  // Mean absolute difference per channel.
  double Difference(const Picture& o) const {
    if (w != o.w || h != o.h || rgb.empty()) return 1e9;
    double sum = 0;
    for (std::size_t i = 0; i < rgb.size(); ++i) sum += std::abs(int(rgb[i]) - int(o.rgb[i]));
    return sum / static_cast<double>(rgb.size());
  }
};

Picture Shot(const ProgramRun& run) {
  Picture p;
  run.WindowPixels(&p.rgb, &p.w, &p.h);
  return p;
}

// The screen and the overlays of the report's last line.
std::string Field(const std::string& line, const std::string& name) {
  const std::size_t at = line.find(" " + name + "=");
  if (at == std::string::npos) return {};
  const std::size_t from = at + name.size() + 2;
  return line.substr(from, line.find(' ', from) - from);
}

class Journey : public ::testing::Test {
 protected:
  void SetUp() override {
    run_.Start();
    ASSERT_TRUE(run_.WaitForWindow(60)) << run_.Stderr();
    ASSERT_TRUE(run_.WaitForReport("screen=welcome", 120)) << run_.Stderr();
  }

  // Waits for the screen; then the report's overlays must be these ("-" for none).
  void ExpectScreen(const std::string& screen, const std::string& overlays, double seconds = 60) {
    ASSERT_TRUE(run_.WaitForReport("screen=" + screen + " ", seconds))
        << "not on " << screen << ": " << run_.LastReport() << "\n"
        << run_.Stderr();
    // The overlays of a frame drawn on that screen (the report follows the frames).
    ASSERT_TRUE(run_.WaitForReportLines(2, 30));
    const std::string line = run_.LastReport();
    EXPECT_EQ(Field(line, "screen"), screen) << line;
    if (Field(line, "screen") == screen) {
      EXPECT_EQ(Field(line, "overlays"), overlays) << line;
    }
    ASSERT_TRUE(run_.Running()) << run_.Stderr();
  }

  // Two pictures a moment apart differ: the scene moves.
  void ExpectMoving(const char* where) {
    const Picture a = Shot(run_);
    Picture b;
    for (int i = 0; i < 40; ++i) {
      Wait(0.25);
      b = Shot(run_);
      if (b.Difference(a) > 0.2) break;
    }
    EXPECT_GT(b.Difference(a), 0.2) << "the picture stands still " << where;
  }
  // Two pictures a moment apart are the same: nothing moves.
  void ExpectStill(const char* where) {
    const Picture a = Shot(run_);
    Wait(1.0);
    EXPECT_LT(Shot(run_).Difference(a), 0.05) << "the picture moves " << where;
  }

  // Waits until a figure of the report reaches a value (the machine may be slow: the flight's
  // clock is the program's, not the test's).
  bool WaitForFigure(const std::string& name, double atLeast, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end && run_.Running()) {
      const std::string v = Field(run_.LastReport(), name);
      if (!v.empty() && std::stod(v) >= atLeast) return true;
      Wait(0.1);
    }
    return false;
  }

  // From the welcome panel: free flight, the engine started and full power.
  void StartRolling() {
    run_.Key("F1");
    ExpectScreen("flight", "figures");
    run_.Key("1");
    ASSERT_TRUE(WaitForFigure("turbine", 11000, 120)) << run_.LastReport();
    run_.Key("2");
    Wait(0.5);
    run_.Key("3");
  }
  // Off the ground and climbing, a while after full power.
  void TakeOff() {
    ASSERT_TRUE(WaitForFigure("speed", 0.026, 120)) << run_.LastReport();
    run_.KeyDown("Down");
    const bool off = WaitForFigure("height", 3.0, 60);
    run_.KeyUp("Down");
    ASSERT_TRUE(off) << run_.LastReport();
    ASSERT_TRUE(WaitForFigure("height", 6.0, 60)) << run_.LastReport();
    // In the air for a while: a flight is debriefed once it was airborne for two seconds.
    Wait(4);
    ASSERT_TRUE(WaitForFigure("height", 4.0, 10)) << run_.LastReport();
  }

  // The window shows the newest debrief kept, pixel for pixel: nothing is drawn over it.
  void ExpectTheKeptDebrief() {
    fs::path png;
    for (const auto& e : fs::directory_iterator(run_.PlayerFolder() / "data" / "korvel" / "flights")) {
      const std::string name = e.path().filename().string();
      if (name.size() > 12 && name.compare(name.size() - 12, 12, "-debrief.png") == 0 && e.path() > png)
        png = e.path();
    }
    ASSERT_FALSE(png.empty());
    int pw = 0, ph = 0, n = 0;
    stbi_uc* kept = stbi_load(png.c_str(), &pw, &ph, &n, 3);
    ASSERT_NE(kept, nullptr) << png;
    const Picture shown = Shot(run_);
    ASSERT_GE(shown.w, pw);
    ASSERT_GE(shown.h, ph);
    const int x0 = (shown.w - pw) / 2, y0 = (shown.h - ph) / 2;
    long same = 0, all = 0;
    for (int y = 0; y < ph; ++y)
      for (int x = 0; x < pw; ++x, ++all) {
        const unsigned char* a = &shown.rgb[(static_cast<std::size_t>(y + y0) * shown.w + (x + x0)) * 3];
        const stbi_uc* b = kept + (static_cast<std::size_t>(y) * pw + x) * 3;
        same += std::abs(a[0] - b[0]) <= 2 && std::abs(a[1] - b[1]) <= 2 && std::abs(a[2] - b[2]) <= 2;
      }
    stbi_image_free(kept);
    EXPECT_GE(same, all * 995 / 1000)
        << "the window differs from the kept debrief in " << all - same << " pixels";
  }

  ProgramRun run_;  // 480 x 360: room for the hint above the panel
};

TEST_F(Journey, EveryPassageShowsWhatItShould) {
  // The briefing and back.
  run_.Key("Return");
  ExpectScreen("briefing", "panel");
  run_.Key("Escape");
  ExpectScreen("welcome", "panel");

  // A flight that crashes: its debrief over the flight, alone on the screen.
  StartRolling();
  ExpectMoving("on the take-off roll");
  TakeOff();
  run_.KeyDown("Up");  // nose down, into the ground
  ExpectScreen("debrief-over-flight", "debrief", 90);
  run_.KeyUp("Up");
  // Keys typed under the debrief do nothing to the flight; P pauses nothing under it.
  run_.Key("1");
  run_.Key("p");
  ExpectScreen("debrief-over-flight", "debrief");
  ExpectStill("under a debrief");
  run_.Key("Return");  // the flight goes on under no debrief
  ExpectScreen("flight", "figures");

  // Pause by P and by a lost focus: the pause panel, and nothing moves.
  run_.Key("1");
  Wait(0.5);
  run_.Key("p");
  ExpectScreen("paused", "pause");  // the figures give way to the pause panel in a small window
  ExpectStill("while paused");
  run_.Key("p");
  ExpectScreen("flight", "figures");
  ASSERT_TRUE(run_.TakeFocusAway());
  ExpectScreen("paused", "pause");  // the figures give way to the pause panel in a small window
  ExpectStill("with the focus away");
  run_.Key("Shift_L");  // the focus back: the flight goes on
  ExpectScreen("flight", "figures");
  run_.Key("Escape");
  ExpectScreen("welcome", "panel,hint");  // a short flight after the crash: no debrief
  Wait(1);
  const Picture welcome = Shot(run_);

  // A replay ended early: back on the welcome panel exactly as it was.
  run_.Key("r");
  ExpectScreen("replay", "replay-label");
  run_.Key("f");
  Wait(1);
  run_.Key("Escape");
  ExpectScreen("welcome", "panel,hint");
  Wait(1);
  EXPECT_LT(Shot(run_).Difference(welcome), 0.05)
      << "the welcome panel after the replay is not the one before it";

  // A flight that never leaves the runway: no debrief, not even one of the replayed track.
  run_.Key("F1");
  ExpectScreen("flight", "figures");
  Wait(1.5);
  run_.Key("Escape");
  ExpectScreen("welcome", "panel,hint");
  Wait(2);
  EXPECT_EQ(Field(run_.LastReport(), "screen"), "welcome") << run_.LastReport();

  // A flight debriefed over the welcome panel; Enter on to the panel.
  StartRolling();
  TakeOff();
  run_.Key("Escape");
  ExpectScreen("debrief-over-panel", "debrief");
  ExpectTheKeptDebrief();
  run_.Key("Return");
  ExpectScreen("welcome", "panel,hint");

  // Its replay to the end, four times the speed: the kept debrief, marked; Esc back to the panel.
  run_.Key("r");
  ExpectScreen("replay", "replay-label");
  run_.Key("f");
  ExpectScreen("replay-debrief", "debrief", 120);
  run_.Key("Escape");
  ExpectScreen("welcome", "panel,hint");
  Wait(1.5);
  ASSERT_TRUE(run_.Running()) << "Esc on a replay's debrief left the program";

  run_.Key("Escape");  // on the welcome panel: quit
  EXPECT_EQ(run_.WaitForExit(60), 0) << run_.Stderr();
  EXPECT_EQ(run_.Stderr(), "") << "a replay did not end where its flight did";
}

}  // namespace
