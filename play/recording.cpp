#include "play/recording.h"

#include <array>
#include <bit>
#include <cstring>
#include <ctime>
#include <utility>

#include "aircraft/cAP.h"
#include "base/frame_state.h"
#include "base/modCtrl.h"
#include "base/modUtil.h"
#include "lessons/modLessons.h"

namespace play {

const int RecordedKeys[RecordedKeyCount] = {vk::Escape, vk::Return, vk::Key1, vk::Key2, vk::Key3,
                                            vk::Key0,   vk::KeyI,   vk::Up,   vk::Down, vk::Left,
                                            vk::Right,  vk::Home,   vk::End};

namespace {

constexpr char Magic[8] = {'K', 'O', 'R', 'V', 'E', 'L', 'F', 'R'};
constexpr std::size_t HeaderBytes = 16;  // magic, version, reserved, body length
// Nothing a player flies comes near these; they bound what a damaged file can make the reader do.
constexpr std::uint32_t MaxCheckpoints = 4096;
constexpr std::size_t MaxFileBytes = 64u << 20;
// Room for the runs of well over an hour of flight (see docs/flight-recorder.md).
constexpr std::size_t ReservedRuns = 1u << 17;

// Every field of a state, named, in the order of the file.
template <class State, class F>
void AircraftFields(State& a, F&& f) {
  auto vec = [&](const char* name, auto& v) {
    f(name, v.x);
    f(name, v.y);
    f(name, v.z);
  };
  vec("position", a.position);
  vec("velocity", a.velocity);
  vec("forward", a.forward);
  vec("up", a.up);
  vec("right", a.right);
  vec("camera position", a.cameraPosition);
  vec("camera velocity", a.cameraVelocity);
  vec("camera up", a.cameraUp);
  f("roll rate", a.rollRate);
  f("pitch rate", a.pitchRate);
  f("yaw rate", a.yawRate);
  f("forward speed", a.forwardSpeed);
  f("side speed", a.sideSpeed);
  f("up speed", a.upSpeed);
  f("speed", a.speed);
  f("elevator", a.elevator);
  f("aileron", a.aileron);
  f("flap", a.flap);
  f("thrust", a.thrust);
  f("turbine speed", a.turbineSpeed);
  f("roar level", a.roarLevel);
  f("light level", a.lightLevel);
  f("engine mode", a.engineMode);
  f("crashed", a.crashed);
  f("crash countdown", a.crashCountdown);
  f("elevator sign", a.elevatorSign);
}

template <class State, class F>
void ScalarFields(State& s, F&& f) {
  AircraftFields(s.aircraft, f);
  f("random state", s.random);
  f("lesson mode", s.lessonMode);
  f("lesson", s.lessonIndex);
  f("checkpoint", s.checkpointIndex);
  f("raise countdown", s.raiseCountdown);
  f("crashes", s.crashes);
}

template <class T>
std::uint64_t Bits(T v) {
  if constexpr (sizeof(T) == 8) {
    return std::bit_cast<std::uint64_t>(v);
  } else if constexpr (sizeof(T) == 4) {
    return std::bit_cast<std::uint32_t>(v);
  } else if constexpr (sizeof(T) == 2) {
    return std::bit_cast<std::uint16_t>(v);
  } else {
    return std::bit_cast<std::uint8_t>(v);
  }
}

std::uint32_t Crc32(std::string_view bytes) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

class Writer {
 public:
  explicit Writer(std::string* out) : out_(out) {}
  template <class T>
  void Put(T v) {
    std::uint64_t b = Bits(v);
    for (std::size_t i = 0; i < sizeof(T); ++i, b >>= 8) out_->push_back(static_cast<char>(b & 0xFF));
  }
  void Byte(std::uint8_t b) { out_->push_back(static_cast<char>(b)); }
  void Varint(std::uint32_t v) {
    while (v >= 0x80) {
      Byte(static_cast<std::uint8_t>(v | 0x80));
      v >>= 7;
    }
    Byte(static_cast<std::uint8_t>(v));
  }

