#include "shell/frmMain.h"

#include <SDL.h>
#include <signal.h>

#include <utility>

#include "base/frame_state.h"
#include "base/modCtrl.h"
#include "base/paths.h"
#include "cockpit/figures.h"
#include "cockpit/frame_rate.h"
#include "play/play.h"
#include "shell/display_mode.h"
#include "shell/settings.h"

namespace {

SDL_Window* window = nullptr;
SDL_Cursor* cursor = nullptr;
SDL_Surface* cursor_image = nullptr;
bool close_requested = false;
WindowRequests requests;
// Set by SIGTERM, SIGINT and SIGHUP (the terminal the program was started from closed): each ends
// the program the way a close request does, so the progress file is written.
volatile sig_atomic_t end_signal = 0;

void NoteEndSignal(int signal) { end_signal = signal; }

// The program's mouse pointer: "\data\pointer.lemsa" (a BMP image) when present, else the system arrow.
void LoadPointer() {
  const auto path = ProgramPath("\\data\\pointer.lemsa");
  cursor_image = SDL_LoadBMP(path.c_str());
  if (!cursor_image) return;
  SDL_SetColorKey(cursor_image, SDL_TRUE, SDL_MapRGB(cursor_image->format, 255, 0, 255));
  cursor = SDL_CreateColorCursor(cursor_image, 0, 0);
  if (cursor) SDL_SetCursor(cursor);
}

}  // namespace

void CatchEndSignals() {
  struct sigaction action {};
  action.sa_handler = NoteEndSignal;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

bool StartVideo() { return SDL_WasInit(SDL_INIT_VIDEO) || SDL_InitSubSystem(SDL_INIT_VIDEO) == 0; }

bool ShowMainWindow(const WindowGeometry& g) {
  if (!StartVideo()) return false;
  const int w = g.width, h = g.height;
  const int x = g.centred ? static_cast<int>(SDL_WINDOWPOS_CENTERED) : g.x;
  const int y = g.centred ? static_cast<int>(SDL_WINDOWPOS_CENTERED) : g.y;
  window = SDL_CreateWindow(
      "Korvel", x, y, w, h,
      SDL_WINDOW_OPENGL | (g.bordered ? SDL_WINDOW_RESIZABLE : SDL_WINDOW_BORDERLESS) | SDL_WINDOW_SHOWN);
  if (!window) return false;
  SDL_SetWindowMinimumSize(window, 320, 240);
  LoadPointer();
  int cw = 0, ch = 0;
  SDL_GetWindowSize(window, &cw, &ch);
  if (cw <= 0 || ch <= 0) {
    cw = w;
    ch = h;
  }
  AspectRatio = static_cast<float>(cw) / static_cast<float>(ch);
  HalfWidth = static_cast<float>(cw) * 0.5f;
  HalfHeight = static_cast<float>(ch) * 0.5f;
  DoEvents();
  return true;
}

void DoEvents() {
  if (!window) return;
  ApplyDeferredKeyReleases();
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (play::PlayHandleEvent(e)) continue;  // pause, replay keys, focus, game controllers
    switch (e.type) {
      case SDL_KEYDOWN:
        // F11 belongs to the window: it switches between a window and full screen.
        if (e.key.keysym.sym == SDLK_F11) {
          if (!e.key.repeat) requests.switchDisplay = true;
          break;
        }
        // F12 shows or hides the frame rate at once, in any mode; held down it does not repeat.
        if (e.key.keysym.sym == SDLK_F12) {
          if (!e.key.repeat) ToggleFrameRate();
          break;
        }
        // H (by its place on the keyboard) shows or hides the flight figures and keeps the choice.
        if (e.key.keysym.scancode == SDL_SCANCODE_H) {
          if (!e.key.repeat) {
            ToggleFigures();
            StoreFiguresShown(FiguresShown());
          }
          break;
        }
        KeyDown(VirtualKeyFromSdlEvent(e.key.keysym.scancode, e.key.keysym.sym));
        break;
      case SDL_KEYUP:
        KeyUp(VirtualKeyFromSdlEvent(e.key.keysym.scancode, e.key.keysym.sym));
        break;
      case SDL_QUIT:
        close_requested = true;
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) close_requested = true;
        // A size the desktop gave the window, not the one the device draws at: follow it.
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED &&
            (e.window.data1 != static_cast<int>(HalfWidth * 2.0f) ||
             e.window.data2 != static_cast<int>(HalfHeight * 2.0f)))
          requests.followSize = true;
        break;
      default:
        break;
    }
  }
}

bool CloseRequested() { return close_requested || end_signal != 0; }

WindowRequests TakeWindowRequests() { return std::exchange(requests, WindowRequests{}); }

SDL_Window* MainWindow() { return window; }

void UnloadMainWindow() {
  if (cursor) SDL_FreeCursor(cursor);
  if (cursor_image) SDL_FreeSurface(cursor_image);
  cursor = nullptr;
  cursor_image = nullptr;
  if (window) SDL_DestroyWindow(window);
  window = nullptr;
}
