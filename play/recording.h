// A recorded flight: where it started (the lesson, the aircraft, the random state), the inputs of
// every step as runs of unchanged input, and where it ended. The flight model is deterministic, so
// running the same inputs from the same start ends in the same state, bit for bit. The file format
// is described in docs/flight-recorder.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "quillon_types.h"

class cAP;

namespace play {

// The version written in the header; a file of any other version is refused.
constexpr std::uint16_t FlightFileVersion = 1;
constexpr char FlightFileSuffix[] = ".kfr";

// The keys the flight steps read, in the order of their bits in StepInput::keys.
constexpr int RecordedKeyCount = 13;
extern const int RecordedKeys[RecordedKeyCount];

// StepInput::flags.
constexpr std::uint8_t StickActive = 1;   // elevator and aileron hold a stick's position
constexpr std::uint8_t ThrottleLow = 2;   // a throttle below half (or the trigger released)
constexpr std::uint8_t ThrottleHigh = 4;  // a throttle above half (or the trigger pulled)
constexpr std::uint8_t KnownFlags = StickActive | ThrottleLow | ThrottleHigh;

// What one step of a flight reads besides the simulation itself.
struct StepInput {
  std::uint16_t keys = 0;    // bit i: RecordedKeys[i] held as the step starts
  std::int8_t elevator = 0;  // stick pushed forward, -127..127 of its travel
  std::int8_t aileron = 0;   // stick to the right, -127..127
  std::uint8_t flags = 0;
  bool operator==(const StepInput&) const = default;
};

struct Run {
  std::uint32_t steps = 0;
  StepInput input;
};

// Everything the flight steps read and write, the aircraft's part and the lesson's.
struct AircraftState {
  D3DXVECTOR3 position{}, velocity{}, forward{}, up{}, right{};
  D3DXVECTOR3 cameraPosition{}, cameraVelocity{}, cameraUp{};
  float rollRate = 0, pitchRate = 0, yawRate = 0;
  float forwardSpeed = 0, sideSpeed = 0, upSpeed = 0, speed = 0;
  float elevator = 0, aileron = 0, flap = 0;
  float thrust = 0, turbineSpeed = 0, roarLevel = 0, lightLevel = 0;
  std::int32_t engineMode = 0, crashed = 0, crashCountdown = 0;
  float elevatorSign = -1;
};

struct CheckpointState {
  std::int32_t kind = 0;
  D3DXVECTOR3 position{};
};

struct FlightState {
  AircraftState aircraft;
  double random = 0;
  std::int32_t lessonMode = 0, lessonIndex = 0, checkpointIndex = 0, raiseCountdown = 0;
  std::vector<CheckpointState> checkpoints;  // the flown lesson's, as the steps change them
  std::uint32_t crashes = 0;                 // crashes since the start of the flight
};

struct Recording {
  std::int32_t mode = 0;        // Flight or FreeFlight
  std::int32_t lesson = 0;      // the lesson flown
  std::uint32_t lessonKey = 0;  // LessonKey of that lesson in the pack it was flown with
  std::int64_t startedAt = 0;   // seconds since 1970 (UTC)
  FlightState start, end;
  std::uint64_t steps = 0;  // the sum of the runs' steps
  std::vector<Run> runs;
};

// Bitwise equality: the replay must end in exactly the recorded state.
bool SameState(const FlightState& a, const FlightState& b);
// The first field in which two states differ, for messages; empty when they are the same.
std::string FirstDifference(const FlightState& a, const FlightState& b);

// The program's state as the flight steps see it, and back. Apply leaves the aircraft's hinge
// matrices matching the deflections.
FlightState CaptureState(std::int32_t lesson);
void ApplyState(const FlightState& state, std::int32_t lesson);

// Identifies a lesson of a pack: its title, the number of its checkpoints and where they stand on
// the map (the parts that flying it never changes).
std::uint32_t LessonKey(std::int32_t lesson);

// The file's bytes. Encode never fails; Decode refuses anything it did not write (another
// version, a damaged or cut file) and says why in a few words.
std::string EncodeFlight(const Recording& record);
bool DecodeFlight(std::string_view bytes, Recording* out, std::string* why);
// The file's checksum (CRC-32) of the given bytes, and the bytes with their length field and
// checksum made right (for the fuzz target, to reach past the checksum).
std::uint32_t FlightChecksum(std::string_view bytes);
std::string WithFlightChecksum(std::string bytes);

// Collects the inputs of a flight as runs. The storage is reserved once, for well over an hour
// of flight, so that adding a step never allocates.
class Recorder {
 public:
  Recorder();
  void Begin(std::int32_t mode, std::int32_t lesson);
  void Add(const StepInput& input) noexcept;
  // The record of the flight so far, ended with the state as it stands.
  Recording Finish(const FlightState& end) const;
  bool Active() const { return active_; }
  void Stop() { active_ = false; }
  std::uint64_t Steps() const { return steps_; }
  const FlightState& Start() const { return start_; }

 private:
  std::vector<Run> runs_;
  FlightState start_;
  std::int32_t mode_ = 0, lesson_ = 0;
  std::uint32_t lessonKey_ = 0;
  std::int64_t startedAt_ = 0;
  std::uint64_t steps_ = 0;
  bool active_ = false;
};

// Reads the inputs of a record back, step by step.
class Cursor {
 public:
  explicit Cursor(const std::vector<Run>* runs = nullptr) : runs_(runs) {}
  bool Done() const { return !runs_ || run_ >= runs_->size(); }
  StepInput Next();
  std::uint64_t StepsDone() const { return done_; }

 private:
  const std::vector<Run>* runs_;
  std::size_t run_ = 0;
  std::uint32_t inRun_ = 0;
  std::uint64_t done_ = 0;
};

}  // namespace play
