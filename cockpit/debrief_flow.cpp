#include "cockpit/debrief_flow.h"

#include <cairo.h>
#include <sys/time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>

#include "aircraft/cAP.h"
#include "base/frame_state.h"
#include "base/modCtrl.h"
#include "base/regular_file.h"
#include "base/user_files.h"
#include "cockpit/coach.h"
#include "cockpit/debrief_view.h"
#include "lessons/modLessons.h"
#include "world/cLandScape.h"

namespace debrief {
namespace {

bool enabled = false;

// What the step began with.
struct StepWatch {
  std::int32_t mode, lesson;
  bool escape, enter;
};
StepWatch watch{};
flightlog::FlightLog flights[2];
int current = 0;  // flights[current] records, the other holds the last one debriefed
Picture picture;
bool shown = false;
std::uint64_t flights_ended = 0;
bool replaying = false;
Picture replay_picture;     // composed at the end of a replayed flight
bool replay_shown = false;  // the debrief shown is a replay's
std::string kept_stem;

constexpr std::size_t KeepFlights = 50;
constexpr const char* PictureSuffix = "-debrief.png";
constexpr const char* FiguresSuffix = "-debrief.txt";
constexpr const char* BestScoresFile = "best-scores.txt";
// The best lesson scores, in the same form as the landings' (a file of its own, so that a program
// of before reads its best-scores.txt as it always did).
constexpr const char* LessonScoresFile = "lesson-scores.txt";

bool storage_read = false;
bool storage_reported = false;
std::map<std::string, std::int32_t> best_scores;
std::map<std::string, std::int32_t> lesson_scores;
int best_version = 0;  // changes whenever best_scores does
std::int32_t strip_mode = -1, strip_lesson = -1;
int strip_version = -1;

float GroundAt(float x, float z) { return Land().GetHeight(x, z); }

bool InFlight(std::int32_t mode) { return mode == Flight || mode == FreeFlight; }

// One line on standard error the first time the folder fails; the flight goes on without it.
void ReportStorage(const std::string& why) {
  if (storage_reported) return;
  storage_reported = true;
  std::fprintf(stderr, "Flights folder %s: %s; debriefs and best scores are not kept\n",
               UserFlightsFolder().c_str(), why.c_str());
}

void ReadScoreFile(const char* name, std::map<std::string, std::int32_t>* scores) {
  scores->clear();
  std::FILE* f = std::fopen((UserFlightsFolder() / name).c_str(), "rb");
  if (!f) return;
  char line[1024];
  while (std::fgets(line, sizeof line, f)) {
    std::string s(line);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    const std::size_t tab = s.find('\t');
    if (tab == std::string::npos || tab == 0 || tab > 3 || tab + 1 >= s.size()) continue;
    int score = 0;
    bool digits = true;
    for (std::size_t i = 0; i < tab; ++i) {
      if (s[i] < '0' || s[i] > '9') digits = false;
      score = score * 10 + (s[i] - '0');
    }
    if (!digits || score > 100) continue;
    std::int32_t& kept = (*scores)[s.substr(tab + 1)];
    kept = std::max(kept, score);
  }
  std::fclose(f);
}

void ReadBestScores() {
  if (storage_read) return;
  storage_read = true;
  ReadScoreFile(BestScoresFile, &best_scores);
  ReadScoreFile(LessonScoresFile, &lesson_scores);
  ++best_version;
}

std::string ScoresText(const std::map<std::string, std::int32_t>& scores) {
  std::string text;
  for (const auto& [title, score] : scores) text += std::to_string(score) + "\t" + title + "\n";
  return text;
}

cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

std::string EncodePng(const Picture& p) {
  std::string bytes;
  cairo_surface_t* s = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(p.pixels.data())), CAIRO_FORMAT_RGB24,
      p.size.width, p.size.height, p.size.width * 4);
  if (cairo_surface_write_to_png_stream(s, &AppendBytes, &bytes) != CAIRO_STATUS_SUCCESS) bytes.clear();
  cairo_surface_destroy(s);
  return bytes;
}

