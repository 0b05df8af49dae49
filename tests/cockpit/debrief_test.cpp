// The debrief in the lesson flow: when it is shown, the keys it takes, the files it keeps in the
// flights folder and the best score of a lesson; and the recording's storage.
#include <cairo.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "aircraft/cAP.h"
#include "base/frame_state.h"
#include "base/modCtrl.h"
#include "base/paths.h"
#include "bench/counting_new.h"
#include "cockpit/debrief_flow.h"
#include "cockpit/debrief_panel.h"
#include "cockpit/debrief_view.h"
#include "cockpit/message_panel.h"
#include "device/bridge.h"
#include "lessons/flight_log.h"
#include "lessons/modLessons.h"
#include "world/cLandScape.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

int CountFiles(const fs::path& folder, const std::string& suffix) {
  int n = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      ++n;
  }
  return n;
}

std::size_t LandCells() { return static_cast<std::size_t>(cLandScape::Size) * cLandScape::Size; }

class DebriefFlow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ql::SetLibraryPath(QUILLON_LIBRARY); }
  void SetUp() override {
    char pattern[] = "/tmp/korvel-debrief-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    SetProgramFolder(folder_);
    const char* old = std::getenv("XDG_DATA_HOME");
    oldData_ = old ? std::optional<std::string>(old) : std::nullopt;
    setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1);
    flights_ = folder_ / "data" / "korvel" / "flights";
    debrief::ResetStorageForTests();
    debrief::EnableDebriefs(true);
    SetLessonStepWatcher({.before = &debrief::BeforeLessonStep, .after = &debrief::AfterLessonStep});
    CreateAP(cAP::Graphics::None);
    // A plain a little above the water (height 0) under the whole world.
    Land().FillHeights(std::vector<float>(LandCells(), 0.2f));
    Lesson lesson;
    lesson.title = "الهبوط";
    lesson.checkpointCount = 1;
    lesson.kinds = {Stop};
    lesson.positions = {D3DXVECTOR3{340.0f, 0.0f, 999.5f}};
    lesson.text = {"x"};
    lesson.hasText = true;
    Lessons = {lesson};
    LessonCount = 1;
    LessonIndex = 0;
    SuccessText = {"done"};
  }
  void TearDown() override {
    debrief::EnableDebriefs(false);
    SetLessonStepWatcher({});
    ClearKeys();
    SetLessonMode(Welcome);
    Lessons.clear();
    LessonCount = 0;
    LessonIndex = 0;
    if (oldData_)
      setenv("XDG_DATA_HOME", oldData_->c_str(), 1);
    else
      unsetenv("XDG_DATA_HOME");
    debrief::ResetStorageForTests();
    Land().FillHeights(std::vector<float>(LandCells(), 0.0f));
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }

  // One step of the flow with the aircraft where the script puts it (the debrief only reads it),
  // heading west with the nose 3 degrees up, as a landing is flown.
  void Step(const D3DXVECTOR3& p, const D3DXVECTOR3& v, void (*flow)() = nullptr, bool crashed = false) {
    debrief::BeforeLessonStep();
    cAP& ap = AP();
    ap.crashed = crashed ? -1 : 0;
    ap.position = p;
    ap.velocity = v;
    const float c = std::cos(3.0f * 3.14159265f / 180.0f), s = std::sin(3.0f * 3.14159265f / 180.0f);
    ap.forward = {-c, s, 0};
    ap.up = {s, c, 0};
    ap.right = {0, 0, 1};
    if (flow) flow();
    debrief::AfterLessonStep();
  }

  // Three seconds in the air westward over the home runway, a touchdown sinking `sink` units per
  // step and a roll to a stop; then the lesson is passed, or the flight left with Esc.
  void FlyLanding(float sink, bool pass) {
    SetLessonMode(pass ? Flight : FreeFlight);
    float x = 440;
    for (int i = 0; i < 768; ++i) Step({x -= 0.04f, 5.14f, 999.5f}, {-0.04f, -sink, 0});
    for (int i = 100; i > 0; --i) {
      const float v = 0.0004f * static_cast<float>(i);
      Step({x -= v, 0.14f, 999.5f}, {-v, 0, 0});
    }
    Step({x, 0.14f, 999.5f}, {0, 0, 0});
    if (pass) {
      Step({x, 0.14f, 999.5f}, {0, 0, 0}, [] {
        LessonIndex = 1;
        SetLessonMode(Briefing);
      });
    } else {
      KeyState[vk::Escape] = -1;
      Step({x, 0.14f, 999.5f}, {0, 0, 0}, [] {
        KeyState[vk::Escape] = 0;
        SetLessonMode(Welcome);
      });
    }
  }

  fs::path folder_, flights_;
  std::optional<std::string> oldData_;
};

