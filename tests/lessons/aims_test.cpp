// The aims of a lesson: how an "#aim" line reads, what each kind measures of a step, how a flight
// is graded against them and the lesson's score.
#include "lessons/aims.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr float PerStep = 1.0f / (7.0f * 256.0f);  // one metre a second in units per step

struct ParseCase {
  const char* line;
  bool ok;
  aims::Kind kind;
  std::int32_t from, to;
  double low, high, reference;
  bool onFinal;
};

TEST(AimLine, ReadsEachKindAndRefusesWhatIsNotAnAim) {
  using K = aims::Kind;
  const ParseCase cases[] = {
      {"height 2-5 70 140", true, K::Height, 2, 5, 70, 140, 0, false},
      {"HEIGHT, 2-5, 70, 140", true, K::Height, 2, 5, 70, 140, 0, false},
      {"altitude all 100 130", true, K::Altitude, 0, -1, 100, 130, 0, false},
      {"speed 12-13 final 50 100", true, K::Speed, 12, 13, 50, 100, 0, true},
      {"bank 0-3 30", true, K::Bank, 0, 3, -30, 30, 0, false},
      {"heading all 270 10", true, K::Heading, 0, -1, -10, 10, 270, false},
      {"climb 1-4 -1.5 +12", true, K::Climb, 1, 4, -1.5, 12, 0, false},
      {"glide 12-13 1", true, K::Glide, 12, 13, -1, 1, aims::DefaultTouchdownMetres, false},
      {"glide 12-13 0.5 42", true, K::Glide, 12, 13, -0.5, 0.5, 42, false},
      {"flaps 12-13", true, K::Flaps, 12, 13, aims::DefaultFlapDegrees, 90, 0, false},
      {"flaps 12-13 30", true, K::Flaps, 12, 13, 30, 90, 0, false},
      {"stop 14-15", true, K::Stopped, 14, 15, 0, 0, 0, false},
      {"", false, K::Height, 0, 0, 0, 0, 0, false},
      {"wind all 3", false, K::Height, 0, 0, 0, 0, 0, false},
      {"height 70 140", false, K::Height, 0, 0, 0, 0, 0, false},       // no leg
      {"height 5-2 70 140", false, K::Height, 0, 0, 0, 0, 0, false},   // a leg backwards
      {"height 2-2 70 140", false, K::Height, 0, 0, 0, 0, 0, false},   // an empty leg
      {"height -1-3 70 140", false, K::Height, 0, 0, 0, 0, 0, false},  // a negative checkpoint
      {"height 2-5 140 70", false, K::Height, 0, 0, 0, 0, 0, false},   // least above greatest
      {"height 2-5 70", false, K::Height, 0, 0, 0, 0, 0, false},
      {"height 2-5 70 140 9", false, K::Height, 0, 0, 0, 0, 0, false},
      {"height 2-5 70 1e999", false, K::Height, 0, 0, 0, 0, 0, false},  // not a finite number
      {"height 2-5 70 nan", false, K::Height, 0, 0, 0, 0, 0, false},
      {"height 2-5 7O 140", false, K::Height, 0, 0, 0, 0, 0, false},
      {"bank all 95", false, K::Height, 0, 0, 0, 0, 0, false},
      {"heading all 360 10", false, K::Height, 0, 0, 0, 0, 0, false},
      {"heading all 90 0", false, K::Height, 0, 0, 0, 0, 0, false},
      {"glide 12-13 4", false, K::Height, 0, 0, 0, 0, 0, false},
      {"flaps 12-13 45", false, K::Height, 0, 0, 0, 0, 0, false},
      {"stop 14-15 1", false, K::Height, 0, 0, 0, 0, 0, false},
      {"height 99999999999-99999999999999 1 2", false, K::Height, 0, 0, 0, 0, 0, false},
  };
  for (const ParseCase& c : cases) {
    aims::Aim aim;
    aim.promptLow = "kept";
    std::string why;
    const bool ok = aims::ParseAim(c.line, &aim, &why);
    EXPECT_EQ(ok, c.ok) << "\"" << c.line << "\": " << why;
    if (!ok) {
      EXPECT_FALSE(why.empty()) << c.line;
      EXPECT_EQ(aim.promptLow, "kept") << "a refused line changed the aim: " << c.line;
      continue;
    }
    EXPECT_EQ(aim.kind, c.kind) << c.line;
    EXPECT_EQ(aim.from, c.from) << c.line;
    EXPECT_EQ(aim.to, c.to) << c.line;
    EXPECT_DOUBLE_EQ(aim.low, c.low) << c.line;
    EXPECT_DOUBLE_EQ(aim.high, c.high) << c.line;
    EXPECT_DOUBLE_EQ(aim.reference, c.reference) << c.line;
    EXPECT_EQ(aim.onFinal, c.onFinal) << c.line;
    // The kind's word reads back as the line spelt it.
    std::string word(c.line, std::string(c.line).find_first_of(" ,"));
    for (char& ch : word) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_EQ(aims::KindWord(aim.kind), word) << c.line;
  }
}