// Local time to the millisecond, so that names sort by time and two flights never share one.
std::string TimeStamp() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  std::tm tm{};
  localtime_r(&tv.tv_sec, &tm);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d%02d%02d-%02d%02d%02d-%03d", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(tv.tv_usec / 1000));
  return buffer;
}

void Keep(const flightlog::FlightLog& record) {
  const std::filesystem::path folder = UserFlightsFolder();
  std::string why;
  if (!EnsureUserFolder(folder, &why)) {
    ReportStorage(why);
    return;
  }
  std::string stem = "flight-" + TimeStamp();
  std::error_code ec;
  for (int i = 2; std::filesystem::exists(folder / (stem + PictureSuffix), ec); ++i)
    stem = "flight-" + TimeStamp() + "-" + std::to_string(i);
  const std::filesystem::path png = folder / (stem + PictureSuffix);
  const std::filesystem::path txt = folder / (stem + FiguresSuffix);
  const std::string bytes = EncodePng(picture);
  if (bytes.empty() || !WriteFileAtomically(png, bytes, &why)) {
    ReportStorage(bytes.empty() ? "the picture cannot be encoded" : why);
    return;
  }
  picture.pngPath = png.string();
  if (!WriteFileAtomically(txt, FiguresText(record, picture.texts), &why)) {
    ReportStorage(why);
    return;
  }
  picture.textPath = txt.string();
  kept_stem = (folder / stem).string();
  KeepNewestFiles(folder, PictureSuffix, KeepFlights);
  KeepNewestFiles(folder, FiguresSuffix, KeepFlights);
}

// Keeps the score of the flight's landing when it is the lesson's best.
void KeepBest(const flightlog::FlightLog& record) {
  const landing::Touchdown* last = record.Landing().Last();
  if (record.LessonIndex() < 0 || !last) return;
  ReadBestScores();
  auto it = best_scores.find(record.Title());
  if (it != best_scores.end() && it->second >= last->score) return;
  best_scores[record.Title()] = last->score;
  ++best_version;
  std::string why;
  if (!EnsureUserFolder(UserFlightsFolder(), &why) ||
      !WriteFileAtomically(UserFlightsFolder() / BestScoresFile, ScoresText(best_scores), &why))
    ReportStorage(why);
}

// Keeps the lesson's score of the flight when it is the lesson's best.
void KeepBestLesson(const flightlog::FlightLog& record) {
  if (record.LessonIndex() < 0) return;
  ReadBestScores();
  const std::int32_t score = record.LessonScore();
  auto it = lesson_scores.find(record.Title());
  if (it != lesson_scores.end() && it->second >= score) return;
  lesson_scores[record.Title()] = score;
  ++best_version;
  std::string why;
  if (!EnsureUserFolder(UserFlightsFolder(), &why) ||
      !WriteFileAtomically(UserFlightsFolder() / LessonScoresFile, ScoresText(lesson_scores), &why))
    ReportStorage(why);
}

Size PictureSize() {
  Size size = HalfWidth > 0 && HalfHeight > 0
                  ? SizeForWindow(static_cast<int>(2 * HalfWidth), static_cast<int>(2 * HalfHeight))
                  : Size{BaseWidth, BaseHeight};
  size.width &= ~1;  // even sizes keep the picture's texels on the screen's pixels
  size.height &= ~1;
  return size;
}

// A kept debrief picture of the given size, or nothing.
// Cairo reads the PNG from bytes already read, so that only a regular file is ever opened.
struct PngBytes {
  const std::string* bytes;
  std::size_t at = 0;
};
cairo_status_t ReadPngBytes(void* closure, unsigned char* data, unsigned int length) {
  PngBytes& in = *static_cast<PngBytes*>(closure);
  if (in.bytes->size() - in.at < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, in.bytes->data() + in.at, length);
  in.at += length;
  return CAIRO_STATUS_SUCCESS;
}

