// The coach's decisions, step by step on a synthetic flight: a correction only after a miss has
// lasted, none within the band or its margin, at most one line every few seconds, the same miss
// said again only after a while, praise at a leg flown well, the warnings before a touchdown, and
// the same lines at the same steps whenever the same flight is replayed.
#include "cockpit/coach.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lessons/aims.h"
#include "lessons/flight_log.h"
#include "lessons/modLessons.h"

namespace {

constexpr double Pi = 3.14159265358979323846;
float FlatGround(float, float) { return 0.0f; }

aims::Aim AimOf(const char* line) {
  aims::Aim aim;
  std::string why;
  EXPECT_TRUE(aims::ParseAim(line, &aim, &why)) << why;
  return aim;
}

Lesson Banked(int checkpoints) {
  Lesson l;
  l.title = "bank";
  for (int i = 0; i < checkpoints; ++i) {
    l.kinds.push_back(Waypoint);
    l.positions.push_back({0, 0, 0});
  }
  l.checkpointCount = checkpoints;
  l.aims = {AimOf("bank 0-1 30")};
  l.aims[0].praise = "good turn";
  return l;
}

// A flight in the air westward at 50 m/s, 20 units up, with the bank of each step given.
class CoachFlight {
 public:
  explicit CoachFlight(const Lesson& lesson) {
    record_.Begin(0, &lesson, &FlatGround);
    coach_.Begin(record_);
  }
  // Flies `steps` steps at `bankDegrees` with `passed` checkpoints; returns the lines said.
  std::vector<coach::Said> Fly(int steps, double bankDegrees, std::int32_t passed = 0) {
    std::vector<coach::Said> said;
    for (int i = 0; i < steps; ++i) {
      landing::StepSample s;
      s.position = {100, 20, 999.5f};
      s.velocity = {-50.0f / (7 * 256), 0, 0};
      s.wheelClearance = 19.8f;
      s.bank = static_cast<float>(bankDegrees * Pi / 180);
      record_.Step(s, 0.0f, passed, 0.0f);
      if (const coach::Said* line = coach_.Step(record_)) said.push_back(*line);
    }
    return said;
  }
  std::int64_t Steps() const { return record_.Steps(); }

 private:
  flightlog::FlightLog record_;
  coach::Coach coach_;
};

TEST(Coach, SaysNothingWithinTheBandOrItsMargin) {
  const Lesson lesson = Banked(2);
  CoachFlight f(lesson);
  EXPECT_TRUE(f.Fly(4096, 25).empty());
  // Past the limit but within the margin, for as long as you like.
  EXPECT_TRUE(f.Fly(4096, 30 + coach::MarginOf(aims::Kind::Bank) * 0.9).empty());
}

TEST(Coach, CorrectsAMissOnlyOnceItHasLasted) {
  const Lesson lesson = Banked(2);
  CoachFlight f(lesson);
  f.Fly(512, 20);
  // Short excursions beyond the margin, back within between them: nothing.
  for (int i = 0; i < 10; ++i) {
    EXPECT_TRUE(f.Fly(coach::HoldSteps - aims::SampleSteps, 45).empty());
    EXPECT_TRUE(f.Fly(64, 20).empty());
  }
  const std::int64_t from = f.Steps();
  const std::vector<coach::Said> said = f.Fly(coach::HoldSteps, 45);
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0].step, from + coach::HoldSteps);
  EXPECT_EQ(said[0].text, aims::PromptAbove(lesson.aims[0]));
  EXPECT_FALSE(said[0].praise);
  EXPECT_EQ(said[0].aim, 0);
  // Held for a while: said again only after the repeat time.
  const std::vector<coach::Said> held = f.Fly(coach::RepeatSteps + 10, 45);
  ASSERT_EQ(held.size(), 1u);
  EXPECT_EQ(held[0].step - said[0].step, coach::RepeatSteps);
  // The other side of the band has its own line.
  f.Fly(coach::ClearSteps, 0);
  const std::vector<coach::Said> left = f.Fly(coach::GapSteps, -45);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].text, aims::PromptBelow(lesson.aims[0]));
}

TEST(Coach, WaitsForTheGapBetweenTwoLines) {
  const Lesson lesson = Banked(2);
  CoachFlight f(lesson);
  const std::vector<coach::Said> first = f.Fly(coach::HoldSteps, 45);
  ASSERT_EQ(first.size(), 1u);
  // Back within for a second (held again), then out at once: the next line waits for the gap.
  f.Fly(coach::ClearSteps, 10);
  const std::vector<coach::Said> next = f.Fly(coach::GapSteps, -45);
  ASSERT_EQ(next.size(), 1u);
  EXPECT_EQ(next[0].step - first[0].step, coach::GapSteps);
}