// Level flight west at 70 m/s over the home runway's extended centre line, `out` units before
// the home runway's touchdown point (21 units past the threshold at x 444) and `above` units over
// the runway's surface.
aims::Situation OnFinal(double out, double above, float flap = -0.5f) {
  aims::Situation s;
  const double x = 444.0 - 21.0 + out;
  const double angle = 3.0 * Pi / 180.0;
  s.position = {static_cast<float>(x), static_cast<float>(2.5490196 + 0.14 + above), 999.5f};
  s.velocity = {static_cast<float>(-70.0 * std::cos(angle)) * PerStep,
                static_cast<float>(-70.0 * std::sin(angle)) * PerStep, 0};
  s.heightAboveGround = static_cast<float>(above + 0.14);
  s.wheelClearance = static_cast<float>(above);
  s.flap = flap;
  return s;
}

aims::Aim AimOf(const char* line) {
  aims::Aim aim;
  std::string why;
  EXPECT_TRUE(aims::ParseAim(line, &aim, &why)) << line << ": " << why;
  return aim;
}

struct ReadCase {
  const char* what;
  const char* aim;
  aims::Situation s;
  bool applies;
  double deviation;  // NAN: only its sign is checked by `sign`
  int sign;
};

TEST(AimReading, EachKindReadsItsFigureAndHowFarOutsideTheBandItLies) {
  aims::Situation level;
  level.position = {300, 20, 999.5f};
  level.velocity = {-50 * PerStep, 0, 0};  // west at 50 m/s
  level.heightAboveGround = 10;            // 70 m
  aims::Situation banked = level;
  banked.bank = static_cast<float>(40 * Pi / 180);
  aims::Situation climbing = level;
  climbing.velocity.y = 5 * PerStep;
  aims::Situation northish = level;
  northish.velocity = {0.2f * 50 * PerStep, 0, 50 * PerStep};  // about 11 degrees east of north
  aims::Situation still = level;
  still.velocity = {};
  still.wheelClearance = 0.01f;
  still.wheelsPaved = true;
  aims::Situation stillOnGrass = still;
  stillOnGrass.wheelsPaved = false;
  const ReadCase cases[] = {
      {"height within", "height all 60 80", level, true, 0, 0},
      {"height 10 m low", "height all 80 100", level, true, -10, -1},
      {"altitude 40 m high", "altitude all 60 100", level, true, 40, 1},
      {"speed within", "speed all 45 55", level, true, 0, 0},
      {"speed 10 m/s fast", "speed all 30 40", level, true, 10, 1},
      {"bank 10 degrees past the limit", "bank all 30", banked, true, 10, 1},
      {"climb 2 m/s too little", "climb all 7 9", climbing, true, -2, -1},
      {"heading across north: 350 wanted, 11 flown", "heading all 350 10", northish, true, 21.3099 - 10, 1},
      {"heading wrapped within", "heading all 5 10", northish, true, 0, 0},
      {"heading at rest does not apply", "heading all 270 10", still, false, 0, 0},
      {"glide on the path", "glide all 0.5", OnFinal(100, 100 * std::tan(3 * Pi / 180)), true, 0, 0},
      {"glide a degree low", "glide all 0.5", OnFinal(100, 100 * std::tan(2 * Pi / 180)), true, -0.5, -1},
      {"glide a degree high", "glide all 0.5", OnFinal(200, 200 * std::tan(4 * Pi / 180)), true, 0.5, 1},
      {"glide too close in to count", "glide all 0.5", OnFinal(30, 30 * std::tan(3 * Pi / 180)), false, 0, 0},
      {"glide off the final (far out)", "glide all 0.5", OnFinal(600, 30), false, 0, 0},
      {"glide flying away from the runway", "glide all 0.5",
       [] {
         auto s = OnFinal(100, 5);
         s.velocity.x = -s.velocity.x;
         return s;
       }(),
       false, 0, 0},
      {"flaps down on short final", "flaps all 20", OnFinal(100, 3, -0.5f), true, 0, 0},
      {"flaps up on short final", "flaps all 20", OnFinal(100, 3, 0.0f), true, -20, -1},
      {"flaps not yet: too high", "flaps all 20", OnFinal(100, 6, 0.0f), false, 0, 0},
      {"stopped on the runway", "stop all", still, true, 0, 0},
      {"stopped on the grass", "stop all", stillOnGrass, true, -1, -1},
      {"moving is not stopped", "stop all", level, false, 0, 0},
      {"speed on final counts there", "speed all final 50 60", OnFinal(100, 5), true, 10, 1},
      {"speed on final not elsewhere", "speed all final 50 60", level, false, 0, 0},
  };
  for (const ReadCase& c : cases) {
    const aims::Reading r = aims::Read(AimOf(c.aim), c.s);
    EXPECT_EQ(r.applies, c.applies) << c.what;
    if (!c.applies) continue;
    EXPECT_NEAR(r.deviation, c.deviation, 0.05) << c.what << " (value " << r.value << ")";
    EXPECT_EQ((r.deviation > 0) - (r.deviation < 0), c.sign) << c.what;
  }
  aims::Situation crashed = level;
  crashed.crashed = true;
  EXPECT_FALSE(aims::Read(AimOf("height all 0 1"), crashed).applies) << "a crashed aircraft is not graded";
}

