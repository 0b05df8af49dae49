// Replays: every lesson the scripted pilot flies is recorded as it is flown, and the replay of the
// recording ends in exactly the recorded final state, also paused half-way and at four times the
// speed; a replay changes no progress. The keys of play, and how flights are kept.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "pilot/autopilot.h"
#include "play/recording.h"
#include "play_fixture.h"
#include "shell/command_line.h"

namespace {

using namespace play;
using namespace play_test;

constexpr std::int64_t StepsPerSecond = 256;

class Replays : public PlayFixture {
 protected:
  // Flies lesson `lesson` from its briefing through the program's steps, as a player at the keys
  // would, and returns the recording the flight left.
  Recording FlyLesson(std::int32_t lesson) {
    pilot::Autopilot pilot;
    ClearKeys();
    LessonIndex = lesson;
    SetLessonMode(Briefing);
    for (std::int64_t step = 0; step < 900 * StepsPerSecond; ++step) {
      pilot.Control();
      PlayStep();
      if (LessonMode == Briefing && LessonIndex == lesson + 1) break;
    }
    EXPECT_EQ(LessonIndex, lesson + 1) << "lesson " << lesson << " not completed: " << pilot.Describe();
    EXPECT_TRUE(LastFlight().has_value());
    return LastFlight() ? *LastFlight() : Recording{};
  }

