// The program's command line: options from one table, and the plain arguments, which name a mission
// pack the way they always have (joined by single spaces into CommandLine()). A new option is one
// more row of OptionTable() and a field of ProgramOptions.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct WindowSize {
  int width = 0;
  int height = 0;
  bool operator==(const WindowSize&) const = default;
};

struct ProgramOptions {
  bool help = false;
  bool version = false;
  std::optional<bool> fullscreen;  // --fullscreen or --window; unset: the settings decide
  std::optional<WindowSize> window;
  std::optional<std::string> detail;   // --detail exact|balanced|fast: the settings' detail, this run
  std::optional<std::string> replay;   // --replay FILE: a recorded flight to replay at the start
  std::optional<std::string> station;  // --station URL: the instructor station, over the settings'
  std::vector<std::string> plain;      // the arguments that are not options (the mission pack)
};

struct OptionRow {
  const char* name;      // "--window"
  const char* argument;  // "WxH", or nullptr for an option without one
  const char* help;
  // Stores the option; false with why filled when its argument is not acceptable.
  bool (*apply)(ProgramOptions& options, std::string_view argument, std::string* why);
};

// Every option the program takes, in the order --help lists them.
const std::vector<OptionRow>& OptionTable();

// Parses argv[1..]. "--name value" and "--name=value" are both accepted; "--" ends the options, so
// that a pack whose name begins with "-" can still be given. False with why filled for an unknown
// option, a missing argument or one that is not acceptable, and for --fullscreen with --window.
bool ParseCommandLine(int argc, const char* const* argv, ProgramOptions* options, std::string* why);

// "1280x720" (also with "X"); width 320 to 16384, height 240 to 16384.
std::optional<WindowSize> ParseWindowSize(std::string_view text);

// What Main does first: parses the command line and hands the plain arguments to SetCommandLine.
// Returns the exit status when the program ends here (--help and --version print to standard
// output and give 0; a bad command line is explained on standard error and gives 2).
std::optional<int> TakeCommandLine(int argc, char** argv, ProgramOptions* options);

// The text of --help and of --version.
std::string UsageText();
std::string VersionText();
