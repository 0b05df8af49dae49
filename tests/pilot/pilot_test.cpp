// The scripted pilot flies the lessons the way a player does, through the keys only, and lands at
// the second airport; nothing is drawn.
#include <gtest/gtest.h>
#include <stb_image.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "aircraft/cAP.h"
#include "base/frame_state.h"
#include "base/modCtrl.h"
#include "base/modUtil.h"
#include "base/paths.h"
#include "cockpit/coach.h"
#include "cockpit/debrief_flow.h"
#include "cockpit/debrief_panel.h"
#include "device/bridge.h"
#include "lessons/modLessons.h"
#include "pilot/autopilot.h"
#include "pilot/shipped_land.h"
#include "shell/modMain.h"
#include "sound/modDS.h"
#include "world/cLandScape.h"

namespace {

namespace fs = std::filesystem;

constexpr float Runway1Height = 2.5490196f;  // alpha 13
constexpr float Runway2Height = 5.0980392f;  // alpha 26
constexpr int StepsPerSecond = 256;

int crush_cues = 0;
void CountCrashes(Cue cue, std::int32_t, std::int32_t) {
  if (cue == Cue::Crush) ++crush_cues;
}

bool success_panel_shown = false;
void WatchPanels(const std::string& title, const std::vector<std::string>&, const std::string&) {
  if (title == SuccessTitle) success_panel_shown = true;
}

// A simple world for the fixture pack: flat plains at the home runway's height, a raised plateau
// around the second airport with a gentle ramp, and one round hill west of home.
void FixtureLand() {
  std::vector<float> h(static_cast<std::size_t>(cLandScape::Size) * cLandScape::Size, Runway1Height);
  for (int z = 0; z < cLandScape::Size; ++z) {
    for (int x = 0; x < cLandScape::Size; ++x) {
      float v = Runway1Height;
      // Plateau around texel columns 126..129, z 976..1104, ramping down over 60 units.
      const float dx = std::max(0.0f, std::fabs(x - 127.5f) - 30.0f);
      const float dz = std::max(0.0f, std::fabs(z - 1040.0f) - 100.0f);
      const float d = std::sqrt(dx * dx + dz * dz);
      if (d < 60.0f) v = Runway2Height - (Runway2Height - Runway1Height) * (d / 60.0f);
      // A hill of height 20 centred at (240, 1300).
      const float hx = x - 240.0f, hz = z - 1300.0f;
      const float r = std::sqrt(hx * hx + hz * hz);
      if (r < 60.0f)
        v = std::max(v, Runway1Height + 20.0f * 0.5f * (1.0f + std::cos(3.14159265f * r / 60.0f)));
      h[static_cast<std::size_t>(x) + static_cast<std::size_t>(z) * cLandScape::Size] = v;
    }
  }
  Land().FillHeights(h);
}

// Height of the wheels above the ground where the aircraft is more than 250 units from both
// runways (in any copy of the repeating world), or nothing near them: away from the airfields the
// pilot keeps well clear of the land.
std::optional<double> ClearanceAwayFromRunways() {
  const D3DXVECTOR3 p = AP().position;
  auto wrap = [](double d) { return d - cLandScape::Size * std::round(d / cLandScape::Size); };
  for (const pilot::Runway& r : {pilot::HomeRunway(), pilot::SecondRunway()}) {
    const double cx = 0.5 * (r.from.x + r.to.x), cz = 0.5 * (r.from.z + r.to.z);
    if (std::hypot(wrap(p.x - cx), wrap(p.z - cz)) < 250) return std::nullopt;
  }
  return p.y - 0.14 - Land().GetHeight(p.x, p.z);
}

class ScriptedPilot : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ql::SetLibraryPath(QUILLON_LIBRARY); }

  void SetUp() override {
    folder_ = UsePrivateProgramFolder("/tmp/korvel-pilot-XXXXXX");
    ASSERT_FALSE(folder_.empty());
    InitClock();
    CreateAP(cAP::Graphics::None);
    ConnectModules();  // as StartUp: crashes restart the course, panels reach the cockpit
    crush_cues = 0;
    success_panel_shown = false;
    SetCueObserver(&CountCrashes);
    SetPanelObserver(&WatchPanels);
  }
  void TearDown() override {
    SetCueObserver(nullptr);
    SetPanelObserver(nullptr);
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }

  bool UseShippedLand() {
    const std::vector<std::uint8_t>& alpha = ShippedLandAlpha();
    if (alpha.empty()) return false;
    Land().FillHeightsFromAlpha(alpha.data());
    return true;
  }

  bool LoadPack(const fs::path& pack) {
    std::error_code ec;
    fs::copy_file(pack, folder_ / "lemsa.nls", fs::copy_options::overwrite_existing, ec);
    if (ec) return false;
    return LoadMissionPack();
  }

  void WritePack(const std::string& text) {
    std::ofstream f(folder_ / "lemsa.nls", std::ios::binary);
    f << text;
  }

  struct LessonTime {
    std::string title;
    std::int64_t steps;
    double lowest;  // the wheels' least height above the land away from the airfields (1e9: never away)
  };

  // Starts as the program does (Flight, then Esc opens the welcome panel) and flies until the
  // success panel is shown. Each lesson may take at most maxSteps steps of flight.
  // With `only` set, flies just the lesson `first` (as a player resuming there from the progress
  // file would) and stops at the next panel.
  // With `asTold`, the pilot flies as each briefing says (one altitude where it says so).
  std::vector<LessonTime> FlyAllLessons(std::int64_t maxSteps, std::int32_t first = 0, bool only = false,
                                        bool asTold = false) {
    std::vector<LessonTime> times;
    pilot::Autopilot pilot;
    pilot.FlyAsTold(asTold);
    ClearKeys();
    LessonIndex = first;
    SetLessonMode(Flight);
    KeyState[vk::Escape] = -1;
    std::int32_t lesson = -1;
    std::int64_t steps = 0, total = 0;
    double lowest = 1e9;
    bool wasRaised = false;
    double raisedMiss = 1e9;
    const std::int64_t limit = maxSteps * (LessonCount + 1) + 10000;
    // PILOT_TRACE=n prints the pilot's view every n steps, for tuning by hand.
    const char* traceEnv = std::getenv("PILOT_TRACE");
    const std::int64_t trace = traceEnv ? std::atoll(traceEnv) : 0;
    while (total < limit) {
      pilot.Control();
      LessonStep();
      ++total;
      if (trace > 0 && total % trace == 0) std::printf("%s\n", pilot.Describe().c_str());
      // How close the aircraft came to a raised touch point before it dropped back.
      {
        D3DXVECTOR3 c;
        if (LessonMode == Flight && GetCheckpointKind() == TouchClimb && GetCheckpoint(&c)) {
          const D3DXVECTOR3 p = AP().position;
          raisedMiss = std::min<double>(
              raisedMiss,
              std::sqrt((p.x - c.x) * (p.x - c.x) + (p.y - c.y) * (p.y - c.y) + (p.z - c.z) * (p.z - c.z)));
          wasRaised = true;
        } else if (wasRaised) {
          if (LessonMode == Flight && GetCheckpointKind() == Touch)
            std::printf(
                "[ touch ] lesson %d checkpoint %d: the raised point was missed by %.1f units (5 needed)\n",
                LessonIndex, CheckpointIndex, raisedMiss);
          wasRaised = false;
          raisedMiss = 1e9;
        }
      }
      if (trace < 0) {
        // Closest approaches to the current checkpoint, to see how it was missed.
        D3DXVECTOR3 c;
        static double last = 1e9, before = 1e9;
        if (LessonMode == Flight && GetCheckpoint(&c)) {
          const D3DXVECTOR3 p = AP().position;
          const double d =
              std::sqrt((p.x - c.x) * (p.x - c.x) + (p.y - c.y) * (p.y - c.y) + (p.z - c.z) * (p.z - c.z));
          if (last < before && last < d && last < 20)
            std::printf("closest %.2f (dy %.2f) at lesson %d checkpoint %d: %s\n", last, p.y - c.y,
                        LessonIndex, CheckpointIndex, pilot.Describe().c_str());
          before = last;
          last = d;
        }
      }
      if (LessonMode == Flight) {
        if (LessonIndex != lesson) {
          lesson = LessonIndex;
          steps = 0;
          lowest = 1e9;
        }
        ++steps;
        if (const auto clearance = ClearanceAwayFromRunways()) lowest = std::min(lowest, *clearance);
      } else if (lesson >= 0 && LessonIndex != lesson) {
        // A lesson was completed in the step just run.
        times.push_back({Lessons[static_cast<std::size_t>(lesson)].title, steps, lowest});
        char away[80] = "";
        if (lowest < 1e9)
          std::snprintf(away, sizeof away, ", lowest %.1f above the land away from the airfields", lowest);
        std::printf("[ lesson %d ] \"%s\": %.1f s simulated (%lld steps)%s\n", lesson,
                    Lessons[static_cast<std::size_t>(lesson)].title.c_str(), steps / double(StepsPerSecond),
                    static_cast<long long>(steps), away);
        lesson = -1;
        if (only) break;
      }
      if (AP().crashed || crush_cues > 0) {
        ADD_FAILURE() << "crash in lesson " << LessonIndex << " checkpoint " << CheckpointIndex << ": "
                      << pilot.Describe();
        return times;
      }
      if (LessonMode == Flight && steps > maxSteps) {
        ADD_FAILURE() << "lesson " << LessonIndex << " \""
                      << Lessons[static_cast<std::size_t>(LessonIndex)].title << "\" not completed in "
                      << maxSteps / StepsPerSecond << " s: checkpoint " << CheckpointIndex << ": "
                      << pilot.Describe();
        return times;
      }
      if (LessonMode == Briefing && LessonIndex == LessonCount) break;  // the success panel
    }
    return times;
  }

  fs::path folder_;
};

