// The passages between pause, replay, the debrief and the panels, as a player meets them, on the
// program's own steps with the debriefs on: a replay leaves no trace and puts everything back, a
// flight under a debrief replays as it was flown, a replay gone astray says so, Esc on a replay's
// debrief goes back to the panel, and a pause stops even the steps already due.
#include <gtest/gtest.h>
#include <stb_image.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "cockpit/debrief_flow.h"
#include "cockpit/debrief_panel.h"
#include "play/play.h"
#include "play/screen.h"
#include "play_fixture.h"

namespace {

using namespace play;
using namespace play_test;

constexpr int StepsPerSecond = 256;

const char* On() { return ScreenName(CurrentScreen()); }

bool Same(const D3DXMATRIX& a, const D3DXMATRIX& b) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (a.m[r][c] != b.m[r][c]) return false;
  return true;
}

std::string ReadAll(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Every file of a folder with its bytes.
std::map<std::string, std::string> FilesOf(const fs::path& folder) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec))
    files[e.path().filename().string()] = ReadAll(e.path());
  return files;
}

class Passages : public PlayFixture {
 protected:
  void SetUp() override {
    PlayFixture::SetUp();
    const char* old = std::getenv("XDG_DATA_HOME");
    oldData_ = old ? std::optional<std::string>(old) : std::nullopt;
    setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1);
    flights_ = folder_ / "data" / "korvel" / "flights";
    // The recordings and the debriefs in one folder, as in the program.
    SetFlightsFolderForTests(flights_);
    debrief::ResetStorageForTests();
    debrief::EnableDebriefs(true);
    RunningFlag = true;
  }
  void TearDown() override {
    EndReplay();
    debrief::EnableDebriefs(false);
    debrief::ResetStorageForTests();
    if (oldData_)
      setenv("XDG_DATA_HOME", oldData_->c_str(), 1);
    else
      unsetenv("XDG_DATA_HOME");
    PlayFixture::TearDown();
  }

  void Steps(int n) {
    for (int i = 0; i < n; ++i) PlayStep();
  }
  void Press(int key) {
    KeyState[key] = -1;
    PlayStep();
    KeyState[key] = 0;
  }

  // From the welcome panel: free flight, the engine started, full power, the nose raised once
  // fast; seconds of flight after full power.
  void TakeOffInFreeFlight(double seconds) {
    ClearKeys();
    SetLessonMode(Welcome);
    Press(vk::F1);
    ASSERT_EQ(LessonMode, FreeFlight);
    KeyState[vk::Key1] = -1;
    int step = 0;
    for (; step < 30 * StepsPerSecond && AP().turbineSpeed < 12000.0f; ++step) PlayStep();
    KeyState[vk::Key1] = 0;
    Press(vk::Key2);
    KeyState[vk::Key3] = -1;
    for (step = 0; step < seconds * StepsPerSecond; ++step) {
      KeyState[vk::Down] = AP().forwardSpeed > 0.025f && AP().position.y < 12.0f ? -1 : 0;
      PlayStep();
    }
    ClearKeys();
    ASSERT_GT(AP().position.y, 6.0f) << "the aircraft did not take off: turbine " << AP().turbineSpeed
                                     << " engine " << AP().engineMode << " speed " << AP().forwardSpeed
                                     << " mode " << LessonMode << " paused " << PlayPaused();
  }

  // Dives into the ground once airborne; steps until the aircraft is put back at the start.
  void CrashAndWaitForTheRestart() {
    KeyState[vk::Key3] = -1;
    for (int i = 0; i < 60 * StepsPerSecond && !AP().crashed; ++i) {
      KeyState[vk::Down] = AP().position.y < 6.0f && AP().forwardSpeed > 0.02f ? -1 : 0;
      KeyState[vk::Up] = AP().position.y >= 6.0f ? -1 : 0;
      PlayStep();
    }
    ASSERT_TRUE(AP().crashed) << "no crash";
    ClearKeys();
    for (int i = 0; i < 4 * StepsPerSecond && AP().crashed; ++i) PlayStep();
    ASSERT_FALSE(AP().crashed);
  }

  // Runs a replay to its end (or for at most `steps`), through the program's steps.
  void RunReplay(std::uint64_t steps = ~0ull) {
    for (std::uint64_t i = 0; i < steps && Replaying(); ++i) PlayStep();
  }

  fs::path flights_;
  std::optional<std::string> oldData_;
};

