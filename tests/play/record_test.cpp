// The flight file: what is written reads back the same, runs stay compact, and anything else (another
// version, a damaged or cut file) is refused with a reason. The stick's arithmetic: dead zone,
// hysteresis, and surfaces that follow the stick no faster than the keys move them.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "aircraft/cAP.h"
#include "base/modCtrl.h"
#include "base/special_files.h"
#include "device/bridge.h"
#include "lessons/modLessons.h"
#include "play/controller.h"
#include "play/play.h"
#include "play/recording.h"

namespace {

using namespace play;

// The aircraft's vector math comes from the built library.
struct BindLibrary : ::testing::Environment {
  void SetUp() override { ql::SetLibraryPath(QUILLON_LIBRARY); }
};
[[maybe_unused]] const auto* const bind_library = ::testing::AddGlobalTestEnvironment(new BindLibrary);

FlightState SomeState(float seed) {
  FlightState s;
  s.aircraft.position = {seed, 2.5f, -7.25f};
  s.aircraft.velocity = {0.01f, -0.002f, seed * 1e-4f};
  s.aircraft.forward = {-1, 0, 0};
  s.aircraft.turbineSpeed = 12345.5f;
  s.aircraft.engineMode = EngineFull;
  s.aircraft.crashed = -1;
  s.aircraft.crashCountdown = 17;
  s.random = 0.123456789012345 + seed;
  s.lessonMode = Flight;
  s.lessonIndex = 3;
  s.checkpointIndex = 1;
  s.raiseCountdown = 2048;
  s.checkpoints = {{Waypoint, {250, 12, 1000}}, {TouchClimb, {360, 22.5f, 999.5f}}};
  s.crashes = 2;
  return s;
}

Recording SomeRecord() {
  Recording r;
  r.mode = Flight;
  r.lesson = 3;
  r.lessonKey = 0xDEADBEEF;
  r.startedAt = 1798200000;
  r.start = SomeState(1);
  r.end = SomeState(2);
  r.runs = {{300, {0, 0, 0, 0}},
            {12, {1u << 7 | 1u << 9, 0, 0, 0}},
            {70000, {0, -127, 127, StickActive | ThrottleHigh}},
            {1, {0x1FFF, 5, -5, StickActive | ThrottleLow}}};
  for (const Run& run : r.runs) r.steps += run.steps;
  return r;
}

void ExpectSameRecord(const Recording& a, const Recording& b) {
  EXPECT_EQ(a.mode, b.mode);
  EXPECT_EQ(a.lesson, b.lesson);
  EXPECT_EQ(a.lessonKey, b.lessonKey);
  EXPECT_EQ(a.startedAt, b.startedAt);
  EXPECT_EQ(a.steps, b.steps);
  EXPECT_TRUE(SameState(a.start, b.start)) << FirstDifference(a.start, b.start);
  EXPECT_TRUE(SameState(a.end, b.end)) << FirstDifference(a.end, b.end);
  ASSERT_EQ(a.runs.size(), b.runs.size());
  for (std::size_t i = 0; i < a.runs.size(); ++i) {
    EXPECT_EQ(a.runs[i].steps, b.runs[i].steps) << i;
    EXPECT_EQ(a.runs[i].input, b.runs[i].input) << i;
  }
}

TEST(FlightFile, ReadsBackWhatWasWritten) {
  const Recording r = SomeRecord();
  Recording back;
  std::string why;
  ASSERT_TRUE(DecodeFlight(EncodeFlight(r), &back, &why)) << why;
  ExpectSameRecord(r, back);
}

TEST(FlightFile, StatesCompareBitForBit) {
  FlightState a = SomeState(1), b = a;
  EXPECT_TRUE(SameState(a, b));
  b.aircraft.position.y = std::nextafter(a.aircraft.position.y, 10.0f);
  EXPECT_EQ(FirstDifference(a, b), "position");
  b = a;
  b.crashes += 1;
  EXPECT_EQ(FirstDifference(a, b), "crashes");
  b = a;
  b.checkpoints[1].kind = Touch;
  EXPECT_EQ(FirstDifference(a, b), "checkpoint 1");
  b = a;
  b.aircraft.velocity.x = -0.0f;
  a.aircraft.velocity.x = 0.0f;
  EXPECT_FALSE(SameState(a, b)) << "-0 and +0 are different bits";
}

// Every way a file can be wrong gives a reason, never a record.
TEST(FlightFile, RefusesOtherVersionsAndDamagedFiles) {
  const std::string good = EncodeFlight(SomeRecord());
  auto with = [&](std::size_t at, char c) {
    std::string s = good;
    s[at] = c;
    return s;
  };
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;  // the start of the reason
  };
  const Case cases[] = {
      {"empty", "", "not a flight recording"},
      {"another file", "RIFF....WAVEfmt abcdefgh", "not a flight recording"},
      {"version 2", with(8, 2), "a recording of version 2 (this program reads version 1)"},
      {"version 0", with(8, 0), "a recording of version 0"},
      {"cut after the header", good.substr(0, 16), "cut short"},
      {"cut before the checksum", good.substr(0, good.size() - 1), "cut short"},
      {"bytes after the end", good + "x", "damaged (bytes after its end)"},
      {"a flipped bit in the state", with(40, static_cast<char>(good[40] ^ 1)), "damaged (its checksum"},
      {"a flipped bit in the runs", with(good.size() - 8, static_cast<char>(good[good.size() - 8] ^ 0x10)),
       "damaged (its checksum"},
  };
  for (const Case& c : cases) {
    Recording out;
    std::string why;
    EXPECT_FALSE(DecodeFlight(c.bytes, &out, &why)) << c.name;
    EXPECT_EQ(why.rfind(c.reason, 0), 0u) << c.name << ": " << why;
  }
  // Every shorter prefix is refused too.
  for (std::size_t n = 0; n < good.size(); ++n) {
    Recording out;
    std::string why;
    ASSERT_FALSE(DecodeFlight(std::string_view(good).substr(0, n), &out, &why)) << n;
    ASSERT_FALSE(why.empty());
  }
}

