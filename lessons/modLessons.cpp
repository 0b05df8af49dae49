#include "lessons/modLessons.h"

#include <fcntl.h>
#include <iconv.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <utility>

#include "aircraft/cAP.h"
#include "base/frame_state.h"
#include "base/modCtrl.h"
#include "base/modUtil.h"
#include "base/paths.h"
#include "base/regular_file.h"
#include "base/user_files.h"
#include "device/bridge.h"
#include "lessons/progress_path.h"
#include "sound/modDS.h"
#include "world/cLandScape.h"

std::vector<Lesson> Lessons;
std::int32_t LessonCount = 0;
std::vector<std::string> StartText, SuccessText;
std::string LessonFooter, SuccessFooter;
std::int32_t LessonIndex = 0, LessonMode = Welcome, CheckpointIndex = 0, RaiseCountdown = 0;
std::int32_t LessonReached = 0;

const char* const WelcomeTitle = "أهلا وسهلا بك في تعليم الطيران  ";
const char* const WelcomeFooter = "Quennar للبرمجة والتصميم";
const char* const SuccessTitle = "تعليم الطيران  ";

namespace {

bool pack_loaded = false;
// The lesson last written to (or tried on) the progress file, so that a change is written once.
std::int32_t written_index = -1;
// A failing write is reported once; the next success clears it.
bool write_failure_reported = false;
PanelObserver panel_observer = nullptr;
PanelObserver panel_display = nullptr;
LessonStepWatcher step_watcher{};
bool progress_keeping = true;

// A pack is a small text; anything larger is not one.
constexpr std::uintmax_t MaxPackBytes = 64u << 20;

// Whole-line tokens of text blocks and what they stand for (logical character order).
struct TextMacro {
  const char* token;
  const char* expansion;
};
constexpr TextMacro TextMacros[] = {
    {"tamrix1", " <Esc>للخروج اضغط"},
    {"tamrix2", " <Enter>للاستمرار اضغط"},
    {"tamrix3", " <F1>للمساعدة اضغط"},
    {"tamrix4", "https://www.quennar.example"},
    {"tamrix5", "بالبداية اضغط 1 للتشغيل"},
    {"tamrix6", "واذا احتمت الطيارة اضغط 2 للانطلاق "},
    {"tamrix7", "واضغط 3 لتشغيل المحرك النفاث "},
    {"tamrix8", "بعد ماترتفع عن الارض اضغط السهم التحتي  للارتفاع"},
    {"tamrix9", " <Home> <End>للاستقرار الطائرة "},
    {"tamrix10", "قل بسم الله واستعد "},
};

std::string_view TrimSpaces(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  return s.substr(b, e - b);
}

std::string LowerAscii(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

// Lines end at CR, CRLF or a lone LF; the line ends are not part of the lines.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0, i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(text.substr(start, i - start));
      i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
      start = i;
    } else {
      ++i;
    }
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// The line that said why the last load was refused; start-up shows it in its message box.
std::string load_refusal;

void LoadRefused(std::string line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  load_refusal = std::move(line);
}

void PackError(const std::string& path, const std::string& what) {
  LoadRefused("Mission pack " + path + ": " + what);
}

bool ReadWholeFile(const std::string& path, std::string* out) {
  std::string why;
  switch (ReadRegularFile(path, MaxPackBytes, out, &why)) {
    case FileRead::Read:
      return true;
    case FileRead::TooLarge:
      PackError(path, "is too large for a mission pack");
      return false;
    case FileRead::Missing:
    case FileRead::Refused:
      break;
  }
  PackError(path, why);
  return false;
}

// The pack named on the command line, or the one beside the program. False for a quoted command
// line too short to hold a name.
bool LocatePack(std::string* path) {
  const std::string_view line = TrimSpaces(CommandLine());
  if (line.empty()) {
    *path = ProgramPath("\\lemsa.nls").string();
    return true;
  }
  if (line.front() == '"') {
    if (line.size() < 2) {
      PackError("\"", "the quoted command line holds no file name");
      return false;
    }
    *path = std::string(line.substr(1, line.size() - 2));  // the last character is dropped
  } else {
    *path = std::string(line);
  }
  // A path written the Windows way names the same file with slashes.
  std::error_code ec;
  if (!std::filesystem::exists(*path, ec) && path->find('\\') != std::string::npos) {
    std::string slashed = *path;
    for (char& c : slashed)
      if (c == '\\') c = '/';
    if (std::filesystem::exists(slashed, ec)) *path = slashed;
  }
  return true;
}

// The leading number as a value that fits the type it is stored in; false when it does not.
bool FitsFloat(double v) { return std::fabs(v) <= 3.4028234663852886e38; }

bool ReadProgress(const std::string& path) {
  std::string why;
  const int fd = OpenRegularFile(path, O_RDWR | O_CREAT, 0644, &why);
  if (fd < 0) {
    LoadRefused("Progress file " + path + ": " + why);
    return false;
  }
  unsigned char b[4] = {0, 0, 0, 0};
  std::size_t got = 0;
  while (got < 4) {
    const ssize_t n = pread(fd, b + got, 4 - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      close(fd);
      LoadRefused("Progress file " + path + ": cannot be read (" + std::strerror(err) + ")");
      return false;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  close(fd);
  // Fewer than four bytes hold no index: the course starts from the first lesson.
  LessonIndex = got == 4 ? static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) |
                                                     static_cast<std::uint32_t>(b[1]) << 8 |
                                                     static_cast<std::uint32_t>(b[2]) << 16 |
                                                     static_cast<std::uint32_t>(b[3]) << 24)
                         : 0;
  if (LessonIndex < 0 || LessonIndex >= LessonCount) LessonIndex = 0;
  return true;
}

void ShowPanel(const std::string& title, const std::vector<std::string>& lines, const std::string& footer) {
  if (panel_observer) panel_observer(title, lines, footer);
  if (panel_display) panel_display(title, lines, footer);
}

void PassCheckpoint() {
  PlayCheck();
  CheckpointIndex = CheckpointIndex + 1;
  if (CheckpointIndex < Lessons[static_cast<std::size_t>(LessonIndex)].checkpointCount) return;
  PlayWin();
  LessonIndex = LessonIndex + 1;
  LessonReached = std::max(LessonReached, LessonIndex);
  SetLessonMode(Briefing);
}

bool CurrentCheckpointValid() {
  if (LessonIndex < 0 || LessonIndex >= LessonCount) return false;
  const Lesson& lesson = Lessons[static_cast<std::size_t>(LessonIndex)];
  return CheckpointIndex >= 0 && CheckpointIndex < lesson.checkpointCount;
}

void CheckpointStep() {
  if (!CurrentCheckpointValid()) return;
  Lesson& lesson = Lessons[static_cast<std::size_t>(LessonIndex)];
  const std::size_t c = static_cast<std::size_t>(CheckpointIndex);
  D3DXVECTOR3 p;
  AP().GetPosition(&p);
  D3DXVECTOR3 d;
  ql::Vec3Subtract(&d, &p, &lesson.positions[c]);
  const float distanceSq = ql::Vec3LengthSq(&d);
  switch (lesson.kinds[c]) {
    case Climb:
      if (p.y > 10.0f) PassCheckpoint();
      break;
    case Waypoint:
      if (distanceSq < 4.0f) PassCheckpoint();
      break;
    case Stop: {
      float speed;
      AP().GetSpeed(&speed);
      if (distanceSq < 4225.0f && speed < 0.0001f) PassCheckpoint();
      break;
    }
    case Touch:
      if (distanceSq < 4.0f) {
        // Touched: the target rises 20 units and must be reached within 2048 steps.
        lesson.positions[c].y = lesson.positions[c].y + 20.0f;
        RaiseCountdown = 2048;
        lesson.kinds[c] = TouchClimb;
        PlayCheckT1();
      }
      break;
    case TouchClimb:
      RaiseCountdown = RaiseCountdown - 1;
      if (distanceSq < 25.0f) {
        PassCheckpoint();
      } else if (RaiseCountdown <= 0) {
        lesson.positions[c].y = lesson.positions[c].y - 20.0f;
        lesson.kinds[c] = Touch;
        PlayBeep();
      }
      break;
    default:
      break;  // an unknown kind is never passed
  }
}

// An aim or one of its prompts. A pack written without aims never has these lines; one that is not
// understood is named on standard error and left out, and the lessons load as they would without.
void ReadAimLine(const std::string& path, const std::string& where, const std::string& directive,
                 const std::string& argument) {
  if (Lessons.empty()) {
    PackError(path, where + directive + " before the first #lesson is left out");
    return;
  }
  std::vector<aims::Aim>& aims = Lessons.back().aims;
  if (directive == "#aim") {
    aims::Aim aim;
    std::string why;
    if (aims::ParseAim(argument, &aim, &why))
      aims.push_back(std::move(aim));
    else
      PackError(path, where + why + "; the aim is left out");
    return;
  }
  if (aims.empty()) {
    PackError(path, where + directive + " without an #aim before it in its lesson is left out");
    return;
  }
  aims::Aim& aim = aims.back();
  (directive == "#aimlow" ? aim.promptLow : directive == "#aimhigh" ? aim.promptHigh : aim.praise) = argument;
}

}  // namespace

