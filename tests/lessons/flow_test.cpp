// The lesson flow: modes and their keys, checkpoints of every kind, panels and cues.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "aircraft/cAP.h"
#include "base/modCtrl.h"
#include "base/modUtil.h"
#include "flight/flight_support.h"
#include "lessons/modLessons.h"
#include "shell/modMain.h"

namespace {

using namespace flight_test;

struct PanelRecord {
  std::string title;
  std::vector<std::string> lines;
  std::string footer;
};

std::vector<PanelRecord>& Panels() {
  static std::vector<PanelRecord> panels;
  return panels;
}

void RecordPanel(const std::string& title, const std::vector<std::string>& lines, const std::string& footer) {
  Panels().push_back({title, lines, footer});
}

std::int64_t fake_counter = 0;
std::int64_t FakeCounter() { return fake_counter; }

// The cues of the lesson flow itself, without the engine and airflow sounds of each step.
std::vector<Cue> LessonCues() {
  std::vector<Cue> r;
  for (const CueRecord& c : Cues())
    if (c.cue == Cue::Mute || c.cue == Cue::Check || c.cue == Cue::CheckT1 || c.cue == Cue::Win ||
        c.cue == Cue::Beep)
      r.push_back(c.cue);
  return r;
}

constexpr D3DXVECTOR3 RestPoint{442.0f, RunwayHeight, 999.5f};  // under the aircraft after Reset
constexpr D3DXVECTOR3 FarAway{0.0f, 30.0f, 0.0f};

Lesson MakeLesson(const std::string& title,
                  const std::vector<std::pair<std::int32_t, D3DXVECTOR3>>& checkpoints) {
  Lesson l;
  l.title = title;
  l.text = {title + " text"};
  l.hasText = true;
  for (const auto& [kind, position] : checkpoints) {
    l.kinds.push_back(kind);
    l.positions.push_back(position);
  }
  l.checkpointCount = static_cast<std::int32_t>(l.kinds.size());
  return l;
}

class Flow : public ::testing::Test {
 protected:
  void SetUp() override {
    SetHomeAirport();
    FlatGround(RunwayHeight);
    SeedRandom(99.0f);
    fake_counter = 0;
    SetClockCounter(&FakeCounter, 1000);
    InitClock();
    CreateAP(cAP::Graphics::None);
    ConnectModules();  // as StartUp: crashes restart the course, panels reach the cockpit
    SetLessons({MakeLesson("L1", {{Waypoint, FarAway}}), MakeLesson("L2", {{Waypoint, FarAway}})});
    StartText = {"welcome line"};
    SuccessText = {"success line"};
    LessonFooter = "lesson footer";
    SuccessFooter = "success footer";
    LessonIndex = 0;
    CheckpointIndex = 0;
    RaiseCountdown = 0;
    ClearKeys();
    AP().Reset();
    RunningFlag = true;
    cues = RecordCues();
    SetPanelObserver(&RecordPanel);
    Panels().clear();
  }
  void TearDown() override {
    SetPanelObserver(nullptr);
    SetClockCounter(nullptr, 0);
  }
  void SetLessons(std::vector<Lesson> lessons) {
    Lessons = std::move(lessons);
    LessonCount = static_cast<std::int32_t>(Lessons.size());
  }
  void Press(std::initializer_list<int> keys) {
    for (int k : keys) KeyState[k] = -1;
  }
  void Clear() {
    Cues().clear();
    Panels().clear();
  }
  bool cues = false;
};

struct FlowCase {
  const char* name;
  std::int32_t mode;
  std::vector<int> keys;
  std::int32_t lessonIndex;
  std::int32_t expectedMode;
  std::int32_t expectedIndex;
  std::vector<Cue> expectedCues;
  std::vector<std::string> panelTitles;  // in the order shown
  bool running;
};

TEST_F(Flow, ModesFollowTheirKeys) {
  const std::string welcome = "أهلا وسهلا بك في تعليم الطيران  ";
  const std::vector<FlowCase> cases = {
      {"welcome, no key", Welcome, {}, 0, Welcome, 0, {Cue::Mute}, {}, true},
      {"welcome, Enter", Welcome, {vk::Return}, 0, Briefing, 0, {Cue::Mute}, {"L1"}, true},
      {"welcome, F1", Welcome, {vk::F1}, 0, FreeFlight, 0, {Cue::Mute}, {}, true},
      {"welcome, Enter and F1 in one step",
       Welcome,
       {vk::Return, vk::F1},
       0,
       FreeFlight,
       0,
       {Cue::Mute},
       {"L1"},
       true},
      {"welcome, Esc ends the program", Welcome, {vk::Escape}, 0, Welcome, 0, {Cue::Mute}, {}, false},
      {"welcome, F1 and Esc: entering free flight clears Esc",
       Welcome,
       {vk::F1, vk::Escape},
       0,
       FreeFlight,
       0,
       {Cue::Mute},
       {},
       true},
      {"briefing, no key", Briefing, {}, 1, Briefing, 1, {Cue::Mute}, {}, true},
      {"briefing, Enter", Briefing, {vk::Return}, 1, Flight, 1, {Cue::Mute}, {}, true},
      {"briefing, Enter and Esc: entering flight clears Esc",
       Briefing,
       {vk::Return, vk::Escape},
       0,
       Flight,
       0,
       {Cue::Mute},
       {},
       true},
      {"success panel, Enter", Briefing, {vk::Return}, 2, Welcome, 0, {Cue::Mute}, {welcome}, true},
      {"success panel, Esc", Briefing, {vk::Escape}, 2, Welcome, 0, {Cue::Mute}, {welcome}, true},
      {"briefing, Esc keeps the lesson", Briefing, {vk::Escape}, 1, Welcome, 1, {Cue::Mute}, {welcome}, true},
      {"flight, Esc", Flight, {vk::Escape}, 1, Welcome, 1, {}, {welcome}, true},
      {"free flight, Esc", FreeFlight, {vk::Escape}, 0, Welcome, 0, {}, {welcome}, true},
      {"flight, Enter resets and stays", Flight, {vk::Return}, 0, Flight, 0, {}, {}, true},
      {"an unknown mode does nothing", 7, {vk::Return, vk::Escape}, 0, 7, 0, {}, {}, true},
  };
  for (const FlowCase& c : cases) {
    ClearKeys();
    LessonMode = c.mode;
    LessonIndex = c.lessonIndex;
    RunningFlag = true;
    for (int k : c.keys) KeyState[k] = -1;
    Clear();
    LessonStep();
    EXPECT_EQ(LessonMode, c.expectedMode) << c.name;
    EXPECT_EQ(LessonIndex, c.expectedIndex) << c.name;
    EXPECT_EQ(RunningFlag, c.running) << c.name;
    std::vector<std::string> titles;
    for (const PanelRecord& p : Panels()) titles.push_back(p.title);
    EXPECT_EQ(titles, c.panelTitles) << c.name;
    if (cues) {
      EXPECT_EQ(LessonCues(), c.expectedCues) << c.name;
    }
  }
}

TEST_F(Flow, EnteringAFlightModeRestartsTheClockClearsTheKeysAndResetsTheAircraft) {
  for (std::int32_t mode : {Flight, FreeFlight}) {
    fake_counter += 5000;  // 5 s
    const double now = 5.0 * (mode == Flight ? 1 : 2);
    SimTime = 0;
    Press({vk::Up, vk::Key3});
    AP().position.x = 10;
    SetLessonMode(mode);
    EXPECT_FLOAT_EQ(SimTime, static_cast<float>(now));
    EXPECT_EQ(KeyState[vk::Up], 0);
    EXPECT_EQ(KeyState[vk::Key3], 0);
    EXPECT_EQ(AP().position.x, 442.0f);
    EXPECT_TRUE(Panels().empty());
  }
}

TEST_F(Flow, PanelsCarryTheirTitlesLinesAndFooters) {
  SetLessonMode(Welcome);
  ASSERT_EQ(Panels().size(), 1u);
  EXPECT_EQ(Panels()[0].title, "أهلا وسهلا بك في تعليم الطيران  ");
  EXPECT_EQ(Panels()[0].lines, StartText);
  EXPECT_EQ(Panels()[0].footer, "Quennar للبرمجة والتصميم");
  LessonIndex = 1;
  CheckpointIndex = 3;
  SetLessonMode(Briefing);
  ASSERT_EQ(Panels().size(), 2u);
  EXPECT_EQ(CheckpointIndex, 0);
  EXPECT_EQ(Panels()[1].title, "L2");
  EXPECT_EQ(Panels()[1].lines, std::vector<std::string>{"L2 text"});
  EXPECT_EQ(Panels()[1].footer, "lesson footer");
  LessonIndex = 2;
  ShowBriefing();
  ASSERT_EQ(Panels().size(), 3u);
  EXPECT_EQ(Panels()[2].title, "تعليم الطيران  ");
  EXPECT_EQ(Panels()[2].lines, SuccessText);
  EXPECT_EQ(Panels()[2].footer, "success footer");
  for (std::int32_t index : {3, -1}) {
    LessonIndex = index;
    CheckpointIndex = 2;
    ShowBriefing();
    EXPECT_EQ(Panels().size(), 3u) << "no panel for lesson " << index;
    EXPECT_EQ(CheckpointIndex, 0);
  }
}

TEST_F(Flow, AClimbOnlyLessonPassesInTheFirstStepAboveTen) {
  SetLessons({MakeLesson("Up", {{Climb, FarAway}}), MakeLesson("Next", {{Waypoint, FarAway}})});
  LessonMode = Flight;
  AP().position.y = 9.9f;
  Clear();
  LessonStep();
  EXPECT_EQ(LessonMode, Flight);
  EXPECT_EQ(CheckpointIndex, 0);
  AP().position.y = 10.5f;
  LessonStep();
  EXPECT_EQ(LessonMode, Briefing);
  EXPECT_EQ(LessonIndex, 1);
  ASSERT_EQ(Panels().size(), 1u);
  EXPECT_EQ(Panels()[0].title, "Next");
  if (cues) {
    EXPECT_EQ(LessonCues(), (std::vector<Cue>{Cue::Check, Cue::Win}));
  }
}

TEST_F(Flow, AStopIsPassedOnlyWhenTheForwardSpeedIsBelow00001) {
  SetLessons({MakeLesson("Stop", {{Stop, D3DXVECTOR3{480.0f, RunwayHeight, 1010.0f}}, {Waypoint, FarAway}})});
  LessonMode = Flight;
  AP().velocity = D3DXVECTOR3{-0.0002f, 0, 0};  // rolling forward (the nose points to -x)
  LessonStep();
  EXPECT_GE(AP().forwardSpeed, 0.0001f);
  EXPECT_EQ(CheckpointIndex, 0);
  AP().velocity = D3DXVECTOR3{-0.00005f, 0, 0};
  Clear();
  LessonStep();
  EXPECT_EQ(CheckpointIndex, 1);
  if (cues) {
    EXPECT_EQ(LessonCues(), std::vector<Cue>{Cue::Check});
  }
  // Out of the 65-unit radius nothing passes, even at rest.
  SetLessons(
      {MakeLesson("Stop", {{Stop, D3DXVECTOR3{442.0f + 66.0f, RunwayHeight, 999.5f}}, {Waypoint, FarAway}})});
  CheckpointIndex = 0;
  AP().Reset();
  LessonStep();
  EXPECT_EQ(CheckpointIndex, 0);
}

TEST_F(Flow, ATouchRisesAndMustBeReachedWithin2048Steps) {
  for (bool reach : {false, true}) {
    SetLessons({MakeLesson("Touch", {{Touch, RestPoint}, {Waypoint, FarAway}})});
    LessonMode = Flight;
    CheckpointIndex = 0;
    AP().Reset();
    Clear();
    LessonStep();  // step s: touched
    const Lesson& l = Lessons[0];
    ASSERT_EQ(l.kinds[0], TouchClimb);
    EXPECT_EQ(l.positions[0].y, RunwayHeight + 20.0f);
    EXPECT_EQ(RaiseCountdown, 2048);
    if (cues) {
      EXPECT_EQ(LessonCues(), std::vector<Cue>{Cue::CheckT1});
    }
    for (int i = 1; i < 2048; ++i) LessonStep();  // on the ground, far below the raised point
    EXPECT_EQ(l.kinds[0], TouchClimb);
    EXPECT_EQ(RaiseCountdown, 1);
    Clear();
    if (reach) {
      AP().position = D3DXVECTOR3{RestPoint.x, RestPoint.y + 18.0f, RestPoint.z};
      AP().velocity = D3DXVECTOR3{0, 0, 0};
    }
    LessonStep();  // step s + 2048
    if (reach) {
      EXPECT_EQ(CheckpointIndex, 1);
      EXPECT_EQ(l.kinds[0], TouchClimb);  // not restored
      if (cues) {
        EXPECT_EQ(LessonCues(), std::vector<Cue>{Cue::Check});
      }
    } else {
      EXPECT_EQ(CheckpointIndex, 0);
      EXPECT_EQ(l.kinds[0], Touch);
      EXPECT_EQ(l.positions[0].y, (RunwayHeight + 20.0f) - 20.0f);
      if (cues) {
        EXPECT_EQ(LessonCues(), std::vector<Cue>{Cue::Beep});
      }
    }
  }
}

TEST_F(Flow, EscInFlightKeepsARaisedTouchRaised) {
  SetLessons({MakeLesson("Touch", {{Touch, RestPoint}, {Waypoint, FarAway}})});
  LessonMode = Flight;
  LessonStep();
  ASSERT_EQ(Lessons[0].kinds[0], TouchClimb);
  Press({vk::Escape});
  LessonStep();
  EXPECT_EQ(LessonMode, Welcome);
  Press({vk::Return});
  LessonStep();
  EXPECT_EQ(LessonMode, Briefing);
  Press({vk::Return});
  LessonStep();
  EXPECT_EQ(LessonMode, Flight);
  EXPECT_EQ(CheckpointIndex, 0);
  EXPECT_EQ(Lessons[0].kinds[0], TouchClimb);
  D3DXVECTOR3 p;
  ASSERT_TRUE(GetCheckpoint(&p));
  EXPECT_EQ(p.y, RunwayHeight + 20.0f);
  EXPECT_EQ(GetCheckpointKind(), TouchClimb);
}

TEST_F(Flow, ACrashSendsTheCourseBackToItsFirstCheckpoint) {
  LessonMode = Flight;
  CheckpointIndex = 1;
  AP().Crash();
  EXPECT_EQ(CheckpointIndex, 0);
  EXPECT_EQ(LessonMode, Flight);
}

TEST_F(Flow, AfterTheLastLessonTheSuccessPanelThenWelcome) {
  SetLessons({MakeLesson("A", {{Waypoint, FarAway}}), MakeLesson("Last", {{Climb, FarAway}})});
  LessonIndex = 1;
  LessonMode = Flight;
  AP().position.y = 20.0f;
  Clear();
  LessonStep();
  EXPECT_EQ(LessonMode, Briefing);
  EXPECT_EQ(LessonIndex, 2);
  ASSERT_EQ(Panels().size(), 1u);
  EXPECT_EQ(Panels()[0].title, "تعليم الطيران  ");
  Press({vk::Return});
  LessonStep();
  EXPECT_EQ(LessonMode, Welcome);
  EXPECT_EQ(LessonIndex, 0);
}

struct MarkerCase {
  std::int32_t mode;
  std::int32_t kind;
  bool shown;
};

TEST_F(Flow, TheCheckpointIsShownInFlightUnlessItIsAClimb) {
  const MarkerCase cases[] = {{Flight, Waypoint, true},   {Flight, Stop, true},
                              {Flight, Touch, true},      {Flight, TouchClimb, true},
                              {Flight, Climb, false},     {FreeFlight, Waypoint, false},
                              {Welcome, Waypoint, false}, {Briefing, Waypoint, false}};
  for (const MarkerCase& c : cases) {
    SetLessons({MakeLesson("M", {{c.kind, D3DXVECTOR3{1, 2, 3}}})});
    LessonMode = c.mode;
    CheckpointIndex = 0;
    D3DXVECTOR3 p{0, 0, 0};
    EXPECT_EQ(GetCheckpoint(&p), c.shown) << c.mode << " " << c.kind;
    if (c.shown) {
      EXPECT_EQ(p.z, 3.0f);
    }
    EXPECT_EQ(GetCheckpointKind(), c.kind);
  }
  // Past the last lesson there is no current checkpoint.
  LessonMode = Flight;
  LessonIndex = LessonCount;
  D3DXVECTOR3 p;
  EXPECT_FALSE(GetCheckpoint(&p));
}

}  // namespace