// The checksum passes but the contents do not add up: refused all the same.
TEST(FlightFile, RefusesInconsistentContentsUnderAGoodChecksum) {
  struct Case {
    const char* name;
    void (*spoil)(Recording&);
  };
  const Case cases[] = {
      {"steps not the sum of the runs", [](Recording& r) { r.steps += 1; }},
      {"a run of no steps", [](Recording& r) { r.runs[1].steps = 0; }},
      {"a key bit beyond the recorded keys", [](Recording& r) { r.runs[1].input.keys = 1u << 13; }},
      {"an unknown flag", [](Recording& r) { r.runs[2].input.flags = 0x40; }},
      {"a stick beyond its travel", [](Recording& r) { r.runs[2].input.elevator = -128; }},
      {"neither lesson nor free flight", [](Recording& r) { r.mode = Welcome; }},
  };
  for (const Case& c : cases) {
    Recording r = SomeRecord();
    c.spoil(r);
    Recording out;
    std::string why;
    EXPECT_FALSE(DecodeFlight(EncodeFlight(r), &out, &why)) << c.name;
    EXPECT_EQ(why.rfind("damaged", 0), 0u) << c.name << ": " << why;
  }
  // Bytes between the last input and the checksum, under a checksum and a length made right.
  for (const std::string& extra : {std::string(1, '\0'), std::string("\x01\x00", 2), std::string(9, 'x')}) {
    std::string bytes = EncodeFlight(SomeRecord());
    bytes.insert(bytes.size() - 4, extra);
    Recording out;
    std::string why;
    EXPECT_FALSE(DecodeFlight(WithFlightChecksum(bytes), &out, &why)) << extra.size() << " bytes";
    EXPECT_EQ(why, "damaged (its inputs)") << extra.size() << " bytes";
  }
}

// A recording is read only from a file (--replay names any path): a folder, a pipe or a device is
// refused at once in one line naming it and what it is, and a pipe never holds the program in the
// open; a link to a recording is that recording.
TEST(FlightFile, WhatIsNotAFileIsRefusedNamingIt) {
  char pattern[] = "/tmp/korvel-flight-file-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path folder = pattern;
  const Recording r = SomeRecord();
  for (const auto& row : special_files::kKinds) {
    const std::filesystem::path path = folder / "flight.kfr";
    ASSERT_TRUE(special_files::Make(row.kind, path, EncodeFlight(r)));
    Recording out;
    bool read = false;
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(special_files::ReturnsPromptly([&] { read = ReadFlightFile(path, &out); }, path)) << row.name;
    const std::string err = ::testing::internal::GetCapturedStderr();
    if (row.says == nullptr) {
      EXPECT_TRUE(read) << row.name << ": " << err;
      ExpectSameRecord(r, out);
    } else {
      EXPECT_FALSE(read) << row.name;
      EXPECT_EQ(err, "Recording " + path.string() + ": " + row.says + "\n") << row.name;
    }
  }
  std::filesystem::remove_all(folder);
}

