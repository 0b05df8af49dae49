#include "lessons/landing_analysis.h"

#include <algorithm>
#include <cmath>

namespace landing {
namespace {

constexpr double Degrees = 180.0 / 3.14159265358979323846;
constexpr std::size_t FaultCount = static_cast<std::size_t>(Fault::Count);

// Distances of a point to the strip: across its centre line, and along it from the end the
// aircraft came from (its velocity says which).
struct StripPlace {
  float across, along;
};
StripPlace PlaceOn(const Runway& r, const D3DXVECTOR3& p, const D3DXVECTOR3& v) {
  double ax = r.to.x - r.from.x, az = r.to.z - r.from.z;
  const double length = std::hypot(ax, az);
  ax /= length;
  az /= length;
  const bool towardTo = v.x * ax + v.z * az >= 0.0;
  const double dx = p.x - r.from.x, dz = p.z - r.from.z;
  double along = dx * ax + dz * az;
  if (!towardTo) along = length - along;
  const double across = std::fabs(dx * az - dz * ax);
  return {static_cast<float>(across), static_cast<float>(along)};
}

// A strip counts as near a touchdown within this many units of its centre line's ends and sides.
constexpr float NearStrip = 60.0f;

}  // namespace

const std::array<Runway, 2>& Runways() {
  static const std::array<Runway, 2> runways{{
      {{316.0f, 2.5490196f, 999.5f}, {444.0f, 2.5490196f, 999.5f}, 3.0f},
      {{-1920.5f, 5.0980392f, 976.0f}, {-1920.5f, 5.0980392f, 1104.0f}, 3.0f},
  }};
  return runways;
}

bool OnPavement(float x, float z) {
  for (const Runway& r : Runways()) {
    const float x0 = std::min(r.from.x, r.to.x), x1 = std::max(r.from.x, r.to.x);
    const float z0 = std::min(r.from.z, r.to.z), z1 = std::max(r.from.z, r.to.z);
    const float hx = x0 == x1 ? r.width * 0.5f : 0.0f, hz = z0 == z1 ? r.width * 0.5f : 0.0f;
    if (x >= x0 - hx && x <= x1 + hx && z >= z0 - hz && z <= z1 + hz) return true;
  }
  return false;
}

float RunwayLength(std::int32_t runway) {
  if (runway < 0 || static_cast<std::size_t>(runway) >= Runways().size()) return 0.0f;
  const Runway& r = Runways()[static_cast<std::size_t>(runway)];
  return static_cast<float>(std::hypot(r.to.x - r.from.x, r.to.z - r.from.z) * MetresPerUnit);
}

float StoppingDistance(float groundSpeed) {
  // Each step the flight model keeps (0.99985 + 0.00025 flap) of the forward speed, flap -0.66 at
  // full flaps, and the wheels' friction takes 0.000003 units a step more: v' = (1 - k) v - c.
  // Summed until v reaches 0 that is (v - c n) / k after n = ln(1 + v k / c) / k steps.
  constexpr double k = 0.00015 + 0.00025 * 0.66, c = 0.000003;
  const double v = std::max(0.0, static_cast<double>(groundSpeed)) / (StepsPerSecond * MetresPerUnit);
  const double n = std::log1p(v * k / c) / k;
  return static_cast<float>(std::max(0.0, (v - c * n) / k) * MetresPerUnit);
}

std::array<float, FaultCount> Penalties(const Touchdown& t) {
  std::array<float, FaultCount> p{};
  auto at = [&](Fault f) -> float& { return p[static_cast<std::size_t>(f)]; };
  if (t.crashed) {
    at(Fault::Crash) = 100.0f;
    return p;
  }
  // Where the wheels met the ground: water, a field away from both airports, short of the strip or
  // on it. Each of the first three is a fault of its own, graded harder than the longest landing
  // that can still stop on the strip; the strip's own faults are for a touchdown on it.
  const bool onStrip = !t.onWater && t.runway >= 0 && t.fromThreshold >= 0.0f;
  if (t.onWater) {
    at(Fault::OnWater) = 75.0f;
  } else if (t.runway < 0) {
    at(Fault::OffAirfield) = 60.0f;
  } else if (t.fromThreshold < 0.0f) {
    // 30 at the threshold and 15 more every 100 m, as a long landing grows past the touchdown
    // zone, up to the 60 of a landing off the airfield.
    at(Fault::ShortOfRunway) = std::min(60.0f, 30.0f + 0.15f * -t.fromThreshold);
  }
  // Sink rate: nothing up to 0.75 m/s (the wheels touch without a sound), 12 points per m/s above.
  const float sink = 12.0f * std::max(0.0f, t.sinkRate - 0.75f);
  at(t.sinkRate > 3.0f ? Fault::Hard : Fault::Firm) = sink;
  // Each bounce, and a high one more: up to 15 more for a bounce 6 m high.
  if (t.bounces > 0)
    at(Fault::Bounced) =
        15.0f * static_cast<float>(t.bounces) + std::min(15.0f, 3.0f * std::max(0.0f, t.bounceHeight - 1.0f));
  at(Fault::Banked) = 2.0f * std::max(0.0f, std::fabs(t.bank) - 3.0f);
  // The main wheels first with the nose up is what is taught: flat costs up to 5, the nose wheel
  // first 5 and 3 a degree.
  if (t.pitch < 0.0f)
    at(Fault::NoseWheelFirst) = 5.0f - 3.0f * t.pitch;
  else
    at(Fault::Flat) = 5.0f * std::max(0.0f, 1.0f - t.pitch);
  // From 8 degrees, before the tail meets the ground at TailStrikePitch.
  at(Fault::NoseHigh) = 4.0f * std::max(0.0f, t.pitch - 8.0f);
  if (t.runway >= 0 && !t.onWater)
    at(Fault::OffCentreLine) = std::min(30.0f, 1.5f * std::max(0.0f, t.centreLineOffset - 1.5f));
  if (onStrip) {
    // The touchdown zone is the first 300 m; past it every 100 m costs 15.
    at(Fault::Long) = 0.15f * std::max(0.0f, t.fromThreshold - 300.0f);
    // Where the aircraft cannot stop on what is left of the strip, the landing should have been
    // given up for another approach.
    const float left = RunwayLength(t.runway) - t.fromThreshold;
    if (StoppingDistance(t.groundSpeed) > left) at(Fault::GoAroundNeeded) = 40.0f;
    if (!t.onPavement) at(Fault::OffPavement) = 25.0f;
  }
  return p;
}

std::int32_t Score(const Touchdown& t) {
  if (t.crashed) return 0;
  float sum = 0.0f;
  for (float v : Penalties(t)) sum += v;
  return static_cast<std::int32_t>(std::lround(std::clamp(100.0f - sum, 0.0f, 100.0f)));
}

int LargestFaults(const Touchdown& t, Fault* out, int most) {
  const auto p = Penalties(t);
  // Below these a fault is too small to name: a touchdown a little firm or a metre off is fine.
  auto worthNaming = [&](Fault f) {
    const float v = p[static_cast<std::size_t>(f)];
    if (!(v > 0.0f)) return false;
    switch (f) {
      case Fault::Firm:
        return t.sinkRate > 1.5f;
      case Fault::OffCentreLine:
        return t.centreLineOffset > 3.0f;
      case Fault::Banked:
        return std::fabs(t.bank) > 5.0f;
      case Fault::Flat:
        return t.pitch < 0.5f;
      case Fault::Long:
        return t.fromThreshold > 350.0f;
      default:
        return true;
    }
  };
  Fault order[FaultCount];
  int n = 0;
  for (std::size_t i = 0; i < FaultCount; ++i)
    if (worthNaming(static_cast<Fault>(i))) order[n++] = static_cast<Fault>(i);
  // Largest penalty first, equal ones in the faults' own order: an insertion sort of at most
  // FaultCount entries, which takes nothing from the heap (std::stable_sort would).
  for (int i = 1; i < n; ++i) {
    const Fault f = order[i];
    const float pf = p[static_cast<std::size_t>(f)];
    int j = i;
    for (; j > 0 && p[static_cast<std::size_t>(order[j - 1])] < pf; --j) order[j] = order[j - 1];
    order[j] = f;
  }
  const int k = std::min(n, most);
  std::copy(order, order + k, out);
  return k;
}

const char* FaultName(Fault fault) {
  switch (fault) {
    case Fault::Crash:
      return "تحطمت الطائرة";
    case Fault::OnWater:
      return "الهبوط في الماء";
    case Fault::OffAirfield:
      return "الهبوط خارج المطار";
    case Fault::ShortOfRunway:
      return "الملامسة قبل بداية المدرج";
    case Fault::GoAroundNeeded:
      return "كان يجب إلغاء الهبوط والمحاولة من جديد";
    case Fault::Hard:
      return "هبوط عنيف";
    case Fault::Firm:
      return "ملامسة قوية";
    case Fault::Bounced:
      return "ارتدت الطائرة عن المدرج";
    case Fault::OffPavement:
      return "خرجت العجلات عن المدرج";
    case Fault::OffCentreLine:
      return "الملامسة بعيدة عن خط منتصف المدرج";
    case Fault::Banked:
      return "الجناحان مائلان عند الملامسة";
    case Fault::NoseWheelFirst:
      return "لامست عجلة المقدمة الأرض أولا";
    case Fault::Flat:
      return "لم ترفع المقدمة عند الملامسة";
    case Fault::NoseHigh:
      return "المقدمة مرتفعة أكثر من اللازم";
    case Fault::Long:
      return "ملامسة متأخرة على المدرج";
    default:
      return "";
  }
}

const char* CrashCauseName(CrashCause cause) {
  switch (cause) {
    case CrashCause::OffRunway:
      return "خرجت الطائرة عن المدرج بسرعة كبيرة";
    case CrashCause::WingTip:
      return "لامس طرف الجناح الأرض";
    case CrashCause::TailStrike:
      return "اصطدم ذيل الطائرة بالأرض";
    case CrashCause::Nose:
      return "ارتطمت مقدمة الطائرة بالأرض";
    case CrashCause::NoseWheel:
      return "ارتطمت عجلة المقدمة بالأرض بقوة";
    case CrashCause::MainWheels:
      return "ارتطمت العجلات بالأرض بقوة";
    case CrashCause::Ground:
      return "اصطدمت الطائرة بالأرض";
    default:
      return "";
  }
}

void Analyzer::Begin() {
  count_ = 0;
  step_ = 0;
  airborne_ = 0;
  onGround_ = true;
  leftGround_ = false;
  crashed_ = false;
  everAirborne_ = false;
  hasCrash_ = false;
  crashCause_ = CrashCause::None;
  lastVelocity_ = {};
  lastPaved_ = true;
  rollPaved_ = true;
  excursion_ = 0.0f;
}

Touchdown* Analyzer::Active() {
  if (count_ == 0) return nullptr;
  Touchdown& t = touchdowns_[static_cast<std::size_t>(count_ - 1)];
  return t.complete ? nullptr : &t;
}

Touchdown* Analyzer::Open(const StepSample& s) {
  if (Touchdown* a = Active()) Complete(a);
  if (count_ == Capacity) {
    // Keep the newest: the oldest gives way.
    std::move(touchdowns_.begin() + 1, touchdowns_.end(), touchdowns_.begin());
    --count_;
  }
  Touchdown& t = touchdowns_[static_cast<std::size_t>(count_++)];
  t = Touchdown{};
  t.step = step_;
  t.position = s.position;
  // The contact has already turned the sinking into a bounce: the step before tells the speed.
  t.sinkRate = static_cast<float>(-lastVelocity_.y * StepsPerSecond * MetresPerUnit);
  if (t.sinkRate < 0.0f) t.sinkRate = 0.0f;
  t.groundSpeed =
      static_cast<float>(std::hypot(lastVelocity_.x, lastVelocity_.z) * StepsPerSecond * MetresPerUnit);
  t.bank = static_cast<float>(s.bank * Degrees);
  t.pitch = static_cast<float>(s.pitch * Degrees);
  t.onWater = s.water;
  t.onPavement = s.wheelsPaved;
  float best = 1e30f;
  const auto& runways = Runways();
  for (std::size_t i = 0; i < runways.size(); ++i) {
    const Runway& r = runways[i];
    const StripPlace place = PlaceOn(r, s.position, lastVelocity_);
    const float length = static_cast<float>(std::hypot(r.to.x - r.from.x, r.to.z - r.from.z));
    const bool near =
        place.across < NearStrip && place.along > -NearStrip && place.along < length + NearStrip;
    if (near && place.across < best) {
      best = place.across;
      t.runway = static_cast<std::int32_t>(i);
      t.centreLineOffset = static_cast<float>(place.across * MetresPerUnit);
      t.fromThreshold = static_cast<float>(place.along * MetresPerUnit);
    }
  }
  if (t.runway < 0) t.centreLineOffset = 0.0f;
  return &t;
}

void Analyzer::Complete(Touchdown* t) {
  t->complete = true;
  t->score = Score(*t);
}

CrashCause Analyzer::CauseOf(const StepSample& s) const {
  const double pitch = s.pitch * Degrees, bank = std::fabs(s.bank * Degrees);
  const double sink = -lastVelocity_.y * StepsPerSecond * MetresPerUnit;
  // Rolled off the strip onto the rough ground beside it: whatever then met the ground, leaving
  // the strip at speed did it.
  if (onGround_ && !lastPaved_ && rollPaved_) return CrashCause::OffRunway;
  // A degree short of the attitudes that meet level ground: the aircraft has turned a little
  // further by the step that finds the contact.
  if (bank >= WingTipBank - 1.0) return CrashCause::WingTip;
  if (pitch >= TailStrikePitch - 1.0) return CrashCause::TailStrike;
  // The nose itself meets the ground below about 29 degrees nose down, the nose wheel's strut
  // gives way before.
  if (pitch <= -25.0) return CrashCause::Nose;
  // The wheels break at 9.7 m/s downward.
  if (sink >= 9.0) return pitch < 0.0 ? CrashCause::NoseWheel : CrashCause::MainWheels;
  return CrashCause::Ground;
}

void Analyzer::Step(const StepSample& s) {
  ++step_;
  if (s.crashed) {
    if (!crashed_) {
      const CrashCause cause = CauseOf(s);
      Touchdown* t = Active();
      if (!t && airborne_ + 1 >= AirborneSteps) t = Open(s);
      if (t) {
        t->crashed = true;
        t->crashCause = cause;
        Complete(t);
      }
      crashed_ = true;
      hasCrash_ = true;
      crashCause_ = cause;
      crashPoint_ = s.position;
    }
    lastVelocity_ = s.velocity;
    lastPaved_ = s.wheelsPaved;
    return;
  }
  if (crashed_) {
    // Put back on the runway after the crash: as at the start of a flight.
    crashed_ = false;
    onGround_ = true;
    airborne_ = 0;
    leftGround_ = false;
    rollPaved_ = true;
    excursion_ = 0.0f;
  }
  const bool contact = s.wheelClearance < ContactClearance;
  if (contact) {
    if (!onGround_) {
      if (Touchdown* t = Active()) {
        // Back on the ground before climbing away: a bounce, however long it lasted.
        if (leftGround_) {
          ++t->bounces;
          t->bounceHeight = std::max(t->bounceHeight, static_cast<float>(excursion_ * MetresPerUnit));
        }
      } else if (airborne_ >= AirborneSteps) {
        Open(s);
      }
      onGround_ = true;
      airborne_ = 0;
      leftGround_ = false;
      rollPaved_ = false;
      excursion_ = 0.0f;
    }
    rollPaved_ = rollPaved_ || s.wheelsPaved;
    if (Touchdown* t = Active()) {
      const double ground = std::hypot(s.velocity.x, s.velocity.z);
      t->rollDistance = static_cast<float>(t->rollDistance + ground * MetresPerUnit);
      t->onPavement = t->onPavement && s.wheelsPaved;
      if (ground < 0.0001) {
        t->stopped = true;
        Complete(t);
      }
    }
  } else {
    onGround_ = false;
    ++airborne_;
    if (s.wheelClearance > LeftGroundClearance) leftGround_ = true;
    excursion_ = std::max(excursion_, s.wheelClearance);
    if (airborne_ >= AirborneSteps) everAirborne_ = true;
    // Climbed away: a touch and go.
    if (s.wheelClearance > ClimbedAwayClearance)
      if (Touchdown* t = Active()) Complete(t);
  }
  lastVelocity_ = s.velocity;
  lastPaved_ = s.wheelsPaved;
}

void Analyzer::Finish() {
  if (Touchdown* t = Active()) Complete(t);
}

}  // namespace landing
