#include "lessons/flight_log.h"

#include <algorithm>
#include <cmath>

#include "aircraft/cAP.h"
#include "lessons/modLessons.h"
#include "world/cLandScape.h"

namespace flightlog {

FlightLog::FlightLog() { track_.resize(TrackCapacity); }

void FlightLog::Begin(std::int32_t lessonIndex, const Lesson* lesson, float groundAt(float x, float z)) {
  running_ = true;
  end_ = FlightEnd::Running;
  lessonIndex_ = lesson ? lessonIndex : -1;
  title_ = lesson ? lesson->title : std::string();
  trackCount_ = 0;
  spacing_ = FirstSpacing;
  steps_ = 0;
  lastCheckpoint_ = 0;
  checkpoints_.clear();
  if (lesson) {
    const std::size_t n = std::min(lesson->positions.size(), lesson->kinds.size());
    checkpoints_.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
      CheckpointMark m;
      m.position = lesson->positions[i];
      m.kind = lesson->kinds[i];
      // A touch point that has risen for the climb back shows where it was touched.
      if (m.kind == TouchClimb) {
        m.position.y -= 20.0f;
        m.kind = Touch;
      }
      m.heightAboveGround = m.position.y - groundAt(m.position.x, m.position.z);
      checkpoints_.push_back(m);
    }
  }
  analyzer_.Begin();
  if (lesson)
    aimList_ = lesson->aims;
  else
    aimList_.clear();
  aims_.Begin(lesson ? &aimList_ : nullptr);
  situation_ = aims::Situation{};
}

void FlightLog::Append(const landing::StepSample& s, float groundHeight) {
  if (trackCount_ == TrackCapacity) {
    for (std::size_t i = 0; i < TrackCapacity / 2; ++i) track_[i] = track_[2 * i];
    trackCount_ = TrackCapacity / 2;
    spacing_ *= 2;
  }
  track_[static_cast<std::size_t>(trackCount_++)] = {s.position.x, s.position.y, s.position.z,
                                                     s.position.y - groundHeight,
                                                     static_cast<std::int32_t>(steps_)};
}

void FlightLog::Step(const landing::StepSample& s, float groundHeight, std::int32_t checkpointIndex,
                     float flap) {
  if (!running_) return;
  ++steps_;
  analyzer_.Step(s);
  if (checkpointIndex > lastCheckpoint_) {
    for (std::int32_t i = lastCheckpoint_; i < checkpointIndex; ++i) MarkPassed(i);
  }
  lastCheckpoint_ = checkpointIndex;
  situation_ = {s.position,       s.velocity,    s.position.y - groundHeight,
                s.wheelClearance, s.wheelsPaved, s.bank,
                s.pitch,          flap,          s.crashed};
  aims_.Step(situation_, checkpointIndex, steps_);
  if (steps_ == 1 || steps_ % spacing_ == 0) Append(s, groundHeight);
  last_ = s;
  lastGround_ = groundHeight;
}

void FlightLog::MarkPassed(std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= checkpoints_.size()) return;
  CheckpointMark& m = checkpoints_[static_cast<std::size_t>(index)];
  if (m.passedStep < 0) m.passedStep = steps_;
}

void FlightLog::Finish(FlightEnd end) {
  if (!running_) return;
  // The last position belongs to the track whatever the spacing.
  if (steps_ > 0 && (trackCount_ == 0 || track_[static_cast<std::size_t>(trackCount_ - 1)].step != steps_))
    Append(last_, lastGround_);
  analyzer_.Finish();
  running_ = false;
  end_ = end;
  aims_.Finish(
      end == FlightEnd::LessonPassed ? static_cast<std::int32_t>(checkpoints_.size()) : lastCheckpoint_,
      end == FlightEnd::LessonPassed);
}

bool FlightLog::Lands() const {
  // A stop is a landing; a touch is one where the wheels met the runway.
  return std::any_of(checkpoints_.begin(), checkpoints_.end(), [&](const CheckpointMark& m) {
    return m.kind == Stop || ((m.kind == Touch || m.kind == TouchClimb) && analyzer_.Count() > 0);
  });
}

std::int32_t FlightLog::LessonScore() const {
  const landing::Touchdown* last = analyzer_.Last();
  const bool crashed = end_ == FlightEnd::Crash || analyzer_.CrashPoint() != nullptr;
  return aims::LessonScore(aims_, Lands(), last ? last->score : -1, CheckpointsPassed(),
                           static_cast<std::int32_t>(checkpoints_.size()), crashed);
}

int FlightLog::CheckpointsPassed() const {
  return static_cast<int>(std::count_if(checkpoints_.begin(), checkpoints_.end(),
                                        [](const CheckpointMark& m) { return m.passedStep >= 0; }));
}

bool FlightLog::WorthDebrief() const {
  return analyzer_.EverAirborne() || analyzer_.Count() > 0 || end_ == FlightEnd::Crash ||
         end_ == FlightEnd::LessonPassed;
}

landing::StepSample SampleAircraft(const cAP& ap) {
  landing::StepSample s;
  s.position = ap.position;
  s.velocity = ap.velocity;
  s.crashed = ap.crashed != 0;
  // The wheels where the gear puts them: the mains 0.14 below, 0.2 to each side and 0.1 behind the
  // centre, the nose wheel 0.6 ahead.
  const D3DXVECTOR3 &p = ap.position, &u = ap.up, &r = ap.right, &f = ap.forward;
  const float wheels[3][3] = {{-0.14f, -0.2f, -0.1f}, {-0.14f, 0.2f, -0.1f}, {-0.14f, 0.0f, 0.6f}};
  float lowest = 1e30f;
  bool paved = true;
  for (const auto& w : wheels) {
    const float x = p.x + u.x * w[0] + r.x * w[1] + f.x * w[2];
    const float y = p.y + u.y * w[0] + r.y * w[1] + f.y * w[2];
    const float z = p.z + u.z * w[0] + r.z * w[1] + f.z * w[2];
    lowest = std::min(lowest, y - Land().GetHeight(x, z));
    paved = paved && landing::OnPavement(x, z);
  }
  s.wheelClearance = lowest;
  s.wheelsPaved = paved;
  // Water is where the land's height is 0 (heights come in steps of 0.2).
  s.water = Land().GetHeight(p.x, p.z) < 0.1f;
  s.bank = std::asin(std::clamp(-ap.right.y, -1.0f, 1.0f));
  s.pitch = std::asin(std::clamp(ap.forward.y, -1.0f, 1.0f));
  return s;
}

}  // namespace flightlog