// Seen: after a replay ended early, the next flight that never left the runway was debriefed
// with the replayed track, as a landing scored 100, and kept.
TEST_F(Passages, AReplayEndedEarlyLeavesTheNextFlightItsOwnDebrief) {
  TakeOffInFreeFlight(20);
  Press(vk::Escape);  // the flight ends: its debrief over the welcome panel
  ASSERT_TRUE(debrief::DebriefShown());
  Press(vk::Return);  // on to the panel under it
  ASSERT_FALSE(debrief::DebriefShown());
  ASSERT_TRUE(LastFlight().has_value());
  const auto keptBefore = FilesOf(flights_);

  ASSERT_TRUE(StartReplay(*LastFlight(), "the last flight"));
  RunReplay(6 * StepsPerSecond);
  ASSERT_TRUE(Replaying());
  EndReplay();  // Esc mid-replay
  EXPECT_STREQ(On(), ScreenName(Screen::Welcome));
  EXPECT_FALSE(debrief::DebriefShown());

  Press(vk::F1);
  Steps(StepsPerSecond * 3 / 2);
  Press(vk::Escape);
  EXPECT_EQ(LessonMode, Welcome);
  EXPECT_FALSE(debrief::DebriefShown()) << "a flight that never left the runway is not debriefed";
  const flightlog::FlightLog& last = debrief::DebriefedFlight();
  EXPECT_LE(last.Steps(), static_cast<std::int64_t>(2 * StepsPerSecond)) << "the replayed track was taken in";
  EXPECT_EQ(last.Landing().Count(), 0);
  // The short flight adds no debrief; its recording is the only new file.
  const auto keptAfter = FilesOf(flights_);
  for (const auto& [name, bytes] : keptBefore) EXPECT_EQ(keptAfter.at(name), bytes) << name;
  int newDebriefs = 0;
  for (const auto& [name, bytes] : keptAfter)
    if (!keptBefore.count(name) && name.find("-debrief") != std::string::npos) ++newDebriefs;
  EXPECT_EQ(newDebriefs, 0);
}

// A replay keeps nothing (no debrief, no best score, no progress, not even for a moment), ends on
// the kept debrief of the flight marked as a replay, and Esc there goes back to the panel.
TEST_F(Passages, AReplayLeavesNoTraceAndEndsOnTheKeptDebriefMarked) {
  TakeOffInFreeFlight(14);
  CrashAndWaitForTheRestart();
  ASSERT_TRUE(debrief::DebriefShown()) << "the crash's debrief over the flight";
  Press(vk::Escape);  // the debrief away, and the flight left
  ASSERT_EQ(LessonMode, Welcome);
  ClearKeys();
  // The crash's recording is named after its debrief.
  fs::path crashRecording;
  for (const auto& [name, bytes] : FilesOf(flights_))
    if (name.size() > 4 && name.substr(name.size() - 4) == ".kfr" &&
        fs::exists(flights_ / (name.substr(0, name.size() - 4) + "-debrief.png")))
      crashRecording = flights_ / name;
  ASSERT_FALSE(crashRecording.empty()) << "no recording beside its debrief";

  fs::path progress = folder_ / "ps.cfg";
  const std::string progressBefore = fs::exists(progress) ? ReadAll(progress) : std::string("none");
  const auto keptBefore = FilesOf(flights_);

  Recording record;
  ASSERT_TRUE(ReadFlightFile(crashRecording, &record));
  ASSERT_TRUE(StartReplay(record, crashRecording.string()));
  SetReplayFast(true);
  while (Replaying()) {
    PlayStep();
    ASSERT_EQ(FilesOf(flights_), keptBefore) << "a file changed during the replay";
  }
  EXPECT_TRUE(LastReplayOutcome().matched) << FirstDifference(LastReplayOutcome().end, record.end);
  EXPECT_EQ(FilesOf(flights_), keptBefore);
  EXPECT_EQ(fs::exists(progress) ? ReadAll(progress) : std::string("none"), progressBefore);

  // The kept picture, marked: the same pixels but for the mark (gold in the top left corner) and
  // the footer's band, which says how to go back.
  ASSERT_STREQ(On(), ScreenName(Screen::ReplayDebrief));
  EXPECT_TRUE(debrief::ReplayDebriefShown());
  const debrief::Picture& shown = debrief::ShownPicture();
  int w = 0, h = 0, n = 0;
  stbi_uc* kept = stbi_load(
      (crashRecording.parent_path() / crashRecording.stem()).string().append("-debrief.png").c_str(), &w, &h,
      &n, 3);
  ASSERT_NE(kept, nullptr);
  ASSERT_EQ(w, shown.size.width);
  ASSERT_EQ(h, shown.size.height);
  long same = 0, other = 0, gold = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint32_t p = shown.pixels[static_cast<std::size_t>(y) * w + x];
      const stbi_uc* k = kept + (static_cast<std::size_t>(y) * w + x) * 3;
      const bool equal = k[0] == (p >> 16 & 0xFF) && k[1] == (p >> 8 & 0xFF) && k[2] == (p & 0xFF);
      const bool mark = x < w / 6 && y<h / 10, footer = y> h * 9 / 10;
      if (!mark && !footer) (equal ? same : other)++;
      if (mark && (p >> 16 & 0xFF) > 200 && (p >> 8 & 0xFF) > 160 && (p & 0xFF) < 140) ++gold;
    }
  stbi_image_free(kept);
  EXPECT_EQ(other, 0) << "the replay's debrief is not the kept one (" << same << " pixels the same)";
  EXPECT_GT(gold, 20) << "no mark";

  KeyState[vk::Escape] = -1;
  PlayStep();
  EXPECT_TRUE(RunningFlag) << "Esc on a replay's debrief left the program";
  EXPECT_STREQ(On(), ScreenName(Screen::Welcome));
  EXPECT_FALSE(debrief::DebriefShown());
  Steps(10);
  EXPECT_TRUE(RunningFlag);
}

