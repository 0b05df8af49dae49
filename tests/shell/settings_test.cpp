// The settings file: what each line sets, what is reported and ignored, and how a change made in
// the program is kept without losing the player's own lines.
#include "shell/settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/special_files.h"
#include "shell/display_mode.h"
#include "sound/cSound.h"

namespace fs = std::filesystem;

namespace {

TEST(Settings, EachSettingIsRead) {
  std::vector<std::string> problems;
  const Settings s = ParseSettings(
      "# a comment\r\n"
      "; another\n"
      "\n"
      "fullscreen = no\r\n"
      "  window=800x600  \n"
      "multisampling\t=\t0\n"
      "vsync = off\n"
      "volume = 35\n"
      "figures = no\n"
      "swap_elevators = yes",  // the last line without its line end
      &problems);
  EXPECT_TRUE(problems.empty()) << problems.front();
  EXPECT_FALSE(s.fullscreen);
  EXPECT_EQ(s.window, (WindowSize{800, 600}));
  EXPECT_EQ(s.multisampling, 0);
  EXPECT_FALSE(s.vsync);
  EXPECT_EQ(s.volume, 35);
  EXPECT_TRUE(s.swapElevators);
  EXPECT_FALSE(s.figures);
  EXPECT_EQ(ParseSettings("", &problems), Settings{});
}

TEST(Settings, EachBrokenLineIsReportedOnceAndTheOthersStillCount) {
  struct Case {
    const char* line;
    const char* says;
  };
  const Case cases[] = {
      {"colour = red", "unknown setting \"colour\""},
      {"volume = 101", "volume takes a percentage"},
      {"volume = loud", "not \"loud\""},
      {"volume = -1", "volume takes"},
      {"multisampling = 4.5", "multisampling takes"},
      {"multisampling = 32", "multisampling takes"},
      {"window = big", "window takes a size"},
      {"window = 10x10", "window takes a size"},
      {"fullscreen =", "fullscreen takes yes or no"},
      {"vsync = maybe", "vsync takes yes or no"},
      {"figures = some", "figures takes yes or no"},
      {"just some words", "not a setting"},
      {"\xff\xfe\x01 = 1", "unknown setting \"\\xFF\\xFE\\x01\""},
      {"[display]", "not a setting"},
  };
  std::string text = "volume = 20\n";
  for (const Case& c : cases) text += std::string(c.line) + "\n";
  text += "vsync = no\n";
  std::vector<std::string> problems;
  const Settings s = ParseSettings(text, &problems);
  ASSERT_EQ(problems.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(problems[i].rfind("line " + std::to_string(i + 2) + ": ", 0), 0u) << problems[i];
    EXPECT_NE(problems[i].find(cases[i].says), std::string::npos) << cases[i].line << " -> " << problems[i];
  }
  EXPECT_EQ(s.volume, 20);
  EXPECT_FALSE(s.vsync);
  EXPECT_EQ(s.window, Settings{}.window);
}

TEST(Settings, AVeryLongLineIsShownShortened) {
  std::vector<std::string> problems;
  ParseSettings(std::string(100000, 'a') + " = 1\n", &problems);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_LT(problems[0].size(), 120u);
}

TEST(Settings, TheFirstFileReadsBackAsWhatItWasWrittenFrom) {
  Settings s;
  s.fullscreen = false;
  s.window = {1024, 768};
  s.multisampling = 2;
  s.vsync = false;
  s.volume = 0;
  s.swapElevators = true;
  s.figures = false;
  std::vector<std::string> problems;
  EXPECT_EQ(ParseSettings(SettingsFileText(s), &problems), s);
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(ParseSettings(SettingsFileText(Settings{}), &problems), Settings{});
}

TEST(Settings, AChangeReplacesItsLineAndKeepsEveryOtherLine) {
  EXPECT_EQ(WithSetting("# mine\nvolume = 5\nfullscreen = yes\r\nodd line\n", "fullscreen", "no"),
            "# mine\nvolume = 5\nfullscreen = no\r\nodd line\n");
  // A later duplicate would override the change on the next start: it goes.
  EXPECT_EQ(WithSetting("fullscreen=yes\nvolume = 5\n fullscreen = yes\n", "fullscreen", "no"),
            "fullscreen = no\nvolume = 5\n");
  EXPECT_EQ(WithSetting("volume = 5", "fullscreen", "no"), "volume = 5\nfullscreen = no\n");
  EXPECT_EQ(WithSetting("", "fullscreen", "no"), "fullscreen = no\n");
  // A setting whose name only begins the same is another setting.
  EXPECT_EQ(WithSetting("fullscreenish = 1\n", "fullscreen", "no"), "fullscreenish = 1\nfullscreen = no\n");
}

class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("korvel-settings-" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    const char* old = std::getenv("XDG_CONFIG_HOME");
    if (old) saved_ = old;
    had_ = old != nullptr;
    setenv("XDG_CONFIG_HOME", (folder_ / "config").c_str(), 1);
    ForgetLoadedSettingsForTests();
  }
  void TearDown() override {
    if (had_)
      setenv("XDG_CONFIG_HOME", saved_.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    ForgetLoadedSettingsForTests();
    fs::remove_all(folder_);
  }
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  static void Write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }
  fs::path folder_;
  std::string saved_;
  bool had_ = false;
};