  // Replays through the main loop's turns; pauses for ten seconds once half of it has run.
  void Replay(const Recording& record, bool pauseHalfWay, bool fast) {
    ASSERT_TRUE(StartReplay(record, "the test's flight"));
    SetReplayFast(fast);
    bool paused = false;
    for (int turn = 0; turn < 2000000 && Replaying(); ++turn) {
      Turn();
      if (pauseHalfWay && !paused && ReplayStepsDone() >= record.steps / 2) {
        paused = true;
        SetPaused(true);
        const FlightState at = CaptureState(record.lesson);
        const std::uint64_t done = ReplayStepsDone();
        for (int t = 0; t < 640; ++t) ASSERT_EQ(Turn(), 0);  // ten seconds
        EXPECT_TRUE(SameState(CaptureState(record.lesson), at))
            << FirstDifference(CaptureState(record.lesson), at);
        EXPECT_EQ(ReplayStepsDone(), done);
        SetPaused(false);
      }
    }
    EXPECT_EQ(paused, pauseHalfWay);
  }
};

TEST_F(Replays, EveryLessonReplaysToItsRecordedEndPausedAndFastAlike) {
  ASSERT_GE(LessonCount, 1);
  struct Variant {
    const char* name;
    bool pauseHalfWay, fast;
  };
  const Variant variants[] = {
      {"as flown", false, false},
      {"paused half-way", true, false},
      {"at four times the speed", false, true},
      {"fast, paused half-way", true, true},
  };
  for (std::int32_t lesson = 0; lesson < LessonCount; ++lesson) {
    ASSERT_TRUE(LoadMissionPack());  // fresh checkpoints: touches change them in place
    SeedRandom(1234.0f + static_cast<float>(lesson));
    AP().Reset();
    const Recording record = FlyLesson(lesson);
    ASSERT_GT(record.steps, 0u);
    EXPECT_EQ(record.end.lessonIndex, lesson + 1);
    EXPECT_EQ(record.end.lessonMode, Briefing);
    // The state the replays must leave alone: the next lesson's briefing, as the flight left it.
    const FlightState progress = CaptureState(lesson);
    for (const Variant& v : variants) {
      SCOPED_TRACE(std::string("lesson ") + std::to_string(lesson) + ", " + v.name);
      Replay(record, v.pauseHalfWay, v.fast);
      const ReplayOutcome& o = LastReplayOutcome();
      EXPECT_TRUE(o.completed);
      EXPECT_TRUE(o.matched) << FirstDifference(o.end, record.end);
      EXPECT_EQ(o.end.crashes, record.end.crashes);
      // Back at the briefing with nothing changed: the lesson reached, its checkpoints, the aircraft.
      EXPECT_EQ(LessonMode, Briefing);
      EXPECT_EQ(LessonIndex, lesson + 1);
      EXPECT_TRUE(SameState(CaptureState(lesson), progress))
          << FirstDifference(CaptureState(lesson), progress);
    }
    // The recording kept on disk is the same flight.
    const auto newest = NewestFlightFile();
    ASSERT_TRUE(newest.has_value());
    Recording fromFile;
    ASSERT_TRUE(ReadFlightFile(*newest, &fromFile));
    EXPECT_EQ(fromFile.steps, record.steps);
    EXPECT_TRUE(SameState(fromFile.end, record.end));
  }
}

// A flight ends where its debrief does: a crash is a flight of its own, recorded up to the step
// that puts the aircraft back at the start, and the flight after it is the next recording.
TEST_F(Replays, ACrashEndsItsRecordingAndTheFlightAfterItIsTheNext) {
  ClearKeys();
  LessonIndex = 0;
  SetLessonMode(Flight);
  // Full elevator into the runway from a standing start does not crash; dive after a take-off.
  KeyState[vk::Key1] = -1;
  for (int i = 0; i < 30 * StepsPerSecond && AP().turbineSpeed < 12000.0f; ++i) PlayStep();
  KeyState[vk::Key2] = -1;
  PlayStep();
  KeyState[vk::Key3] = -1;
  for (int i = 0; i < 60 * StepsPerSecond && !AP().crashed; ++i) {
    // Nose up once fast, then hard down into the ground.
    KeyState[vk::Down] = AP().position.y < 6.0f && AP().forwardSpeed > 0.02f ? -1 : 0;
    KeyState[vk::Up] = AP().position.y >= 6.0f ? -1 : 0;
    PlayStep();
  }
  ASSERT_TRUE(AP().crashed) << "no crash to record";
  ClearKeys();
  for (int i = 0; i < 4 * StepsPerSecond && AP().crashed; ++i) PlayStep();  // the restart after the crash
  ASSERT_FALSE(AP().crashed);
  ASSERT_EQ(LessonMode, Flight);
  ASSERT_TRUE(LastFlight().has_value()) << "the crashed flight was not kept when it ended";
  const Recording crashed = *LastFlight();
  EXPECT_EQ(crashed.end.crashes, 1u);
  EXPECT_EQ(crashed.end.aircraft.crashed, 0) << "the recording ends with the aircraft put back";
  for (int i = 0; i < 2 * StepsPerSecond; ++i) PlayStep();
  KeyState[vk::Escape] = -1;
  PlayStep();
  ASSERT_EQ(LessonMode, Welcome);
  ASSERT_TRUE(LastFlight().has_value());
  const Recording after = *LastFlight();
  EXPECT_EQ(after.end.crashes, 0u);
  FlightState putBack = crashed.end;
  putBack.crashes = 0;  // counted from each recording's start
  EXPECT_TRUE(SameState(after.start, putBack)) << FirstDifference(after.start, putBack);
  std::size_t kept = 0;
  for (const auto& e : fs::directory_iterator(folder_ / "flights")) kept += e.path().extension() == ".kfr";
  EXPECT_EQ(kept, 2u);
  for (const Recording* r : {&crashed, &after}) {
    Replay(*r, true, true);
    EXPECT_TRUE(LastReplayOutcome().matched) << FirstDifference(LastReplayOutcome().end, r->end);
    EXPECT_EQ(LastReplayOutcome().end.crashes, r->end.crashes);
    EXPECT_EQ(LessonMode, Welcome);
  }
}

SDL_Event Key(SDL_Scancode code, bool down = true, SDL_Keycode sym = SDLK_UNKNOWN) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.scancode = code;
  e.key.keysym.sym = sym;
  return e;
}

SDL_Event Focus(bool gained) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
  return e;
}

// A short free flight that is long enough to be kept, ended with Esc.
void FreeFlightOfSeconds(double seconds) {
  ClearKeys();
  SetLessonMode(FreeFlight);
  KeyState[vk::Key1] = -1;
  for (int i = 0; i < seconds * StepsPerSecond; ++i) PlayStep();
  KeyState[vk::Escape] = -1;
  PlayStep();
}