// Replaying a flight other than the last one (a file) puts back everything a step or a frame reads.
TEST_F(Passages, AReplayOfAnOlderFlightPutsEverythingBack) {
  TakeOffInFreeFlight(14);
  Press(vk::Escape);
  Press(vk::Return);
  const auto files = FilesOf(flights_);
  TakeOffInFreeFlight(18);  // a second, different flight: the last one
  Press(vk::Escape);
  Press(vk::Return);
  ASSERT_STREQ(On(), ScreenName(Screen::Welcome));
  Steps(3);
  fs::path older;
  for (const auto& [name, bytes] : files)
    if (name.size() > 4 && name.substr(name.size() - 4) == ".kfr") older = flights_ / name;
  ASSERT_FALSE(older.empty());
  Recording record;
  ASSERT_TRUE(ReadFlightFile(older, &record));
  ASSERT_NE(record.steps, LastFlight()->steps);

  const FlightState before = CaptureState(record.lesson);
  const double random = RandomState();
  const D3DXMATRIX view = ViewMatrix, world = AP().world;
  const std::int64_t debriefed = debrief::DebriefedFlight().Steps();
  const std::int32_t mode = LessonMode;
  ASSERT_TRUE(StartReplay(record, older.string()));
  RunReplay();
  ASSERT_STREQ(On(), ScreenName(Screen::ReplayDebrief));
  Press(vk::Return);
  const FlightState after = CaptureState(record.lesson);
  EXPECT_TRUE(SameState(after, before)) << FirstDifference(after, before);
  EXPECT_EQ(RandomState(), random);
  EXPECT_TRUE(Same(ViewMatrix, view)) << "the view of the replay's end stayed";
  EXPECT_TRUE(Same(AP().world, world)) << "the aircraft stayed where the replay left it";
  EXPECT_EQ(debrief::DebriefedFlight().Steps(), debriefed);
  EXPECT_EQ(LessonMode, mode);
}

// A flight under a debrief: the keys the debrief holds back are recorded as held back, so the
// replay ends where the flight did.
TEST_F(Passages, AFlightUnderADebriefReplaysAsItWasFlown) {
  TakeOffInFreeFlight(14);
  CrashAndWaitForTheRestart();
  ASSERT_STREQ(On(), ScreenName(Screen::DebriefOverFlight));
  // Keys typed while the debrief is read do nothing to the aircraft.
  KeyState[vk::Key1] = KeyState[vk::Up] = KeyState[vk::Left] = -1;
  Steps(2 * StepsPerSecond);
  ClearKeys();
  Press(vk::Return);  // the debrief away: the flight goes on
  ASSERT_STREQ(On(), ScreenName(Screen::Flight));
  KeyState[vk::Key1] = -1;
  Steps(StepsPerSecond);
  ClearKeys();
  Press(vk::Escape);
  ASSERT_TRUE(LastFlight().has_value());
  const Recording flown = *LastFlight();
  ASSERT_TRUE(StartReplay(flown, "the last flight"));
  RunReplay();
  EXPECT_TRUE(LastReplayOutcome().completed);
  EXPECT_TRUE(LastReplayOutcome().matched) << FirstDifference(LastReplayOutcome().end, flown.end);
}