TEST_F(SettingsFile, LivesInTheConfigFolderAndIsReportedOnceNamingIt) {
  const fs::path path = folder_ / "config" / "korvel" / "settings.ini";
  EXPECT_EQ(SettingsPath(), path);
  Write(path, "volume = 40\nbogus = 1\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(LoadSettings().volume, 40);
  LoadSettings();
  EXPECT_EQ(CurrentSettings().volume, 40);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "Settings file " + path.string() + ", line 2: unknown setting \"bogus\"; ignored\n");
}

TEST_F(SettingsFile, AMissingFileGivesTheDefaultsSilentlyAndIsWrittenOnlyWhenSomethingChanges) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(LoadSettings(), Settings{});
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(fs::exists(SettingsPath()));
  StoreFullscreen(false);
  std::vector<std::string> problems;
  Settings expected;
  expected.fullscreen = false;
  EXPECT_EQ(ParseSettings(Read(SettingsPath()), &problems), expected);
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(fs::status(SettingsPath().parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(SettingsFile, AChangeKeepsThePlayersOwnLines) {
  Write(SettingsPath(), "# my settings\nfullscreen = yes\nvolume = 30\nmystery = 7\n");
  testing::internal::CaptureStderr();
  StoreFullscreen(false);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(Read(SettingsPath()), "# my settings\nfullscreen = no\nvolume = 30\nmystery = 7\n");
  EXPECT_FALSE(CurrentSettings().fullscreen);
  StoreWindowSize({640, 400});
  EXPECT_EQ(Read(SettingsPath()),
            "# my settings\nfullscreen = no\nvolume = 30\nmystery = 7\nwindow = 640x400\n");
  EXPECT_EQ(CurrentSettings().window, (WindowSize{640, 400}));
}

TEST_F(SettingsFile, AFolderThatCannotBeWrittenIsReportedOnceAndTheProgramGoesOn) {
  // A file where the config folder should be: no one, root included, can make the folder.
  Write(folder_ / "config", "");
  testing::internal::CaptureStderr();
  StoreFullscreen(false);
  StoreFullscreen(true);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("Settings file " + SettingsPath().string() + ": cannot be written"), 0u) << err;
  EXPECT_EQ(err.find('\n'), err.size() - 1) << "reported once: " << err;
  EXPECT_TRUE(CurrentSettings().fullscreen);
}

// Anything but a file in the file's place (a folder, a pipe, a device) is reported naming what it
// is, the defaults are used, and a change in the program does not replace it; a link to a file is
// that file. A pipe must not hold the program in the open.
TEST_F(SettingsFile, WhatIsNotAFileIsReportedAndNeverReplaced) {
  for (const auto& row : special_files::kKinds) {
    ForgetLoadedSettingsForTests();
    fs::create_directories(SettingsPath().parent_path());
    ASSERT_TRUE(special_files::Make(row.kind, SettingsPath(), "volume = 30\n"));
    const fs::file_type before = fs::symlink_status(SettingsPath()).type();
    testing::internal::CaptureStderr();
    Settings loaded;
    EXPECT_TRUE(special_files::ReturnsPromptly(
        [&] {
          loaded = LoadSettings();
          StoreFullscreen(false);
        },
        SettingsPath()))
        << row.name;
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string path = SettingsPath().string();
    if (row.says == nullptr) {
      EXPECT_EQ(loaded.volume, 30) << row.name;
      EXPECT_EQ(err, "") << row.name;
      EXPECT_EQ(ParseSettings(Read(SettingsPath()), nullptr).fullscreen, false) << row.name;
      continue;
    }
    EXPECT_EQ(loaded, Settings{}) << row.name;
    std::string expected = "Settings file " + path + ": " + row.says + "; the defaults are used\n";
    expected += "Settings file " + path + ": cannot be written (" + row.says + "); the choice is not kept\n";
    EXPECT_EQ(err, expected) << row.name;
    EXPECT_EQ(fs::symlink_status(SettingsPath()).type(), before) << row.name << ": replaced";
  }
}

// The file's comment gives the range of samples the program takes, and the program takes that
// range: its ends and every value between, and nothing beyond them.
TEST(Settings, TheMultisamplingCommentListsTheValuesTaken) {
  const std::string text = SettingsFileText(Settings{});
  const std::size_t setting = text.find("\nmultisampling = ");
  ASSERT_NE(setting, std::string::npos);
  const std::size_t commentStart = text.rfind("\n\n", setting);
  const std::string comment = text.substr(commentStart, setting - commentStart);
  int least = -1, most = -1;
  const std::size_t to = comment.find(" to ");
  ASSERT_NE(to, std::string::npos) << comment;
  least = std::atoi(comment.substr(comment.find_last_of(' ', to - 1) + 1).c_str());
  most = std::atoi(comment.substr(to + 4).c_str());
  EXPECT_EQ(least, 0) << comment;
  EXPECT_EQ(most, 16) << comment;
  EXPECT_NE(comment.find("0 and 1 are off"), std::string::npos) << comment;
  for (int n = least - 1; n <= most + 1; ++n) {
    std::vector<std::string> problems;
    const Settings s = ParseSettings("multisampling = " + std::to_string(n) + "\n", &problems);
    const bool taken = n >= least && n <= most;
    EXPECT_EQ(problems.empty(), taken) << n;
    if (taken) {
      EXPECT_EQ(s.multisampling, n);
    }
  }
}

TEST_F(SettingsFile, TheRendererSettingsReachThePresentationParameters) {
  Write(SettingsPath(), "multisampling = 8\nvsync = no\n");
  LoadSettings();
  D3DPRESENT_PARAMETERS pp = PresentParameters();
  EXPECT_EQ(pp.MultiSampleType, 8);
  EXPECT_EQ(pp.PresentationInterval, D3DPRESENT_INTERVAL_IMMEDIATE);
  ForgetLoadedSettingsForTests();
  Write(SettingsPath(), "multisampling = 1\n");
  LoadSettings();
  pp = PresentParameters();
  EXPECT_EQ(pp.MultiSampleType, D3DMULTISAMPLE_NONE);
  EXPECT_EQ(pp.PresentationInterval, D3DPRESENT_INTERVAL_ONE);
}

TEST(DisplayChoice, TheCommandLineDecidesOverTheSettings) {
  Settings s;
  s.fullscreen = false;
  s.window = {800, 600};
  ProgramOptions o;
  DisplayChoice c = ChooseDisplay(o, s);
  EXPECT_FALSE(c.fullscreen);
  EXPECT_EQ(c.window, (WindowSize{800, 600}));
  o.fullscreen = true;
  EXPECT_TRUE(ChooseDisplay(o, s).fullscreen);
  o.fullscreen = false;
  o.window = WindowSize{640, 480};
  c = ChooseDisplay(o, Settings{});
  EXPECT_FALSE(c.fullscreen);
  EXPECT_EQ(c.window, (WindowSize{640, 480}));
}

TEST(DisplayChoice, GeometryOnTheDesktop) {
  const DesktopArea desktop{100, 50, 1920, 1080};
  EXPECT_EQ(GeometryFor({true, {800, 600}}, desktop), (WindowGeometry{100, 50, 1920, 1080, false, false}));
  EXPECT_EQ(GeometryFor({false, {800, 600}}, desktop), (WindowGeometry{660, 290, 800, 600, true, true}));
  // Never larger than the desktop.
  EXPECT_EQ(GeometryFor({false, {4000, 600}}, desktop), (WindowGeometry{100, 290, 1920, 600, true, true}));
}

TEST(MasterVolume, PercentToAttenuation) {
  const std::pair<int, std::int32_t> cases[] = {{100, 0},   {150, 0},    {50, -602},  {10, -2000},
                                                {1, -4000}, {0, -10000}, {-5, -10000}};
  for (const auto& [percent, hundredthsOfDb] : cases)
    EXPECT_EQ(MasterAttenuation(percent), hundredthsOfDb) << percent;
}

}  // namespace

