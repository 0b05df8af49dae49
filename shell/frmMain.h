// The main window and its events: borderless and covering the screen, or a window with its border,
// grey, with the program's mouse pointer. Where it stands and when it switches is decided by
// display_mode.h, which reads the requests the window was given (F11, a new size).
#pragma once

struct SDL_Window;

// Where the window stands on the desktop and whether it has a border.
struct WindowGeometry {
  int x = 0, y = 0, width = 0, height = 0;
  bool bordered = false;
  bool centred = false;
  bool operator==(const WindowGeometry&) const = default;
};

// SIGTERM, SIGINT and SIGHUP from now on end the program through CloseRequested (SDL leaves a
// signal alone that already has a handler).
void CatchEndSignals();

// Starts the display side of SDL if it is not running yet; false when there is no display. It
// must run before any other thread of the program exists: SDL's start may fork a helper (the
// D-Bus launcher), and a child forked while another thread holds an allocator's lock can hang.
bool StartVideo();

// Creates and shows the window at g; sets HalfWidth, HalfHeight and AspectRatio from its client
// size. Returns false when no window can be made.
bool ShowMainWindow(const WindowGeometry& g);

// Lets the window process its pending events: key events update KeyState; a close request from
// the system is remembered (see CloseRequested), and so are F11 and a size the desktop gave the
// window (see TakeWindowRequests).
void DoEvents();

// What the window was asked since the last call: a switch between a window and full screen (F11),
// or to follow a size other than the one the device draws at.
struct WindowRequests {
  bool switchDisplay = false;
  bool followSize = false;
};
WindowRequests TakeWindowRequests();

// True once the system asked the window to close, or an ending signal arrived.
bool CloseRequested();

SDL_Window* MainWindow();
void UnloadMainWindow();