// A replay that does not end where the flight did is said, naming the field, and not matched.
TEST_F(Passages, AReplayGoneAstrayIsReportedNotMatched) {
  TakeOffInFreeFlight(14);
  Press(vk::Escape);
  Press(vk::Return);
  Recording tampered = *LastFlight();
  // Full power taken away for a second half-way: the flight ends elsewhere.
  ASSERT_GT(tampered.runs.size(), 1u);
  for (play::Run& r : tampered.runs)
    if (r.steps > StepsPerSecond) {
      r.input.keys = static_cast<std::uint16_t>(r.input.keys | 1u << 5);  // the engine off (0) held
      break;
    }
  testing::internal::CaptureStderr();
  ASSERT_TRUE(StartReplay(tampered, "the tampered flight"));
  RunReplay();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(LastReplayOutcome().completed);
  EXPECT_FALSE(LastReplayOutcome().matched);
  EXPECT_NE(err.find("Replay of the tampered flight: it ended otherwise than the flight ("),
            std::string::npos)
      << err;
  EXPECT_NE(err.find(" differs)"), std::string::npos) << err;
}

// P or a lost focus stops the steps at once, also those the loop had already counted for its turn.
TEST_F(Passages, NoStepRunsOncePausedNotEvenTheQueuedOnes) {
  TakeOffInFreeFlight(14);
  ASSERT_EQ(LessonMode, FreeFlight);
  static FlightState atPause;
  static int calls = 0;
  calls = 0;
  // The loop's turn: many steps due, the pause arriving with the events after the first.
  ClockMicroseconds() += 100000;  // 25 steps due
  RunStepsAt(GetTime(), [] {
    PlayStep();
    if (++calls == 1) {
      SetPaused(true);
      atPause = CaptureState(-1);
    }
  });
  EXPECT_GT(calls, 1);
  const FlightState now = CaptureState(-1);
  EXPECT_TRUE(SameState(now, atPause)) << FirstDifference(now, atPause);
  SetPaused(false);
}