bool LoadPicture(const std::string& png, Size size, std::vector<std::uint32_t>* pixels) {
  std::string bytes, why;
  // A picture four bytes a pixel at most, with room for the file's own chunks.
  const std::uintmax_t most = static_cast<std::uintmax_t>(size.width) * size.height * 4 + (1u << 20);
  if (png.empty() || ReadRegularFile(png, most, &bytes, &why) != FileRead::Read) return false;
  PngBytes in{&bytes};
  cairo_surface_t* s = cairo_image_surface_create_from_png_stream(&ReadPngBytes, &in);
  bool ok = cairo_surface_status(s) == CAIRO_STATUS_SUCCESS &&
            cairo_image_surface_get_width(s) == size.width &&
            cairo_image_surface_get_height(s) == size.height &&
            (cairo_image_surface_get_format(s) == CAIRO_FORMAT_RGB24 ||
             cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32);
  if (ok) {
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    pixels->resize(static_cast<std::size_t>(size.width) * size.height);
    for (int y = 0; y < size.height; ++y)
      for (int x = 0; x < size.width; ++x) {
        std::uint32_t v;
        std::memcpy(&v, data + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 4, 4);
        (*pixels)[static_cast<std::size_t>(y) * size.width + x] = v | 0xFF000000u;
      }
  }
  cairo_surface_destroy(s);
  return ok;
}

void Debrief(flightlog::FlightEnd end) {
  flightlog::FlightLog& record = flights[current];
  record.Finish(end);
  current = 1 - current;
  ++flights_ended;
  if (!replaying) kept_stem.clear();
  coach::EndFlight();
  if (!enabled || !record.WorthDebrief()) return;
  if (replaying) {
    // Composed for the screen only: a replay leaves no trace in the flights folder.
    Picture& p = replay_picture;
    const std::int32_t best = record.LessonIndex() >= 0 ? BestScore(record.Title()) : -1;
    p.texts = TextsFor(record, best);
    p.texts.footer = ReplayFooter;
    p.size = PictureSize();
    p.pixels.assign(static_cast<std::size_t>(p.size.width) * p.size.height, 0);
    p.pngPath.clear();
    p.textPath.clear();
    Compose(record, p.texts, &GroundAt, p.size, p.pixels.data());
    return;
  }
  KeepBest(record);
  KeepBestLesson(record);
  const std::int32_t best = record.LessonIndex() >= 0 ? BestScore(record.Title()) : -1;
  picture.texts = TextsFor(record, best);
  // What Esc does under the debrief.
  picture.texts.footer = LessonMode == Welcome ? "<Esc> للخروج     <Enter> للاستمرار اضغط"
                                               : "<Esc> للقائمة     <Enter> للاستمرار اضغط";
  picture.size = PictureSize();
  picture.pixels.assign(static_cast<std::size_t>(picture.size.width) * picture.size.height, 0);
  picture.pngPath.clear();
  picture.textPath.clear();
  Compose(record, picture.texts, &GroundAt, picture.size, picture.pixels.data());
  Keep(record);
  ShowPicture(picture.pixels.data(), picture.size.width, picture.size.height);
  shown = true;
}

void BeginFlight() {
  const Lesson* lesson = LessonMode == Flight && LessonIndex >= 0 && LessonIndex < LessonCount
                             ? &Lessons[static_cast<std::size_t>(LessonIndex)]
                             : nullptr;
  flights[current].Begin(LessonIndex, lesson, &GroundAt);
  coach::BeginFlight(flights[current]);
}

std::string Figure(const char* format, double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, v);
  return buffer;
}

}  // namespace

void EnableDebriefs(bool on) {
  enabled = on;
  if (!on) {
    shown = false;
    HidePicture();
  }
}

bool DebriefsEnabled() { return enabled; }

const flightlog::FlightLog& CurrentFlight() { return flights[current]; }
const flightlog::FlightLog& DebriefedFlight() { return flights[1 - current]; }
const Picture& LastPicture() { return picture; }
bool DebriefShown() { return shown; }

