#include "shell/settings.h"

#include <charconv>
#include <cstdio>
#include <optional>
#include <sstream>

#include "base/regular_file.h"
#include "base/user_files.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t MaxSettingsBytes = 1 << 20;

Settings loaded;
bool is_loaded = false;
bool write_reported = false;

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

std::optional<bool> ParseBool(std::string_view v) {
  for (const char* yes : {"yes", "true", "on", "1"})
    if (v == yes) return true;
  for (const char* no : {"no", "false", "off", "0"})
    if (v == no) return false;
  return std::nullopt;
}

std::optional<int> ParseInt(std::string_view v, int least, int most) {
  int n = 0;
  const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  if (v.empty() || ec != std::errc() || end != v.data() + v.size() || n < least || n > most)
    return std::nullopt;
  return n;
}

// Quoted for a message: printable ASCII as it is, anything else as \xNN, at most 40 characters.
std::string Shown(std::string_view s) {
  std::string out = "\"";
  for (std::size_t i = 0; i < s.size() && i < 40; ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  if (s.size() > 40) out += "...";
  return out + "\"";
}

// Applies one setting; an empty result when it was understood, else what is wrong with it.
std::string Apply(Settings& s, std::string_view name, std::string_view value) {
  if (name == "fullscreen") {
    const auto b = ParseBool(value);
    if (!b) return "fullscreen takes yes or no, not " + Shown(value);
    s.fullscreen = *b;
  } else if (name == "window") {
    const auto size = ParseWindowSize(value);
    if (!size) return "window takes a size such as 1280x720, not " + Shown(value);
    s.window = *size;
  } else if (name == "multisampling") {
    const auto n = ParseInt(value, 0, 16);
    if (!n) return "multisampling takes a number of samples from 0 to 16, not " + Shown(value);
    s.multisampling = *n;
  } else if (name == "vsync") {
    const auto b = ParseBool(value);
    if (!b) return "vsync takes yes or no, not " + Shown(value);
    s.vsync = *b;
  } else if (name == "volume") {
    const auto n = ParseInt(value, 0, 100);
    if (!n) return "volume takes a percentage from 0 to 100, not " + Shown(value);
    s.volume = *n;
  } else if (name == "swap_elevators") {
    const auto b = ParseBool(value);
    if (!b) return "swap_elevators takes yes or no, not " + Shown(value);
    s.swapElevators = *b;
  } else if (name == "detail") {
    if (value != "exact" && value != "balanced" && value != "fast")
      return "detail takes exact, balanced or fast, not " + Shown(value);
    s.detail = std::string(value);
  } else if (name == "station") {
    if (value.rfind("http://", 0) != 0 && value.rfind("https://", 0) != 0)
      return "station takes an address such as http://192.168.1.10:8470, not " + Shown(value);
    s.station = std::string(value);
  } else if (name == "learner") {
    if (value.empty() || value.size() > 160) return "learner takes the learner's name";
    s.learner = std::string(value);
  } else if (name == "class_code") {
    if (value.empty() || value.size() > 256) return "class_code takes the code the teacher gave the class";
    s.classCode = std::string(value);
  } else if (name == "figures") {
    const auto b = ParseBool(value);
    if (!b) return "figures takes yes or no, not " + Shown(value);
    s.figures = *b;
  } else {
    return "unknown setting " + Shown(name);
  }
  return {};
}

// Calls f(line) for each line of text, without its line end.
template <class F>
void ForEachLine(std::string_view text, F f) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    f(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

bool IsSettingLine(std::string_view line, std::string_view name) {
  line = Trim(line);
  const std::size_t eq = line.find('=');
  return eq != std::string_view::npos && Trim(line.substr(0, eq)) == name;
}

const char* YesNo(bool b) { return b ? "yes" : "no"; }

// The file's text, or nothing when it is missing or cannot be used; why says what is wrong with a
// file that is there.
std::optional<std::string> ReadSettingsFile(const fs::path& path, std::string* why) {
  std::string text;
  switch (ReadRegularFile(path, MaxSettingsBytes, &text, why)) {
    case FileRead::Read:
      return text;
    case FileRead::Missing:
      why->clear();
      break;
    case FileRead::TooLarge:
      *why = "larger than a settings file can be";
      break;
    case FileRead::Refused:
      break;
  }
  return std::nullopt;
}

}  // namespace

Settings ParseSettings(std::string_view text, std::vector<std::string>* problems) {
  Settings s;
  int number = 0;
  ForEachLine(text, [&](std::string_view raw) {
    ++number;
    const std::string_view line = Trim(raw);
    if (line.empty() || line.front() == '#' || line.front() == ';') return;
    const std::size_t eq = line.find('=');
    std::string problem;
    if (eq == std::string_view::npos)
      problem = "not a setting (name = value): " + Shown(line);
    else
      problem = Apply(s, Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)));
    if (!problem.empty() && problems) problems->push_back("line " + std::to_string(number) + ": " + problem);
  });
  return s;
}