TEST_F(DebriefFlow, APassedLessonIsDebriefedKeptAndItsBestScoreKept) {
  FlyLanding(0.001f, true);
  ASSERT_TRUE(debrief::DebriefShown());
  const debrief::Picture& picture = debrief::LastPicture();
  ASSERT_TRUE(fs::exists(picture.pngPath));
  EXPECT_EQ(ReadAll(picture.pngPath).substr(1, 3), "PNG");
  const std::string figures = ReadAll(picture.textPath);
  EXPECT_NE(figures.find("end: lesson passed"), std::string::npos) << figures;
  EXPECT_NE(figures.find("checkpoint 1: passed"), std::string::npos) << figures;
  const int first = debrief::DebriefedFlight().Landing().Last()->score;
  EXPECT_GT(first, 0);
  EXPECT_LT(first, 100);  // 1.8 m/s: a little firm
  EXPECT_NE(figures.find("touchdown 1 score: " + std::to_string(first)), std::string::npos) << figures;
  EXPECT_EQ(ReadAll(flights_ / "best-scores.txt"), std::to_string(first) + "\tالهبوط\n");
  EXPECT_EQ(debrief::LastPicture().texts.best, "أفضل درجة في هذا الدرس: " + std::to_string(first));

  // A gentler landing is the new best; a harder one leaves it.
  LessonIndex = 0;
  FlyLanding(0.0003f, true);
  EXPECT_EQ(debrief::DebriefedFlight().Landing().Last()->score, 100);
  LessonIndex = 0;
  FlyLanding(0.004f, true);
  EXPECT_EQ(ReadAll(flights_ / "best-scores.txt"), "100\tالهبوط\n");
  // Read again from the file, as at the next start.
  debrief::ResetStorageForTests();
  EXPECT_EQ(debrief::BestScore("الهبوط"), 100);
  EXPECT_EQ(debrief::BestScore("another lesson"), -1);
}

// Enter goes on to the panel under the debrief; Esc takes it away and does what it does on that
// panel today, so that every sequence of Esc presses ends where it did without debriefs.
TEST_F(DebriefFlow, EnterOrEscTakesTheDebriefAwayAndTheFlowGoesOnAsBefore) {
  LessonIndex = 0;
  FlyLanding(0.001f, true);
  ASSERT_TRUE(debrief::DebriefShown());
  ASSERT_EQ(LessonMode, Briefing);
  EXPECT_NE(debrief::LastPicture().texts.footer.find("<Esc> للقائمة"), std::string::npos);
  KeyState[vk::Return] = -1;
  LessonStep();
  EXPECT_FALSE(debrief::DebriefShown());
  EXPECT_EQ(LessonMode, Briefing);  // Enter went to the debrief only
  EXPECT_EQ(KeyState[vk::Return], 0);
  KeyState[vk::Return] = -1;
  LessonStep();
  EXPECT_EQ(LessonMode, Welcome);  // the success panel goes on to the welcome panel, as without it

  LessonIndex = 0;
  FlyLanding(0.001f, true);
  ASSERT_TRUE(debrief::DebriefShown());
  KeyState[vk::Escape] = -1;
  LessonStep();
  EXPECT_FALSE(debrief::DebriefShown());
  EXPECT_EQ(LessonMode, Welcome);  // Esc on the success panel, as without the debrief
  EXPECT_EQ(LessonIndex, 0);

  // Left with Esc, the debrief stands over the welcome panel, where Esc ends the program.
  FlyLanding(0.001f, false);
  ASSERT_TRUE(debrief::DebriefShown());
  ASSERT_EQ(LessonMode, Welcome);
  EXPECT_NE(debrief::LastPicture().texts.footer.find("<Esc> للخروج"), std::string::npos);
  RunningFlag = true;
  KeyState[vk::Escape] = -1;
  LessonStep();
  EXPECT_FALSE(debrief::DebriefShown());
  EXPECT_FALSE(RunningFlag);
}