std::uint64_t FlightsEnded() { return flights_ended; }

void SetReplaying(bool on) {
  replaying = on;
  if (!on) return;
  // The replayed flight is logged from its first step, under no debrief.
  replay_picture = Picture{};
  flights[current] = flightlog::FlightLog{};
  shown = replay_shown = false;
  HidePicture();
}

struct FlowState {
  StepWatch watch;
  flightlog::FlightLog flights[2];
  int current;
  Picture picture;
  bool shown, replayShown;
  std::string keptStem;
};

std::shared_ptr<const FlowState> SaveFlow() {
  auto s = std::make_shared<FlowState>();
  s->watch = watch;
  s->flights[0] = flights[0];
  s->flights[1] = flights[1];
  s->current = current;
  s->picture = picture;
  s->shown = shown;
  s->replayShown = replay_shown;
  s->keptStem = kept_stem;
  return s;
}

void RestoreFlow(const std::shared_ptr<const FlowState>& state) {
  if (!state) return;
  watch = state->watch;
  flights[0] = state->flights[0];
  flights[1] = state->flights[1];
  current = state->current;
  picture = state->picture;
  shown = state->shown;
  replay_shown = state->replayShown;
  kept_stem = state->keptStem;
  if (shown && !picture.pixels.empty()) {
    ShowPicture(picture.pixels.data(), picture.size.width, picture.size.height);
  } else {
    shown = false;
    HidePicture();
  }
}

bool ShowReplayDebrief(const std::string& keptPng) {
  if (!enabled) return false;
  Picture p;
  p.size = PictureSize();
  if (LoadPicture(keptPng, p.size, &p.pixels)) {
    p.pngPath = keptPng;
  } else if (!replay_picture.pixels.empty()) {
    p = replay_picture;
  } else {
    return false;
  }
  MarkReplay(p.size, p.pixels.data());
  // Shown in place of the last debrief, which stays as it was (LastPicture).
  replay_picture = std::move(p);
  ShowPicture(replay_picture.pixels.data(), replay_picture.size.width, replay_picture.size.height);
  shown = true;
  replay_shown = true;
  return true;
}

bool ReplayDebriefShown() { return shown && replay_shown; }

const Picture& ShownPicture() { return replay_shown ? replay_picture : picture; }

std::string LastKeptStem() { return kept_stem; }

void BeforeLessonStep() {
  if (shown && replay_shown) {
    // A replay's debrief: Enter or Esc goes back to the panel, and nothing more.
    if (KeyState[vk::Return] || KeyState[vk::Escape]) {
      KeyState[vk::Return] = 0;
      KeyState[vk::Escape] = 0;
      shown = false;
      replay_shown = false;
      HidePicture();
    }
  } else if (shown) {
    if (KeyState[vk::Return] || KeyState[vk::Escape]) {
      // Enter goes on to the panel under the debrief; Esc takes it away and does what it does
      // there today (to the welcome panel, or from it out of the program).
      KeyState[vk::Return] = 0;
      shown = false;
      HidePicture();
    } else if (LessonMode == Briefing) {
      // The briefing under it is not paged while the debrief covers it.
      for (int key : {vk::Up, vk::Down, vk::Left, vk::Right}) KeyState[key] = 0;
    } else if (InFlight(LessonMode)) {
      // The aircraft waits on the runway while the debrief is read.
      for (int key : {vk::Key0, vk::Key1, vk::Key2, vk::Key3, vk::KeyI, vk::Up, vk::Down, vk::Left, vk::Right,
                      vk::Home, vk::End})
        KeyState[key] = 0;
    }
  }
  watch = {LessonMode, LessonIndex, InFlight(LessonMode) && KeyState[vk::Escape] != 0,
           InFlight(LessonMode) && KeyState[vk::Return] != 0};
}

