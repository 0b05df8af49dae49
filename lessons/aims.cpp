#include "lessons/aims.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "lessons/landing_analysis.h"

namespace aims {
namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double Degrees = 180.0 / Pi;
constexpr double MetresPerStep = landing::MetresPerUnit * landing::StepsPerSecond;  // units/step to m/s
constexpr std::size_t KindCount = static_cast<std::size_t>(Kind::Count);

// The final: lined up within 30 degrees, within 40 units of the centre line, up to 400 units out.
constexpr double FinalCosine = 0.8660254037844387;
constexpr double FinalAcross = 40.0;
constexpr double FinalReach = 400.0;
// The glide path is followed while descending from 300 units out to 50 (the last 350 m and the
// flare are the learner's own, and seen from there the path's angle changes fastest).
constexpr double GlideNearest = 50.0, GlideFurthest = 300.0;
// Descending: sinking by more than half a metre a second (a go-around is not an approach).
constexpr double DescendingSink = 0.5;
// An aim read on the final counts over its last 200 units (1.4 km).
constexpr double FinalAims = 200.0;
// The flaps should be down for the last 150 units once below 4 units (28 m) over the runway.
constexpr double FlapsFrom = 150.0, FlapsBelow = 4.0;
// At rest: wheels on the ground and slower than half a metre a second.
constexpr double RestSpeed = 0.5;

struct KindTexts {
  const char* name;
  const char* unit;
  const char* below;
  const char* above;
};
const KindTexts Texts[KindCount] = {
    {"الارتفاع عن الأرض", "م", "أنت منخفض — ارفع المقدمة قليلاً", "أنت مرتفع — أنزل المقدمة قليلاً"},
    {"الارتفاع عن سطح البحر", "م", "أنت منخفض — ارفع المقدمة قليلاً", "أنت مرتفع — أنزل المقدمة قليلاً"},
    {"السرعة", "م/ث", "السرعة منخفضة — زد القوة", "السرعة عالية — خفّف القوة"},
    {"ميل الجناحين", "°", "خفّف الميل", "خفّف الميل"},
    {"الاتجاه", "°", "انحرفت يساراً — عد يميناً قليلاً", "انحرفت يميناً — عد يساراً قليلاً"},
    {"السرعة العمودية", "م/ث", "تهبط بسرعة — ارفع المقدمة قليلاً", "تصعد بسرعة — أنزل المقدمة قليلاً"},
    {"مسار الهبوط", "°", "أنت أخفض من المسار — ارفع المقدمة قليلاً",
     "أنت أعلى من المسار — أنزل المقدمة قليلاً"},
    {"القلابات قبل الملامسة", "°", "أنزل القلابات للهبوط", "أنزل القلابات للهبوط"},
    {"التوقف على المدرج", "", "توقف على المدرج", "توقف على المدرج"},
};
const char* const DefaultPraise = "أحسنت، أداء ممتاز";

const KindTexts& TextsOf(Kind k) { return Texts[std::min(static_cast<std::size_t>(k), KindCount - 1)]; }

double WrapDegrees(double d) {
  d = std::fmod(d, 360.0);
  if (d > 180.0) d -= 360.0;
  if (d <= -180.0) d += 360.0;
  return d;
}

double Outside(double value, double low, double high) {
  if (value < low) return value - low;
  if (value > high) return value - high;
  return 0.0;
}

}  // namespace

double SpeedMetresPerSecond(const Situation& s) {
  const D3DXVECTOR3& v = s.velocity;
  return std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z) * MetresPerStep;
}

double ClimbMetresPerSecond(const Situation& s) { return double(s.velocity.y) * MetresPerStep; }

double HeadingDegrees(const Situation& s) {
  const double h = std::atan2(double(s.velocity.x), double(s.velocity.z)) * Degrees;
  return h < 0.0 ? h + 360.0 : h;
}

