#include "play/play.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "aircraft/cAP.h"
#include "base/frame_state.h"
#include "base/modCtrl.h"
#include "base/modUtil.h"
#include "base/regular_file.h"
#include "base/user_files.h"
#include "lessons/modLessons.h"
#include "play/controller.h"
#include "play/overlay.h"
#include "sound/modDS.h"

namespace play {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t KeptFlights = 50;
// Shorter flights (a briefing left at once) are not worth a place among the kept ones.
constexpr std::uint64_t ShortestKeptSteps = 256;
constexpr int FastFactor = 4;
constexpr std::uint8_t NoFlagsYet = 0xFF;

bool IsFlightMode(std::int32_t mode) { return mode == Flight || mode == FreeFlight; }

struct Session {
  Recorder recorder;
  bool paused = false;
  bool pausedByFocus = false;

  // The step being run: its input, and the flags of the step before (for the throttle's edges).
  StepInput input;
  std::uint8_t flagsBefore = NoFlagsYet;
  std::uint64_t step = 0;
  std::uint32_t crashes = 0;
  bool wasCrashed = false;

  bool replaying = false;
  bool fast = false;
  Recording replay;
  std::string replaySource;
  Cursor cursor;
  FlightState beforeReplay;
  std::int32_t modeBeforeReplay = Welcome;
  ReplayOutcome outcome;

  std::optional<Recording> last;
  std::optional<fs::path> pendingReplay;  // --replay, started at the first panel
  std::optional<fs::path> folder;         // for tests
  bool folderReported = false;
  bool haveFlight = false;  // one to replay: the last flight, or one kept from an earlier run
};

Session& S() {
  static Session* s = new Session();  // lives to the end: the main loop may run during exit
  return *s;
}

fs::path FlightsFolder() { return S().folder ? *S().folder : UserFlightsFolder(); }

void ResetStepState() {
  Session& s = S();
  s.input = {};
  s.flagsBefore = NoFlagsYet;
  s.step = 0;
  s.crashes = 0;
  s.wasCrashed = AP().crashed != 0;
}

std::uint16_t KeysHeld() {
  std::uint16_t bits = 0;
  for (int i = 0; i < RecordedKeyCount; ++i)
    if (KeyState[RecordedKeys[i]]) bits = static_cast<std::uint16_t>(bits | 1u << i);
  return bits;
}

void HoldKeys(std::uint16_t bits) {
  for (int i = 0; i < RecordedKeyCount; ++i) KeyState[RecordedKeys[i]] = (bits >> i & 1) ? -1 : 0;
}

std::string FileName(std::int64_t startedAt) {
  const std::time_t t = static_cast<std::time_t>(startedAt);
  std::tm local{};
  localtime_r(&t, &local);
  char name[64];
  std::strftime(name, sizeof name, "flight-%Y%m%d-%H%M%S", &local);
  return name;
}

void Keep(const Recording& record) {
  Session& s = S();
  const fs::path folder = FlightsFolder();
  std::string why;
  if (!EnsureUserFolder(folder, &why)) {
    if (!s.folderReported)
      std::fprintf(stderr, "Flights folder %s: %s; flights are not kept\n", folder.c_str(), why.c_str());
    s.folderReported = true;
    return;
  }
  // Two flights begun in the same second get names of their own.
  const std::string base = FileName(record.startedAt);
  fs::path path = folder / (base + FlightFileSuffix);
  std::error_code ec;
  for (int n = 2; fs::exists(path, ec) && n < 1000; ++n)
    path = folder / (base + "-" + std::to_string(n) + FlightFileSuffix);
  if (!WriteFileAtomically(path, EncodeFlight(record), &why)) {
    if (!s.folderReported)
      std::fprintf(stderr, "Flight recording %s: %s; flights are not kept\n", path.c_str(), why.c_str());
    s.folderReported = true;
    return;
  }
  KeepNewestFiles(folder, FlightFileSuffix, KeptFlights);
}

void FinishRecording() {
  Session& s = S();
  if (!s.recorder.Active()) return;
  FlightState end = CaptureState(s.recorder.Start().lessonIndex);
  end.crashes = s.crashes;
  Recording record = s.recorder.Finish(end);
  s.recorder.Stop();
  if (record.steps < ShortestKeptSteps) return;
  Keep(record);
  s.last = std::move(record);
  s.haveFlight = true;
}

void FinishReplay(bool completed) {
  Session& s = S();
  ReplayOutcome& o = s.outcome;
  o.completed = completed;
  o.end = CaptureState(s.replay.lesson);
  o.end.crashes = s.crashes;
  o.matched = completed && SameState(o.end, s.replay.end);
  if (completed && !o.matched)
    std::fprintf(stderr, "Replay of %s: it ended otherwise than the flight (%s differs)\n",
                 s.replaySource.c_str(), FirstDifference(o.end, s.replay.end).c_str());
  s.replaying = false;
  s.fast = false;
  if (s.paused) MuteFlightSounds();
  SetPaused(false);
  // Back to the panel the replay was started from, with everything as it was before it.
  ClearKeys();
  ApplyState(s.beforeReplay, s.replay.lesson);
  SetLessonMode(s.modeBeforeReplay);
  ResetStepState();
}

void ReplayLastFlight() {
  Session& s = S();
  bool started = false;
  if (s.last) {
    started = StartReplay(*s.last, "the last flight");
  } else if (const auto newest = NewestFlightFile()) {
    Recording record;
    started = ReadFlightFile(*newest, &record) && StartReplay(record, newest->string());
  }
  if (!started) PlayBeep();  // nothing to replay, or a recording refused (and named on stderr)
}

void RunOneStep() {
  Session& s = S();
  if (s.replaying) {
    s.input = s.cursor.Next();
    HoldKeys(s.input.keys);
  } else if (IsFlightMode(LessonMode)) {
    if (!s.recorder.Active()) {
      ResetStepState();
      s.recorder.Begin(LessonMode, LessonIndex);
    }
    s.input = TakeStepInput(s.step);
    s.recorder.Add(s.input);
  } else {
    s.input = {};
  }
  LessonStep();
  ++s.step;
  const bool crashed = AP().crashed != 0;
  if (crashed && !s.wasCrashed) ++s.crashes;
  s.wasCrashed = crashed;
  if (s.replaying) {
    // Leaving the flight before the recording ends is a replay gone astray: reported as such.
    if (s.cursor.Done() || !IsFlightMode(LessonMode)) FinishReplay(true);
  } else if (s.recorder.Active() && !IsFlightMode(LessonMode)) {
    FinishRecording();
  }
}

}  // namespace

