// The aims of a lesson in flight: what each reads of the aircraft step by step, how long it was
// held, its worst deviation and where, and the lesson's score from them and the landing. Every step
// is counted in simulation steps; nothing here allocates once a flight has begun.
#pragma once

#include <cstdint>
#include <vector>

#include "lessons/aims_format.h"
#include "quillon_types.h"

namespace aims {

// What the aims read of one step.
struct Situation {
  D3DXVECTOR3 position{};
  D3DXVECTOR3 velocity{};       // units per step
  float heightAboveGround = 0;  // of the aircraft's reference point
  float wheelClearance = 0;     // the lowest wheel above the ground
  bool wheelsPaved = false;     // every wheel over a paved strip
  float bank = 0, pitch = 0;    // radians
  float flap = 0;               // radians, 0 up .. -0.66 fully down
  bool crashed = false;
};

// The figures of a situation in the units shown to the learner.
double SpeedMetresPerSecond(const Situation& s);
double ClimbMetresPerSecond(const Situation& s);
double HeadingDegrees(const Situation& s);  // of the track, clockwise from north (+z), 0..360

// Where the aircraft stands against the runway ahead: on final when it flies along a strip's
// extended centre line toward it, lined up within 30 degrees, and has not yet reached the point.
struct Final {
  bool on = false;
  double toGo = 0;      // units to the touchdown point along the centre line
  double across = 0;    // units off the centre line
  double above = 0;     // the wheels' height above the runway's surface
  double angle = 0;     // degrees at which the touchdown point is seen below the aircraft
  double offTrack = 0;  // degrees between the track and the runway's direction
  // Established on it: lined up within 10 degrees and 10 units of the centre line.
  bool Established() const { return on && offTrack < 10.0 && across < 10.0 && across > -10.0; }
};
Final FinalTo(const Situation& s, double touchdownMetres);

// One aim's reading of one step: whether it applies (Glide and Flaps only on final, Stopped only
// at rest on the ground), its value and how far outside the band it lies (negative below, positive
// above, 0 within).
struct Reading {
  bool applies = false;
  double value = 0;
  double deviation = 0;
};
Reading Read(const Aim& aim, const Situation& s);
// The same with the final to the default touchdown point already found for the step.
Reading Read(const Aim& aim, const Situation& s, const Final& final);

// The aims are read every SampleSteps steps (1/16 s, as the track keeps its points), each reading
// standing for that many steps: a learner's miss lasts far longer, and the step stays cheap.
constexpr int SampleSteps = 16;
inline bool Sampled(std::int64_t step) { return step % SampleSteps == 0; }

// The unit the figures of the kind are written with ("م", "م/ث", "°").
const char* UnitOf(Kind kind);
// The aim's name on the debrief ("ميل الجناحين"...).
const char* NameOf(Kind kind);
const std::string& DefaultPrompt(Kind kind, bool above);
// What the coach says when the aim is missed below or above its band, and at a leg flown well: the
// pack's own lines, else the kind's.
const std::string& PromptBelow(const Aim& aim);
const std::string& PromptAbove(const Aim& aim);
const std::string& Praise(const Aim& aim);

// Whether a leg is being flown once `passed` checkpoints are passed.
inline bool InLeg(const Aim& aim, std::int32_t passed) {
  return passed >= aim.from && (aim.to < 0 || passed < aim.to);
}

// How one aim went over a flight.
struct Grade {
  std::int64_t steps = 0;   // steps it applied (read every SampleSteps, each reading that many)
  std::int64_t inside = 0;  // of those, steps within its band
  bool legFlown = false;    // its leg was reached
  bool legDone = false;     // and finished (its last checkpoint passed, or the lesson)
  double worst = 0;         // the deviation furthest from the band (signed)
  D3DXVECTOR3 worstAt{};
  std::int64_t worstStep = -1;
  // Whether it counts (it applied, or a Stopped aim's leg was flown to its end).
  bool Graded(Kind kind) const { return steps > 0 || (kind == Kind::Stopped && legDone); }
  double Share() const { return steps > 0 ? static_cast<double>(inside) / static_cast<double>(steps) : 0.0; }
};
// Met: within the band nine tenths of the time it applied (a Stopped aim: at rest on the runway).
constexpr double MetShare = 0.9;
bool Met(const Aim& aim, const Grade& grade);
// 0..100: the share of the time within the band.
std::int32_t AimScore(const Aim& aim, const Grade& grade);

// Follows the aims of one flight step by step.
class Tracker {
 public:
  // aims == nullptr (free flight): nothing is followed.
  void Begin(const std::vector<Aim>* aims);
  // One step: the situation after it, how many checkpoints are passed and the flight's step count.
  // Read only on sampled steps.
  void Step(const Situation& s, std::int32_t passed, std::int64_t step);
  // The flight ended with `passed` checkpoints passed; `lessonPassed` finishes the last legs.
  void Finish(std::int32_t passed, bool lessonPassed);

  std::size_t Count() const { return aims_ ? aims_->size() : 0; }
  const Aim& AimAt(std::size_t i) const { return (*aims_)[i]; }
  const Grade& GradeAt(std::size_t i) const { return grades_[i]; }
  // The last step's reading of each aim, and whether its leg is flown now.
  const Reading& Current(std::size_t i) const { return current_[i]; }
  bool Active(std::size_t i) const { return active_[i] != 0; }
  // The final to the default touchdown point at the last reading.
  const Final& LastFinal() const { return final_; }
  // Some step after `after` and up to `upTo` lay outside the band of an aim that applied there
  // (the track between two of its points is drawn as missed).
  bool MissedBetween(std::int64_t after, std::int64_t upTo) const;

 private:
  const std::vector<Aim>* aims_ = nullptr;
  std::vector<Grade> grades_;
  std::vector<Reading> current_;
  std::vector<std::uint8_t> active_;
  // Runs of steps outside a band, for the track's colour: [first, last] step, merged as they come.
  struct Run {
    std::int64_t first, last;
  };
  std::vector<Run> missed_;
  static constexpr std::size_t MissedRuns = 1024;
  bool outside_ = false;
  std::int32_t passed_ = 0;
  Final final_{};
};

// The lesson's score, 0..100: the mean of its graded aims' scores, and where the lesson lands
// (a Stop or Touch checkpoint) the landing's score as two fifths of it; scaled by the share of the
// checkpoints passed; 0 after a crash. landingScore < 0: no touchdown.
std::int32_t LessonScore(const Tracker& aims, bool lands, std::int32_t landingScore, std::int32_t passed,
                         std::int32_t checkpoints, bool crashed);

}  // namespace aims