Final FinalTo(const Situation& s, double touchdownMetres) {
  Final best;
  const double vx = s.velocity.x, vz = s.velocity.z;
  const double v = std::hypot(vx, vz);
  if (v <= 1e-6 || s.crashed) return best;
  const double touchdown = touchdownMetres / landing::MetresPerUnit;
  for (const landing::Runway& r : landing::Runways()) {
    const double length = std::hypot(double(r.to.x) - r.from.x, double(r.to.z) - r.from.z);
    if (length <= 0.0) continue;
    for (int way = 0; way < 2; ++way) {
      // From the threshold the aircraft comes to, along the strip.
      const D3DXVECTOR3& thr = way == 0 ? r.from : r.to;
      const D3DXVECTOR3& end = way == 0 ? r.to : r.from;
      const double dx = (double(end.x) - thr.x) / length, dz = (double(end.z) - thr.z) / length;
      const double cosine = (vx * dx + vz * dz) / v;
      if (cosine < FinalCosine) continue;
      const double px = double(s.position.x) - thr.x, pz = double(s.position.z) - thr.z;
      const double along = px * dx + pz * dz;
      const double across = px * dz - pz * dx;
      const double toGo = touchdown - along;
      if (toGo <= 0.0 || toGo > FinalReach || std::fabs(across) > FinalAcross) continue;
      if (best.on && toGo >= best.toGo) continue;
      best.on = true;
      best.toGo = toGo;
      best.across = across;
      best.above = double(s.position.y) - 0.14 - thr.y;
      best.angle = std::atan2(best.above, toGo) * Degrees;
      best.offTrack = std::acos(std::min(1.0, cosine)) * Degrees;
    }
  }
  return best;
}

Reading Read(const Aim& aim, const Situation& s) { return Read(aim, s, FinalTo(s, DefaultTouchdownMetres)); }

Reading Read(const Aim& aim, const Situation& s, const Final& final) {
  Reading r;
  r.applies = !s.crashed;
  switch (aim.kind) {
    case Kind::Height:
      r.value = double(s.heightAboveGround) * landing::MetresPerUnit;
      break;
    case Kind::Altitude:
      r.value = double(s.position.y) * landing::MetresPerUnit;
      break;
    case Kind::Speed:
      r.value = SpeedMetresPerSecond(s);
      break;
    case Kind::Bank:
      r.value = double(s.bank) * Degrees;
      break;
    case Kind::Heading:
      r.applies = r.applies && std::hypot(double(s.velocity.x), double(s.velocity.z)) * MetresPerStep > 2.0;
      r.value = WrapDegrees(HeadingDegrees(s) - aim.reference);
      break;
    case Kind::Climb:
      r.value = ClimbMetresPerSecond(s);
      break;
    case Kind::Glide: {
      const Final f = aim.reference == DefaultTouchdownMetres ? final : FinalTo(s, aim.reference);
      r.applies = r.applies && f.Established() && f.toGo >= GlideNearest && f.toGo <= GlideFurthest &&
                  -ClimbMetresPerSecond(s) > DescendingSink;
      r.value = f.angle - GlideDegrees;
      break;
    }
    case Kind::Flaps: {
      const Final& f = final;
      r.applies = r.applies && f.Established() && f.toGo <= FlapsFrom && f.above < FlapsBelow &&
                  s.wheelClearance > 0.05f && -ClimbMetresPerSecond(s) > DescendingSink;
      r.value = -double(s.flap) * Degrees;
      break;
    }
    case Kind::Stopped:
      r.applies = r.applies && s.wheelClearance < 0.05f && SpeedMetresPerSecond(s) < RestSpeed;
      r.value = s.wheelsPaved ? 1.0 : 0.0;
      r.deviation = s.wheelsPaved ? 0.0 : -1.0;
      return r;
    case Kind::Count:
      r.applies = false;
      return r;
  }
  r.deviation = Outside(r.value, aim.low, aim.high);
  if (aim.onFinal && r.applies)
    r.applies = final.Established() && final.toGo <= FinalAims && s.wheelClearance > 0.05f;
  return r;
}

const char* UnitOf(Kind kind) { return TextsOf(kind).unit; }
const char* NameOf(Kind kind) { return TextsOf(kind).name; }

const std::string& DefaultPrompt(Kind kind, bool above) {
  static const std::array<std::array<std::string, 2>, KindCount> defaults = [] {
    std::array<std::array<std::string, 2>, KindCount> d;
    for (std::size_t k = 0; k < KindCount; ++k) d[k] = {Texts[k].below, Texts[k].above};
    return d;
  }();
  return defaults[std::min(static_cast<std::size_t>(kind), KindCount - 1)][above ? 1 : 0];
}

const std::string& PromptBelow(const Aim& aim) {
  return aim.promptLow.empty() ? DefaultPrompt(aim.kind, false) : aim.promptLow;
}

const std::string& PromptAbove(const Aim& aim) {
  return aim.promptHigh.empty() ? DefaultPrompt(aim.kind, true) : aim.promptHigh;
}

