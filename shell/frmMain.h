// The main window: borderless and covering the screen, or a window with its border (see
// display_mode.h); grey, with the program's mouse pointer.
#pragma once

struct SDL_Window;

// SIGTERM, SIGINT and SIGHUP from now on end the program through CloseRequested (SDL leaves a
// signal alone that already has a handler).
void CatchEndSignals();

// Starts the display side of SDL if it is not running yet; false when there is no display. It
// must run before any other thread of the program exists: SDL's start may fork a helper (the
// D-Bus launcher), and a child forked while another thread holds an allocator's lock can hang.
bool StartVideo();

// Creates and shows the window; sets HalfWidth, HalfHeight and AspectRatio from its client size.
// Returns false when no window can be made.
bool ShowMainWindow();

// Lets the window process its pending events: key events update KeyState; a close request from
// the system is remembered (see CloseRequested).
void DoEvents();

// True once the system asked the window to close, or an ending signal arrived.
bool CloseRequested();

SDL_Window* MainWindow();
void UnloadMainWindow();