namespace {

TEST(Settings, DetailIsOneOfThreeLevelsAndOtherwiseFollowsTheRenderer) {
  std::vector<std::string> problems;
  EXPECT_EQ(ParseSettings("detail = fast\n", &problems).detail, "fast");
  EXPECT_EQ(ParseSettings("detail=exact", &problems).detail, "exact");
  EXPECT_TRUE(problems.empty());
  const Settings bad = ParseSettings("detail = high\ndetail = \n", &problems);
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_NE(problems[0].find("detail takes exact, balanced or fast, not \"high\""), std::string::npos);
  EXPECT_EQ(bad.detail, "");
  // Written and read back, set or not.
  for (const char* level : {"", "exact", "balanced", "fast"}) {
    Settings s;
    s.detail = level;
    EXPECT_EQ(ParseSettings(SettingsFileText(s), &problems), s) << level;
  }
  struct Case {
    const char* asked;
    bool software;
    TerrainDetail level;
  };
  const Case cases[] = {
      {"", true, TerrainDetail::Balanced},          {"", false, TerrainDetail::Exact},
      {"exact", true, TerrainDetail::Exact},        {"fast", false, TerrainDetail::Fast},
      {"balanced", false, TerrainDetail::Balanced},
  };
  for (const Case& c : cases) EXPECT_EQ(DetailFor(c.asked, c.software), c.level) << c.asked << c.software;
}

}  // namespace