 private:
  std::string* out_;
};

class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  template <class T>
  bool Get(T* v) {
    if (bytes_.size() - pos_ < sizeof(T)) return false;
    std::uint64_t b = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
      b |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes_[pos_ + i])) << (8 * i);
    pos_ += sizeof(T);
    if constexpr (sizeof(T) == 8) {
      *v = std::bit_cast<T>(b);
    } else if constexpr (sizeof(T) == 4) {
      *v = std::bit_cast<T>(static_cast<std::uint32_t>(b));
    } else if constexpr (sizeof(T) == 2) {
      *v = std::bit_cast<T>(static_cast<std::uint16_t>(b));
    } else {
      *v = std::bit_cast<T>(static_cast<std::uint8_t>(b));
    }
    return true;
  }
  bool Varint(std::uint32_t* v) {
    std::uint64_t r = 0;
    for (int shift = 0; shift < 35; shift += 7) {
      std::uint8_t b;
      if (!Get(&b)) return false;
      r |= static_cast<std::uint64_t>(b & 0x7F) << shift;
      if (!(b & 0x80)) {
        if (r > 0xFFFFFFFFu) return false;
        *v = static_cast<std::uint32_t>(r);
        return true;
      }
    }
    return false;
  }
  std::size_t Left() const { return bytes_.size() - pos_; }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

void PutState(Writer& w, const FlightState& s) {
  ScalarFields(s, [&](const char*, auto v) { w.Put(v); });
  w.Put(static_cast<std::uint32_t>(s.checkpoints.size()));
  for (const CheckpointState& c : s.checkpoints) {
    w.Put(c.kind);
    w.Put(c.position.x);
    w.Put(c.position.y);
    w.Put(c.position.z);
  }
}

bool GetState(Reader& r, FlightState* s) {
  bool ok = true;
  ScalarFields(*s, [&](const char*, auto& v) { ok = ok && r.Get(&v); });
  std::uint32_t n = 0;
  if (!ok || !r.Get(&n) || n > MaxCheckpoints || r.Left() < std::size_t{n} * 16) return false;
  s->checkpoints.resize(n);
  for (CheckpointState& c : s->checkpoints)
    if (!r.Get(&c.kind) || !r.Get(&c.position.x) || !r.Get(&c.position.y) || !r.Get(&c.position.z))
      return false;
  return true;
}

// A run is its length, a byte naming the fields that differ from the run before, and those fields.
enum : std::uint8_t { KeysChanged = 1, ElevatorChanged = 2, AileronChanged = 4, FlagsChanged = 8 };

void PutRuns(Writer& w, const std::vector<Run>& runs) {
  StepInput before;
  for (const Run& run : runs) {
    const StepInput& in = run.input;
    const std::uint8_t mask =
        (in.keys != before.keys ? KeysChanged : 0) | (in.elevator != before.elevator ? ElevatorChanged : 0) |
        (in.aileron != before.aileron ? AileronChanged : 0) | (in.flags != before.flags ? FlagsChanged : 0);
    w.Varint(run.steps);
    w.Byte(mask);
    if (mask & KeysChanged) w.Put(in.keys);
    if (mask & ElevatorChanged) w.Put(in.elevator);
    if (mask & AileronChanged) w.Put(in.aileron);
    if (mask & FlagsChanged) w.Put(in.flags);
    before = in;
  }
}

