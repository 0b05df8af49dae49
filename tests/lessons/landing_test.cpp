// The landing analysis on synthetic flights: touchdowns found in the per-step state, graded, and
// their faults named on the debrief.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "aircraft/cAP.h"
#include "cockpit/debrief_panel.h"
#include "lessons/flight_log.h"
#include "lessons/landing_analysis.h"
#include "world/cLandScape.h"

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
  double pitchDeg = 3.0;
  std::vector<int> bounces;      // air time of each bounce, steps
  double bounceClearance = 0.3;  // how high the wheels rise in a bounce, units
  bool crash = false;
  bool rollOut = true;  // roll to a stop after the contact
  double speed = 0.04;  // units per step westward, some 72 m/s
  int rollSteps = 320;  // the roll-out, slowing evenly to a stop
  bool water = false;   // the ground is water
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
  s.water = a.water;
  return s;
}

// Feeds a whole flight to step(sample): a take-off roll, ten seconds of flight, the contact, bounces,
// the roll-out.
template <class F>
void Feed(F step, const Approach& a) {
  const double speed = a.speed;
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
    for (int i = 0; i < air; ++i) step(At(x -= speed, z, a.bounceClearance, -speed, 0.0, a));
    step(At(x -= speed, z, 0.0, -speed, 0.0, a));
  }
  if (!a.rollOut) return;
  for (int i = a.rollSteps; i > 0; --i) {
    const double v = speed * i / a.rollSteps;
    step(At(x -= v, z, 0.0, -v, 0.0, a));
  }
  step(At(x, z, 0.0, 0.0, 0.0, a));
}

// The debrief's texts of a whole flight fed through the flight log, as the panel writes them.
debrief::Texts TextsOf(const Approach& a) {
  flightlog::FlightLog record;
  record.Begin(-1, nullptr, [](float, float) { return 0.0f; });
  Feed([&](const StepSample& s) { record.Step(s, 0.0f, 0); }, a);
  record.Finish(flightlog::FlightEnd::Escape);
  return debrief::TextsFor(record, -1);
}

bool Has(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

std::string Joined(const std::vector<std::string>& texts) {
  std::string all;
  for (const std::string& t : texts) all += (all.empty() ? "" : " | ") + t;
  return all;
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
      {"firm", {.sink = 2.2}, {"ملامسة قوية"}},
      {"hard", {.sink = 4.5}, {"هبوط عنيف"}},
      {"bounced", {.sink = 3.5, .bounces = {200, 150}}, {"هبوط عنيف", "ارتدت الطائرة عن المدرج"}},
      {"off the strip",
       {.sink = 2.0, .offset = 3.0},
       {"خرجت العجلات عن المدرج", "الملامسة بعيدة عن خط منتصف المدرج"}},
      {"crash",
       {.sink = 11.0, .offset = 1.0, .crash = true},
       {"تحطمت الطائرة", "ارتطمت العجلات بالأرض بقوة"}},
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
      EXPECT_EQ(texts.faults.size(), 2u) << "a crash is named alone, with what happened";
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
      {"short", [](Touchdown& t, double v) { t.fromThreshold = static_cast<float>(-v); }, 0, 800},
      {"bounce height",
       [](Touchdown& t, double v) {
         t.bounces = 1;
         t.bounceHeight = static_cast<float>(v);
       },
       0, 20},
      {"speed at contact", [](Touchdown& t, double v) { t.groundSpeed = static_cast<float>(v); }, 0, 150},
  };
  for (const Sweep& s : sweeps) {
    Touchdown t;
    t.sinkRate = 0.5f;
    t.pitch = 2.0f;
    t.runway = 0;
    t.fromThreshold = 150.0f;
    t.bounceHeight = 2.0f;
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
  t.runway = 0;
  t.pitch = 3.0f;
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
    for (int i = 0; i < 600; ++i) an.Step(sample(417 - i * 0.05, 2.0));
    for (int i = 0; i < 600; ++i) an.Step(sample(387 - i * 0.05, 6.0));  // climbed away
    an.Step(sample(357, 0.0));
    an.Finish();
    ASSERT_EQ(an.Count(), 2);
    EXPECT_TRUE(an.At(0).complete);
    EXPECT_FALSE(an.At(0).stopped);
    EXPECT_EQ(an.At(0).bounces, 0);
    EXPECT_TRUE(an.At(1).complete);
    EXPECT_TRUE(an.EverAirborne());
  }
  {
    SCOPED_TRACE("off the ground for five seconds but never climbed away: one touchdown, bounced");
    Analyzer an;
    an.Begin();
    for (int i = 0; i < 600; ++i) an.Step(sample(600 - i * 0.05, 3.0));
    for (int i = 0; i < 50; ++i) an.Step(sample(420 - i * 0.05, 0.0));
    for (int i = 0; i < 1280; ++i) an.Step(sample(417 - i * 0.05, 2.0));
    an.Step(sample(353, 0.0));
    an.Finish();
    ASSERT_EQ(an.Count(), 1);
    EXPECT_EQ(an.At(0).bounces, 1);
    EXPECT_NEAR(an.At(0).bounceHeight, 2.0 * landing::MetresPerUnit, 0.01);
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
    ASSERT_EQ(n, 1) << "off the airfield, the strip's own faults do not apply";
    EXPECT_EQ(f[0], landing::Fault::OffAirfield);
  }
}