TEST(Recorder, KeepsRunsOfUnchangedInput) {
  Recorder rec;
  CreateAP(cAP::Graphics::None);
  rec.Begin(FreeFlight, 0);
  const StepInput idle{}, up{1u << 7, 0, 0, 0};
  for (int i = 0; i < 1000; ++i) rec.Add(idle);
  for (int i = 0; i < 3; ++i) rec.Add(up);
  rec.Add(idle);
  const Recording r = rec.Finish(CaptureState(0));
  EXPECT_EQ(r.steps, 1004u);
  ASSERT_EQ(r.runs.size(), 3u);
  EXPECT_EQ(r.runs[0].steps, 1000u);
  EXPECT_EQ(r.runs[1].steps, 3u);
  EXPECT_EQ(r.runs[1].input, up);
  // Read back step by step.
  Cursor c(&r.runs);
  std::vector<StepInput> seen;
  while (!c.Done()) seen.push_back(c.Next());
  ASSERT_EQ(seen.size(), 1004u);
  EXPECT_EQ(seen[999], idle);
  EXPECT_EQ(seen[1000], up);
  EXPECT_EQ(seen[1002], up);
  EXPECT_EQ(seen[1003], idle);
  EXPECT_EQ(c.StepsDone(), 1004u);
}

// The stick: nothing inside the dead zone, full travel at the end, and a resting stick that does
// not flicker between two levels.
TEST(Stick, LevelsWithDeadZoneAndHysteresis) {
  struct Case {
    std::int32_t raw;
    std::int8_t previous, expected;
  };
  const int edge = static_cast<int>(DeadZone * 32767);
  const Case cases[] = {
      {0, 0, 0},
      {edge - 10, 0, 0},
      {-edge + 10, 0, 0},
      {32767, 0, 127},
      {-32768, 0, -127},
      {16384, 0, 58},
      {-16384, 0, -58},
      {16384, 58, 58},
      {16384 + 80, 58, 58},  // within 0.75 level
      {16384 + 400, 58, 60},
      {edge - 10, 30, 0},  // back into the dead zone
  };
  for (const Case& c : cases)
    EXPECT_EQ(StickLevel(c.raw, c.previous), c.expected) << c.raw << " from " << int(c.previous);
}

TEST(Stick, ThrottleZonesWithHysteresis) {
  EXPECT_EQ(ThrottleZone(0.0, 0), ThrottleLow);
  EXPECT_EQ(ThrottleZone(1.0, 0), ThrottleHigh);
  EXPECT_EQ(ThrottleZone(0.5, 0), ThrottleLow);
  EXPECT_EQ(ThrottleZone(0.5, ThrottleHigh), ThrottleHigh);
  EXPECT_EQ(ThrottleZone(0.44, ThrottleHigh), ThrottleLow);
  EXPECT_EQ(ThrottleZone(0.56, ThrottleLow), ThrottleHigh);
}

// A surface driven by the stick, with the step's centring after it, as the flight steps run them.
struct SurfaceRun {
  std::vector<float> path;
  float Last() const { return path.back(); }
};
SurfaceRun Follow(cAP& ap, std::int8_t level, int steps, bool swapped = false) {
  SurfaceRun run;
  ElevatorSign = swapped ? 1.0f : -1.0f;
  const StepInput in{0, level, level, StickActive};
  for (int i = 0; i < steps; ++i) {
    SteerAircraft(ap, in, in.flags);
    ap.CenterControls();
    run.path.push_back(ap.aileron);
  }
  return run;
}

// Held keys for comparison: the key's move, then the centring.
std::vector<float> HoldKey(cAP& ap, float amount, int steps) {
  std::vector<float> path;
  for (int i = 0; i < steps; ++i) {
    ap.MoveAilerons(amount);
    ap.CenterControls();
    path.push_back(ap.aileron);
  }
  return path;
}