void ReplayAtStart(const fs::path& file) { S().pendingReplay = file; }

void StartPlay() {
  SetSteeringHook(&SteerWithStick);
  StartControllers();
  PrepareOverlay();
  ResetStepState();
  S().haveFlight = S().last.has_value() || NewestFlightFile().has_value();
}

void StopPlay() {
  Session& s = S();
  if (s.replaying) FinishReplay(false);
  FinishRecording();
  SetPaused(false);
  StopControllers();
  ReleaseOverlay();
  SetSteeringHook(nullptr);
}

void PlayStep() {
  Session& s = S();
  if (s.paused) return;
  if (s.pendingReplay && !IsFlightMode(LessonMode) && !s.replaying) {
    const fs::path path = *s.pendingReplay;
    s.pendingReplay.reset();
    Recording record;
    if (ReadFlightFile(path, &record)) StartReplay(record, path.string());
  }
  const int n = s.replaying && s.fast ? FastFactor : 1;
  for (int i = 0; i < n && !s.paused; ++i) {
    const bool wasReplaying = s.replaying;
    RunOneStep();
    if (wasReplaying && !s.replaying) break;
  }
}

bool PlayPaused() { return S().paused; }

StepInput TakeStepInput(std::uint64_t step) {
  StepInput in{KeysHeld(), 0, 0, 0};
  ReadController(&in, step);
  return in;
}

void SetPaused(bool paused) {
  Session& s = S();
  s.pausedByFocus = false;
  if (paused == s.paused) return;
  s.paused = paused;
  if (paused) {
    PauseSounds();
  } else {
    ResumeSounds();
  }
}

