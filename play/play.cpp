#include "play/play.h"

#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <system_error>
#include <utility>

#include "aircraft/cAP.h"
#include "base/frame_state.h"
#include "base/modCtrl.h"
#include "base/modUtil.h"
#include "base/regular_file.h"
#include "base/user_files.h"
#include "cockpit/debrief_flow.h"
#include "cockpit/modConsole.h"
#include "lessons/modLessons.h"
#include "play/controller.h"
#include "play/overlay.h"
#include "play/screen.h"
#include "sound/modDS.h"

namespace play {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t KeptFlights = 50;
// Shorter flights (a briefing left at once) are not worth a place among the kept ones.
constexpr std::uint64_t ShortestKeptSteps = 256;
constexpr int FastFactor = 4;
constexpr double EscapeGrace = 1.0;  // seconds
constexpr std::uint8_t NoFlagsYet = 0xFF;

bool IsFlightMode(std::int32_t mode) { return mode == Flight || mode == FreeFlight; }

// Everything a step or a frame reads that a replay changes, as it stood before the replay.
struct BeforeReplay {
  FlightState flight;  // the aircraft, the camera, the generator, the lesson state
  std::int32_t mode = Welcome;
  std::int32_t reached = 0;  // the lesson reached, which a lesson passed in the replay moves on
  D3DXMATRIX view{}, world{};
  D3DXCOLOR sun{}, ambient{}, highlight{};
  float gauges[2]{}, pitchDial[2]{}, bankDial[2]{};
  StepInput input;
  std::uint8_t flagsBefore = 0;
  std::uint64_t step = 0;
  std::uint32_t crashes = 0;
  bool wasCrashed = false;
  std::shared_ptr<const debrief::FlowState> debriefFlow;
};

struct Session {
  Recorder recorder;
  std::uint64_t flightsEndedAtBegin = 0;  // the debrief's count as the recording began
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
  BeforeReplay before;
  std::string replayDebriefPng;  // the debrief kept with the replayed flight, if any
  ReplayOutcome outcome;
  double replayEndedAt = -1e9;  // the clock when the last replay ended