void AfterLessonStep() {
  const StepWatch& before = watch;
  flightlog::FlightLog* record = &flights[current];
  if (InFlight(before.mode)) {
    const bool lessonOfRecord =
        before.mode == FreeFlight ? record->LessonIndex() < 0 : record->LessonIndex() == before.lesson;
    if (!record->Running() || !lessonOfRecord) {
      BeginFlight();
      record = &flights[current];
    }
    const cAP& ap = AP();
    if (before.enter) {
      // Back to the start: the step ran from there and belongs to the next flight.
      Debrief(flightlog::FlightEnd::Restart);
      BeginFlight();
    } else {
      const bool wasCrashed = record->Landing().CrashPoint() != nullptr;
      if (wasCrashed && !ap.crashed && record->Running()) {
        // Put back after a crash.
        Debrief(flightlog::FlightEnd::Crash);
        BeginFlight();
        record = &flights[current];
      }
      const landing::StepSample s = flightlog::SampleAircraft(ap);
      const bool passedNow =
          before.mode == Flight && LessonMode == Briefing && LessonIndex == before.lesson + 1;
      // The step that passes the lesson passes its last checkpoint; one that leaves the flight keeps
      // what was passed.
      std::int32_t checkpoint = 0;
      if (LessonMode == Flight && LessonIndex == before.lesson)
        checkpoint = CheckpointIndex;
      else if (passedNow)
        checkpoint = static_cast<std::int32_t>(record->Checkpoints().size());
      else if (before.mode == Flight)
        checkpoint = record->Passed();
      record->Step(s, Land().GetHeight(s.position.x, s.position.z), checkpoint, ap.flap);
      if (before.mode == Flight) coach::WatchStep(*record);
      if (passedNow) {
        record->MarkPassed(static_cast<std::int32_t>(record->Checkpoints().size()) - 1);
        Debrief(flightlog::FlightEnd::LessonPassed);
      } else if (before.escape || !InFlight(LessonMode)) {
        Debrief(flightlog::FlightEnd::Escape);
      }
    }
  }
  // The strip under the briefing changes only with the panel or a new best.
  if (enabled && (LessonMode != strip_mode || LessonIndex != strip_lesson || best_version != strip_version)) {
    strip_mode = LessonMode;
    strip_lesson = LessonIndex;
    strip_version = best_version;
    std::string strip;
    if (LessonMode == Briefing && LessonIndex >= 0 && LessonIndex < LessonCount) {
      const std::string& title = Lessons[static_cast<std::size_t>(LessonIndex)].title;
      strip = BestStripText(BestLessonScore(title), BestScore(title));
    }
    ShowBestStrip(strip);
  }
}

std::int32_t BestLessonScore(const std::string& lessonTitle) {
  ReadBestScores();
  const auto it = lesson_scores.find(lessonTitle);
  return it == lesson_scores.end() ? -1 : it->second;
}

std::string BestStripText(std::int32_t lessonBest, std::int32_t landingBest) {
  if (lessonBest >= 0 && landingBest >= 0)
    return "أفضل نتيجة في هذا الدرس: " + std::to_string(lessonBest) +
           "، وأفضل هبوط: " + std::to_string(landingBest);
  if (lessonBest >= 0) return "أفضل نتيجة في هذا الدرس حتى الآن: " + std::to_string(lessonBest);
  if (landingBest >= 0) return "أفضل درجة هبوط في هذا الدرس حتى الآن: " + std::to_string(landingBest);
  return {};
}

std::int32_t BestScore(const std::string& lessonTitle) {
  ReadBestScores();
  const auto it = best_scores.find(lessonTitle);
  return it == best_scores.end() ? -1 : it->second;
}

void ResetStorageForTests() {
  storage_read = false;
  storage_reported = false;
  best_scores.clear();
  lesson_scores.clear();
  ++best_version;
}