bool PlayHandleEvent(const SDL_Event& e) {
  Session& s = S();
  const bool inFlight = s.replaying || IsFlightMode(LessonMode);
  switch (HandleControllerEvent(e)) {
    case ControllerEvent::NotOurs:
      break;
    case ControllerEvent::PausePressed:
      if (inFlight) SetPaused(!s.paused);
      return true;
    case ControllerEvent::Handled:
      return true;
  }
  if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
    if (inFlight && !s.paused) {
      SetPaused(true);
      s.pausedByFocus = true;
    }
    return false;
  }
  // A pause the focus made ends with the focus back (switching to full screen loses it for a
  // moment); one the player chose stays.
  if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
    if (s.pausedByFocus) SetPaused(false);
    return false;
  }
  if (e.type != SDL_KEYDOWN && e.type != SDL_KEYUP) return false;
  const SDL_Scancode code = e.key.keysym.scancode;
  const bool down = e.type == SDL_KEYDOWN;
  if (code == SDL_SCANCODE_P && inFlight) {
    if (down && !e.key.repeat) SetPaused(!s.paused);
    return true;
  }
  if (s.replaying) {
    if (code == SDL_SCANCODE_ESCAPE) {
      if (down) FinishReplay(false);
      return true;
    }
    if (code == SDL_SCANCODE_F) {
      if (down && !e.key.repeat) s.fast = !s.fast;
      return true;
    }
    // The recording holds the keys the steps read: each step sets them as they were.
    return false;
  }
  if (code == SDL_SCANCODE_R && !IsFlightMode(LessonMode)) {
    if (down && !e.key.repeat) ReplayLastFlight();
    return true;
  }
  if (s.paused && down) {
    // Esc leaves a paused flight as it leaves a running one. The other keys of the flight are
    // dropped: held in the table, they would all act at once on resume.
    if (code == SDL_SCANCODE_ESCAPE) {
      MuteFlightSounds();
      SetPaused(false);
      return false;
    }
    const int key = VirtualKeyFromSdlEvent(e.key.keysym.scancode, e.key.keysym.sym);
    for (int recorded : RecordedKeys)
      if (key == recorded) return true;
  }
  return false;
}

void SteerWithStick(cAP& ap) {
  Session& s = S();
  SteerAircraft(ap, s.input, s.flagsBefore);
  s.flagsBefore = s.input.flags;
}

bool StartReplay(const Recording& record, const std::string& source) {
  Session& s = S();
  if (s.replaying || IsFlightMode(LessonMode)) return false;
  if (record.mode == Flight) {
    const bool known =
        record.lesson >= 0 && record.lesson < LessonCount && LessonKey(record.lesson) == record.lessonKey &&
        Lessons[static_cast<std::size_t>(record.lesson)].kinds.size() == record.start.checkpoints.size();
    if (!known) {
      std::fprintf(stderr,
                   "Recording %s: flown with another mission pack; it cannot be replayed with this one\n",
                   source.c_str());
      return false;
    }
  }
  s.replay = record;
  s.replaySource = source;
  s.beforeReplay = CaptureState(record.lesson);
  s.modeBeforeReplay = LessonMode;
  SetLessonMode(record.mode);  // the clock and the keys as a flight starts
  ApplyState(record.start, record.lesson);
  s.cursor = Cursor(&s.replay.runs);
  s.replaying = true;
  s.fast = false;
  s.outcome = {};
  ResetStepState();
  if (s.cursor.Done()) FinishReplay(true);
  return true;
}

bool Replaying() { return S().replaying; }
std::uint64_t ReplayStepsDone() { return S().cursor.StepsDone(); }
bool ReplayFast() { return S().fast; }
void SetReplayFast(bool fast) { S().fast = fast; }

void EndReplay() {
  if (S().replaying) FinishReplay(false);
}

const std::optional<Recording>& LastFlight() { return S().last; }

std::optional<fs::path> NewestFlightFile() {
  std::error_code ec;
  std::optional<fs::path> best;
  fs::file_time_type bestTime{};
  for (fs::directory_iterator it(FlightsFolder(), ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    if (p.extension() != FlightFileSuffix || !it->is_regular_file(ec)) continue;
    const auto t = it->last_write_time(ec);
    if (ec) continue;
    if (!best || t > bestTime || (t == bestTime && p.filename() > best->filename())) {
      best = p;
      bestTime = t;
    }
  }
  return best;
}

bool ReadFlightFile(const fs::path& path, Recording* out) {
  std::string bytes, why;
  // The reader refuses anything this large anyway; a huge file is not read whole to learn that.
  switch (ReadRegularFile(path, 64u << 20, &bytes, &why)) {
    case FileRead::Read:
      if (DecodeFlight(bytes, out, &why)) return true;
      break;
    case FileRead::TooLarge:
      why = "too large for a flight recording";
      break;
    case FileRead::Missing:
    case FileRead::Refused:
      break;
  }
  std::fprintf(stderr, "Recording %s: %s\n", path.c_str(), why.c_str());
  return false;
}

const ReplayOutcome& LastReplayOutcome() { return S().outcome; }

void SetFlightsFolderForTests(const fs::path& folder) {
  S().folder = folder;
  S().folderReported = false;
}

void DrawPlayOverlay() {
  const Session& s = S();
  DrawOverlay(
      OverlayState{s.paused, s.replaying, s.fast, s.haveFlight && !s.replaying && !IsFlightMode(LessonMode)});
}

}  // namespace play