std::int32_t ProgressToKeep() { return std::max(LessonIndex, LessonReached); }

std::string Utf8FromWindows1256(std::string_view bytes) {
  std::string out;
  iconv_t cd = iconv_open("UTF-8", "WINDOWS-1256");
  // iconv_open reports failure as (iconv_t)-1.
  if (reinterpret_cast<std::intptr_t>(cd) == -1) {
    // Without the converter keep the ASCII part and mark the rest.
    for (unsigned char c : bytes) out += c < 0x80 ? std::string(1, static_cast<char>(c)) : "\xEF\xBF\xBD";
    return out;
  }
  out.reserve(bytes.size() * 2);
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  char buffer[4096];
  while (inLeft > 0) {
    char* o = buffer;
    std::size_t oLeft = sizeof buffer;
    const std::size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
    out.append(buffer, static_cast<std::size_t>(o - buffer));
    if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
      // A byte the code page does not define: a replacement character in its place.
      out += "\xEF\xBF\xBD";
      ++in;
      --inLeft;
    }
  }
  iconv_close(cd);
  return out;
}

double LeadingNumber(std::string_view text) {
  // Collect the number's characters, blanks left out, then convert them without the locale.
  char digits[128];
  std::size_t n = 0;
  std::size_t i = 0;
  auto skipBlanks = [&] {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  };
  auto put = [&](char c) {
    if (n < sizeof digits - 1) digits[n++] = c;
  };
  std::int32_t dropped = 0;  // integer digits past the buffer, kept as a power of ten
  skipBlanks();
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  bool any = false;
  for (;;) {
    skipBlanks();
    if (i >= text.size() || text[i] < '0' || text[i] > '9') break;
    if (n < 100)
      put(text[i]);
    else
      ++dropped;
    any = true;
    ++i;
  }
  skipBlanks();
  if (i < text.size() && text[i] == '.') {
    ++i;
    bool fraction = false;
    for (;;) {
      skipBlanks();
      if (i >= text.size() || text[i] < '0' || text[i] > '9') break;
      // Past a hundred integer digits the fraction no longer counts.
      if (dropped == 0) {
        if (!fraction) put('.');
        if (n < 100) put(text[i]);
      }
      fraction = true;
      any = true;
      ++i;
    }
  }
  if (!any) return 0.0;
  std::int64_t exponent = dropped;
  skipBlanks();
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    auto skipBlanksAt = [&] {
      while (j < text.size() && (text[j] == ' ' || text[j] == '\t')) ++j;
    };
    skipBlanksAt();
    bool expNegative = false;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
      expNegative = text[j] == '-';
      ++j;
    }
    std::int64_t e = 0;
    bool expDigits = false;
    for (;;) {
      skipBlanksAt();
      if (j >= text.size() || text[j] < '0' || text[j] > '9') break;
      if (e < 100000) e = e * 10 + (text[j] - '0');
      expDigits = true;
      ++j;
    }
    if (expDigits) exponent += expNegative ? -e : e;  // "1e" is just 1
  }
  if (exponent != 0) {
    const int len = std::snprintf(digits + n, sizeof digits - n, "e%lld", static_cast<long long>(exponent));
    n += static_cast<std::size_t>(len > 0 ? len : 0);
    if (n >= sizeof digits) n = sizeof digits - 1;
  }
  double value = 0.0;
  const auto res = std::from_chars(digits, digits + n, value);
  if (res.ec == std::errc::result_out_of_range) {
    // Beyond double: infinity for a large number, zero for a tiny one.
    value = exponent > 0 ? HUGE_VAL : 0.0;
  }
  return negative ? -value : value;
}

