// The record of one flight: the track, the lesson's checkpoints with the times they were passed,
// and the landing analysis. Storage is sized when the flight begins; a step allocates nothing.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "lessons/aims.h"
#include "lessons/landing_analysis.h"
#include "quillon_types.h"

class cAP;
struct Lesson;

namespace flightlog {

struct TrackPoint {
  float x, y, z;
  float height;       // above the ground
  std::int32_t step;  // since the flight began
};

struct CheckpointMark {
  D3DXVECTOR3 position{};  // as the lesson placed it (a touch point before it rises)
  std::int32_t kind = 0;
  float heightAboveGround = 0.0f;
  std::int64_t passedStep = -1;  // -1: not passed
};

enum class FlightEnd : std::uint8_t { Running, LessonPassed, Escape, Restart, Crash };

class FlightLog {
 public:
  // Points kept of the track; when full, every other one is dropped and the spacing doubles, so
  // that a flight of any length fits.
  static constexpr int TrackCapacity = 8192;
  static constexpr int FirstSpacing = 16;  // steps between points, 1/16 s

  FlightLog();

  // lesson == nullptr: free flight. Copies what the debrief shows of the lesson.
  void Begin(std::int32_t lessonIndex, const Lesson* lesson, float groundAtCheckpoint(float x, float z));
  // One step as the aircraft stands after it, with the lesson's current checkpoint index and the
  // flaps (radians, as the aircraft holds them) for the aims.
  void Step(const landing::StepSample& s, float groundHeight, std::int32_t checkpointIndex,
            float flap = 0.0f);
  // The checkpoint `index` passed in the step just recorded.
  void MarkPassed(std::int32_t index);
  void Finish(FlightEnd end);

  bool Running() const { return running_; }
  std::int32_t LessonIndex() const { return lessonIndex_; }
  const std::string& Title() const { return title_; }
  std::int64_t Steps() const { return steps_; }
  FlightEnd End() const { return end_; }
  int TrackCount() const { return trackCount_; }
  const TrackPoint& Track(int i) const { return track_[static_cast<std::size_t>(i)]; }
  const std::vector<CheckpointMark>& Checkpoints() const { return checkpoints_; }
  int CheckpointsPassed() const;
  const landing::Analyzer& Landing() const { return analyzer_; }
  // The lesson's aims as flown so far (none in free flight), and what they read in the last step.
  const aims::Tracker& Aims() const { return aims_; }
  const aims::Situation& LastSituation() const { return situation_; }
  // The checkpoints passed when the last step was recorded.
  std::int32_t Passed() const { return lastCheckpoint_; }
  // The lesson lands: it has a Stop checkpoint, or a Touch one and the wheels touched.
  bool Lands() const;
  // The lesson's score (aims::LessonScore) for the flight as it stands.
  std::int32_t LessonScore() const;
  // Worth a debrief: the aircraft was in the air for two seconds, touched down or crashed.
  bool WorthDebrief() const;

 private:
  void Append(const landing::StepSample& s, float groundHeight);

  std::vector<TrackPoint> track_;  // TrackCapacity, allocated once
  int trackCount_ = 0;
  int spacing_ = FirstSpacing;
  std::vector<CheckpointMark> checkpoints_;
  std::string title_;
  std::int32_t lessonIndex_ = -1;
  std::int32_t lastCheckpoint_ = 0;
  std::int64_t steps_ = 0;
  bool running_ = false;
  FlightEnd end_ = FlightEnd::Running;
  landing::Analyzer analyzer_;
  std::vector<aims::Aim> aimList_;
  aims::Tracker aims_;
  aims::Situation situation_{};
  landing::StepSample last_{};
  float lastGround_ = 0.0f;
};

// What the analysis reads of the aircraft: its state after the step and the ground under its wheels.
landing::StepSample SampleAircraft(const cAP& ap);

}  // namespace flightlog