// A leg is flown once `from` checkpoints are passed and until `to` are; its grade is the share of
// the steps it applied within the band, its worst deviation and where.
TEST(AimTracker, GradesEachAimOverItsLegOnly) {
  const std::vector<aims::Aim> list = {AimOf("height 1-2 60 80"), AimOf("bank all 30")};
  aims::Tracker t;
  t.Begin(&list);
  aims::Situation s;
  s.velocity = {-50 * PerStep, 0, 0};
  std::int64_t step = 0;
  auto fly = [&](int steps, float heightUnits, float bankDegrees, std::int32_t passed) {
    for (int i = 0; i < steps; ++i) {
      s.heightAboveGround = heightUnits;
      s.bank = static_cast<float>(bankDegrees * Pi / 180);
      s.position.x = static_cast<float>(step);
      t.Step(s, passed, ++step);
    }
  };
  // Legs of whole readings (one every aims::SampleSteps).
  static_assert(aims::SampleSteps == 16);
  fly(96, 2, 10, 0);    // before the height's leg: 14 m would be low, but it is not flown yet
  fly(304, 10, 10, 1);  // 70 m, within
  fly(96, 7, 45, 1);    // 49 m: 11 low; banked 15 past the limit
  fly(96, 2, 10, 2);    // after the leg
  t.Finish(2, false);
  const aims::Grade& h = t.GradeAt(0);
  EXPECT_EQ(h.steps, 400);
  EXPECT_EQ(h.inside, 304);
  EXPECT_TRUE(h.legDone);
  EXPECT_NEAR(h.worst, -11.0, 1e-3);
  EXPECT_EQ(h.worstStep, 416);  // the first reading of the low stretch
  EXPECT_FLOAT_EQ(h.worstAt.x, 415.0f);
  EXPECT_FALSE(aims::Met(list[0], h));
  EXPECT_EQ(aims::AimScore(list[0], h), 76);
  const aims::Grade& b = t.GradeAt(1);
  EXPECT_EQ(b.steps, 592);
  EXPECT_EQ(b.inside, 496);
  EXPECT_NEAR(b.worst, 15.0, 1e-3);
  // The track between two points is missed where some step between them was.
  EXPECT_FALSE(t.MissedBetween(0, 400));
  EXPECT_TRUE(t.MissedBetween(399, 401));
  EXPECT_TRUE(t.MissedBetween(450, 460));
  EXPECT_TRUE(t.MissedBetween(495, 520));
  EXPECT_FALSE(t.MissedBetween(496, 592));
}

TEST(LessonScore, TheAimsAndTheLandingMakeTheScoreScaledByTheCheckpointsPassed) {
  const std::vector<aims::Aim> list = {AimOf("height all 60 80")};
  aims::Tracker t;
  t.Begin(&list);
  aims::Situation s;
  s.heightAboveGround = 10;
  for (int i = 1; i <= 90 * aims::SampleSteps; ++i) t.Step(s, 0, i);
  s.heightAboveGround = 0;
  for (int i = 90 * aims::SampleSteps + 1; i <= 100 * aims::SampleSteps; ++i) t.Step(s, 0, i);
  aims::Tracker none;
  none.Begin(nullptr);
  struct Case {
    const char* what;
    const aims::Tracker* aims;
    bool lands;
    std::int32_t landing, passed, checkpoints;
    bool crashed;
    std::int32_t score;
  } cases[] = {
      {"aims alone", &t, false, -1, 3, 3, false, 90},
      {"aims and a landing", &t, true, 80, 3, 3, false, 86},  // 0.6 x 90 + 0.4 x 80
      {"a landing lesson without a touchdown", &t, true, -1, 3, 3, false, 54},
      {"two of three checkpoints", &t, false, -1, 2, 3, false, 60},
      {"a crash", &t, true, 100, 3, 3, true, 0},
      {"no aims: the landing", &none, true, 77, 1, 1, false, 77},
      {"no aims, no landing: the checkpoints", &none, false, -1, 1, 4, false, 25},
  };
  for (const Case& c : cases)
    EXPECT_EQ(aims::LessonScore(*c.aims, c.lands, c.landing, c.passed, c.checkpoints, c.crashed), c.score)
        << c.what;
}

}  // namespace