std::string SettingsFileText(const Settings& s) {
  std::ostringstream o;
  o << "# Korvel settings. Lines are \"name = value\"; lines starting with # are comments.\n"
    << "# F11 in the program switches between a window and full screen and keeps the choice here.\n\n"
    << "# yes: full screen; no: a window of the size below\n"
    << "fullscreen = " << YesNo(s.fullscreen) << "\n"
    << "window = " << s.window.width << "x" << s.window.height << "\n\n"
    << "# samples per pixel for smooth edges: 0 to 16, where 0 and 1 are off; more than the graphics\n"
    << "# card can do gives its most (QUILLON_MSAA overrides it)\n"
    << "multisampling = " << s.multisampling << "\n"
    << "# wait for the display's refresh before showing a frame (QUILLON_VSYNC=0 overrides it)\n"
    << "vsync = " << YesNo(s.vsync) << "\n\n"
    << "# sound volume in percent, 0 to 100\n"
    << "volume = " << s.volume << "\n\n"
    << "# yes: Up raises the nose and Down lowers it (the I key still swaps them during a flight)\n"
    << "swap_elevators = " << YesNo(s.swapElevators) << "\n\n"
    << "# the ground's detail: exact, balanced (the default without a graphics card) or fast (for two\n"
    << "# cores); unset: balanced on a software renderer, exact on a graphics card\n"
    << (s.detail.empty() ? "# detail = balanced" : "detail = " + s.detail) << "\n";
  o << "\n"
    << "# yes: the flight figures (speed, heights, vertical speed, heading) shown; H switches them\n"
    << "figures = " << YesNo(s.figures) << "\n";
  if (!s.station.empty() || !s.learner.empty() || !s.classCode.empty()) {
    o << "\n# the instructor station this program reports to, the learner's name and the class's code\n";
    if (!s.station.empty()) o << "station = " << s.station << "\n";
    if (!s.learner.empty()) o << "learner = " << s.learner << "\n";
    if (!s.classCode.empty()) o << "class_code = " << s.classCode << "\n";
  }
  return o.str();
}

std::string WithSetting(std::string_view text, std::string_view name, std::string_view value) {
  std::string out;
  bool done = false;
  const std::string line = std::string(name) + " = " + std::string(value);
  ForEachLine(text, [&](std::string_view raw) {
    if (IsSettingLine(raw, name)) {
      if (done) return;
      out += line;
      if (!raw.empty() && raw.back() == '\r') out += '\r';
      done = true;
    } else {
      out += raw;
    }
    out += '\n';
  });
  if (!done) out += line + "\n";
  return out;
}

TerrainDetail DetailFor(std::string_view asked, bool softwareRenderer) {
  if (asked == "exact") return TerrainDetail::Exact;
  if (asked == "balanced") return TerrainDetail::Balanced;
  if (asked == "fast") return TerrainDetail::Fast;
  return softwareRenderer ? TerrainDetail::Balanced : TerrainDetail::Exact;
}

fs::path SettingsPath() { return UserConfigFolder() / "settings.ini"; }

const Settings& LoadSettings() {
  if (is_loaded) return loaded;
  is_loaded = true;
  loaded = Settings{};
  const fs::path path = SettingsPath();
  std::string why;
  const auto text = ReadSettingsFile(path, &why);
  if (!text) {
    if (!why.empty())
      std::fprintf(stderr, "Settings file %s: %s; the defaults are used\n", path.c_str(), why.c_str());
    return loaded;
  }
  std::vector<std::string> problems;
  loaded = ParseSettings(*text, &problems);
  for (const std::string& p : problems)
    std::fprintf(stderr, "Settings file %s, %s; ignored\n", path.c_str(), p.c_str());
  return loaded;
}

const Settings& CurrentSettings() { return LoadSettings(); }

namespace {

// Sets one line of the file (written whole when missing) to what loaded now holds.
void Store(const char* name, const std::string& value) {
  const fs::path path = SettingsPath();
  std::string why;
  const auto text = ReadSettingsFile(path, &why);
  if (!text && !why.empty()) {
    // A file that cannot be read, or something else in its place, is the player's to mend; it is
    // not replaced.
  } else {
    const std::string updated = text ? WithSetting(*text, name, value) : SettingsFileText(loaded);
    if (EnsureUserFolder(path.parent_path(), &why) && WriteFileAtomically(path, updated, &why)) return;
  }
  if (write_reported) return;
  write_reported = true;
  std::fprintf(stderr, "Settings file %s: cannot be written (%s); the choice is not kept\n", path.c_str(),
               why.c_str());
}

}  // namespace

void StoreFullscreen(bool fullscreen) {
  LoadSettings();
  loaded.fullscreen = fullscreen;
  Store("fullscreen", YesNo(fullscreen));
}

void StoreWindowSize(WindowSize size) {
  LoadSettings();
  loaded.window = size;
  Store("window", std::to_string(size.width) + "x" + std::to_string(size.height));
}

void StoreFiguresShown(bool shown) {
  LoadSettings();
  loaded.figures = shown;
  Store("figures", YesNo(shown));
}

void ForgetLoadedSettingsForTests() {
  is_loaded = false;
  write_reported = false;
}
