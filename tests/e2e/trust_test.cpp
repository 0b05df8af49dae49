// The real program under what players do to it: ended by the terminal or a signal, killed right
// after a lesson, typed on under an Arabic keyboard layout, and looked at in its own window. Every
// wait is on the program's test report (its mode, lesson and elevator sense), not on a fixed time.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "program_runner.h"

namespace fs = std::filesystem;
using e2e::ProgramRun;

namespace {

constexpr double kPatience = 120;  // seconds for any one state to be reached, on a loaded machine

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// Types a key and waits for the state it leads to.
::testing::AssertionResult KeyTo(ProgramRun& run, const char* key, const std::string& state) {
  run.Key(key);
  if (run.WaitForReport(state, kPatience)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << key << " did not lead to \"" << state << "\"; last report: " << run.LastReport() << "\n"
         << run.Stderr();
}

struct SignalCase {
  const char* name;
  int signal;
};

class EndingSignal : public ::testing::TestWithParam<SignalCase> {};

// Closing the terminal (SIGHUP), Ctrl+C (SIGINT) and SIGTERM all end the program the way Esc does:
// status 0 and the progress file written (a file of two bytes holds no lesson and comes back as
// four).
TEST_P(EndingSignal, EndsNormallyAndWritesTheProgressFile) {
  ProgramRun run;
  WriteAll(run.Folder() / "ps.cfg", std::string("\x02\x00", 2));
  run.Start();
  ASSERT_TRUE(run.WaitForWindow(kPatience)) << run.Stderr();
  ASSERT_TRUE(run.WaitForReport("mode=0", kPatience)) << run.LastReport() << run.Stderr();
  run.Signal(GetParam().signal);
  EXPECT_EQ(run.WaitForExit(kPatience), 0) << run.Stderr();
  EXPECT_EQ(ReadAll(run.Folder() / "ps.cfg"), std::string(4, '\0'));
  EXPECT_EQ(run.Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal,
                         ::testing::Values(SignalCase{"Hangup", SIGHUP}, SignalCase{"Interrupt", SIGINT},
                                           SignalCase{"Terminate", SIGTERM}),
                         [](const ::testing::TestParamInfo<SignalCase>& i) {
                           return std::string(i.param.name);
                         });

// The shipped pack with its first lesson passed where the aircraft stands: a stop checkpoint at
// the start. The program's first step flies (start-up enters the flight with Esc held, which that
// step turns into the welcome panel), so the lesson is passed in it and the next briefing shows
// with no key typed.
void PassableFirstLesson(const fs::path& pack) {
  std::string text = ReadAll(pack);
  const std::string first = "#addt 0, 300, 10, 999.5";
  const std::size_t at = text.find(first);
  ASSERT_NE(at, std::string::npos) << "the shipped pack's first checkpoint moved";
  text.replace(at, first.size(), "#addt 2, 442, 0, 999.5");
  WriteAll(pack, text);
}

TEST(Progress, ALessonPassedIsKeptWhenTheProgramIsKilledRightAfter) {
  ProgramRun run;
  PassableFirstLesson(run.Folder() / "lemsa.nls");
  WriteAll(run.Folder() / "ps.cfg", std::string("\x00\x00\x00\x00tail", 8));
  run.Start();
  ASSERT_TRUE(run.WaitForWindow(kPatience)) << run.Stderr();
  ASSERT_TRUE(run.WaitForReport("mode=1 lesson=1", kPatience)) << run.LastReport() << run.Stderr();
  run.Signal(SIGKILL);
  EXPECT_EQ(run.WaitForExit(kPatience), 128 + SIGKILL);
  EXPECT_EQ(ReadAll(run.Folder() / "ps.cfg"), std::string("\x01\x00\x00\x00tail", 8));
}

// Under an Arabic layout the I key types U+0647; it must still swap the elevator keys. The keys
// are typed by their X key codes (evdev: I is 31), as a keyboard sends them.
TEST(Keys, TheKeyTableWorksByPlaceUnderAnArabicLayout) {
  ProgramRun run;
  run.Start();
  ASSERT_TRUE(run.WaitForWindow(kPatience)) << run.Stderr();
  ASSERT_TRUE(run.WaitForReport("mode=0", kPatience)) << run.LastReport() << run.Stderr();
  // Set while the program is connected: the private X server forgets its keymap whenever its last
  // client leaves.
  const std::string& display = e2e::CurrentDisplay();
  e2e::Run("setxkbmap -display " + display + " -layout ara 2>&1");
  ASSERT_NE(e2e::Run("setxkbmap -display " + display + " -query").find("ara"), std::string::npos)
      << "the Arabic layout could not be set";
  ASSERT_TRUE(KeyTo(run, "Return", "mode=1"));
  ASSERT_TRUE(KeyTo(run, "Return", "mode=2"));
  const bool up = run.LastReport().find("elevators=+1") != std::string::npos;
  for (const char* expected : {up ? "elevators=-1" : "elevators=+1", up ? "elevators=+1" : "elevators=-1"}) {
    run.KeyCode(31);
    EXPECT_TRUE(run.WaitForReport(expected, kPatience))
        << "I did not swap the elevators: " << run.LastReport();
  }
  run.Key("Escape");
  ASSERT_TRUE(run.WaitForReport("mode=0", kPatience)) << run.LastReport();
  run.Key("Escape");
  EXPECT_EQ(run.WaitForExit(kPatience), 0) << run.Stderr();
}

// What reaches the window, read from the X server: the welcome panel's light grey title above its
// cyan lines, over the sky at the top of the window and the ground at the bottom. The panel is
// added over the scene darkened to a quarter (64/255): the title's grey 160 and the lines' cyan
// (0, 160, 160) gain at most 64 in each channel, and the sky and the ground show at a quarter.
class WindowPicture : public ::testing::TestWithParam<const char*> {};

TEST_P(WindowPicture, TheWelcomePanelIsUpright) {
  ProgramRun run(320, 240);
  run.SetEnv("QUILLON_MSAA", GetParam());
  run.Start();
  ASSERT_TRUE(run.WaitForWindow(kPatience)) << run.Stderr();
  ASSERT_TRUE(run.WaitForReport("mode=0", kPatience)) << run.LastReport() << run.Stderr();
  ASSERT_TRUE(run.WaitForReportLines(8, kPatience)) << run.Stderr();  // frames of the panel drawn
  std::vector<unsigned char> rgb;
  int w = 0, h = 0;
  ASSERT_TRUE(run.WindowPixels(&rgb, &w, &h));
  ASSERT_EQ(w, 320);
  ASSERT_EQ(h, 240);
  const auto at = [&](int x, int y) {
    return &rgb[(static_cast<std::size_t>(y) * 320 + static_cast<std::size_t>(x)) * 3];
  };
  // Mean blue-over-red of a band of rows: the sky is blue, the runway and the grass are not (at a
  // quarter of the scene's own difference).
  const auto blueness = [&](int from, int to) {
    double sum = 0;
    for (int y = from; y < to; ++y)
      for (int x = 0; x < w; ++x) sum += at(x, y)[2] - at(x, y)[0];
    return sum / ((to - from) * w);
  };
  double whiteRows = 0, whiteCount = 0, cyanRows = 0, cyanCount = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const unsigned char* p = at(x, y);
      if (p[0] > 150 && p[1] > 150 && p[2] > 150) {
        whiteRows += y;
        whiteCount += 1;
      } else if (p[1] > 150 && p[2] > 150 && p[0] < 120) {
        cyanRows += y;
        cyanCount += 1;
      }
    }
  EXPECT_GT(blueness(0, 8), 20) << "no sky at the top";
  EXPECT_LT(blueness(h - 8, h), 10) << "no ground at the bottom";
  ASSERT_GT(whiteCount, 200) << "no title";
  ASSERT_GT(cyanCount, 1000) << "no panel lines";
  const double title = whiteRows / whiteCount, lines = cyanRows / cyanCount;
  EXPECT_LT(title, h * 0.3) << "the title is not at the top";
  EXPECT_LT(title + 30, lines) << "the title is not above the lines";
  if (HasFailure())
    run.Screenshot(fs::temp_directory_path() / (std::string("korvel-upright-msaa-") + GetParam() + ".png"));
  run.Key("Escape");
  EXPECT_EQ(run.WaitForExit(kPatience), 0) << run.Stderr();
}

INSTANTIATE_TEST_SUITE_P(Multisampling, WindowPicture, ::testing::Values("0", "4"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                           return std::string("Msaa") + i.param;
                         });

}  // namespace
