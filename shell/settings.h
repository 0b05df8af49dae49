// The player's settings: $XDG_CONFIG_HOME/korvel/settings.ini, lines of "name = value". A line the
// program does not understand is reported once on standard error and left alone; the environment
// variables of the renderer (QUILLON_MSAA, QUILLON_VSYNC) still override what the file says.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "shell/command_line.h"
#include "world/cLandScape.h"

struct Settings {
  bool fullscreen = true;
  WindowSize window{1280, 720};  // the window's size when not full screen
  int multisampling = 4;         // samples per pixel; 0 or 1 turns it off
  bool vsync = true;
  int volume = 100;  // percent of the full sound volume
  bool swapElevators = false;
  // exact, balanced or fast; empty: balanced on a software renderer, exact on a GPU
  std::string detail;
  // The instructor station the program reports to, and who flies here (empty: no station).
  std::string station;  // http://host:port or https://host:port
  std::string learner;
  std::string classCode;
  bool figures = true;  // the flight figures shown (H)
  bool operator==(const Settings&) const = default;
};

// Reads settings from text over the defaults. Each line that cannot be used adds one problem
// ("line 3: ...") and is otherwise ignored.
Settings ParseSettings(std::string_view text, std::vector<std::string>* problems);

// The file as first written: every setting with a comment that says what it takes.
std::string SettingsFileText(const Settings& settings);

// text with the line of name set to value (the first such line replaced, any later ones dropped),
// or the line added at the end; every other line is kept as it was.
std::string WithSetting(std::string_view text, std::string_view name, std::string_view value);

// The ground's detail level for the one asked for (the command line's or the settings' word; empty
// when neither says): balanced on a software renderer and exact on a GPU unless asked otherwise.
TerrainDetail DetailFor(std::string_view asked, bool softwareRenderer);

std::filesystem::path SettingsPath();

// Reads the settings file once (a missing file gives the defaults, silently) and reports its
// problems on standard error, naming the file.
const Settings& LoadSettings();
// The settings as loaded and changed since.
const Settings& CurrentSettings();

// Keeps a change the player made in the program (F11, resizing the window) in the settings file. A file that
// cannot be written is reported once; the program goes on with the change unsaved.
void StoreFullscreen(bool fullscreen);
// Keeps the size the player gave the window.
void StoreWindowSize(WindowSize size);
// Keeps whether the flight figures are shown (H).
void StoreFiguresShown(bool shown);

// Tests start over with the file as it is now.
void ForgetLoadedSettingsForTests();