TEST(Stick, SurfacesFollowWithinTheKeysLimitsAndRate) {
  cAP& ap = CreateAP(cAP::Graphics::None);
  ap.Reset();
  const std::vector<float> keys = HoldKey(ap, 1.0f, 400);
  ap.Reset();
  const SurfaceRun full = Follow(ap, 127, 400);
  // Full stick: the same path as the held key, to the same limit.
  for (std::size_t i = 0; i < keys.size(); ++i) ASSERT_NEAR(full.path[i], keys[i], 1e-6) << i;
  EXPECT_NEAR(full.Last(), keys.back(), 1e-6);
  // Half stick: a quarter radian, reached and held.
  const SurfaceRun half = Follow(ap, 64, 400);
  EXPECT_NEAR(half.Last(), 64 / 127.0 * 0.5, 0.003);
  float fastest = 0;
  for (std::size_t i = 1; i < half.path.size(); ++i)
    fastest = std::max(fastest, std::fabs(half.path[i] - half.path[i - 1]));
  EXPECT_LE(fastest, 0.0025f + 1e-6f);
  // Let go: back to the middle, where the centring keeps it within half a key's step, as after
  // releasing a key.
  EXPECT_LE(std::fabs(Follow(ap, 0, 400).Last()), 0.0025f + 1e-6f);
  // Full left from full right moves no faster than the key either.
  Follow(ap, 127, 400);
  const SurfaceRun back = Follow(ap, -127, 400);
  EXPECT_NEAR(back.path[0], keys.back() - 0.0025f, 1e-5);
  EXPECT_NEAR(back.Last(), -keys.back(), 1e-6);
  ElevatorSign = -1.0f;
}

TEST(Stick, ForwardIsTheUpKeysWayAndTheSwapSwapsIt) {
  cAP& ap = CreateAP(cAP::Graphics::None);
  for (bool swapped : {false, true}) {
    ap.Reset();
    ElevatorSign = swapped ? 1.0f : -1.0f;
    // The Up key moves the elevator by ElevatorSign; the stick pushed forward goes the same way.
    const StepInput forward{0, 100, 0, StickActive};
    for (int i = 0; i < 50; ++i) {
      SteerAircraft(ap, forward, forward.flags);
      ap.CenterControls();
    }
    EXPECT_GT(ap.elevator * ElevatorSign, 0.05f) << (swapped ? "swapped" : "normal");
  }
  ElevatorSign = -1.0f;
}

TEST(Stick, AnAxisWithItsKeysHeldIsLeftToTheKeys) {
  cAP& ap = CreateAP(cAP::Graphics::None);
  ap.Reset();
  int left = 0;
  for (int i = 0; i < RecordedKeyCount; ++i)
    if (RecordedKeys[i] == vk::Left) left = i;
  const StepInput in{static_cast<std::uint16_t>(1u << left), 0, 127, StickActive};
  SteerAircraft(ap, in, in.flags);
  EXPECT_EQ(ap.aileron, 0.0f);
}

TEST(Throttle, MovesBetweenNormalAndFullOnARunningEngineOnly) {
  cAP& ap = CreateAP(cAP::Graphics::None);
  struct Case {
    const char* name;
    std::int32_t mode;
    float turbine;
    std::uint8_t before, now;
    std::int32_t expected;
  };
  const Case cases[] = {
      {"pushed up, engine running", EngineNormal, 20000, ThrottleLow, ThrottleHigh, EngineFull},
      {"pulled back from full", EngineFull, 40000, ThrottleHigh, ThrottleLow, EngineNormal},
      {"held high: no command", EngineNormal, 20000, ThrottleHigh, ThrottleHigh, EngineNormal},
      {"pushed up, engine off", EngineOff, 1000, ThrottleLow, ThrottleHigh, EngineOff},
      {"pushed up, starter only", EngineStarter, 9000, ThrottleLow, ThrottleHigh, EngineStarter},
      {"first step of a flight", EngineNormal, 20000, 0xFF, ThrottleHigh, EngineNormal},
      {"no throttle", EngineNormal, 20000, 0, 0, EngineNormal},
  };
  for (const Case& c : cases) {
    ap.Reset();
    ap.engineMode = c.mode;
    ap.turbineSpeed = c.turbine;
    SteerAircraft(ap, StepInput{0, 0, 0, c.now}, c.before);
    EXPECT_EQ(ap.engineMode, c.expected) << c.name;
  }
}

}  // namespace
