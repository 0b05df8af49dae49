// The landing analysis on synthetic flights: touchdowns found in the per-step state, graded, and
// their faults named on the debrief.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cockpit/debrief_panel.h"
#include "lessons/flight_log.h"
#include "lessons/landing_analysis.h"

namespace {

using landing::Analyzer;
using landing::StepSample;
using landing::Touchdown;

constexpr double PerSecond = landing::StepsPerSecond * landing::MetresPerUnit;  // m/s per unit/step

// A landing on the home runway heading west (from its east end, x 444), as the analysis sees it.
struct Approach {
  double sink = 0.3;      // m/s at contact
  double offset = 0.0;    // units off the centre line, to the north
  double touchX = 410.0;  // where the wheels meet the ground
  double bankDeg = 0.0;
  double pitchDeg = 1.0;
  std::vector<int> bounces;  // air time of each bounce, steps
  bool crash = false;
  bool rollOut = true;  // roll to a stop after the contact
};

StepSample At(double x, double z, double clearance, double vx, double vy, const Approach& a) {
  StepSample s;
  s.position = {static_cast<float>(x), static_cast<float>(2.69 + clearance), static_cast<float>(z)};
  s.velocity = {static_cast<float>(vx), static_cast<float>(vy), 0.0f};
  s.wheelClearance = static_cast<float>(clearance);
  s.wheelsPaved = landing::OnPavement(static_cast<float>(x), static_cast<float>(z + 0.2)) &&
                  landing::OnPavement(static_cast<float>(x), static_cast<float>(z - 0.2));
  s.bank = static_cast<float>(a.bankDeg * 3.14159265 / 180.0);
  s.pitch = static_cast<float>(a.pitchDeg * 3.14159265 / 180.0);
  return s;
}

// Feeds a whole flight to step(sample): a take-off roll, ten seconds of flight, the contact, bounces,
// the roll-out.
template <class F>
void Feed(F step, const Approach& a) {
  const double speed = 0.05;  // units per step westward
  const double z = 999.5 + a.offset;
  for (int i = 0; i < 100; ++i) step(At(444 - i * 0.01, 999.5, 0.0, -0.001, 0.0, a));
  const double vy = -a.sink / PerSecond;
  double x = a.touchX + 2560 * speed;
  for (int i = 0; i < 2560; ++i, x -= speed) step(At(x, z, 5.0 * (2560 - i) / 2560 + 0.1, -speed, vy, a));
  StepSample contact = At(a.touchX, z, 0.0, -speed, -vy * 0.5, a);
  contact.crashed = a.crash;
  step(contact);
  if (a.crash) return;
  x = a.touchX;
  for (int air : a.bounces) {
    for (int i = 0; i < air; ++i) step(At(x -= speed, z, 0.3, -speed, 0.0, a));
    step(At(x -= speed, z, 0.0, -speed, 0.0, a));
  }
  if (!a.rollOut) return;
  for (int i = 250; i > 0; --i) {
    const double v = speed * i / 250;
    step(At(x -= v, z, 0.0, -v, 0.0, a));
  }
  step(At(x, z, 0.0, 0.0, 0.0, a));
}

void Fly(Analyzer* an, const Approach& a) {
  an->Begin();
  Feed([&](const StepSample& s) { an->Step(s); }, a);
}

struct Case {
  const char* name;
  Approach approach;
  std::vector<std::string> named;  // faults the debrief must name
};

TEST(LandingScore, SyntheticTouchdownsScoreInOrderAndNameTheirFaults) {
  const std::vector<Case> cases = {
      {"gentle, on the centre line", {.sink = 0.4}, {}},
      {"firm", {.sink = 2.2}, {"هبوط خشن"}},
      {"hard", {.sink = 4.5}, {"هبوط قاس"}},
      {"bounced", {.sink = 3.5, .bounces = {200, 150}}, {"هبوط قاس", "ارتدت الطائرة عن المدرج"}},
      {"off the strip", {.sink = 2.0, .offset = 3.0}, {"خرجت العجلات عن المدرج", "بعيد عن خط المنتصف"}},
      {"crash", {.sink = 11.0, .offset = 1.0, .crash = true}, {"تحطمت الطائرة"}},
  };
  std::vector<int> scores;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Analyzer an;
    Fly(&an, c.approach);
    an.Finish();
    ASSERT_EQ(an.Count(), 1);
    const Touchdown& t = an.At(0);
    EXPECT_TRUE(t.complete);
    EXPECT_NEAR(t.sinkRate, c.approach.sink, 0.05);
    scores.push_back(t.score);
    std::printf("[ score ] %s: %d\n", c.name, t.score);
    // What the debrief panel writes for the flight.
    flightlog::FlightLog record;
    record.Begin(-1, nullptr, [](float, float) { return 0.0f; });
    Feed([&](const StepSample& s) { record.Step(s, 0.0f, 0); }, c.approach);
    record.Finish(flightlog::FlightEnd::Escape);
    const debrief::Texts texts = debrief::TextsFor(record, -1);
    EXPECT_EQ(texts.score, std::to_string(t.score));
    for (const std::string& fault : c.named)
      EXPECT_NE(std::find(texts.faults.begin(), texts.faults.end(), fault), texts.faults.end()) << fault;
    EXPECT_LE(texts.faults.size(), 3u);
    if (c.approach.crash) {
      EXPECT_EQ(texts.faults.size(), 1u) << "a crash is named alone";
    }
  }
  EXPECT_EQ(scores.front(), 100);
  EXPECT_EQ(scores.back(), 0);
  for (std::size_t i = 1; i < scores.size(); ++i)
    EXPECT_LT(scores[i], scores[i - 1]) << cases[i].name << " against " << cases[i - 1].name;
}