// GCC 12 takes the vectors of the designated initializers below for uninitialized (a known false
// warning of its middle end); clang does not.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
// Pairs of landings as an instructor orders them: the second is the worse and names the fault that
// makes it so. Each pair was ordered or named otherwise before.
TEST(LandingScore, OrdersLandingsAsAnInstructorDoes) {
  struct Figure {
    std::string label, value;
  };
  struct Pair {
    const char* name;
    Approach better, worse;
    std::vector<std::string> named;     // among the worse one's faults
    std::vector<std::string> notShown;  // neither among its faults nor its figures' labels
    std::vector<Figure> figures;        // among its figures
  };
  const std::string rlm = "\u200F";
  const double shortBy400 = 444 + 400 / landing::MetresPerUnit;
  const Pair pairs[] = {
      {"a bounce of two and a half seconds against a small one",
       {.sink = 1.0, .bounces = {100}},
       {.sink = 1.0, .bounces = {640}, .bounceClearance = 1.0},
       {"ارتدت الطائرة عن المدرج"},
       {"هبوط ممتاز"},
       {{"عدد الارتدادات", "1"}}},
      {"flat against the main wheels first",
       {.pitchDeg = 4},
       {.pitchDeg = 0},
       {"لم ترفع المقدمة عند الملامسة"}},
      {"the nose wheel first", {.pitchDeg = 4}, {.pitchDeg = -2}, {"لامست عجلة المقدمة الأرض أولا"}},
      {"the nose 10 degrees up, short of a tail strike",
       {.pitchDeg = 5},
       {.pitchDeg = 10},
       {"المقدمة مرتفعة أكثر من اللازم"},
       {},
       {{"زاوية رفع المقدمة", "10°"}}},
      {"400 m short on the grass against a firm landing on the centre line",
       {.sink = 3.0},
       {.touchX = shortBy400},
       {"الملامسة قبل بداية المدرج"},
       {"خرجت العجلات عن المدرج", "الملامسة بعد بداية المدرج"},
       {{"الملامسة قبل بداية المدرج", rlm + "400 م"}}},
      {"100 m short against 100 m past the touchdown zone, at 54 m/s",
       {.touchX = 444 - 400 / landing::MetresPerUnit, .speed = 0.03},
       {.touchX = 444 + 100 / landing::MetresPerUnit, .speed = 0.03},
       {"الملامسة قبل بداية المدرج"},
       {"خرجت العجلات عن المدرج"}},
      {"stopped 26 m from the end against a firm landing",
       {.sink = 2.5},
       {.touchX = 444 - 700 / landing::MetresPerUnit, .speed = 0.018, .rollSteps = 2700},
       {"ملامسة متأخرة على المدرج"},
       {"كان يجب إلغاء الهبوط والمحاولة من جديد"}},
      {"too far along to stop on the strip",
       {.touchX = 444 - 350 / landing::MetresPerUnit},
       {.touchX = 444 - 650 / landing::MetresPerUnit},
       {"كان يجب إلغاء الهبوط والمحاولة من جديد", "ملامسة متأخرة على المدرج"}},
      {"off the airfield against a long landing",
       {.touchX = 444 - 600 / landing::MetresPerUnit, .speed = 0.02, .rollSteps = 1500},
       {.offset = 300},
       {"الهبوط خارج المطار"},
       {"الملامسة بعيدة عن خط منتصف المدرج", "خرجت العجلات عن المدرج"}},
      {"on the water against a long landing",
       {.touchX = 444 - 600 / landing::MetresPerUnit, .speed = 0.02, .rollSteps = 1500},
       {.offset = 300, .water = true},
       {"الهبوط في الماء"}},
  };
  for (const Pair& p : pairs) {
    SCOPED_TRACE(p.name);
    for (const Approach* a : {&p.better, &p.worse}) {
      Analyzer an;
      Fly(&an, *a);
      an.Finish();
      EXPECT_EQ(an.Count(), 1) << (a == &p.better ? "the better" : "the worse");
    }
    const debrief::Texts better = TextsOf(p.better), worse = TextsOf(p.worse);
    std::printf("[ score ] %s: %s against %s (%s)\n", p.name, better.score.c_str(), worse.score.c_str(),
                Joined(worse.faults).c_str());
    EXPECT_LT(std::stoi(worse.score), std::stoi(better.score));
    for (const std::string& f : p.named)
      EXPECT_TRUE(Has(worse.faults, f)) << f << " in " << Joined(worse.faults);
    std::vector<std::string> shown = worse.faults;
    for (const auto& [label, value] : worse.figures) shown.push_back(label);
    for (const std::string& f : p.notShown) EXPECT_FALSE(Has(shown, f)) << f << " in " << Joined(shown);
    for (const Figure& f : p.figures) {
      const auto found = std::find_if(worse.figures.begin(), worse.figures.end(),
                                      [&](const auto& fig) { return fig.first == f.label; });
      if (found == worse.figures.end()) {
        ADD_FAILURE() << "no figure " << f.label;
        continue;
      }
      EXPECT_EQ(found->second, f.value) << f.label;
    }
  }
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// A crash says what happened, on the take-off roll (no touchdown) as in the air (a touchdown that
// scores 0).
TEST(LandingScore, ACrashSaysWhatHappened) {
  struct Case {
    const char* name;
    double pitchDeg, bankDeg, sink;  // at the crash, sink in m/s
    bool onGrass;                    // rolled off the strip before it
    bool airborne;                   // ten seconds in the air before it
    const char* said;
  };
  const Case cases[] = {
      {"tail strike on the take-off roll", 11, 0, 0, false, false, "اصطدم ذيل الطائرة بالأرض"},
      {"wing tip on the take-off roll", 2, -16, 0, false, false, "لامس طرف الجناح الأرض"},
      {"nose wheel on the take-off roll", -3, 0, 10.5, false, false, "ارتطمت عجلة المقدمة بالأرض بقوة"},
      {"off the runway too fast", 0, 0, 0, true, false, "خرجت الطائرة عن المدرج بسرعة كبيرة"},
      {"rolling in a field after landing there", 0, 0, 0, true, true, "اصطدمت الطائرة بالأرض"},
      {"nose first from the air", -35, 0, 20, false, true, "ارتطمت مقدمة الطائرة بالأرض"},
      {"into a hill", 2, 3, 1, false, true, "اصطدمت الطائرة بالأرض"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Approach a;
    a.pitchDeg = 0;
    flightlog::FlightLog record;
    record.Begin(-1, nullptr, [](float, float) { return 0.0f; });
    // The take-off roll, ten seconds in the air, a roll on the grass: beside the strip after the
    // take-off roll, in a field far from it after the flight.
    double x = 440;
    for (int i = 0; i < 300; ++i) record.Step(At(x -= 0.03, 999.5, 0.0, -0.03, 0.0, a), 0.0f, 0);
    for (int i = 0; c.airborne && i < 2560; ++i)
      record.Step(At(x -= 0.04, 999.5, 6.0, -0.04, 0.0, a), 0.0f, 0);
    const double z = !c.onGrass ? 999.5 : (c.airborne ? 1300 : 1004);
    for (int i = 0; c.onGrass && i < 100; ++i) record.Step(At(x -= 0.03, z, 0.0, -0.03, 0.0, a), 0.0f, 0);
    a.pitchDeg = c.pitchDeg;
    a.bankDeg = c.bankDeg;
    const double vy = -c.sink / PerSecond;
    record.Step(At(x -= 0.03, z, c.airborne && !c.onGrass ? 1.0 : 0.0, -0.03, vy, a), 0.0f, 0);
    StepSample crash = At(x, z, 0.0, 0.0, 0.0, a);
    crash.crashed = true;
    record.Step(crash, 0.0f, 0);
    record.Finish(flightlog::FlightEnd::Crash);
    const debrief::Texts texts = debrief::TextsFor(record, -1);
    EXPECT_NE(texts.status.find("تحطمت الطائرة"), std::string::npos) << texts.status;
    EXPECT_TRUE(Has(texts.faults, c.said)) << Joined(texts.faults);
    EXPECT_EQ(record.Landing().Count(), c.airborne ? 1 : 0);
    if (c.airborne) {
      EXPECT_EQ(texts.score, "0");
      EXPECT_EQ(texts.faults.front(), "تحطمت الطائرة");
    } else {
      EXPECT_TRUE(texts.score.empty());
      EXPECT_EQ(texts.faults.size(), 1u) << Joined(texts.faults);
    }
  }
}

// The stopping distance the grade counts on is what the flight model rolls: engine off and full
// flaps on level ground, from a speed below the one at which the flaps lift it off.
TEST(LandingScore, StoppingDistanceIsTheFlightModelsRollOut) {
  const std::size_t cells = static_cast<std::size_t>(cLandScape::Size) * cLandScape::Size;
  Land().FillHeights(std::vector<float>(cells, 2.5490196f));
  CreateAP(cAP::Graphics::None);
  for (const double speed : {0.02, 0.03}) {
    SCOPED_TRACE(speed);
    cAP& ap = AP();
    ap.Reset();
    ap.position = {430.0f, 2.5490196f + 0.14f, 999.5f};
    ap.velocity = {static_cast<float>(-speed), 0.0f, 0.0f};
    ap.MoveFlaps(-1000.0f);
    const float startX = ap.position.x;
    int steps = 0;
    do {
      ap.Step();
      ++steps;
      ASSERT_EQ(ap.crashed, 0);
      ASSERT_LT(ap.position.y, 2.5490196f + 0.3f) << "the aircraft left the ground";
    } while (steps < 256 * 120 && ap.forwardSpeed > 0.0001f);
    ASSERT_LT(steps, 256 * 120) << "it did not stop";
    const double rolled = (startX - ap.position.x) * landing::MetresPerUnit;
    const double estimate = landing::StoppingDistance(static_cast<float>(speed * PerSecond));
    std::printf("[ rolled ] from %.1f m/s: %.1f m, counted on %.1f m\n", speed * PerSecond, rolled, estimate);
    EXPECT_NEAR(rolled, estimate, estimate * 0.03);
  }
  ReleaseAP();
  Land().FillHeights(std::vector<float>(cells, 0.0f));
}

// The flight model's own crashes on the take-off roll, flown with the controls held over, are named
// as what happened: the attitudes the analysis counts on are the airframe's.
TEST(LandingScore, TheFlightModelsCrashesOnTheTakeOffRollAreNamed) {
  const std::size_t cells = static_cast<std::size_t>(cLandScape::Size) * cLandScape::Size;
  Land().FillHeights(std::vector<float>(cells, 2.5490196f));
  CreateAP(cAP::Graphics::None);
  struct Case {
    const char* name;
    float elevator, aileron;  // held from the fifth second of the roll on
    landing::CrashCause cause;
  };
  const Case cases[] = {
      {"the nose pulled up", 0.5f, 0.0f, landing::CrashCause::TailStrike},
      {"rolled right", 0.0f, 0.5f, landing::CrashCause::WingTip},
      {"rolled left", 0.0f, -0.5f, landing::CrashCause::WingTip},
      {"the nose pushed down", -0.5f, 0.0f, landing::CrashCause::Nose},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cAP& ap = AP();
    ap.Reset();
    ap.position = {442.0f, 2.5490196f + 0.14f, 999.5f};
    flightlog::FlightLog record;
    record.Begin(-1, nullptr, [](float, float) { return 2.5490196f; });
    ap.SetEngineMode(EngineStarter);
    for (int i = 0; i < 256 * 40 && !ap.crashed; ++i) {
      if (i == 256 * 4) ap.SetEngineMode(EngineFull);
      if (i >= 256 * 5) {
        ap.MoveElevators(c.elevator * 1000.0f);
        ap.MoveAilerons(c.aileron * 1000.0f);
      }
      ap.Step();
      record.Step(flightlog::SampleAircraft(ap), 2.5490196f, 0);
    }
    ASSERT_NE(ap.crashed, 0) << "no crash";
    EXPECT_EQ(record.Landing().Count(), 0) << "a crash on the take-off roll is no touchdown";
    EXPECT_EQ(record.Landing().Cause(), c.cause);
    record.Finish(flightlog::FlightEnd::Crash);
    EXPECT_TRUE(Has(debrief::TextsFor(record, -1).faults, landing::CrashCauseName(c.cause)));
  }
  ReleaseAP();
  Land().FillHeights(std::vector<float>(cells, 0.0f));
}

}  // namespace