// Checks what every full run must show: all lessons in order, the success panel, no crash.
void ExpectCompleted(std::size_t lessons, std::size_t flown) {
  EXPECT_EQ(flown, lessons);
  EXPECT_EQ(LessonIndex, LessonCount);
  EXPECT_EQ(LessonMode, Briefing);
  EXPECT_TRUE(success_panel_shown);
  EXPECT_EQ(crush_cues, 0);
  EXPECT_FALSE(AP().crashed);
}

TEST_F(ScriptedPilot, FliesEveryLessonOfTheShippedPack) {
  ASSERT_TRUE(UseShippedLand()) << "the shipped land " KORVEL_PROGRAM_DIR "/data/land.lemsa cannot be read";
  const fs::path pack = fs::path(KORVEL_PROGRAM_DIR) / "lemsa.nls";
  ASSERT_TRUE(fs::exists(pack)) << "the shipped mission pack " << pack << " is missing";
  ASSERT_TRUE(LoadPack(pack)) << "the shipped mission pack does not load";
  ASSERT_GE(LessonCount, 1);
  const std::size_t count = static_cast<std::size_t>(LessonCount);
  const auto times = FlyAllLessons(900 * StepsPerSecond);
  ExpectCompleted(count, times.size());
  // The cross-country lesson leads through the valley at some 10 to 15 units above its floor.
  for (const LessonTime& t : times) EXPECT_GT(t.lowest, 4.0) << t.title << ": too low over the land";
}