// A crash puts the aircraft back at the start a second later: the flight that ended is debriefed
// then, and the next one is recorded from the start.
TEST_F(DebriefFlow, ACrashIsDebriefedWhenTheAircraftIsPutBack) {
  struct Case {
    const char* name;
    int airSteps;    // in the air before the crash
    int touchdowns;  // a crash on the take-off roll is none
  };
  for (const Case& c : {Case{"on the take-off roll", 0, 0}, Case{"in the air", 800, 1}}) {
    SCOPED_TRACE(c.name);
    SetLessonMode(FreeFlight);
    float x = 440;
    for (int i = 0; i < 200; ++i) Step({x -= 0.03f, 0.14f, 999.5f}, {-0.03f, 0, 0});
    for (int i = 0; i < c.airSteps; ++i) Step({x -= 0.05f, 6.0f, 999.5f}, {-0.05f, 0, 0});
    for (int i = 0; i < 256; ++i) Step({x, 0.3f, 999.5f}, {0, 0, 0}, nullptr, true);
    EXPECT_FALSE(debrief::DebriefShown());
    Step({442, 0.14f, 999.5f}, {0, 0, 0});  // put back
    ASSERT_TRUE(debrief::DebriefShown());
    const flightlog::FlightLog& f = debrief::DebriefedFlight();
    EXPECT_EQ(f.End(), flightlog::FlightEnd::Crash);
    ASSERT_NE(f.Landing().CrashPoint(), nullptr);
    EXPECT_NEAR(f.Landing().CrashPoint()->x, x, 0.01);
    EXPECT_EQ(f.Landing().Count(), c.touchdowns);
    EXPECT_NE(debrief::LastPicture().texts.status.find("تحطمت الطائرة"), std::string::npos);
    EXPECT_TRUE(debrief::CurrentFlight().Running());
    EXPECT_EQ(debrief::CurrentFlight().Landing().CrashPoint(), nullptr);
    KeyState[vk::Return] = -1;
    LessonStep();
    EXPECT_FALSE(debrief::DebriefShown());
    EXPECT_EQ(LessonMode, FreeFlight);
  }
}

TEST_F(DebriefFlow, AFlightThatNeverLeftTheGroundHasNoDebrief) {
  SetLessonMode(Flight);
  KeyState[vk::Escape] = -1;
  LessonStep();
  EXPECT_EQ(LessonMode, Welcome);
  EXPECT_FALSE(debrief::DebriefShown());
  EXPECT_FALSE(fs::exists(flights_));
}

TEST_F(DebriefFlow, WithoutTheProgramNothingIsShownOrWritten) {
  debrief::EnableDebriefs(false);
  FlyLanding(0.001f, true);
  EXPECT_FALSE(debrief::DebriefShown());
  EXPECT_FALSE(fs::exists(flights_));
  EXPECT_EQ(debrief::DebriefedFlight().Landing().Count(), 1);  // still recorded
}

TEST_F(DebriefFlow, TheNewestFiftyAreKept) {
  for (int i = 0; i < 53; ++i) FlyLanding(0.001f, false);
  EXPECT_EQ(CountFiles(flights_, "-debrief.png"), 50);
  EXPECT_EQ(CountFiles(flights_, "-debrief.txt"), 50);
  EXPECT_TRUE(fs::exists(debrief::LastPicture().pngPath));
  // A free flight has no lesson to keep a best score for.
  EXPECT_FALSE(fs::exists(flights_ / "best-scores.txt"));
}

TEST_F(DebriefFlow, AFolderThatCannotBeWrittenIsReportedOnceAndTheDebriefStillShown) {
  std::ofstream(folder_ / "not-a-folder") << "x";
  setenv("XDG_DATA_HOME", (folder_ / "not-a-folder").c_str(), 1);
  testing::internal::CaptureStderr();
  FlyLanding(0.001f, true);
  EXPECT_TRUE(debrief::DebriefShown());
  LessonIndex = 0;
  FlyLanding(0.001f, true);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(debrief::DebriefShown());
  EXPECT_TRUE(debrief::LastPicture().pngPath.empty());
  std::size_t lines = 0;
  for (std::size_t at = 0; (at = err.find("Flights folder", at)) != std::string::npos; ++at) ++lines;
  EXPECT_EQ(lines, 1u) << err;
}

TEST_F(DebriefFlow, BrokenLinesOfTheBestScoresAreSkipped) {
  fs::create_directories(flights_);
  std::ofstream(flights_ / "best-scores.txt")
      << "80\tالهبوط\nxx\tother\n101\ttoo high\n\t\n7\n60\tالهبوط\n55\tother\r\n";
  EXPECT_EQ(debrief::BestScore("الهبوط"), 80);
  EXPECT_EQ(debrief::BestScore("other"), 55);
  EXPECT_EQ(debrief::BestScore("too high"), -1);
}

