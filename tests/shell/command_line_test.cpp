// The command line: the options table, the plain arguments that name a mission pack, and what the
// program prints and returns for --help, --version and a bad command line.
#include "shell/command_line.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "base/frame_state.h"

namespace {

struct Parsed {
  bool ok;
  ProgramOptions options;
  std::string why;
};

Parsed Parse(std::vector<const char*> args) {
  args.insert(args.begin(), "Korvel");
  Parsed p;
  p.ok = ParseCommandLine(static_cast<int>(args.size()), args.data(), &p.options, &p.why);
  return p;
}

using Plain = std::vector<std::string>;

TEST(CommandLine, OptionsAndPlainArguments) {
  struct Case {
    std::vector<const char*> args;
    std::optional<bool> fullscreen;
    std::optional<WindowSize> window;
    Plain plain;
  };
  const Case cases[] = {
      {{}, std::nullopt, std::nullopt, {}},
      {{"/packs/mine.nls"}, std::nullopt, std::nullopt, {"/packs/mine.nls"}},
      {{"my", "pack.nls"}, std::nullopt, std::nullopt, {"my", "pack.nls"}},
      {{"--window", "800x600"}, false, WindowSize{800, 600}, {}},
      {{"--window=1024X768", "p.nls"}, false, WindowSize{1024, 768}, {"p.nls"}},
      {{"--fullscreen"}, true, std::nullopt, {}},
      // The last size given wins.
      {{"--window", "800x600", "--window=320x240"}, false, WindowSize{320, 240}, {}},
      {{"--fullscreen", "--fullscreen"}, true, std::nullopt, {}},
      // After "--" everything is a plain argument; a lone "-" is one too.
      {{"--", "--odd.nls", "--fullscreen"}, std::nullopt, std::nullopt, {"--odd.nls", "--fullscreen"}},
      {{"-"}, std::nullopt, std::nullopt, {"-"}},
  };
  for (const Case& c : cases) {
    const Parsed p = Parse(c.args);
    std::string shown;
    for (const char* a : c.args) shown += std::string(a) + " ";
    ASSERT_TRUE(p.ok) << shown << p.why;
    EXPECT_EQ(p.options.fullscreen, c.fullscreen) << shown;
    EXPECT_EQ(p.options.window, c.window) << shown;
    EXPECT_EQ(p.options.plain, c.plain) << shown;
    EXPECT_FALSE(p.options.help || p.options.version) << shown;
  }
  EXPECT_TRUE(Parse({"--help"}).options.help);
  EXPECT_TRUE(Parse({"-h"}).options.help);
  EXPECT_TRUE(Parse({"--version"}).options.version);
}

TEST(CommandLine, BadCommandLinesAreRefusedSayingWhy) {
  struct Case {
    std::vector<const char*> args;
    const char* says;
  };
  const Case cases[] = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"-x", "pack.nls"}, "unknown option -x"},
      {{"--window"}, "--window needs WxH"},
      {{"--window", "800"}, "not \"800\""},
      {{"--window", "100x100"}, "not \"100x100\""},
      {{"--window", "800x600x2"}, "not \"800x600x2\""},
      {{"--window", "99999x600"}, "not \"99999x600\""},
      {{"--window", "-800x600"}, "not \"-800x600\""},
      {{"--window", "x600"}, "not \"x600\""},
      {{"--window="}, "not \"\""},
      {{"--help=yes"}, "--help takes no value"},
      // A window and full screen at once: neither is guessed.
      {{"--window", "800x600", "--fullscreen"}, "--fullscreen and --window cannot be given together"},
      {{"--fullscreen", "--window=320x240"}, "--fullscreen and --window cannot be given together"},
      {{"--fullscreen", "p.nls", "--window", "800x600"},
       "--fullscreen and --window cannot be given together"},
  };
  for (const Case& c : cases) {
    const Parsed p = Parse(c.args);
    EXPECT_FALSE(p.ok) << c.args[0];
    EXPECT_NE(p.why.find(c.says), std::string::npos) << c.args[0] << ": " << p.why;
  }
}