TEST(LandingScore, FiguresOfTheTouchdown) {
  Analyzer an;
  Fly(&an, {.sink = 1.0, .offset = 0.5, .touchX = 400, .bankDeg = 4, .pitchDeg = 3, .bounces = {100}});
  an.Finish();
  ASSERT_EQ(an.Count(), 1);
  const Touchdown& t = an.At(0);
  EXPECT_EQ(t.runway, 0);
  EXPECT_NEAR(t.centreLineOffset, 0.5 * landing::MetresPerUnit, 0.1);
  EXPECT_NEAR(t.fromThreshold, (444 - 400) * landing::MetresPerUnit, 0.5);  // from the east end, flying west
  EXPECT_NEAR(t.bank, 4.0, 0.01);
  EXPECT_NEAR(t.pitch, 3.0, 0.01);
  EXPECT_EQ(t.bounces, 1);
  EXPECT_TRUE(t.onPavement);
  EXPECT_TRUE(t.stopped);
  EXPECT_GT(t.rollDistance, 40.0f);
}

// Each fault alone, made worse step by step, never raises the score.
TEST(LandingScore, MonotonicInEachFault) {
  struct Sweep {
    const char* name;
    void (*set)(Touchdown&, double);
    double from, to;
  };
  const Sweep sweeps[] = {
      {"sink rate", [](Touchdown& t, double v) { t.sinkRate = static_cast<float>(v); }, 0, 12},
      {"bounces", [](Touchdown& t, double v) { t.bounces = static_cast<int>(v); }, 0, 8},
      {"bank", [](Touchdown& t, double v) { t.bank = static_cast<float>(v); }, 0, 40},
      {"bank left", [](Touchdown& t, double v) { t.bank = static_cast<float>(-v); }, 0, 40},
      {"nose down", [](Touchdown& t, double v) { t.pitch = static_cast<float>(-v); }, 0, 20},
      {"nose up", [](Touchdown& t, double v) { t.pitch = static_cast<float>(v); }, 5, 40},
      {"off the centre line", [](Touchdown& t, double v) { t.centreLineOffset = static_cast<float>(v); }, 0,
       400},
      {"long", [](Touchdown& t, double v) { t.fromThreshold = static_cast<float>(v); }, 0, 900},
  };
  for (const Sweep& s : sweeps) {
    Touchdown t;
    t.sinkRate = 0.5f;
    t.pitch = 2.0f;
    t.runway = 0;
    t.fromThreshold = 150.0f;
    int last = 101;
    for (int i = 0; i <= 100; ++i) {
      s.set(t, s.from + (s.to - s.from) * i / 100.0);
      const int score = landing::Score(t);
      EXPECT_LE(score, last) << s.name << " at step " << i;
      last = score;
    }
    EXPECT_LT(last, 100) << s.name << " never costs anything";
  }
  Touchdown t;
  const int onStrip = landing::Score(t);
  t.onPavement = false;
  EXPECT_LT(landing::Score(t), onStrip);
  t.crashed = true;
  EXPECT_EQ(landing::Score(t), 0);
}