bool GetRuns(Reader& r, std::uint32_t count, std::uint64_t steps, std::vector<Run>* runs) {
  // Each run takes at least two bytes: a count beyond that is a damaged file, not a reason to
  // reserve memory for it.
  if (r.Left() / 2 < count) return false;
  runs->clear();
  runs->reserve(count);
  StepInput in;
  std::uint64_t total = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    Run run;
    std::uint8_t mask = 0;
    if (!r.Varint(&run.steps) || run.steps == 0 || !r.Get(&mask)) return false;
    if (mask & ~(KeysChanged | ElevatorChanged | AileronChanged | FlagsChanged)) return false;
    if ((mask & KeysChanged) && !r.Get(&in.keys)) return false;
    if ((mask & ElevatorChanged) && !r.Get(&in.elevator)) return false;
    if ((mask & AileronChanged) && !r.Get(&in.aileron)) return false;
    if ((mask & FlagsChanged) && !r.Get(&in.flags)) return false;
    if (in.keys >> RecordedKeyCount || (in.flags & ~KnownFlags)) return false;
    if (in.elevator < -127 || in.aileron < -127) return false;
    run.input = in;
    runs->push_back(run);
    total += run.steps;
  }
  return total == steps;
}

}  // namespace

std::uint32_t FlightChecksum(std::string_view bytes) { return Crc32(bytes); }

std::string WithFlightChecksum(std::string bytes) {
  if (bytes.size() < HeaderBytes + 4) return bytes;
  bytes.resize(bytes.size() - 4);
  const auto body = static_cast<std::uint32_t>(bytes.size() - HeaderBytes);
  for (int i = 0; i < 4; ++i) bytes[12 + i] = static_cast<char>((body >> (8 * i)) & 0xFF);
  const std::uint32_t crc = Crc32(bytes);
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((crc >> (8 * i)) & 0xFF));
  return bytes;
}

bool SameState(const FlightState& a, const FlightState& b) { return FirstDifference(a, b).empty(); }

std::string FirstDifference(const FlightState& a, const FlightState& b) {
  std::vector<std::pair<const char*, std::uint64_t>> fa, fb;
  ScalarFields(a, [&](const char* name, auto v) { fa.emplace_back(name, Bits(v)); });
  ScalarFields(b, [&](const char* name, auto v) { fb.emplace_back(name, Bits(v)); });
  for (std::size_t i = 0; i < fa.size(); ++i)
    if (fa[i].second != fb[i].second) return fa[i].first;
  if (a.checkpoints.size() != b.checkpoints.size()) return "checkpoint count";
  for (std::size_t i = 0; i < a.checkpoints.size(); ++i) {
    const CheckpointState &x = a.checkpoints[i], &y = b.checkpoints[i];
    if (x.kind != y.kind || Bits(x.position.x) != Bits(y.position.x) ||
        Bits(x.position.y) != Bits(y.position.y) || Bits(x.position.z) != Bits(y.position.z))
      return "checkpoint " + std::to_string(i);
  }
  return {};
}

FlightState CaptureState(std::int32_t lesson) {
  FlightState s;
  const cAP& ap = AP();
  AircraftState& a = s.aircraft;
  a.position = ap.position, a.velocity = ap.velocity, a.forward = ap.forward, a.up = ap.up,
  a.right = ap.right;
  a.cameraPosition = CameraPosition, a.cameraVelocity = CameraVelocity, a.cameraUp = CameraUp;
  a.rollRate = ap.rollRate, a.pitchRate = ap.pitchRate, a.yawRate = ap.yawRate;
  a.forwardSpeed = ap.forwardSpeed, a.sideSpeed = ap.sideSpeed, a.upSpeed = ap.upSpeed, a.speed = ap.speed;
  a.elevator = ap.elevator, a.aileron = ap.aileron, a.flap = ap.flap;
  a.thrust = ap.thrust, a.turbineSpeed = ap.turbineSpeed, a.roarLevel = ap.roarLevel;
  a.lightLevel = ap.lightLevel;
  a.engineMode = ap.engineMode, a.crashed = ap.crashed, a.crashCountdown = ap.crashCountdown;
  a.elevatorSign = ElevatorSign;
  s.random = RandomState();
  s.lessonMode = LessonMode, s.lessonIndex = LessonIndex, s.checkpointIndex = CheckpointIndex;
  s.raiseCountdown = RaiseCountdown;
  if (lesson >= 0 && lesson < LessonCount) {
    const Lesson& l = Lessons[static_cast<std::size_t>(lesson)];
    for (std::size_t i = 0; i < l.kinds.size() && i < l.positions.size(); ++i)
      s.checkpoints.push_back({l.kinds[i], l.positions[i]});
  }
  return s;
}