// Each lesson on its own, started from its briefing as after a restart at that lesson, so that one
// lesson that cannot be flown does not hide the others.
TEST_F(ScriptedPilot, FliesEachShippedLessonOnItsOwn) {
  ASSERT_TRUE(UseShippedLand()) << "the shipped land " KORVEL_PROGRAM_DIR "/data/land.lemsa cannot be read";
  const fs::path pack = fs::path(KORVEL_PROGRAM_DIR) / "lemsa.nls";
  ASSERT_TRUE(fs::exists(pack)) << "the shipped mission pack " << pack << " is missing";
  ASSERT_TRUE(LoadPack(pack));
  const std::int32_t count = LessonCount;
  for (std::int32_t i = 0; i < count; ++i) {
    ASSERT_TRUE(LoadPack(pack));  // fresh checkpoints: touches change them in place
    crush_cues = 0;
    SeedRandom(1234.0f + static_cast<float>(i));  // each lesson independent of the ones before
    AP().Reset();
    const auto times = FlyAllLessons(900 * StepsPerSecond, i, true);
    EXPECT_EQ(times.size(), 1u) << "lesson " << i << " \"" << Lessons[static_cast<std::size_t>(i)].title
                                << "\"";
    EXPECT_EQ(LessonIndex, i + 1);
  }
}