TEST(CommandLine, WindowSizesAtTheLimits) {
  EXPECT_EQ(ParseWindowSize("320x240"), (WindowSize{320, 240}));
  EXPECT_EQ(ParseWindowSize("16384x16384"), (WindowSize{16384, 16384}));
  for (const char* bad : {"319x240", "320x239", "16385x600", "800x16385", "800 x 600", "+800x600", ""})
    EXPECT_EQ(ParseWindowSize(bad), std::nullopt) << bad;
}

TEST(CommandLine, EveryOptionIsListedByHelp) {
  const std::string usage = UsageText();
  for (const OptionRow& row : OptionTable()) EXPECT_NE(usage.find(row.name), std::string::npos) << row.name;
  EXPECT_NE(usage.find("MISSION-PACK"), std::string::npos);
}

// The plain arguments reach the mission pack's lookup as the program always took them: joined by
// single spaces, the options left out.
TEST(CommandLine, PlainArgumentsBecomeTheCommandLine) {
  std::vector<std::string> args = {"Korvel", "--window", "640x480", "my", "pack.nls"};
  std::vector<char*> argv;
  argv.reserve(args.size());
  for (std::string& a : args) argv.push_back(a.data());
  ProgramOptions options;
  EXPECT_EQ(TakeCommandLine(static_cast<int>(argv.size()), argv.data(), &options), std::nullopt);
  EXPECT_STREQ(CommandLine(), "my pack.nls");
  char* none[] = {args[0].data()};
  EXPECT_EQ(TakeCommandLine(1, none, &options), std::nullopt);
  EXPECT_STREQ(CommandLine(), "");
}

std::string RunProgram(const std::string& args, int* status) {
  // No display at all: these must answer before anything is started.
  const std::string cmd =
      "env -u DISPLAY -u WAYLAND_DISPLAY '" KORVEL_PROGRAM_DIR "/Korvel' " + args + " 2>&1";
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  std::array<char, 512> buf;
  while (fgets(buf.data(), buf.size(), p)) out += buf.data();
  const int st = pclose(p);
  *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return out;
}

TEST(CommandLine, TheProgramAnswersHelpVersionAndBadOptionsWithoutADisplay) {
  int status = -1;
  EXPECT_EQ(RunProgram("--version", &status), "Korvel " + std::string(KORVEL_VERSION_TEXT) + "\n");
  EXPECT_EQ(status, 0);
  EXPECT_NE(RunProgram("--help", &status).find("--window WxH"), std::string::npos);
  EXPECT_EQ(status, 0);
  const std::string bad = RunProgram("--window 12", &status);
  EXPECT_EQ(status, 2);
  EXPECT_NE(bad.find("korvel: --window takes a size"), std::string::npos) << bad;
  const std::string both = RunProgram("--fullscreen --window 640x480", &status);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(both,
            "korvel: --fullscreen and --window cannot be given together (F11 switches between them in the "
            "program)\n");
}

}  // namespace

namespace {

TEST(CommandLine, DetailLevelForThisRun) {
  EXPECT_EQ(Parse({"--detail", "fast"}).options.detail, "fast");
  EXPECT_EQ(Parse({"--detail=exact", "p.nls"}).options.detail, "exact");
  EXPECT_EQ(Parse({"--detail", "balanced"}).options.plain, Plain{});
  EXPECT_EQ(Parse({}).options.detail, std::nullopt);
  struct Case {
    std::vector<const char*> args;
    const char* says;
  };
  const Case cases[] = {
      {{"--detail", "high"}, "--detail takes exact, balanced or fast, not \"high\""},
      {{"--detail=Fast"}, "not \"Fast\""},
      {{"--detail"}, "--detail needs LEVEL"},
  };
  for (const Case& c : cases) {
    const Parsed p = Parse(c.args);
    EXPECT_FALSE(p.ok) << c.args.back();
    EXPECT_NE(p.why.find(c.says), std::string::npos) << p.why;
  }
  EXPECT_NE(UsageText().find("--detail LEVEL"), std::string::npos);
}

}  // namespace