TEST_F(Replays, TheKeysOfPlay) {
  // P on a panel is no pause; in a flight it is.
  EXPECT_FALSE(PlayHandleEvent(Key(SDL_SCANCODE_P)));
  EXPECT_FALSE(PlayPaused());
  SetLessonMode(FreeFlight);
  EXPECT_TRUE(PlayHandleEvent(Key(SDL_SCANCODE_P)));
  EXPECT_TRUE(PlayPaused());
  EXPECT_TRUE(PlayHandleEvent(Key(SDL_SCANCODE_P, false)));
  // The flight's keys pressed while paused are dropped rather than act when it ends; others (the
  // window's own) go on.
  EXPECT_TRUE(PlayHandleEvent(Key(SDL_SCANCODE_1, true, SDLK_1)));
  EXPECT_TRUE(PlayHandleEvent(Key(SDL_SCANCODE_UP, true, SDLK_UP)));
  EXPECT_FALSE(PlayHandleEvent(Key(SDL_SCANCODE_F12, true, SDLK_F12)));
  EXPECT_TRUE(PlayHandleEvent(Key(SDL_SCANCODE_P)));
  EXPECT_FALSE(PlayPaused());
  // Losing the focus pauses, and getting it back resumes; a pause of the player's own stays.
  EXPECT_FALSE(PlayHandleEvent(Focus(false)));
  EXPECT_TRUE(PlayPaused());
  EXPECT_FALSE(PlayHandleEvent(Focus(true)));
  EXPECT_FALSE(PlayPaused());
  EXPECT_TRUE(PlayHandleEvent(Key(SDL_SCANCODE_P)));
  PlayHandleEvent(Focus(false));
  PlayHandleEvent(Focus(true));
  EXPECT_TRUE(PlayPaused());
  EXPECT_TRUE(PlayHandleEvent(Key(SDL_SCANCODE_P)));
  EXPECT_FALSE(PlayPaused());
  PlayHandleEvent(Focus(false));
  EXPECT_TRUE(PlayPaused());
  // Esc leaves a paused flight: it resumes and goes on to the keyboard.
  EXPECT_FALSE(PlayHandleEvent(Key(SDL_SCANCODE_ESCAPE)));
  EXPECT_FALSE(PlayPaused());
  KeyState[vk::Escape] = -1;
  PlayStep();
  EXPECT_EQ(LessonMode, Welcome);

  // R on the welcome panel replays the last flight; F switches the speed; Esc ends the replay.
  FreeFlightOfSeconds(3);
  ASSERT_TRUE(LastFlight().has_value());
  EXPECT_TRUE(PlayHandleEvent(Key(SDL_SCANCODE_R)));
  ASSERT_TRUE(Replaying());
  EXPECT_EQ(LessonMode, FreeFlight);
  EXPECT_FALSE(ReplayFast());
  EXPECT_TRUE(PlayHandleEvent(Key(SDL_SCANCODE_F)));
  EXPECT_TRUE(ReplayFast());
  const std::uint64_t before = ReplayStepsDone();
  PlayStep();
  EXPECT_EQ(ReplayStepsDone(), before + 4);
  EXPECT_TRUE(PlayHandleEvent(Key(SDL_SCANCODE_F)));
  EXPECT_FALSE(ReplayFast());
  PlayStep();
  EXPECT_EQ(ReplayStepsDone(), before + 5);
  // The player's keys do not fly the replay.
  EXPECT_FALSE(PlayHandleEvent(Key(SDL_SCANCODE_RETURN)));
  KeyState[vk::Return] = -1;
  KeyState[vk::Escape] = -1;
  PlayStep();
  EXPECT_TRUE(Replaying());
  EXPECT_TRUE(PlayHandleEvent(Key(SDL_SCANCODE_ESCAPE)));
  EXPECT_FALSE(Replaying());
  EXPECT_FALSE(LastReplayOutcome().completed);
  EXPECT_EQ(LessonMode, Welcome);
}

// --replay FILE beside the other options; the rest of the command line still names the pack.
TEST(ReplayOption, TakesTheFileOfARecordedFlight) {
  struct Case {
    std::vector<const char*> args;
    bool accepted;
    const char* replay;  // nullptr: none
    std::vector<std::string> plain;
  };
  const Case cases[] = {
      {{"Korvel"}, true, nullptr, {}},
      {{"Korvel", "--replay", "a.kfr"}, true, "a.kfr", {}},
      {{"Korvel", "--replay=a.kfr", "pack.nls"}, true, "a.kfr", {"pack.nls"}},
      {{"Korvel", "pack.nls", "--replay", "a b.kfr", "--window", "640x480"}, true, "a b.kfr", {"pack.nls"}},
      {{"Korvel", "--replay"}, false, nullptr, {}},
      {{"Korvel", "--replay="}, false, nullptr, {}},
  };
  for (const Case& c : cases) {
    ProgramOptions o;
    std::string why;
    const bool ok = ParseCommandLine(static_cast<int>(c.args.size()), c.args.data(), &o, &why);
    EXPECT_EQ(ok, c.accepted) << c.args.back() << ": " << why;
    if (!ok) {
      EXPECT_NE(why.find("--replay"), std::string::npos) << why;
      continue;
    }
    EXPECT_EQ(o.replay.has_value(), c.replay != nullptr) << c.args.back();
    if (c.replay && o.replay) {
      EXPECT_EQ(*o.replay, c.replay);
    }
    EXPECT_EQ(o.plain, c.plain);
  }
  EXPECT_NE(UsageText().find("--replay FILE"), std::string::npos);
}