std::string FiguresText(const flightlog::FlightLog& record, const Texts& texts) {
  static constexpr const char* Ends[] = {"running", "lesson passed", "left with Esc", "restarted with Enter",
                                         "crash"};
  std::string t;
  t += "lesson: " + (record.LessonIndex() >= 0 ? record.Title() : std::string("free flight")) + "\n";
  t += "lesson index: " + std::to_string(record.LessonIndex()) + "\n";
  t += std::string("end: ") + Ends[static_cast<int>(record.End())] + "\n";
  t += "duration s: " + Figure("%.1f", static_cast<double>(record.Steps()) / landing::StepsPerSecond) + "\n";
  const auto& marks = record.Checkpoints();
  t += "checkpoints passed: " + std::to_string(record.CheckpointsPassed()) + " of " +
       std::to_string(marks.size()) + "\n";
  for (std::size_t i = 0; i < marks.size(); ++i) {
    t += "checkpoint " + std::to_string(i + 1) + ": ";
    t += marks[i].passedStep >= 0 ? "passed at " + Clock(marks[i].passedStep) : std::string("missed");
    t += "\n";
  }
  const landing::Analyzer& a = record.Landing();
  t += "touchdowns: " + std::to_string(a.Count()) + "\n";
  for (int i = 0; i < a.Count(); ++i) {
    const landing::Touchdown& d = a.At(i);
    const std::string k = "touchdown " + std::to_string(i + 1) + " ";
    t += k + "at: " + Clock(d.step) + "\n";
    t += k + "score: " + std::to_string(d.score) + "\n";
    t += k + "crashed: " + (d.crashed ? "yes" : "no") + "\n";
    t += k + "sink rate m/s: " + Figure("%.2f", d.sinkRate) + "\n";
    t += k + "bounces: " + std::to_string(d.bounces) + "\n";
    t += k + "bank deg: " + Figure("%.1f", d.bank) + "\n";
    t += k + "pitch deg: " + Figure("%.1f", d.pitch) + "\n";
    t += k + "runway: " + std::to_string(d.runway) + "\n";
    t += k + "off centre line m: " + Figure("%.1f", d.centreLineOffset) + "\n";
    t += k + "past threshold m: " + Figure("%.0f", d.fromThreshold) + "\n";
    t += k + "all wheels on the strip: " + (d.onPavement ? "yes" : "no") + "\n";
    t += k + "rolled m: " + Figure("%.0f", d.rollDistance) + (d.stopped ? " to a stop" : "") + "\n";
  }
  if (!texts.lessonScore.empty()) t += "lesson score: " + std::to_string(record.LessonScore()) + "\n";
  const aims::Tracker& goals = record.Aims();
  for (std::size_t i = 0; i < goals.Count(); ++i) {
    const aims::Aim& aim = goals.AimAt(i);
    const aims::Grade& g = goals.GradeAt(i);
    const std::string k = "aim " + std::to_string(i + 1) + " ";
    t += k + aims::KindWord(aim.kind) + " " +
         (aim.to < 0 ? std::string("all") : std::to_string(aim.from) + "-" + std::to_string(aim.to)) + ": ";
    if (!g.Graded(aim.kind)) {
      t += "not flown\n";
      continue;
    }
    t += std::string(aims::Met(aim, g) ? "met" : "missed") + ", within " + Figure("%.0f", 100.0 * g.Share()) +
         "% of " + Figure("%.1f", static_cast<double>(g.steps) / landing::StepsPerSecond) + " s";
    if (g.worstStep >= 0)
      t += ", worst " + Figure("%.2f", g.worst) + " at " + Clock(g.worstStep) + " (" +
           Figure("%.1f", g.worstAt.x) + ", " + Figure("%.1f", g.worstAt.z) + ")";
    t += "\n";
  }
  for (const Texts::AimLine& line : texts.aims)
    t += "aim line: " + line.text + (line.detail.empty() ? "" : "، " + line.detail) + "\n";
  if (!texts.faults.empty()) {
    t += "faults:";
    for (std::size_t i = 0; i < texts.faults.size(); ++i) t += (i ? "، " : " ") + texts.faults[i];
    t += "\n";
  }
  return t;
}

}  // namespace debrief
