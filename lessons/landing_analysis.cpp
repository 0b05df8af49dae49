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

std::array<float, FaultCount> Penalties(const Touchdown& t) {
  std::array<float, FaultCount> p{};
  auto at = [&](Fault f) -> float& { return p[static_cast<std::size_t>(f)]; };
  if (t.crashed) {
    at(Fault::Crash) = 100.0f;
    return p;
  }
  // Sink rate: nothing up to 0.75 m/s (the wheels touch without a sound), 12 points per m/s above.
  const float sink = 12.0f * std::max(0.0f, t.sinkRate - 0.75f);
  at(t.sinkRate > 3.0f ? Fault::Hard : Fault::Firm) = sink;
  at(Fault::Bounced) = 15.0f * static_cast<float>(std::max(0, t.bounces));
  at(Fault::Banked) = 2.0f * std::max(0.0f, std::fabs(t.bank) - 3.0f);
  at(Fault::NoseLow) = 2.0f * std::max(0.0f, -t.pitch - 2.0f);
  at(Fault::NoseHigh) = 2.0f * std::max(0.0f, t.pitch - 12.0f);
  at(Fault::OffCentreLine) = std::min(30.0f, 1.5f * std::max(0.0f, t.centreLineOffset - 1.5f));
  at(Fault::OffPavement) = t.onPavement ? 0.0f : 25.0f;
  at(Fault::Long) = t.runway >= 0 ? std::min(20.0f, 0.05f * std::max(0.0f, t.fromThreshold - 300.0f)) : 0.0f;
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
      case Fault::NoseLow:
        return t.pitch < -3.0f;
      case Fault::Long:
        return t.fromThreshold > 450.0f && v > 0.0f;
      default:
        return v > 0.0f;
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
    case Fault::Hard:
      return "هبوط قاس";
    case Fault::Firm:
      return "هبوط خشن";
    case Fault::Bounced:
      return "ارتدت الطائرة عن المدرج";
    case Fault::OffPavement:
      return "خرجت العجلات عن المدرج";
    case Fault::OffCentreLine:
      return "بعيد عن خط المنتصف";
    case Fault::Banked:
      return "الجناحان مائلان عند الملامسة";
    case Fault::NoseLow:
      return "المقدمة منخفضة عند الملامسة";
    case Fault::NoseHigh:
      return "المقدمة مرتفعة أكثر من اللازم";
    case Fault::Long:
      return "ملامسة متأخرة على المدرج";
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
  lastVelocity_ = {};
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
  t.bank = static_cast<float>(s.bank * Degrees);
  t.pitch = static_cast<float>(s.pitch * Degrees);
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
  if (t.runway < 0) t.centreLineOffset = static_cast<float>(NearStrip * MetresPerUnit);
  return &t;
}

void Analyzer::Complete(Touchdown* t) {
  t->complete = true;
  t->score = Score(*t);
}

void Analyzer::Step(const StepSample& s) {
  ++step_;
  if (s.crashed) {
    if (!crashed_) {
      Touchdown* t = Active();
      if (!t && airborne_ + 1 >= AirborneSteps) t = Open(s);
      if (t) {
        t->crashed = true;
        Complete(t);
      }
      crashed_ = true;
      hasCrash_ = true;
      crashPoint_ = s.position;
    }
    lastVelocity_ = s.velocity;
    return;
  }
  if (crashed_) {
    // Put back on the runway after the crash: as at the start of a flight.
    crashed_ = false;
    onGround_ = true;
    airborne_ = 0;
    leftGround_ = false;
  }
  const bool contact = s.wheelClearance < ContactClearance;
  if (contact) {
    if (!onGround_) {
      Touchdown* t = Active();
      if (t && airborne_ < AirborneSteps) {
        if (leftGround_) ++t->bounces;
      } else if (airborne_ >= AirborneSteps) {
        Open(s);
      }
      onGround_ = true;
      airborne_ = 0;
      leftGround_ = false;
    }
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
    if (airborne_ >= AirborneSteps) {
      everAirborne_ = true;
      if (Touchdown* t = Active()) Complete(t);  // in the air again for good: a touch and go
    }
  }
  lastVelocity_ = s.velocity;
}

void Analyzer::Finish() {
  if (Touchdown* t = Active()) Complete(t);
}

}  // namespace landing