TEST_F(Replays, FlightsAreKeptNewestFiftyBesideOtherFiles) {
  const fs::path flights = folder_ / "flights";
  fs::create_directories(flights);
  // Older recordings, and another part's files in the same folder.
  for (int i = 0; i < 55; ++i) {
    const fs::path p = flights / ("flight-2020010" + std::to_string(i) + ".kfr");
    std::ofstream(p) << "old";
    fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::hours(100 - i));
  }
  std::ofstream(flights / "debrief-1.png") << "picture";
  std::ofstream(flights / "best.txt") << "scores";
  FreeFlightOfSeconds(2);
  std::size_t kept = 0;
  for (const auto& entry : fs::directory_iterator(flights))
    if (entry.path().extension() == ".kfr") ++kept;
  EXPECT_EQ(kept, 50u);
  EXPECT_TRUE(fs::exists(flights / "debrief-1.png"));
  EXPECT_TRUE(fs::exists(flights / "best.txt"));
  // The one just flown is the newest, and whole.
  const auto newest = NewestFlightFile();
  ASSERT_TRUE(newest.has_value());
  EXPECT_EQ(newest->filename().string().rfind("flight-2026", 0) == 0 ||
                newest->filename().string().rfind("flight-20", 0) == 0,
            true);
  Recording r;
  EXPECT_TRUE(ReadFlightFile(*newest, &r));
  EXPECT_EQ(r.steps, LastFlight()->steps);
}

TEST_F(Replays, AFlightTooShortToMatterIsNotKept) {
  FreeFlightOfSeconds(0.5);
  EXPECT_FALSE(NewestFlightFile().has_value());
}

TEST_F(Replays, AFolderThatCannotBeWrittenIsReportedOnceAndFlyingGoesOn) {
  std::ofstream(folder_ / "a-file") << "not a folder";
  SetFlightsFolderForTests(folder_ / "a-file" / "flights");
  ::testing::internal::CaptureStderr();
  FreeFlightOfSeconds(2);
  FreeFlightOfSeconds(2);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("flights are not kept"), std::string::npos) << err;
  // The flight is still there to replay.
  ASSERT_TRUE(LastFlight().has_value());
  EXPECT_TRUE(StartReplay(*LastFlight(), "the last flight"));
  EndReplay();
}

// Damaged recordings and recordings of another pack are refused with one line; nothing replays.
TEST_F(Replays, RefusedRecordingsSayWhyInOneLine) {
  FreeFlightOfSeconds(2);
  ASSERT_TRUE(LastFlight().has_value());
  Recording otherPack = *LastFlight();
  otherPack.mode = Flight;
  otherPack.lesson = 0;
  otherPack.lessonKey = LessonKey(0) ^ 1;
  const std::string good = EncodeFlight(*LastFlight());
  struct Case {
    const char* name;
    std::string bytes;
    const char* says;
  };
  std::string version2 = good;
  version2[8] = 2;
  const Case cases[] = {
      {"garbage", "garbage", "not a flight recording"},
      {"cut", good.substr(0, good.size() / 2), "cut short"},
      {"version 2", version2, "version 2"},
      {"another pack", EncodeFlight(otherPack), "another mission pack"},
  };
  for (const Case& c : cases) {
    const fs::path path = folder_ / "bad.kfr";
    std::ofstream(path, std::ios::binary) << c.bytes;
    ::testing::internal::CaptureStderr();
    Recording r;
    if (ReadFlightFile(path, &r)) {
      EXPECT_FALSE(StartReplay(r, path.string())) << c.name;
    }
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(Replaying()) << c.name;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.name << ": " << err;
    EXPECT_NE(err.find(c.says), std::string::npos) << c.name << ": " << err;
    EXPECT_NE(err.find(path.string()), std::string::npos) << c.name << ": " << err;
  }
}

}  // namespace