// Each lesson flown as its briefing says: where it asks for one altitude, the pilot holds the
// altitude of the first marker it meets and only steers toward the others.
TEST_F(ScriptedPilot, FliesEachShippedLessonAsItsBriefingSays) {
  ASSERT_TRUE(UseShippedLand()) << "the shipped land " KORVEL_PROGRAM_DIR "/data/land.lemsa cannot be read";
  const fs::path pack = fs::path(KORVEL_PROGRAM_DIR) / "lemsa.nls";
  ASSERT_TRUE(LoadPack(pack));
  const std::int32_t count = LessonCount;
  int level = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    ASSERT_TRUE(LoadPack(pack));
    if (pilot::TextTellsLevelFlight(Lessons[static_cast<std::size_t>(i)].text)) ++level;
    crush_cues = 0;
    SeedRandom(1234.0f + static_cast<float>(i));
    AP().Reset();
    const auto times = FlyAllLessons(900 * StepsPerSecond, i, true, true);
    EXPECT_EQ(times.size(), 1u) << "lesson " << i << " \"" << Lessons[static_cast<std::size_t>(i)].title
                                << "\" flown as told";
    EXPECT_EQ(LessonIndex, i + 1);
  }
  // Straight and level flight, and the turn that keeps its altitude.
  EXPECT_GE(level, 2);
}

// Where a briefing asks for one altitude, its markers stand at one altitude over the changing
// ground, so that holding it meets them all (the capture radius is 2 units).
TEST_F(ScriptedPilot, MarkersOfALevelLessonStandAtOneAltitude) {
  ASSERT_TRUE(UseShippedLand()) << "the shipped land " KORVEL_PROGRAM_DIR "/data/land.lemsa cannot be read";
  ASSERT_TRUE(LoadPack(fs::path(KORVEL_PROGRAM_DIR) / "lemsa.nls"));
  for (const Lesson& lesson : Lessons) {
    if (!pilot::TextTellsLevelFlight(lesson.text)) continue;
    double low = 1e9, high = -1e9;
    std::string markers;
    for (std::size_t k = 0; k < lesson.positions.size(); ++k) {
      if (lesson.kinds[k] != Waypoint) continue;
      const D3DXVECTOR3& p = lesson.positions[k];
      low = std::min<double>(low, p.y);
      high = std::max<double>(high, p.y);
      char text[96];
      std::snprintf(text, sizeof text, " (%.1f, %.1f): %.3f over ground %.3f;", p.x, p.z, p.y,
                    Land().GetHeight(p.x, p.z));
      markers += text;
    }
    ASSERT_LT(low, 1e9) << lesson.title;
    EXPECT_LT(high - low, 0.05) << lesson.title << ": markers at" << markers;
  }
}

// Free flight from the home runway to the second airport (its copy nearest to home in the repeating
// world), landing on its runway and stopping there.
TEST_F(ScriptedPilot, FliesToTheSecondAirportAndStopsOnItsRunway) {
  ASSERT_TRUE(UseShippedLand()) << "the shipped land " KORVEL_PROGRAM_DIR "/data/land.lemsa cannot be read";
  const pilot::Runway second = pilot::SecondRunway();
  pilot::Autopilot pilot;
  pilot.SetDestination(second);
  ClearKeys();
  SetLessonMode(Flight);
  KeyState[vk::Escape] = -1;
  bool stopped = false;
  std::int64_t flying = 0;
  double lowest = 1e9;
  std::string lowestAt;
  for (std::int64_t step = 0; step < 400 * StepsPerSecond && !stopped; ++step) {
    pilot.Control();
    LessonStep();
    if (LessonMode == FreeFlight) ++flying;
    if (std::getenv("PILOT_TRACE") && step % std::atoi(std::getenv("PILOT_TRACE")) == 0)
      std::printf("%s\n", pilot.Describe().c_str());
    ASSERT_FALSE(AP().crashed || crush_cues > 0)
        << "crash on the way to the second airport: " << pilot.Describe();
    if (const auto clearance = ClearanceAwayFromRunways(); clearance && *clearance < lowest) {
      lowest = *clearance;
      lowestAt = pilot.Describe();
    }
    const D3DXVECTOR3 p = AP().position;
    const bool onStrip = p.x >= second.from.x - 1.5f && p.x <= second.from.x + 1.5f && p.z >= second.from.z &&
                         p.z <= second.to.z;
    stopped =
        LessonMode == FreeFlight && pilot.OnGround() && onStrip && std::fabs(AP().forwardSpeed) < 0.0001f;
  }
  EXPECT_TRUE(stopped) << "not stopped on the second runway: " << pilot.Describe();
  EXPECT_EQ(LessonMode, FreeFlight);
  // The wheels stand on the runway surface.
  EXPECT_NEAR(AP().position.y - 0.14f, second.from.y, 0.01f);
  // Over the range the pilot climbs early enough to keep its margin of about 8 units.
  EXPECT_GT(lowest, 4.0) << "too low over the land: " << lowestAt;
  std::printf(
      "[ free flight ] home to the second airport: %.1f s simulated (%lld steps), lowest %.1f above the "
      "land away from the airfields\n",
      flying / double(StepsPerSecond), static_cast<long long>(flying), lowest);
}