TEST(LandingDetection, WhatCountsAsATouchdown) {
  const Approach a;
  auto sample = [&](double x, double clearance) { return At(x, 999.5, clearance, -0.05, -0.0002, a); };
  {
    SCOPED_TRACE("a hop of one second on the take-off roll is no touchdown");
    Analyzer an;
    an.Begin();
    for (int i = 0; i < 300; ++i) an.Step(sample(440 - i * 0.05, 0.0));
    for (int i = 0; i < 256; ++i) an.Step(sample(425 - i * 0.05, 0.4));
    for (int i = 0; i < 100; ++i) an.Step(sample(412 - i * 0.05, 0.0));
    EXPECT_EQ(an.Count(), 0);
    EXPECT_FALSE(an.EverAirborne());
  }
  {
    SCOPED_TRACE("a touch and go, then a landing: two touchdowns, the first not stopped");
    Analyzer an;
    an.Begin();
    for (int i = 0; i < 600; ++i) an.Step(sample(600 - i * 0.05, 3.0));
    for (int i = 0; i < 50; ++i) an.Step(sample(420 - i * 0.05, 0.0));
    for (int i = 0; i < 1200; ++i) an.Step(sample(417 - i * 0.05, 2.0));
    an.Step(sample(380, 0.0));
    an.Finish();
    ASSERT_EQ(an.Count(), 2);
    EXPECT_TRUE(an.At(0).complete);
    EXPECT_FALSE(an.At(0).stopped);
    EXPECT_EQ(an.At(0).bounces, 0);
    EXPECT_TRUE(an.At(1).complete);
    EXPECT_TRUE(an.EverAirborne());
  }
  {
    SCOPED_TRACE("a crash in the air, then the aircraft put back on the runway");
    Analyzer an;
    an.Begin();
    for (int i = 0; i < 600; ++i) an.Step(sample(600 - i * 0.05, 3.0));
    StepSample hit = sample(570, 1.0);
    hit.crashed = true;
    for (int i = 0; i < 256; ++i) an.Step(hit);
    for (int i = 0; i < 100; ++i) an.Step(sample(442, 0.0));
    ASSERT_EQ(an.Count(), 1);
    EXPECT_TRUE(an.At(0).crashed);
    EXPECT_EQ(an.At(0).score, 0);
  }
  {
    SCOPED_TRACE("a crash on the take-off roll is no touchdown, but marked");
    Analyzer an;
    an.Begin();
    for (int i = 0; i < 300; ++i) an.Step(sample(440 - i * 0.05, 0.0));
    StepSample hit = sample(425, 0.0);
    hit.crashed = true;
    an.Step(hit);
    EXPECT_EQ(an.Count(), 0);
    ASSERT_NE(an.CrashPoint(), nullptr);
    EXPECT_FLOAT_EQ(an.CrashPoint()->x, 425.0f);
  }
  {
    SCOPED_TRACE("far from both runways: off the strip, no runway figures");
    Analyzer an;
    Approach field;
    field.offset = 300;
    Fly(&an, field);
    ASSERT_EQ(an.Count(), 1);
    EXPECT_EQ(an.At(0).runway, -1);
    EXPECT_FALSE(an.At(0).onPavement);
    landing::Fault f[3];
    const int n = landing::LargestFaults(an.At(0), f, 3);
    EXPECT_GE(n, 2);
    EXPECT_EQ(f[0], landing::Fault::OffCentreLine);
  }
}

}  // namespace