D3DXVECTOR3 CheckpointPosition(float x, float heightAboveGround, float z) {
  return D3DXVECTOR3{x, Land().GetHeight(x, z) + heightAboveGround, z};
}

bool LoadMissionPack() {
  pack_loaded = false;
  load_refusal.clear();
  write_failure_reported = false;
  Lessons.clear();
  LessonCount = 0;
  StartText.clear();
  SuccessText.clear();
  LessonFooter.clear();
  SuccessFooter.clear();
  LessonIndex = 0;
  LessonReached = 0;
  CheckpointIndex = 0;

  std::string path;
  if (!LocatePack(&path)) return false;
  std::string bytes;
  if (!ReadWholeFile(path, &bytes)) return false;
  const std::string text = Utf8FromWindows1256(bytes);
  const std::vector<std::string_view> lines = SplitLines(text);

  std::size_t next = 0;
  auto readBlock = [&](std::vector<std::string>* block) {
    block->clear();
    while (next < lines.size()) {
      const std::string_view t = TrimSpaces(lines[next++]);
      if (t == "#") break;
      const char* expansion = nullptr;
      for (const TextMacro& m : TextMacros)
        if (t == m.token) expansion = m.expansion;
      block->emplace_back(expansion ? std::string_view(expansion) : t);
    }
  };

  while (next < lines.size()) {
    const std::size_t lineNumber = next + 1;
    std::string line(TrimSpaces(lines[next++]));
    line += ' ';
    if (line[0] != '#') continue;
    const std::size_t p = line.find(' ');
    const std::string directive = LowerAscii(std::string_view(line).substr(0, p));
    const std::string argument(TrimSpaces(std::string_view(line).substr(p)));
    const std::string where = "line " + std::to_string(lineNumber) + ": ";

    if (directive == "#start") {
      readBlock(&StartText);
    } else if (directive == "#success") {
      readBlock(&SuccessText);
    } else if (directive == "#postfix1") {
      LessonFooter = argument;
    } else if (directive == "#postfix2") {
      SuccessFooter = argument;
    } else if (directive == "#lesson") {
      Lessons.emplace_back();
      Lessons.back().title = argument;
      LessonCount = static_cast<std::int32_t>(Lessons.size());
    } else if (directive == "#addt") {
      if (Lessons.empty()) {
        PackError(path, where + "#addt before the first #lesson");
        return false;
      }
      // kind, then x, height above ground and z, each after the next comma.
      std::string_view rest = argument;
      const double kind = std::nearbyint(LeadingNumber(rest));
      double values[3];
      for (double& v : values) {
        const std::size_t comma = rest.find(',');
        if (comma != std::string_view::npos) rest = rest.substr(comma + 1);
        v = LeadingNumber(rest);
      }
      if (!(kind >= -2147483648.0 && kind <= 2147483647.0) || !FitsFloat(values[0]) ||
          !FitsFloat(values[1]) || !FitsFloat(values[2])) {
        PackError(path, where + "a number of #addt is out of range");
        return false;
      }
      Lesson& lesson = Lessons.back();
      lesson.checkpointCount += 1;
      lesson.kinds.push_back(static_cast<std::int32_t>(kind));
      lesson.positions.push_back(CheckpointPosition(
          static_cast<float>(values[0]), static_cast<float>(values[1]), static_cast<float>(values[2])));
    } else if (directive == "#text") {
      if (Lessons.empty()) {
        PackError(path, where + "#text before the first #lesson");
        return false;
      }
      readBlock(&Lessons.back().text);
      Lessons.back().hasText = true;
    } else if (directive == "#aim" || directive == "#aimlow" || directive == "#aimhigh" ||
               directive == "#aimpraise") {
      ReadAimLine(path, where, directive, argument);
    }
    // Any other directive is ignored.
  }

  // The lesson flow needs all of these; refuse a pack without them now rather than fail in flight.
  if (Lessons.empty()) {
    PackError(path, "holds no #lesson");
    return false;
  }
  for (const Lesson& lesson : Lessons) {
    if (lesson.checkpointCount < 1) {
      PackError(path, "lesson \"" + lesson.title + "\" has no checkpoint (#addt)");
      return false;
    }
    if (!lesson.hasText) {
      PackError(path, "lesson \"" + lesson.title + "\" has no #text block");
      return false;
    }
  }
  if (StartText.empty()) {
    PackError(path, "the #start text is missing or empty");
    return false;
  }
  if (SuccessText.empty()) {
    PackError(path, "the #success text is missing or empty");
    return false;
  }

  if (!ReadProgress(ProgressFilePath().string())) return false;
  LessonReached = LessonIndex;
  written_index = LessonIndex;
  pack_loaded = true;
  return true;
}