void ApplyState(const FlightState& s, std::int32_t lesson) {
  cAP& ap = AP();
  const AircraftState& a = s.aircraft;
  ap.position = a.position, ap.velocity = a.velocity, ap.forward = a.forward, ap.up = a.up,
  ap.right = a.right;
  CameraPosition = a.cameraPosition, CameraVelocity = a.cameraVelocity, CameraUp = a.cameraUp;
  ap.rollRate = a.rollRate, ap.pitchRate = a.pitchRate, ap.yawRate = a.yawRate;
  ap.forwardSpeed = a.forwardSpeed, ap.sideSpeed = a.sideSpeed, ap.upSpeed = a.upSpeed, ap.speed = a.speed;
  ap.elevator = a.elevator, ap.aileron = a.aileron, ap.flap = a.flap;
  ap.thrust = a.thrust, ap.turbineSpeed = a.turbineSpeed, ap.roarLevel = a.roarLevel;
  ap.lightLevel = a.lightLevel;
  ap.engineMode = a.engineMode, ap.crashed = static_cast<std::int16_t>(a.crashed);
  ap.crashCountdown = a.crashCountdown;
  ElevatorSign = a.elevatorSign;
  // Moving by nothing recomputes the hinge transforms from the deflections just set.
  ap.MoveElevators(0.0f);
  ap.MoveAilerons(0.0f);
  ap.MoveFlaps(0.0f);
  SetRandomState(s.random);
  LessonMode = s.lessonMode, LessonIndex = s.lessonIndex, CheckpointIndex = s.checkpointIndex;
  RaiseCountdown = s.raiseCountdown;
  if (lesson >= 0 && lesson < LessonCount) {
    Lesson& l = Lessons[static_cast<std::size_t>(lesson)];
    if (l.kinds.size() == s.checkpoints.size() && l.positions.size() == s.checkpoints.size()) {
      for (std::size_t i = 0; i < s.checkpoints.size(); ++i) {
        l.kinds[i] = s.checkpoints[i].kind;
        l.positions[i] = s.checkpoints[i].position;
      }
    }
  }
}

std::uint32_t LessonKey(std::int32_t lesson) {
  if (lesson < 0 || lesson >= LessonCount) return 0;
  const Lesson& l = Lessons[static_cast<std::size_t>(lesson)];
  std::uint32_t h = 2166136261u;
  auto mix = [&h](std::uint32_t v) {
    for (int i = 0; i < 4; ++i, v >>= 8) h = (h ^ (v & 0xFF)) * 16777619u;
  };
  for (unsigned char c : l.title) h = (h ^ c) * 16777619u;
  mix(static_cast<std::uint32_t>(l.checkpointCount));
  for (const D3DXVECTOR3& p : l.positions) {
    mix(std::bit_cast<std::uint32_t>(p.x));
    mix(std::bit_cast<std::uint32_t>(p.z));
  }
  return h;
}

std::string EncodeFlight(const Recording& record) {
  std::string out(Magic, sizeof Magic);
  Writer w(&out);
  w.Put(FlightFileVersion);
  w.Put(std::uint16_t{0});
  w.Put(std::uint32_t{0});  // the body's length, filled in below
  w.Put(record.mode);
  w.Put(record.lesson);
  w.Put(record.lessonKey);
  w.Put(record.startedAt);
  w.Put(record.steps);
  PutState(w, record.start);
  PutState(w, record.end);
  w.Put(static_cast<std::uint32_t>(record.runs.size()));
  PutRuns(w, record.runs);
  const auto body = static_cast<std::uint32_t>(out.size() - HeaderBytes);
  for (int i = 0; i < 4; ++i) out[12 + i] = static_cast<char>((body >> (8 * i)) & 0xFF);
  w.Put(Crc32(out));
  return out;
}

