#include "cockpit/coach.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cockpit/coach_line.h"
#include "lessons/modLessons.h"

namespace coach {
namespace {

constexpr double Degrees = 180.0 / 3.14159265358979323846;
constexpr std::size_t WarningCount = static_cast<std::size_t>(Warning::Count);

// Before a touchdown: the sink that would make it hard, the wings banked in the last 1.5 units
// (10 m), the nose more than 7.5 degrees down in the last half unit (this aircraft stands on its
// wheels with the nose 5.6 degrees down, and flies its final some 10 degrees down until the flare:
// lower than its stance the nose wheel touches first), no flaps in the last 120 units of the
// final, and for a landing to a stop more than 85 m/s in its last 60 units.
constexpr double LowWheels = 1.5, NoseWheels = 0.5;
constexpr double FlapsFinal = 120.0, FastFinal = 60.0, FastSpeed = 85.0;

const char* const WarningTexts[WarningCount] = {
    "النزول سريع جداً — ارفع المقدمة قليلاً",
    "المقدمة منخفضة — ارفعها قبل الملامسة",
    "عدّل الجناحين قبل الملامسة",
    "أنزل القلابات للهبوط",
    "السرعة عالية للهبوط",
};

Coach program_coach;
SaidObserver said_observer = nullptr;

bool AimOfKindActive(const aims::Tracker& t, aims::Kind kind) {
  for (std::size_t i = 0; i < t.Count(); ++i)
    if (t.Active(i) && t.AimAt(i).kind == kind) return true;
  return false;
}

}  // namespace

double MarginOf(aims::Kind kind) {
  switch (kind) {
    case aims::Kind::Height:
    case aims::Kind::Altitude:
      return 3.0;
    case aims::Kind::Speed:
    case aims::Kind::Bank:
      return 2.0;
    case aims::Kind::Heading:
      return 3.0;
    case aims::Kind::Climb:
      return 0.5;
    case aims::Kind::Glide:
      return 0.15;
    case aims::Kind::Flaps:
      return 1.0;
    case aims::Kind::Stopped:
    case aims::Kind::Count:
      break;
  }
  return 0.5;
}

const char* WarningText(Warning w) {
  return WarningTexts[std::min(static_cast<std::size_t>(w), WarningCount - 1)];
}

void Coach::Follow(Watch& w, bool applies, double deviation, double margin, int hold, std::int64_t step) {
  if (!applies) {
    w.out = w.in = 0;
    w.missed = w.pending = false;
    return;
  }
  if (std::fabs(deviation) > margin) {
    w.out += aims::SampleSteps;
    w.in = 0;
    w.below = deviation < 0.0;
  } else if (deviation == 0.0) {
    w.in += aims::SampleSteps;
    w.out = 0;
  } else {
    w.out = w.in = 0;  // at the band's edge: neither a miss nor held
  }
  if (!w.missed && w.out >= hold) {
    w.missed = w.pending = true;
  } else if (w.missed && w.in >= ClearSteps) {
    w.missed = w.pending = false;
  } else if (w.missed && !w.pending && w.saidAt >= 0 && step - w.saidAt >= RepeatSteps && w.out > 0) {
    w.pending = true;
  }
}

void Coach::Begin(const flightlog::FlightLog& record) {
  aims_.assign(record.Aims().Count(), Watch{});
  for (Watch& w : warnings_) w = Watch{};
  said_.text.reserve(256);  // the longest line fits: saying one allocates nothing
  lastSaid_ = -1;
  passed_ = 0;
  praisePending_ = false;
}

const Said* Coach::Step(const flightlog::FlightLog& record) {
  const aims::Tracker& t = record.Aims();
  const std::int64_t step = record.Steps();
  // The aims are read on sampled steps only, and so is the rest of what the coach watches.
  if (!aims::Sampled(step)) return nullptr;
  if (aims_.size() != t.Count()) aims_.assign(t.Count(), Watch{});

  // A leg ended: praise when each aim that ends with it was met without a word said for it.
  const std::int32_t passed = record.Passed();
  if (passed > passed_) {
    bool any = false, well = true;
    for (std::size_t i = 0; i < t.Count(); ++i) {
      const aims::Aim& aim = t.AimAt(i);
      if (aim.to <= passed_ || aim.to > passed) continue;
      const aims::Grade& g = t.GradeAt(i);
      if (!g.Graded(aim.kind)) continue;
      if (!any) praiseAim_ = i;
      any = true;
      well = well && aims::Met(aim, g) && !aims_[i].saidInLeg;
    }
    praisePending_ = any && well;
    for (std::size_t i = 0; i < t.Count(); ++i)
      if (!aims::InLeg(t.AimAt(i), passed)) aims_[i] = Watch{};
    passed_ = passed;
  }

  for (std::size_t i = 0; i < t.Count(); ++i) {
    const aims::Aim& aim = t.AimAt(i);
    const aims::Reading& r = t.Current(i);
    Follow(aims_[i], t.Active(i) && r.applies, r.deviation, MarginOf(aim.kind), HoldSteps, step);
  }

  // The warnings before a touchdown, in lessons only.
  const aims::Situation& s = record.LastSituation();
  const bool lesson = record.LessonIndex() >= 0 && !s.crashed;
  const bool airborne = s.wheelClearance > 0.05f;
  const double sink = -aims::ClimbMetresPerSecond(s);
  const double wheels = s.wheelClearance;
  const aims::Final final = t.Count() > 0 ? t.LastFinal() : aims::FinalTo(s, aims::DefaultTouchdownMetres);
  const auto& marks = record.Checkpoints();
  const bool toStop = passed >= 0 && static_cast<std::size_t>(passed) < marks.size() &&
                      marks[static_cast<std::size_t>(passed)].kind == Stop;
  const bool low = lesson && airborne && wheels < LowWheels && sink > 0.0;
  auto warn = [&](Warning w, bool applies, double deviation) {
    Follow(warnings_[static_cast<std::size_t>(w)], applies, deviation, 0.0, WarnSteps, step);
  };
  // Sinking faster than 3 m/s at the wheels' touch, allowing 3 m/s more for each unit above it.
  warn(Warning::Steep, lesson && airborne && wheels < 4.0 && final.on,
       std::max(0.0, sink - (3.0 + 3.0 * wheels)));
  warn(Warning::NoseLow, low && wheels < NoseWheels, std::max(0.0, -double(s.pitch) * Degrees - 7.5));
  warn(Warning::Banked, low, std::max(0.0, std::fabs(double(s.bank) * Degrees) - 5.0));
  warn(Warning::NoFlaps,
       lesson && airborne && final.on && final.toGo < FlapsFinal && !AimOfKindActive(t, aims::Kind::Flaps),
       -double(s.flap) * Degrees < 5.0 ? 1.0 : 0.0);
  warn(Warning::Fast,
       lesson && airborne && toStop && final.on && final.toGo < FastFinal &&
           !AimOfKindActive(t, aims::Kind::Speed),
       std::max(0.0, aims::SpeedMetresPerSecond(s) - FastSpeed));

  if (lastSaid_ >= 0 && step - lastSaid_ < GapSteps) return nullptr;
  // The warnings first: they come just before the ground.
  for (std::size_t w = 0; w < WarningCount; ++w) {
    Watch& watch = warnings_[w];
    if (!watch.pending) continue;
    watch.pending = false;
    watch.saidAt = lastSaid_ = step;
    Set(step, WarningTexts[w], false, -1 - static_cast<int>(w));
    return &said_;
  }
  for (std::size_t i = 0; i < t.Count(); ++i) {
    Watch& watch = aims_[i];
    if (!watch.pending) continue;
    watch.pending = false;
    watch.saidInLeg = true;
    watch.saidAt = lastSaid_ = step;
    const aims::Aim& aim = t.AimAt(i);
    Set(step, watch.below ? aims::PromptBelow(aim) : aims::PromptAbove(aim), false, static_cast<int>(i));
    return &said_;
  }
  if (praisePending_) {
    praisePending_ = false;
    lastSaid_ = step;
    Set(step, aims::Praise(t.AimAt(praiseAim_)), true, static_cast<int>(praiseAim_));
    return &said_;
  }
  return nullptr;
}

void Coach::Set(std::int64_t step, std::string_view text, bool praise, int aim) {
  said_.step = step;
  said_.text.assign(text);
  said_.praise = praise;
  said_.aim = aim;
}

void BeginFlight(const flightlog::FlightLog& record) {
  program_coach.Begin(record);
  ClearLine();
}

void WatchStep(const flightlog::FlightLog& record) {
  StepLine();
  if (const Said* said = program_coach.Step(record)) {
    if (said_observer) said_observer(*said);
    Say(said->text, said->praise);
  }
}

void EndFlight() { ClearLine(); }

void SetSaidObserver(SaidObserver observer) { said_observer = observer; }

}  // namespace coach