// The lesson's score is kept in a file of its own beside the landings' (which reads as before), and
// the strip under the briefing shows both, inside its frame.
TEST_F(DebriefFlow, TheBestLessonScoreIsKeptBesideTheLandingsAndShownWithIt) {
  fs::create_directories(flights_);
  std::ofstream(flights_ / "best-scores.txt") << "70\tother lesson\n";  // a file of before
  EXPECT_EQ(debrief::BestLessonScore("الهبوط"), -1);
  FlyLanding(0.001f, true);
  const flightlog::FlightLog& flight = debrief::DebriefedFlight();
  const int landingScore = flight.Landing().Last()->score;
  const int lessonScore = flight.LessonScore();
  EXPECT_EQ(lessonScore, landingScore) << "a lesson without aims is its landing";
  EXPECT_EQ(ReadAll(flights_ / "lesson-scores.txt"), std::to_string(lessonScore) + "\tالهبوط\n");
  EXPECT_EQ(ReadAll(flights_ / "best-scores.txt"),
            "70\tother lesson\n" + std::to_string(landingScore) + "\tالهبوط\n");
  debrief::ResetStorageForTests();
  EXPECT_EQ(debrief::BestLessonScore("الهبوط"), lessonScore);
  EXPECT_EQ(debrief::BestScore("other lesson"), 70);
  EXPECT_EQ(debrief::BestStripText(lessonScore, landingScore),
            "أفضل نتيجة في هذا الدرس: " + std::to_string(lessonScore) +
                "، وأفضل هبوط: " + std::to_string(landingScore));
  EXPECT_EQ(debrief::BestStripText(-1, 55), "أفضل درجة هبوط في هذا الدرس حتى الآن: 55");
  EXPECT_EQ(debrief::BestStripText(-1, -1), "");
  // The longest strip fits inside the frame at the strip's 19 pixels.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 8, 8);
  cairo_t* cr = cairo_create(surface);
  {
    panel::PanelText writer(cr);
    EXPECT_LT(writer.Measure(debrief::BestStripText(100, 100), 19).width, debrief::StripWidth - 16);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

TEST(FlightLog, RecordingAStepAllocatesNothingAndKeepsTheWholeFlight) {
  Lesson lesson;
  lesson.title = "t";
  for (int i = 0; i < 15; ++i) {
    lesson.kinds.push_back(Waypoint);
    lesson.positions.push_back({static_cast<float>(i * 10), 10, 0});
  }
  lesson.checkpointCount = 15;
  flightlog::FlightLog record;
  record.Begin(0, &lesson, [](float, float) { return 0.0f; });
  const long before = CountedAllocations.load();
  const int steps = 256 * 3600;  // an hour
  for (int i = 0; i < steps; ++i) {
    landing::StepSample s;
    s.position = {static_cast<float>(i) * 0.01f, 5.0f + static_cast<float>(i % 3000) * 0.001f, 0};
    s.velocity = {0.01f, 0, 0};
    s.wheelClearance = (i / 20000) % 2 ? 0.0f : 6.0f;  // landings and climbs away
    record.Step(s, 0.0f, i / 70000);                   // index 13 at the end: 13 passed
  }
  record.Finish(flightlog::FlightEnd::Escape);
  EXPECT_EQ(CountedAllocations.load() - before, 0);
  EXPECT_LE(record.TrackCount(), flightlog::FlightLog::TrackCapacity);
  EXPECT_GT(record.TrackCount(), flightlog::FlightLog::TrackCapacity / 2);
  EXPECT_EQ(record.Track(0).step, 1);
  EXPECT_EQ(record.Track(record.TrackCount() - 1).step, steps);
  for (int i = 1; i < record.TrackCount(); ++i) ASSERT_GT(record.Track(i).step, record.Track(i - 1).step);
  EXPECT_EQ(record.CheckpointsPassed(), 13);
  EXPECT_GT(record.Landing().Count(), 10);
}

// The faults of the landing are written on the picture: the same flight composed without them
// differs where they stand.
TEST(DebriefPicture, TheFaultsAreDrawnOnThePanel) {
  flightlog::FlightLog record;
  record.Begin(-1, nullptr, [](float, float) { return 0.0f; });
  landing::StepSample s;
  for (int i = 0; i < 600; ++i) {
    s.position = {440.0f - i * 0.05f, 3, 999.5f};
    s.velocity = {-0.05f, -0.004f, 0};
    s.wheelClearance = 3;
    record.Step(s, 0, 0);
  }
  s.wheelClearance = 0;
  s.velocity = {0, 0, 0};
  record.Step(s, 0, 0);
  record.Finish(flightlog::FlightEnd::Escape);
  debrief::Texts texts = debrief::TextsFor(record, -1);
  ASSERT_FALSE(texts.faults.empty());
  EXPECT_EQ(texts.faults.front(), "هبوط عنيف");
  const debrief::Size size{debrief::BaseWidth / 2, debrief::BaseHeight / 2};
  std::vector<std::uint32_t> with(static_cast<std::size_t>(size.width) * size.height);
  std::vector<std::uint32_t> without(with.size());
  debrief::Compose(
      record, texts, [](float, float) { return 1.0f; }, size, with.data());
  texts.faults.clear();
  debrief::Compose(
      record, texts, [](float, float) { return 1.0f; }, size, without.data());
  int differ = 0;
  for (int y = 0; y < size.height; ++y)
    for (int x = size.width * 2 / 3; x < size.width; ++x)
      if (with[static_cast<std::size_t>(y) * size.width + x] !=
          without[static_cast<std::size_t>(y) * size.width + x])
        ++differ;
  EXPECT_GT(differ, 50);
}

}  // namespace