TEST_F(ScriptedPilot, FlysTheFixturePack) {
  FixtureLand();
  // The kinds of lessons the shipped pack has: take-off and climb, straight waypoints, turns, a
  // touch-and-go (here met from the west), landing and stopping, a cross-country flight ending with
  // a stop at the second airport, then a take-off from there and a second stop.
  WritePack(
      "#start\r\nWelcome\r\n#\r\n#success\r\nDone\r\n#\r\n#postfix1 Enter\r\n#postfix2 Enter\r\n"
      "#lesson Take-off\r\n#addt 0,0,0,0\r\n#text\r\nTake off and climb.\r\n#\r\n"
      "#lesson Straight\r\n#addt 1,320,6,999.5\r\n#addt 1,240,9,999.5\r\n#addt 1,150,9,999.5\r\n#text\r\nFly "
      "straight.\r\n#\r\n"
      "#lesson Turns\r\n#addt 1,300,8,1000\r\n#addt 1,200,10,1080\r\n#addt 1,260,10,1180\r\n#addt "
      "1,380,8,1120\r\n"
      "#text\r\nTurn.\r\n#\r\n"
      "#lesson Touch\r\n#addt 1,250,8,1000\r\n#addt 3,360,0,999.5\r\n#text\r\nTouch and go.\r\n#\r\n"
      "#lesson Land\r\n#addt 1,250,8,1000\r\n#addt 2,380,0,1000\r\n#text\r\nLand and stop.\r\n#\r\n"
      "#lesson Away\r\n#addt 1,250,10,1020\r\n#addt 2,128,0,1040\r\n#addt 0,0,0,0\r\n#addt 2,128,0,1040\r\n"
      "#text\r\nTo the second airport, and once more from the start.\r\n#\r\n");
  ASSERT_TRUE(LoadMissionPack());
  ASSERT_EQ(LessonCount, 6);
  const std::size_t count = static_cast<std::size_t>(LessonCount);
  const auto times = FlyAllLessons(300 * StepsPerSecond);
  ExpectCompleted(count, times.size());
}

}  // namespace

// The debrief of each shipped lesson as the pilot flies it: the picture kept in the flights folder
// shows the flown track through every checkpoint on the map, and nothing of the track's colour far
// from the path flown.
class ScriptedPilotDebrief : public ScriptedPilot {
 protected:
  void SetUp() override {
    ScriptedPilot::SetUp();
    // KORVEL_DEBRIEF_DIR keeps the pictures for looking at them; by default they go with the test.
    const char* keep = std::getenv("KORVEL_DEBRIEF_DIR");
    data_ = keep && *keep ? fs::path(keep) : folder_ / "data";
    const char* old = std::getenv("XDG_DATA_HOME");
    oldData_ = old ? std::optional<std::string>(old) : std::nullopt;
    setenv("XDG_DATA_HOME", data_.c_str(), 1);
    debrief::ResetStorageForTests();
    debrief::EnableDebriefs(true);
    SetLessonStepWatcher({.before = &debrief::BeforeLessonStep, .after = &debrief::AfterLessonStep});
  }
  void TearDown() override {
    debrief::EnableDebriefs(false);
    SetLessonStepWatcher({});
    if (oldData_)
      setenv("XDG_DATA_HOME", oldData_->c_str(), 1);
    else
      unsetenv("XDG_DATA_HOME");
    debrief::ResetStorageForTests();
    ScriptedPilot::TearDown();
  }
  fs::path data_;
  std::optional<std::string> oldData_;
};