const std::string& Praise(const Aim& aim) {
  static const std::string fallback(DefaultPraise);
  return aim.praise.empty() ? fallback : aim.praise;
}

bool Met(const Aim& aim, const Grade& grade) {
  if (aim.kind == Kind::Stopped) return grade.steps > 0 && grade.inside > 0;
  return grade.steps > 0 && grade.Share() >= MetShare;
}

std::int32_t AimScore(const Aim& aim, const Grade& grade) {
  if (aim.kind == Kind::Stopped) return Met(aim, grade) ? 100 : 0;
  return static_cast<std::int32_t>(std::lround(100.0 * grade.Share()));
}

void Tracker::Begin(const std::vector<Aim>* aims) {
  aims_ = aims && !aims->empty() ? aims : nullptr;
  const std::size_t n = Count();
  grades_.assign(n, Grade{});
  current_.assign(n, Reading{});
  active_.assign(n, 0);
  missed_.clear();
  missed_.reserve(MissedRuns);
  outside_ = false;
  passed_ = 0;
}

void Tracker::Step(const Situation& s, std::int32_t passed, std::int64_t step) {
  if (!aims_ || !Sampled(step)) return;
  passed_ = passed;
  final_ = FinalTo(s, DefaultTouchdownMetres);
  bool outside = false;
  for (std::size_t i = 0; i < aims_->size(); ++i) {
    const Aim& aim = (*aims_)[i];
    Grade& g = grades_[i];
    if (aim.to >= 0 && passed >= aim.to && g.legFlown) g.legDone = true;
    active_[i] = InLeg(aim, passed) ? 1 : 0;
    if (!active_[i]) {
      current_[i] = Reading{};
      continue;
    }
    g.legFlown = true;
    const Reading r = Read(aim, s, final_);
    current_[i] = r;
    if (!r.applies) continue;
    g.steps += SampleSteps;
    if (r.deviation == 0.0) {
      g.inside += SampleSteps;
      continue;
    }
    outside = true;
    if (std::fabs(r.deviation) > std::fabs(g.worst) || g.worstStep < 0) {
      g.worst = r.deviation;
      g.worstAt = s.position;
      g.worstStep = step;
    }
  }
  if (outside) {
    // The reading stands for the steps since the one before.
    const std::int64_t first = step - SampleSteps + 1;
    // A run that goes on, or with no room left for another, reaches on to this step.
    const bool goesOn = outside_ && !missed_.empty() && missed_.back().last == first - 1;
    if (goesOn || missed_.size() == MissedRuns)
      missed_.back().last = step;
    else
      missed_.push_back({first, step});
  }
  outside_ = outside;
}

void Tracker::Finish(std::int32_t passed, bool lessonPassed) {
  if (!aims_) return;
  for (std::size_t i = 0; i < aims_->size(); ++i) {
    const Aim& aim = (*aims_)[i];
    Grade& g = grades_[i];
    if (!g.legFlown && !(lessonPassed && aim.from <= passed)) continue;
    g.legFlown = true;
    if (lessonPassed || (aim.to >= 0 && passed >= aim.to)) g.legDone = true;
  }
}

bool Tracker::MissedBetween(std::int64_t after, std::int64_t upTo) const {
  // The first run that ends after `after`: missed when it begins by `upTo`.
  const auto it = std::upper_bound(missed_.begin(), missed_.end(), after,
                                   [](std::int64_t s, const Run& r) { return s < r.last; });
  return it != missed_.end() && it->first <= upTo;
}

std::int32_t LessonScore(const Tracker& aims, bool lands, std::int32_t landingScore, std::int32_t passed,
                         std::int32_t checkpoints, bool crashed) {
  if (crashed) return 0;
  double sum = 0.0;
  int graded = 0;
  for (std::size_t i = 0; i < aims.Count(); ++i) {
    const Aim& aim = aims.AimAt(i);
    const Grade& g = aims.GradeAt(i);
    if (!g.Graded(aim.kind)) continue;
    sum += AimScore(aim, g);
    ++graded;
  }
  const double landing = std::max(0, landingScore);
  double score = 100.0;
  if (graded > 0 && lands)
    score = 0.6 * (sum / graded) + 0.4 * landing;
  else if (graded > 0)
    score = sum / graded;
  else if (lands)
    score = landing;
  if (checkpoints > 0) score *= std::clamp(static_cast<double>(passed) / checkpoints, 0.0, 1.0);
  return static_cast<std::int32_t>(std::lround(std::clamp(score, 0.0, 100.0)));
}

}  // namespace aims
