// Landing analysis: finds every touchdown in the aircraft's per-step state and grades it.
//
// A touchdown is the first wheel contact after at least two seconds in the air. Every contact after
// it is a bounce of the same touchdown, however long the aircraft was off the ground, until it has
// climbed away (ClimbedAwayClearance above the ground). The analysis only reads what the aircraft
// shows from outside; the score and its faults are described in docs/debrief.md.
#pragma once

#include <array>
#include <cstdint>

#include "quillon_types.h"

namespace landing {

constexpr int StepsPerSecond = 256;
// The world is drawn at about 7 m to the unit: a wing span of 1.4 units is some 10 m, the home
// runway 128 x 3 units some 900 x 21 m. Figures shown to the player are in metres.
constexpr double MetresPerUnit = 7.0;
// Two seconds, the air time that makes the next contact a new touchdown.
constexpr int AirborneSteps = 2 * StepsPerSecond;
// A wheel this close to the ground touches it; one higher than LeftGround has left it.
constexpr float ContactClearance = 0.02f;
constexpr float LeftGroundClearance = 0.05f;
// Wheels this high above the ground after a touchdown have climbed away: a touch and go, no bounce.
constexpr float ClimbedAwayClearance = 5.0f;

// The attitudes at which the airframe meets level ground with the main wheels on it: the tail at
// about 10.6 degrees nose up, a wing tip at about 15.6 degrees of bank.
constexpr float TailStrikePitch = 10.6f;
constexpr float WingTipBank = 15.6f;

// A paved strip: its centre line from one end to the other and its width.
struct Runway {
  D3DXVECTOR3 from, to;
  float width;
};
// The two strips of the world as drawn (they are not repeated with the land).
const std::array<Runway, 2>& Runways();
// True when (x, z) lies on a paved strip.
bool OnPavement(float x, float z);

// What the analysis reads of the aircraft once per step.
struct StepSample {
  D3DXVECTOR3 position{};
  D3DXVECTOR3 velocity{};       // units per step
  float wheelClearance = 0.0f;  // the lowest wheel's height above the ground
  bool wheelsPaved = false;     // every wheel stands over a paved strip
  float bank = 0.0f;            // radians, right wing down positive
  float pitch = 0.0f;           // radians, nose up positive
  bool water = false;           // the ground under the aircraft is water
  bool crashed = false;
};

enum class Fault : std::uint8_t {
  Crash,
  OnWater,
  OffAirfield,
  ShortOfRunway,
  GoAroundNeeded,
  Hard,
  Firm,
  Bounced,
  OffPavement,
  OffCentreLine,
  Banked,
  NoseWheelFirst,
  Flat,
  NoseHigh,
  Long,
  Count
};

// What the aircraft struck when it crashed, as its attitude and its way over the ground in the
// step before tell it.
enum class CrashCause : std::uint8_t {
  None,
  OffRunway,   // rolling off the paved strip, too fast for the rough ground
  WingTip,     // banked onto a wing tip
  TailStrike,  // the nose raised until the tail met the ground
  Nose,        // nose first into the ground
  NoseWheel,   // onto the nose wheel, too fast
  MainWheels,  // onto the main wheels, too fast
  Ground,      // into the ground or a hill in none of these ways
};

struct Touchdown {
  std::int64_t step = 0;  // first contact, counted from the start of the flight
  D3DXVECTOR3 position{};
  float sinkRate = 0.0f;  // m/s downward at contact
  std::int32_t bounces = 0;
  float bounceHeight = 0.0f;      // m, the highest the wheels rose between the contacts
  float bank = 0.0f;              // degrees at contact, positive right wing down
  float pitch = 0.0f;             // degrees at contact, positive nose up
  float groundSpeed = 0.0f;       // m/s over the ground at contact
  std::int32_t runway = -1;       // the nearest strip (index into Runways()), -1 when none is near
  float centreLineOffset = 0.0f;  // m from the centre line (0 when no strip is near)
  float fromThreshold = 0.0f;     // m along the strip past the end it was approached from; < 0 short
  bool onWater = false;           // the wheels met water
  bool onPavement = true;         // every wheel on the strip from contact to the end of the roll
  float rollDistance = 0.0f;      // m rolled on the ground
  bool stopped = false;           // the roll ended at rest
  bool crashed = false;
  CrashCause crashCause = CrashCause::None;
  bool complete = false;  // stopped, climbed away, crashed or the flight ended
  std::int32_t score = 0;
};

// The length of a strip in metres.
float RunwayLength(std::int32_t runway);
// The least distance in metres in which the aircraft rolls to a stop from a ground speed in m/s:
// engine off, full flaps and the wheels' rolling friction, as the flight model slows it (it has no
// brakes).
float StoppingDistance(float groundSpeed);

// The penalty points of each fault of a touchdown (0 when it has not got it); the score is 100
// less their sum, at least 0, and 0 for a crash.
std::array<float, static_cast<std::size_t>(Fault::Count)> Penalties(const Touchdown& t);
std::int32_t Score(const Touchdown& t);
// The faults worth naming, largest penalty first, at most `most` of them; returns how many.
int LargestFaults(const Touchdown& t, Fault* out, int most);
// The fault's name in Arabic (UTF-8).
const char* FaultName(Fault fault);
// What happened in a crash, in Arabic (UTF-8); empty for None.
const char* CrashCauseName(CrashCause cause);

// Follows one flight step by step. Holds at most Capacity touchdowns (the rest are counted, not
// kept); allocates nothing.
class Analyzer {
 public:
  static constexpr int Capacity = 64;

  // A flight starts on the ground (the aircraft is put on the runway).
  void Begin();
  void Step(const StepSample& s);
  // The flight ends: a touchdown still rolling is complete as it stands.
  void Finish();

  int Count() const { return count_; }
  const Touchdown& At(int i) const { return touchdowns_[static_cast<std::size_t>(i)]; }
  // The last touchdown, or nullptr.
  const Touchdown* Last() const {
    return count_ > 0 ? &touchdowns_[static_cast<std::size_t>(count_ - 1)] : nullptr;
  }
  bool EverAirborne() const { return everAirborne_; }
  // Where the aircraft crashed, in the air, landing or on the ground (nullptr: it did not). A crash
  // before two seconds in the air (on the take-off roll) is no touchdown.
  const D3DXVECTOR3* CrashPoint() const { return hasCrash_ ? &crashPoint_ : nullptr; }
  // What the aircraft struck in that crash (None: it did not crash).
  CrashCause Cause() const { return hasCrash_ ? crashCause_ : CrashCause::None; }

 private:
  Touchdown* Active();
  Touchdown* Open(const StepSample& s);
  void Complete(Touchdown* t);
  CrashCause CauseOf(const StepSample& s) const;

  std::array<Touchdown, Capacity> touchdowns_{};
  int count_ = 0;
  std::int64_t step_ = 0;
  std::int64_t airborne_ = 0;  // consecutive steps without contact
  bool onGround_ = true;
  bool leftGround_ = false;  // rose above LeftGroundClearance since the last contact
  bool crashed_ = false;
  bool everAirborne_ = false;
  bool hasCrash_ = false;
  CrashCause crashCause_ = CrashCause::None;
  D3DXVECTOR3 crashPoint_{};
  D3DXVECTOR3 lastVelocity_{};
  bool lastPaved_ = true;   // every wheel over a paved strip in the step before
  bool rollPaved_ = true;   // on a paved strip at some time since the wheels last met the ground
  float excursion_ = 0.0f;  // the highest the wheels rose since the last contact, units
};

}  // namespace landing