// Distance from a point to the segment ab.
double SegmentDistance(double px, double py, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  const double len = dx * dx + dy * dy;
  double t = len > 0 ? ((px - ax) * dx + (py - ay) * dy) / len : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

TEST_F(ScriptedPilotDebrief, EachLessonsDebriefShowsTheTrackThroughEveryCheckpoint) {
  ASSERT_TRUE(UseShippedLand());
  const fs::path pack = fs::path(KORVEL_PROGRAM_DIR) / "lemsa.nls";
  ASSERT_TRUE(LoadPack(pack));
  const std::int32_t count = LessonCount;
  for (std::int32_t i = 0; i < count; ++i) {
    SCOPED_TRACE("lesson " + std::to_string(i));
    ASSERT_TRUE(LoadPack(pack));
    crush_cues = 0;
    SeedRandom(1234.0f + static_cast<float>(i));
    AP().Reset();
    const auto times = FlyAllLessons(900 * StepsPerSecond, i, true);
    ASSERT_EQ(times.size(), 1u);
    ASSERT_TRUE(debrief::DebriefShown());
    const flightlog::FlightLog& flight = debrief::DebriefedFlight();
    EXPECT_EQ(flight.End(), flightlog::FlightEnd::LessonPassed);
    EXPECT_EQ(flight.CheckpointsPassed(), static_cast<int>(flight.Checkpoints().size()));
    const debrief::Picture& picture = debrief::LastPicture();
    ASSERT_FALSE(picture.pngPath.empty());
    ASSERT_TRUE(fs::exists(picture.textPath));

    int w = 0, h = 0, n = 0;
    stbi_uc* png = stbi_load(picture.pngPath.c_str(), &w, &h, &n, 3);
    ASSERT_NE(png, nullptr) << picture.pngPath;
    ASSERT_EQ(w, picture.size.width);
    ASSERT_EQ(h, picture.size.height);
    auto isTrack = [&](int x, int y) {
      const stbi_uc* p = png + (static_cast<std::size_t>(y) * w + x) * 3;
      return std::abs(p[0] - debrief::TrackRgb[0]) < 24 && std::abs(p[1] - debrief::TrackRgb[1]) < 24 &&
             std::abs(p[2] - debrief::TrackRgb[2]) < 24;
    };
    // The map, and where the end of a long flight is shown larger, the inset over it.
    const debrief::MapView main = debrief::ViewFor(flight, picture.size);
    const std::optional<debrief::MapView> inset = debrief::InsetFor(flight, picture.size);
    auto inside = [](const debrief::MapView& v, double x, double y) {
      return x >= v.left && y >= v.top && x < v.left + v.width && y < v.top + v.height;
    };
    auto viewAt = [&](double x, double y) -> const debrief::MapView& {
      return inset && inside(*inset, x, y) ? *inset : main;
    };
    for (std::size_t c = 0; c < flight.Checkpoints().size(); ++c) {
      const auto& m = flight.Checkpoints()[c];
      int near = 0;
      for (const debrief::MapView* v : {&main, inset ? &*inset : nullptr}) {
        if (!v) continue;
        const double cx = v->PixelX(m.position.x), cy = v->PixelY(m.position.z);
        if (!inside(*v, cx, cy) || &viewAt(cx, cy) != v) continue;  // hidden under the inset
        for (int y = static_cast<int>(cy) - 18; y <= static_cast<int>(cy) + 18; ++y)
          for (int x = static_cast<int>(cx) - 18; x <= static_cast<int>(cx) + 18; ++x)
            if (x >= 0 && y >= 0 && x < w && y < h && std::hypot(x - cx, y - cy) <= 18 && isTrack(x, y) &&
                &viewAt(x, y) == v)
              ++near;
      }
      EXPECT_GT(near, 3) << "no track near checkpoint " << c + 1;
    }
    // Every pixel of the track's colour on the map lies on the path flown.
    int far = 0, onMap = 0;
    for (int y = static_cast<int>(main.top); y < static_cast<int>(main.top + main.height); ++y)
      for (int x = static_cast<int>(main.left); x < static_cast<int>(main.left + main.width); ++x) {
        if (!isTrack(x, y)) continue;
        ++onMap;
        const debrief::MapView& view = viewAt(x, y);
        double best = 1e30;
        for (int k = 1; k < flight.TrackCount() && best > 4.0; ++k) {
          const auto& a = flight.Track(k - 1);
          const auto& b = flight.Track(k);
          best = std::min(best, SegmentDistance(x + 0.5, y + 0.5, view.PixelX(a.x), view.PixelY(a.z),
                                                view.PixelX(b.x), view.PixelY(b.z)));
        }
        if (best > 4.0) ++far;
      }
    stbi_image_free(png);
    EXPECT_GT(onMap, 100);
    EXPECT_EQ(far, 0) << "track-coloured pixels away from the flown path";
  }
}

namespace {

std::vector<coach::Said> said_lines;
void KeepSaid(const coach::Said& said) { said_lines.push_back(said); }

std::string DescribeAims(const flightlog::FlightLog& flight) {
  std::string out;
  const aims::Tracker& t = flight.Aims();
  for (std::size_t i = 0; i < t.Count(); ++i) {
    const aims::Aim& a = t.AimAt(i);
    const aims::Grade& g = t.GradeAt(i);
    char line[256];
    std::snprintf(line, sizeof line,
                  "  aim %zu %s %d-%d: %lld of %lld steps within (%.3f), worst %.2f at step %lld%s\n", i,
                  aims::KindWord(a.kind), a.from, a.to, static_cast<long long>(g.inside),
                  static_cast<long long>(g.steps), g.Share(), g.worst, static_cast<long long>(g.worstStep),
                  aims::Met(a, g) ? "" : "  MISSED");
    out += line;
  }
  return out;
}

}  // namespace

// Each shipped lesson flown as its briefing says meets every aim of the lesson, scores 90 or more,
// and hears no correction or warning from the coach (praise is welcome); those that land touch down
// once, gently, nose up, and stop on the runway.
TEST_F(ScriptedPilot, FlownAsToldEachShippedLessonMeetsItsAimsWithoutACorrection) {
  ASSERT_TRUE(UseShippedLand());
  const fs::path pack = fs::path(KORVEL_PROGRAM_DIR) / "lemsa.nls";
  ASSERT_TRUE(LoadPack(pack));
  const std::int32_t count = LessonCount;
  coach::SetSaidObserver(&KeepSaid);
  int withAims = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    SCOPED_TRACE("lesson " + std::to_string(i));
    ASSERT_TRUE(LoadPack(pack));
    crush_cues = 0;
    said_lines.clear();
    SeedRandom(1234.0f + static_cast<float>(i));
    AP().Reset();
    const auto times = FlyAllLessons(900 * StepsPerSecond, i, true, true);
    ASSERT_EQ(times.size(), 1u);
    const flightlog::FlightLog& flight = debrief::DebriefedFlight();
    ASSERT_EQ(flight.End(), flightlog::FlightEnd::LessonPassed);
    if (flight.Aims().Count() > 0) ++withAims;
    const std::string aimsText = DescribeAims(flight);
    for (int k = 0; k < flight.Landing().Count(); ++k) {
      const landing::Touchdown& d = flight.Landing().At(k);
      std::printf(
          "  touchdown %d: score %d sink %.2f bounces %d bank %.1f pitch %.1f off %.1f past %.0f paved %d\n",
          k, d.score, d.sinkRate, d.bounces, d.bank, d.pitch, d.centreLineOffset, d.fromThreshold,
          d.onPavement);
    }
    std::printf("[ aims %d ] score %d, landing %d\n%s", i, flight.LessonScore(),
                flight.Landing().Last() ? flight.Landing().Last()->score : -1, aimsText.c_str());
    for (std::size_t a = 0; a < flight.Aims().Count(); ++a) {
      EXPECT_TRUE(aims::Met(flight.Aims().AimAt(a), flight.Aims().GradeAt(a))) << "aim " << a << "\n"
                                                                               << aimsText;
    }
    EXPECT_GE(flight.LessonScore(), 90) << aimsText;
    if (flight.Lands()) {
      // Landed as an instructor teaches it: one touchdown, on the main wheels with the nose a few
      // degrees up, sinking gently, without a bounce, in the touchdown zone, stopped on the runway.
      ASSERT_EQ(flight.Landing().Count(), 1);
      const landing::Touchdown& d = flight.Landing().At(0);
      EXPECT_GE(d.score, 90);
      EXPECT_GE(d.pitch, 2.0f);
      EXPECT_LE(d.pitch, 7.0f);
      EXPECT_LT(d.sinkRate, 1.0f);
      EXPECT_EQ(d.bounces, 0);
      EXPECT_GE(d.fromThreshold, 0.0f);
      EXPECT_LE(d.fromThreshold, 300.0f);
      EXPECT_TRUE(d.stopped);
      EXPECT_TRUE(d.onPavement);
    }
    for (const coach::Said& s : said_lines) {
      std::printf("  said at %.1f s: %s%s\n", s.step / double(StepsPerSecond), s.text.c_str(),
                  s.praise ? " (praise)" : "");
      EXPECT_TRUE(s.praise) << "a correction at " << s.step / double(StepsPerSecond) << " s: " << s.text;
    }
  }
  coach::SetSaidObserver(nullptr);
  EXPECT_EQ(withAims, count) << "every shipped lesson carries aims";
}