  std::optional<Recording> last;
  std::optional<fs::path> lastPath;       // where the last flight was kept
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

// Keeps a recording in the flights folder: named as its debrief when that was kept in the same
// folder (flight-<date>-<time>-<ms>.kfr beside flight-<...>-debrief.png), else by its start.
std::optional<fs::path> Keep(const Recording& record, const std::string& debriefStem) {
  Session& s = S();
  const fs::path folder = FlightsFolder();
  std::string why;
  if (!EnsureUserFolder(folder, &why)) {
    if (!s.folderReported)
      std::fprintf(stderr, "Flights folder %s: %s; flights are not kept\n", folder.c_str(), why.c_str());
    s.folderReported = true;
    return std::nullopt;
  }
  std::error_code ec;
  fs::path path;
  if (!debriefStem.empty() && fs::path(debriefStem).parent_path() == folder &&
      !fs::exists(debriefStem + FlightFileSuffix, ec)) {
    path = debriefStem + FlightFileSuffix;
  } else {
    // Two flights begun in the same second get names of their own.
    const std::string base = FileName(record.startedAt);
    path = folder / (base + FlightFileSuffix);
    for (int n = 2; fs::exists(path, ec) && n < 1000; ++n)
      path = folder / (base + "-" + std::to_string(n) + FlightFileSuffix);
  }
  if (!WriteFileAtomically(path, EncodeFlight(record), &why)) {
    if (!s.folderReported)
      std::fprintf(stderr, "Flight recording %s: %s; flights are not kept\n", path.c_str(), why.c_str());
    s.folderReported = true;
    return std::nullopt;
  }
  KeepNewestFiles(folder, FlightFileSuffix, KeptFlights);
  return path;
}

// The debrief picture kept beside a recording, by name.
std::string DebriefPngFor(const fs::path& recording) {
  if (recording.extension() != FlightFileSuffix) return {};
  fs::path png = recording;
  png.replace_extension();
  return png.string() + "-debrief.png";
}

// A recording file's bytes decoded; false with the reason. Only a regular file is read: a folder,
// a named pipe or a device is refused at once.
bool ReadFlightBytes(const fs::path& path, Recording* out, std::string* why) {
  std::string bytes;
  // The reader refuses anything this large anyway; a huge file is not read whole to learn that.
  switch (ReadRegularFile(path, 64u << 20, &bytes, why)) {
    case FileRead::Read:
      return DecodeFlight(bytes, out, why);
    case FileRead::TooLarge:
      *why = "too large for a flight recording";
      return false;
    case FileRead::Missing:
    case FileRead::Refused:
      break;
  }
  return false;
}

// Why a recording cannot be replayed, in the player's words.
std::string NoticeFor(const std::string& why) {
  if (why.find("another mission pack") != std::string::npos)
    return "الرحلة مسجّلة بحزمة دروس أخرى، فلا يمكن عرضها";
  if (why.find("version") != std::string::npos) return "الرحلة مسجّلة بإصدار آخر من البرنامج، فلا يمكن عرضها";
  if (why.find("not a flight recording") != std::string::npos) return "ليس هذا ملفاً لرحلة مسجّلة";
  if (why.find("not a file") != std::string::npos || why.find("not a regular file") != std::string::npos)
    return "ليس هذا ملفاً لرحلة مسجّلة";
  if (why.find("cannot be") != std::string::npos) return "تعذّرت قراءة ملف الرحلة المسجّلة";
  return "ملف الرحلة المسجّلة تالف، فلا يمكن عرضه";
}

void FinishRecording() {
  Session& s = S();
  if (!s.recorder.Active()) return;
  FlightState end = CaptureState(s.recorder.Start().lessonIndex);
  end.crashes = s.crashes;
  Recording record = s.recorder.Finish(end);
  s.recorder.Stop();
  if (record.steps < ShortestKeptSteps) return;
  // The debrief of this flight, when one ended with it and was kept, lends its name.
  const bool debriefed = debrief::FlightsEnded() != s.flightsEndedAtBegin;
  s.lastPath = Keep(record, debriefed ? debrief::LastKeptStem() : std::string());
  s.last = std::move(record);
  s.haveFlight = true;
}

BeforeReplay Capture(std::int32_t lesson) {
  const Session& s = S();
  const cAP& ap = AP();
  BeforeReplay b;
  b.flight = CaptureState(lesson);
  b.mode = LessonMode;
  b.reached = LessonReached;
  b.view = ViewMatrix;
  b.world = ap.world;
  b.sun = ap.sunColour, b.ambient = ap.ambientColour, b.highlight = ap.highlightColour;
  b.gauges[0] = GaugeA, b.gauges[1] = GaugeB;
  b.pitchDial[0] = PitchDial[0], b.pitchDial[1] = PitchDial[1];
  b.bankDial[0] = BankDial[0], b.bankDial[1] = BankDial[1];
  b.input = s.input;
  b.flagsBefore = s.flagsBefore;
  b.step = s.step;
  b.crashes = s.crashes;
  b.wasCrashed = s.wasCrashed;
  b.debriefFlow = debrief::SaveFlow();
  return b;
}

void Restore(const BeforeReplay& b, std::int32_t lesson) {
  Session& s = S();
  cAP& ap = AP();
  ClearKeys();
  ApplyState(b.flight, lesson);
  // The panel shows the scene as it stood: the view, the aircraft where it was and in its light.
  ViewMatrix = b.view;
  ap.world = b.world;
  ap.sunColour = b.sun, ap.ambientColour = b.ambient, ap.highlightColour = b.highlight;
  GaugeA = b.gauges[0], GaugeB = b.gauges[1];
  PitchDial[0] = b.pitchDial[0], PitchDial[1] = b.pitchDial[1];
  BankDial[0] = b.bankDial[0], BankDial[1] = b.bankDial[1];
  SetLessonMode(b.mode);
  // SetLessonMode shows the panel (and a briefing starts its checkpoints again): as it was.
  CheckpointIndex = b.flight.checkpointIndex;
  LessonReached = b.reached;
  s.input = b.input;
  s.flagsBefore = b.flagsBefore;
  s.step = b.step;
  s.crashes = b.crashes;
  s.wasCrashed = b.wasCrashed;
  debrief::RestoreFlow(b.debriefFlow);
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
  // Back to the panel the replay was started from, with everything as it was before it; the
  // replayed flight's debrief over it when the replay ran to its end.
  debrief::SetReplaying(false);
  SetProgressKeeping(true);
  s.replayEndedAt = GetTime();
  Restore(s.before, s.replay.lesson);
  s.before = BeforeReplay{};
  MuteFlightSounds();
  if (completed) debrief::ShowReplayDebrief(s.replayDebriefPng);
}

// Reads and replays a kept recording; a refusal is said on standard error and on the screen.
bool ReplayFile(const fs::path& path) {
  Recording record;
  std::string why;
  if (!ReadFlightFile(path, &record, &why) || !StartReplay(record, path.string(), &why)) {
    ShowNotice(NoticeFor(why));
    return false;
  }
  S().replayDebriefPng = DebriefPngFor(path);
  return true;
}

void ReplayLastFlight() {
  Session& s = S();
  bool started = false;
  if (s.last) {
    std::string why;
    started = StartReplay(*s.last, "the last flight", &why);
    if (started) {
      s.replayDebriefPng = s.lastPath ? DebriefPngFor(*s.lastPath) : std::string();
    } else {
      ShowNotice(NoticeFor(why));
    }
  } else if (const auto newest = NewestFlightFile()) {
    started = ReplayFile(*newest);
  }
  if (!started) PlayBeep();  // nothing to replay, or a recording refused (and named on stderr)
}

void RunOneStep() {
  Session& s = S();
  if (s.replaying) {
    // The recorded keys are those the step used, after the debrief took its own: set before the
    // step, they reach it as they did in the flight.
    s.input = s.cursor.Next();
    HoldKeys(s.input.keys);
  } else {
    s.input = {};  // NoteStepInput takes a flight step's input
  }
  LessonStep();
  ++s.step;
  const bool crashed = AP().crashed != 0;
  if (crashed && !s.wasCrashed) ++s.crashes;
  s.wasCrashed = crashed;
  if (s.replaying) {
    // Leaving the flight before the recording ends is a replay gone astray: reported as such.
    if (s.cursor.Done() || !IsFlightMode(LessonMode)) FinishReplay(true);
  } else if (s.recorder.Active() &&
             (!IsFlightMode(LessonMode) || debrief::FlightsEnded() != s.flightsEndedAtBegin)) {
    // A flight ends where its debrief does: leaving the flight, back to the start, a crash put
    // right. The next step begins the next recording.
    FinishRecording();
  }
}

}  // namespace

void ReplayAtStart(const fs::path& file) { S().pendingReplay = file; }

void NoteStepInput() {
  Session& s = S();
  if (s.replaying || !IsFlightMode(LessonMode)) return;
  if (!s.recorder.Active()) {
    ResetStepState();
    s.recorder.Begin(LessonMode, LessonIndex);
    s.flightsEndedAtBegin = debrief::FlightsEnded();
  }
  s.input = TakeStepInput(s.step);
  s.recorder.Add(s.input);
}

bool HaveFlightToReplay() {
  const Session& s = S();
  return s.haveFlight && !s.replaying && !IsFlightMode(LessonMode);
}

void StartPlay() {
  SetSteeringHook(&SteerWithStick);
  StartControllers();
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
  if (s.pendingReplay && !IsFlightMode(LessonMode) && !s.replaying && !debrief::DebriefShown()) {
    const fs::path path = *s.pendingReplay;
    s.pendingReplay.reset();
    ReplayFile(path);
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
  // A debrief over the flight holds the aircraft at the start: nothing to pause under it.
  const bool pausable = inFlight && !debrief::DebriefShown();
  switch (HandleControllerEvent(e)) {
    case ControllerEvent::NotOurs:
      break;
    case ControllerEvent::PausePressed:
      if (pausable || s.paused) SetPaused(!s.paused);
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
  if (code == SDL_SCANCODE_P && (pausable || s.paused)) {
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
  // An Esc meant to end a replay that ended a moment before is not one to leave the program with
  // (on the replay's debrief Esc only takes the debrief away).
  if (code == SDL_SCANCODE_ESCAPE && down && LessonMode == Welcome && !debrief::DebriefShown() &&
      GetTime() - s.replayEndedAt < EscapeGrace)
    return true;
  if (code == SDL_SCANCODE_R && !IsFlightMode(LessonMode) && !debrief::DebriefShown()) {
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

bool StartReplay(const Recording& record, const std::string& source, std::string* why) {
  Session& s = S();
  if (s.replaying || IsFlightMode(LessonMode)) {
    if (why) *why = "a flight or a replay is under way";
    return false;
  }
  if (record.mode == Flight) {
    const bool known =
        record.lesson >= 0 && record.lesson < LessonCount && LessonKey(record.lesson) == record.lessonKey &&
        Lessons[static_cast<std::size_t>(record.lesson)].kinds.size() == record.start.checkpoints.size();
    if (!known) {
      std::fprintf(stderr,
                   "Recording %s: flown with another mission pack; it cannot be replayed with this one\n",
                   source.c_str());
      if (why) *why = "flown with another mission pack";
      return false;
    }
  }
  s.replay = record;
  s.replaySource = source;
  s.replayDebriefPng.clear();
  s.before = Capture(record.lesson);
  // Nothing of the replay is kept: no progress, no debrief, no best score.
  SetProgressKeeping(false);
  debrief::SetReplaying(true);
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

bool ReadFlightFile(const fs::path& path, Recording* out, std::string* whyOut) {
  std::string why;
  const bool ok = ReadFlightBytes(path, out, &why);
  if (!ok) std::fprintf(stderr, "Recording %s: %s\n", path.c_str(), why.c_str());
  if (whyOut) *whyOut = why;
  return ok;
}

const ReplayOutcome& LastReplayOutcome() { return S().outcome; }

void SetFlightsFolderForTests(const fs::path& folder) {
  S().folder = folder;
  S().folderReported = false;
}

void DrawPlayOverlay() { DrawScreenOverlays(); }

}  // namespace play