bool DecodeFlight(std::string_view bytes, Recording* out, std::string* why) {
  auto fail = [why](const char* what) {
    if (why) *why = what;
    return false;
  };
  if (bytes.size() < HeaderBytes || std::memcmp(bytes.data(), Magic, sizeof Magic) != 0)
    return fail("not a flight recording");
  Reader header(bytes.substr(sizeof Magic));
  std::uint16_t version = 0, reserved = 0;
  std::uint32_t body = 0;
  header.Get(&version);
  header.Get(&reserved);
  header.Get(&body);
  if (version != FlightFileVersion) {
    if (why)
      *why = "a recording of version " + std::to_string(version) + " (this program reads version " +
             std::to_string(FlightFileVersion) + ")";
    return false;
  }
  if (bytes.size() > MaxFileBytes) return fail("too large for a flight recording");
  if (bytes.size() - HeaderBytes < std::size_t{body} + 4) return fail("cut short");
  if (bytes.size() - HeaderBytes != std::size_t{body} + 4) return fail("damaged (bytes after its end)");
  const std::string_view covered = bytes.substr(0, HeaderBytes + body);
  Reader crc(bytes.substr(HeaderBytes + body));
  std::uint32_t stored = 0;
  crc.Get(&stored);
  if (stored != Crc32(covered)) return fail("damaged (its checksum does not match)");

  Recording rec;
  Reader r(covered.substr(HeaderBytes));
  std::uint32_t runCount = 0;
  if (!r.Get(&rec.mode) || !r.Get(&rec.lesson) || !r.Get(&rec.lessonKey) || !r.Get(&rec.startedAt) ||
      !r.Get(&rec.steps) || !GetState(r, &rec.start) || !GetState(r, &rec.end) || !r.Get(&runCount))
    return fail("damaged (its header is cut)");
  if (rec.mode != Flight && rec.mode != FreeFlight) return fail("damaged (not a lesson or free flight)");
  if (!GetRuns(r, runCount, rec.steps, &rec.runs) || r.Left() != 0) return fail("damaged (its inputs)");
  *out = std::move(rec);
  return true;
}

Recorder::Recorder() { runs_.reserve(ReservedRuns); }

void Recorder::Begin(std::int32_t mode, std::int32_t lesson) {
  runs_.clear();
  mode_ = mode;
  lesson_ = lesson;
  lessonKey_ = mode == Flight ? LessonKey(lesson) : 0;
  start_ = CaptureState(lesson);
  startedAt_ = static_cast<std::int64_t>(std::time(nullptr));
  steps_ = 0;
  active_ = true;
}

void Recorder::Add(const StepInput& input) noexcept {
  ++steps_;
  if (!runs_.empty() && runs_.back().input == input && runs_.back().steps < 0xFFFFFFFFu) {
    ++runs_.back().steps;
    return;
  }
  // Past the reserved room (hours of flight) the vector grows, once in a long while.
  runs_.push_back(Run{1, input});
}

Recording Recorder::Finish(const FlightState& end) const {
  Recording r;
  r.mode = mode_;
  r.lesson = lesson_;
  r.lessonKey = lessonKey_;
  r.startedAt = startedAt_;
  r.start = start_;
  r.end = end;
  r.steps = steps_;
  r.runs = runs_;
  return r;
}

StepInput Cursor::Next() {
  if (Done()) return {};
  const Run& run = (*runs_)[run_];
  const StepInput in = run.input;
  ++done_;
  if (++inRun_ >= run.steps) {
    inRun_ = 0;
    ++run_;
  }
  return in;
}

}  // namespace play