namespace {

struct FlawCase {
  const char* name;
  std::int32_t lesson;  // index in the shipped pack
  pilot::Flaw flaw;
  aims::Kind kind;  // the aim it misses
  bool below;       // below its band (else above)
};

// The first aim of the kind whose leg is flown now, or -1.
int ActiveAim(const aims::Tracker& t, aims::Kind kind) {
  for (std::size_t i = 0; i < t.Count(); ++i)
    if (t.AimAt(i).kind == kind && t.Active(i)) return static_cast<int>(i);
  return -1;
}

}  // namespace

// A lesson flown well but for one planted fault: the coach says the aim's correction within three
// seconds of the fault (beyond the aim's margin), and the debrief names the aim as missed.
TEST_F(ScriptedPilot, APlantedFaultGetsItsCorrectionAndTheDebriefNamesTheMissedAim) {
  ASSERT_TRUE(UseShippedLand());
  const fs::path pack = fs::path(KORVEL_PROGRAM_DIR) / "lemsa.nls";
  const FlawCase cases[] = {
      {"too low on final", 6, pilot::Flaw::LowOnFinal, aims::Kind::Glide, true},
      {"too steep a bank in the turn", 3, pilot::Flaw::SteepBank, aims::Kind::Bank, false},
      {"too fast on the approach", 6, pilot::Flaw::FastApproach, aims::Kind::Speed, false},
      {"no flaps", 5, pilot::Flaw::NoFlaps, aims::Kind::Flaps, true},
  };
  coach::SetSaidObserver(&KeepSaid);
  for (const FlawCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(LoadPack(pack));
    crush_cues = 0;
    said_lines.clear();
    SeedRandom(1234.0f + static_cast<float>(c.lesson));
    AP().Reset();
    pilot::Autopilot pilot;
    pilot.FlyAsTold(true);
    pilot.Plant(c.flaw);
    ClearKeys();
    LessonIndex = c.lesson;
    SetLessonMode(Flight);
    KeyState[vk::Escape] = -1;
    std::int64_t faultStep = -1;
    int faultAim = -1;
    const flightlog::FlightLog* faulty = nullptr;
    for (std::int64_t step = 0; step < 900 * StepsPerSecond; ++step) {
      pilot.Control();
      LessonStep();
      const flightlog::FlightLog& now = debrief::CurrentFlight();
      if (faulty && &now != faulty) break;  // the flight with the fault has been debriefed
      if (LessonMode != Flight || LessonIndex != c.lesson || faultStep >= 0) continue;
      const int i = ActiveAim(now.Aims(), c.kind);
      if (i < 0) continue;
      const aims::Reading& r = now.Aims().Current(static_cast<std::size_t>(i));
      if (r.applies && std::fabs(r.deviation) > coach::MarginOf(c.kind)) {
        faultStep = now.Steps();
        faultAim = i;
        faulty = &now;
      }
    }
    ASSERT_GE(faultStep, 0) << "the planted fault never took the aircraft outside the aim's band";
    const flightlog::FlightLog& flight = debrief::DebriefedFlight();
    ASSERT_EQ(&flight, faulty) << "the flight did not end";
    const aims::Aim& aim = flight.Aims().AimAt(static_cast<std::size_t>(faultAim));
    const std::string& expected = c.below ? aims::PromptBelow(aim) : aims::PromptAbove(aim);
    const coach::Said* prompt = nullptr;
    std::string heard;
    for (const coach::Said& s : said_lines) {
      heard += "\n  " + std::to_string(s.step / double(StepsPerSecond)) + " s: " + s.text;
      if (!prompt && s.aim == faultAim && s.text == expected && s.step >= faultStep) prompt = &s;
    }
    ASSERT_NE(prompt, nullptr) << "no \"" << expected << "\" after the fault at "
                               << faultStep / double(StepsPerSecond) << " s; heard:" << heard;
    EXPECT_LE(prompt->step - faultStep, 3 * StepsPerSecond)
        << "said " << (prompt->step - faultStep) / double(StepsPerSecond) << " s after the fault";
    const debrief::Texts texts = debrief::TextsFor(flight, -1);
    bool named = false;
    std::string lines;
    for (const debrief::Texts::AimLine& l : texts.aims) {
      lines += "\n  " + l.text + (l.met ? " (met)" : " (missed)");
      named = named || (!l.met && l.text.rfind(aims::NameOf(c.kind), 0) == 0);
    }
    EXPECT_TRUE(named) << "the debrief does not name the missed aim " << aims::NameOf(c.kind) << ":" << lines;
    EXPECT_FALSE(aims::Met(aim, flight.Aims().GradeAt(static_cast<std::size_t>(faultAim))));
  }
  coach::SetSaidObserver(nullptr);
}