// A seeded walk of a few thousand keys (held for a while, then released) and focus changes over
// every screen, fed as the window's events between the program's steps. It checks what a player
// would notice: only Esc on the welcome panel (or a debrief over it) leaves the program, nothing
// moves while paused, a debrief is never covered, and in the end every flight kept replays to the
// end it was recorded with. KORVEL_WALK_SEED picks another seed; a failure names its seed.
TEST_F(Passages, ASeededWalkOfKeysKeepsEveryPassageRight) {
  const char* seedText = std::getenv("KORVEL_WALK_SEED");
  const std::uint32_t seed =
      seedText ? static_cast<std::uint32_t>(std::strtoul(seedText, nullptr, 10)) : 20270103u;
  SCOPED_TRACE("walk seed " + std::to_string(seed) + " (KORVEL_WALK_SEED)");
  std::uint32_t state = seed ? seed : 1;
  auto next = [&state](std::uint32_t n) {
    state ^= state << 13, state ^= state >> 17, state ^= state << 5;
    return state % n;
  };
  struct Key {
    SDL_Scancode code;
    SDL_Keycode sym;
    int weight;
  };
  const Key keys[] = {
      {SDL_SCANCODE_RETURN, SDLK_RETURN, 6}, {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 3},
      {SDL_SCANCODE_F1, SDLK_F1, 4},         {SDL_SCANCODE_1, SDLK_1, 4},
      {SDL_SCANCODE_2, SDLK_2, 4},           {SDL_SCANCODE_3, SDLK_3, 4},
      {SDL_SCANCODE_0, SDLK_0, 1},           {SDL_SCANCODE_UP, SDLK_UP, 3},
      {SDL_SCANCODE_DOWN, SDLK_DOWN, 4},     {SDL_SCANCODE_LEFT, SDLK_LEFT, 2},
      {SDL_SCANCODE_RIGHT, SDLK_RIGHT, 2},   {SDL_SCANCODE_HOME, SDLK_HOME, 1},
      {SDL_SCANCODE_END, SDLK_END, 1},       {SDL_SCANCODE_I, SDLK_i, 1},
      {SDL_SCANCODE_P, SDLK_p, 3},           {SDL_SCANCODE_R, SDLK_r, 4},
      {SDL_SCANCODE_F, SDLK_f, 2},
  };
  int total = 0;
  for (const Key& k : keys) total += k.weight;
  auto event = [](const SDL_Event& e) {
    if (PlayHandleEvent(e)) return;
    if (e.type == SDL_KEYDOWN) KeyDown(VirtualKeyFromSdlEvent(e.key.keysym.scancode, e.key.keysym.sym));
    if (e.type == SDL_KEYUP) KeyUp(VirtualKeyFromSdlEvent(e.key.keysym.scancode, e.key.keysym.sym));
  };
  auto keyEvent = [&event](const Key& k, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = k.code;
    e.key.keysym.sym = k.sym;
    event(e);
  };
  auto focus = [&event](bool gained) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    event(e);
  };
  // One step of the loop: the clock moves on by a step, the events come after it.
  auto step = [](int n) {
    for (int i = 0; i < n; ++i) {
      ClockMicroseconds() += 1000000 / StepsPerSecond;
      const Screen before = CurrentScreen();
      const FlightState was = CaptureState(-1);
      PlayStep();
      if (!RunningFlag) {
        // Only Esc on the welcome panel, or on a debrief over it, leaves the program.
        EXPECT_TRUE(before == Screen::Welcome ||
                    (before == Screen::DebriefOverPanel && LessonMode == Welcome))
            << "left the program from " << ScreenName(before);
        RunningFlag = true;
      }
      if (before == Screen::Paused || before == Screen::ReplayPaused) {
        EXPECT_TRUE(SameState(CaptureState(-1), was)) << "a step ran while paused";
      }
    }
  };
  ClearKeys();
  SetLessonMode(Welcome);
  std::vector<const Key*> held;
  int replays = 0, debriefs = 0, pauses = 0;
  for (int press = 0; press < 3000 && !HasFailure(); ++press) {
    int pick = static_cast<int>(next(static_cast<std::uint32_t>(total + 2)));
    if (pick >= total) {
      focus(pick == total);  // now and then the window loses or regains the focus
    } else {
      const Key* k = keys;
      while (pick >= k->weight) pick -= (k++)->weight;
      keyEvent(*k, true);
      held.push_back(k);
    }
    // Keys are let go after a while, the oldest first.
    while (!held.empty() && (held.size() > 2 || next(3) == 0)) {
      keyEvent(*held.front(), false);
      held.erase(held.begin());
    }
    const Screen on = CurrentScreen();
    replays += on == Screen::Replay;
    debriefs +=
        on == Screen::DebriefOverPanel || on == Screen::DebriefOverFlight || on == Screen::ReplayDebrief;
    pauses += on == Screen::Paused || on == Screen::ReplayPaused;
    // Long stretches of flight now and then, so that some flights leave the ground.
    step(static_cast<int>(next(8) == 0 ? 2000 + next(6000) : 1 + next(400)));
  }
  for (const Key* k : held) keyEvent(*k, false);
  focus(true);
  SetPaused(false);
  EndReplay();
  // Everything the walk saw, at least once.
  EXPECT_GT(replays, 0);
  EXPECT_GT(debriefs, 0);
  EXPECT_GT(pauses, 0);
  // Back on a panel, every recording kept replays to its recorded end.
  ClearKeys();
  SetLessonMode(Welcome);
  debrief::EnableDebriefs(false);
  int checked = 0;
  for (const auto& [name, bytes] : FilesOf(flights_)) {
    if (name.size() < 4 || name.substr(name.size() - 4) != ".kfr") continue;
    Recording record;
    ASSERT_TRUE(ReadFlightFile(flights_ / name, &record)) << name;
    ASSERT_TRUE(StartReplay(record, name)) << name;
    RunReplay();
    EXPECT_TRUE(LastReplayOutcome().completed && LastReplayOutcome().matched)
        << name << ": " << FirstDifference(LastReplayOutcome().end, record.end);
    ++checked;
  }
  EXPECT_GT(checked, 3) << "the walk kept too few flights to say anything";
}

}  // namespace