bool MissionPackLoaded() { return pack_loaded; }
const std::string& MissionPackRefusal() { return load_refusal; }

void SaveProgress() {
  const std::filesystem::path path = ProgressFilePath();
  // The first four bytes hold the lesson; whatever follows them is kept as it was.
  std::string bytes, why;
  const FileRead read = ReadRegularFile(path, std::numeric_limits<std::uintmax_t>::max(), &bytes, &why);
  if (bytes.size() < 4) bytes.assign(4, '\0');
  const auto v = static_cast<std::uint32_t>(ProgressToKeep());
  for (int i = 0; i < 4; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
  written_index = ProgressToKeep();
  // Something other than a file in its place, or a file whose other bytes cannot be read, is not
  // replaced.
  if ((read == FileRead::Read || read == FileRead::Missing) && WriteFileAtomically(path, bytes, &why)) {
    write_failure_reported = false;
    return;
  }
  if (!write_failure_reported)
    std::fprintf(stderr, "Progress file %s: cannot be written (%s); the lesson reached is not kept\n",
                 path.c_str(), why.c_str());
  write_failure_reported = true;
}

void SaveProgressIfChanged() {
  if (pack_loaded && progress_keeping && ProgressToKeep() != written_index) SaveProgress();
}

void SetProgressKeeping(bool on) { progress_keeping = on; }

void SetPanelObserver(PanelObserver observer) { panel_observer = observer; }
void SetPanelDisplay(PanelObserver display) { panel_display = display; }

void SetLessonStepWatcher(LessonStepWatcher watcher) { step_watcher = watcher; }

void SetLessonMode(std::int32_t mode) {
  LessonMode = mode;
  switch (mode) {
    case Welcome:
      ShowPanel(WelcomeTitle, StartText, WelcomeFooter);
      break;
    case Briefing:
      ShowBriefing();
      break;
    case Flight:
    case FreeFlight:
      SimTime = static_cast<float>(GetTime());
      ClearKeys();
      AP().Reset();
      break;
    default:
      break;
  }
}

void ShowBriefing() {
  CheckpointIndex = 0;
  if (LessonIndex == LessonCount) {
    ShowPanel(SuccessTitle, SuccessText, SuccessFooter);
  } else if (LessonIndex >= 0 && LessonIndex <= LessonCount - 1) {
    const Lesson& lesson = Lessons[static_cast<std::size_t>(LessonIndex)];
    ShowPanel(lesson.title, lesson.text, LessonFooter);
  }
}

namespace {

SteeringHook steering_hook = nullptr;

// The program's receiver of the key commands: the aircraft, and the lesson flow for Esc.
struct ProgramControls {
  cAP& ap;
  void EnterWelcome() { SetLessonMode(Welcome); }
  void Reset() { ap.Reset(); }
  void SetEngineMode(int mode) { ap.SetEngineMode(mode); }
  void MoveElevators(float a) { ap.MoveElevators(a); }
  void MoveAilerons(float a) { ap.MoveAilerons(a); }
  void MoveFlaps(float a) { ap.MoveFlaps(a); }
  void CenterControls() {
    if (steering_hook) steering_hook(ap);  // a game controller's stick, where no key moves that surface
    ap.CenterControls();
  }
};

}  // namespace

void SetSteeringHook(SteeringHook hook) { steering_hook = hook; }

namespace {

// Left or Down: the next lesson reached (to the left, as an Arabic page turns); Right or Up: the
// one before. The lessons up to the furthest reached, and the success panel once it was.
void PageBriefing() {
  int step = 0;
  for (const auto& [key, by] : {std::pair{vk::Left, 1}, {vk::Down, 1}, {vk::Right, -1}, {vk::Up, -1}}) {
    if (!KeyState[key]) continue;
    KeyState[key] = 0;
    step += by;
  }
  if (step == 0) return;
  const std::int32_t last = std::min(ProgressToKeep(), LessonCount);
  const std::int32_t page = std::clamp(LessonIndex + (step > 0 ? 1 : -1), 0, std::max(0, last));
  if (page == LessonIndex) return;
  LessonReached = ProgressToKeep();
  LessonIndex = page;
  ShowBriefing();
}

}  // namespace

void ApplyControls() {
  ProgramControls controls{AP()};
  ApplyControlsTo(controls);
}

void LessonStep() {
  if (step_watcher.before) step_watcher.before();
  if (step_watcher.input) step_watcher.input();
  switch (LessonMode) {
    case Welcome:
      MuteFlightSounds();
      if (KeyState[vk::Return]) {
        KeyState[vk::Return] = 0;
        SetLessonMode(Briefing);
      }
      if (KeyState[vk::F1]) {
        KeyState[vk::F1] = 0;
        SetLessonMode(FreeFlight);
      }
      if (KeyState[vk::Escape]) {
        KeyState[vk::Escape] = 0;
        RunningFlag = false;
      }
      break;
    case Briefing:
      MuteFlightSounds();
      PageBriefing();
      if (KeyState[vk::Return]) {
        KeyState[vk::Return] = 0;
        if (LessonIndex < LessonCount) {
          SetLessonMode(Flight);
        } else {
          LessonIndex = 0;
          LessonReached = 0;  // the course is started over
          SetLessonMode(Welcome);
        }
      }
      if (KeyState[vk::Escape]) {
        KeyState[vk::Escape] = 0;
        if (LessonIndex >= LessonCount) LessonIndex = LessonReached = 0;
        SetLessonMode(Welcome);
      }
      break;
    case Flight:
      ApplyControls();
      AP().Step();
      CheckpointStep();
      break;
    case FreeFlight:
      ApplyControls();
      AP().Step();
      break;
    default:
      break;
  }
  // A lesson passed, or the course started again: kept at once, not only at shutdown.
  SaveProgressIfChanged();
  if (step_watcher.after) step_watcher.after();
}

void RestartCheckpoints() { CheckpointIndex = 0; }

bool GetCheckpoint(D3DXVECTOR3* position) {
  if (LessonMode != Flight || !CurrentCheckpointValid()) return false;
  const Lesson& lesson = Lessons[static_cast<std::size_t>(LessonIndex)];
  const std::size_t c = static_cast<std::size_t>(CheckpointIndex);
  if (lesson.kinds[c] == Climb) return false;
  *position = lesson.positions[c];
  return true;
}

std::int32_t GetCheckpointKind() {
  if (!CurrentCheckpointValid()) return Climb;  // no current checkpoint: nothing to mark
  return Lessons[static_cast<std::size_t>(LessonIndex)].kinds[static_cast<std::size_t>(CheckpointIndex)];
}