TEST(Coach, PraisesALegFlownWellAndNotOneThatNeededAWord) {
  const Lesson lesson = Banked(2);
  {
    CoachFlight f(lesson);
    EXPECT_TRUE(f.Fly(2048, 20, 0).empty());
    const std::vector<coach::Said> said = f.Fly(aims::SampleSteps, 20, 1);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_TRUE(said[0].praise);
    EXPECT_EQ(said[0].text, "good turn");
  }
  {
    CoachFlight f(lesson);
    f.Fly(2048, 20, 0);
    ASSERT_EQ(f.Fly(coach::HoldSteps, 45, 0).size(), 1u);
    f.Fly(4096, 20, 0);
    EXPECT_TRUE(f.Fly(coach::GapSteps * 2, 20, 1).empty()) << "praised after a correction";
  }
}

TEST(Coach, TheSameFlightGetsTheSameLinesAtTheSameSteps) {
  const Lesson lesson = Banked(2);
  auto run = [&] {
    CoachFlight f(lesson);
    std::vector<coach::Said> all;
    for (int i = 0; i < 40; ++i) {
      const double bank = 35.0 * std::sin(i * 0.7) + 10.0 * std::cos(i * 1.9);
      for (const coach::Said& s : f.Fly(97 + 13 * (i % 5) + 160, bank)) all.push_back(s);
    }
    return all;
  };
  const std::vector<coach::Said> a = run(), b = run();
  ASSERT_FALSE(a.empty());
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].step, b[i].step);
    EXPECT_EQ(a[i].text, b[i].text);
  }
  for (std::size_t i = 1; i < a.size(); ++i) EXPECT_GE(a[i].step - a[i - 1].step, coach::GapSteps);
}

// Low over the runway on the final, the coach warns before the faults a touchdown is graded for.
struct WarningCase {
  const char* what;
  double wheels, sinkMps, pitchDeg, bankDeg;
  float flap;
  coach::Warning warning;
};

TEST(Coach, WarnsBeforeTheFaultsOfATouchdown) {
  const WarningCase cases[] = {
      {"sinking too fast", 1.0, 8.0, -8.0, 0.0, -0.66f, coach::Warning::Steep},
      {"nose down", 0.3, 2.0, -10.0, 0.0, -0.66f, coach::Warning::NoseLow},
      {"banked", 1.0, 2.0, -8.0, 12.0, -0.66f, coach::Warning::Banked},
      {"no flaps", 3.0, 3.0, -8.0, 0.0, 0.0f, coach::Warning::NoFlaps},
  };
  Lesson lesson;
  lesson.title = "land";
  lesson.kinds = {Stop};
  lesson.positions = {{340, 2.5f, 999.5f}};
  lesson.checkpointCount = 1;
  for (const WarningCase& c : cases) {
    for (const bool faulty : {false, true}) {
      flightlog::FlightLog record;
      record.Begin(0, &lesson, &FlatGround);
      coach::Coach coachOf;
      coachOf.Begin(record);
      std::vector<coach::Said> said;
      for (int i = 0; i < 512; ++i) {
        landing::StepSample s;
        const double wheels = faulty ? c.wheels : 3.0;
        s.position = {static_cast<float>(480 - i * 0.04), static_cast<float>(2.549 + 0.14 + wheels), 999.5f};
        s.velocity = {-70.0f / (7 * 256), static_cast<float>(-(faulty ? c.sinkMps : 2.0) / (7 * 256)), 0};
        s.wheelClearance = static_cast<float>(wheels);
        s.pitch = static_cast<float>((faulty ? c.pitchDeg : -8.0) * Pi / 180);
        s.bank = static_cast<float>((faulty ? c.bankDeg : 0.0) * Pi / 180);
        record.Step(s, 2.549f, 0, faulty ? c.flap : -0.66f);
        if (const coach::Said* line = coachOf.Step(record)) said.push_back(*line);
      }
      if (!faulty) {
        EXPECT_TRUE(said.empty()) << c.what
                                  << ": a good final was warned: " << (said.empty() ? "" : said[0].text);
        continue;
      }
      ASSERT_FALSE(said.empty()) << c.what;
      EXPECT_EQ(said[0].text, coach::WarningText(c.warning)) << c.what;
      EXPECT_EQ(said[0].aim, -1 - static_cast<int>(c.warning)) << c.what;
      EXPECT_EQ(said[0].step, coach::WarnSteps) << c.what;
    }
  }
}

}  // namespace
