// Window or full screen: chosen at start from the command line over the settings, and switched by
// F11 at any time. A switch changes the window and resets the device the way Direct3D 9 programs
// do: what lives in the default pool (the back buffer's handle, the shadow target) is let go
// before the reset and made again after it; managed textures and buffers stay as they are.
#pragma once

#include "bridge/include/quillon_types.h"
#include "shell/command_line.h"
#include "shell/frmMain.h"
#include "shell/settings.h"

struct DisplayChoice {
  bool fullscreen = true;
  WindowSize window{1280, 720};
};

struct DesktopArea {
  int x = 0, y = 0, width = 0, height = 0;
};

// The command line decides over the settings.
DisplayChoice ChooseDisplay(const ProgramOptions& options, const Settings& settings);
// Full screen covers the desktop without a border; a window has its border, is centred, is at
// most as large as the desktop and can be resized (not below 320 x 240).
WindowGeometry GeometryFor(const DisplayChoice& choice, const DesktopArea& desktop);
// The main window's place at start, on the first display.
WindowGeometry StartGeometry();

// Loads the settings and applies what the program takes from them at start: the display choice
// (with the command line over it), the elevator keys and the sound volume.
void ApplyStartSettings(const ProgramOptions& options);
const DisplayChoice& CurrentDisplay();

// The presentation parameters from the settings (multisampling, vertical sync); the renderer's
// environment variables still override them.
D3DPRESENT_PARAMETERS PresentParameters();

// Between frames: carries out what the window was asked (TakeWindowRequests): a switch (F11), or
// the device following a size the window was given (the player resizing it, or the window
// manager). False when the device could not be brought back, which has then been reported; the
// program ends.
bool ApplyDisplayRequest();
// At shutdown: a window the player resized keeps its size in the settings.
void KeepResizedWindow();
