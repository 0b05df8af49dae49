#include "shell/command_line.h"

#include <charconv>
#include <cstdio>

#include "base/frame_state.h"

#ifndef KORVEL_VERSION
#define KORVEL_VERSION "0"
#endif

namespace {

bool ApplyHelp(ProgramOptions& o, std::string_view, std::string*) {
  o.help = true;
  return true;
}

bool ApplyVersion(ProgramOptions& o, std::string_view, std::string*) {
  o.version = true;
  return true;
}

// A window and full screen are two answers to one question: given together, the program would
// have to guess which one was meant.
constexpr const char* DisplayConflict =
    "--fullscreen and --window cannot be given together (F11 switches between them in the program)";

bool ApplyFullscreen(ProgramOptions& o, std::string_view, std::string* why) {
  if (o.window) {
    *why = DisplayConflict;
    return false;
  }
  o.fullscreen = true;
  return true;
}

bool ApplyWindow(ProgramOptions& o, std::string_view argument, std::string* why) {
  const auto size = ParseWindowSize(argument);
  if (!size) {
    *why = "--window takes a size such as 1280x720 (width 320 to 16384, height 240 to 16384), not \"" +
           std::string(argument) + "\"";
    return false;
  }
  if (o.fullscreen == true) {
    *why = DisplayConflict;
    return false;
  }
  o.fullscreen = false;
  o.window = size;
  return true;
}

bool ApplyDetail(ProgramOptions& o, std::string_view argument, std::string* why) {
  if (argument != "exact" && argument != "balanced" && argument != "fast") {
    *why = "--detail takes exact, balanced or fast, not \"" + std::string(argument) + "\"";
    return false;
  }
  o.detail = std::string(argument);
  return true;
}

bool ApplyReplay(ProgramOptions& o, std::string_view argument, std::string* why) {
  if (argument.empty()) {
    *why = "--replay needs the file of a recorded flight";
    return false;
  }
  o.replay = std::string(argument);
  return true;
}

bool ApplyStation(ProgramOptions& o, std::string_view argument, std::string* why) {
  if (argument.rfind("http://", 0) != 0 && argument.rfind("https://", 0) != 0) {
    *why = "--station takes the station's address, such as http://192.168.1.10:8470, not \"" +
           std::string(argument) + "\"";
    return false;
  }
  o.station = std::string(argument);
  return true;
}

const OptionRow* FindOption(std::string_view name) {
  for (const OptionRow& row : OptionTable())
    if (name == row.name) return &row;
  if (name == "-h") return &OptionTable()[0];
  return nullptr;
}

std::optional<int> ParseSide(std::string_view text, int least) {
  int v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  if (v < least || v > 16384) return std::nullopt;
  return v;
}

}  // namespace

const std::vector<OptionRow>& OptionTable() {
  static const std::vector<OptionRow> table = {
      {"--help", nullptr, "show this help and exit", ApplyHelp},
      {"--version", nullptr, "show the version and exit", ApplyVersion},
      {"--window", "WxH", "fly in a window of this size, e.g. 1280x720", ApplyWindow},
      {"--fullscreen", nullptr, "fly full screen (F11 switches at any time)", ApplyFullscreen},
      {"--detail", "LEVEL", "ground detail: exact, balanced (default without a GPU) or fast", ApplyDetail},
      {"--replay", "FILE", "replay a recorded flight (flights are kept in $XDG_DATA_HOME/korvel/flights)",
       ApplyReplay},
      {"--station", "URL",
       "report to this instructor station (learner and class_code come from the settings)", ApplyStation},
  };
  return table;
}

std::optional<WindowSize> ParseWindowSize(std::string_view text) {
  const std::size_t x = text.find_first_of("xX");
  if (x == std::string_view::npos) return std::nullopt;
  const auto w = ParseSide(text.substr(0, x), 320);
  const auto h = ParseSide(text.substr(x + 1), 240);
  if (!w || !h) return std::nullopt;
  return WindowSize{*w, *h};
}

bool ParseCommandLine(int argc, const char* const* argv, ProgramOptions* options, std::string* why) {
  ProgramOptions o;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      o.plain.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    const std::size_t eq = arg.find('=');
    const std::string_view name = arg.substr(0, eq);
    const OptionRow* row = FindOption(name);
    if (row == nullptr) {
      *why = "unknown option " + std::string(name) + " (korvel --help lists the options)";
      return false;
    }
    std::string_view value;
    if (row->argument != nullptr) {
      if (eq != std::string_view::npos) {
        value = arg.substr(eq + 1);
      } else if (i + 1 < argc) {
        value = argv[++i];
      } else {
        *why = std::string(row->name) + " needs " + row->argument;
        return false;
      }
    } else if (eq != std::string_view::npos) {
      *why = std::string(row->name) + " takes no value";
      return false;
    }
    if (!row->apply(o, value, why)) return false;
  }
  *options = std::move(o);
  return true;
}

std::string UsageText() {
  std::string text =
      "Usage: korvel [OPTION]... [MISSION-PACK]\n"
      "A flight-training simulator: fly a small jet trainer through a series of lessons.\n\n";
  for (const OptionRow& row : OptionTable()) {
    std::string left = std::string("  ") + row.name;
    if (row.argument != nullptr) left += std::string(" ") + row.argument;
    if (left.size() < 22) left.resize(22, ' ');
    text += left + row.help + "\n";
  }
  text +=
      "\nMISSION-PACK is a lesson file other than the shipped lemsa.nls.\n"
      "Settings: $XDG_CONFIG_HOME/korvel/settings.ini; progress: $XDG_STATE_HOME/korvel/ps.cfg\n"
      "(or ps.cfg beside the program when its folder is writable).\n";
  return text;
}

std::string VersionText() { return std::string("Korvel ") + KORVEL_VERSION + "\n"; }

std::optional<int> TakeCommandLine(int argc, char** argv, ProgramOptions* options) {
  std::string why;
  if (!ParseCommandLine(argc, argv, options, &why)) {
    std::fprintf(stderr, "korvel: %s\n", why.c_str());
    return 2;
  }
  if (options->help || options->version) {
    std::fputs((options->help ? UsageText() : VersionText()).c_str(), stdout);
    return 0;
  }
  std::vector<char*> plain{argc > 0 ? argv[0] : nullptr};
  for (std::string& a : options->plain) plain.push_back(a.data());
  SetCommandLine(static_cast<int>(plain.size()), plain.data());
  return std::nullopt;
}
