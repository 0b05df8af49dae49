#include "shell/display_mode.h"

#include <SDL.h>

#include <algorithm>
#include <string>

#include "base/frame_state.h"
#include "base/messages.h"
#include "base/modCtrl.h"
#include "cockpit/figures.h"
#include "cockpit/modSprite.h"
#include "device/bridge.h"
#include "shell/frmMain.h"
#include "shell/modMain.h"
#include "sound/cSound.h"

namespace {

DisplayChoice current;
bool window_resized = false;  // by the player, since the start or the last switch

DesktopArea DesktopOf(SDL_Window* window) {
  const int display = window ? std::max(SDL_GetWindowDisplayIndex(window), 0) : 0;
  SDL_Rect r{};
  if (SDL_GetDisplayBounds(display, &r) == 0 && r.w > 0 && r.h > 0) return {r.x, r.y, r.w, r.h};
  return {0, 0, 1280, 720};
}

void PlaceWindow(SDL_Window* window, const WindowGeometry& g) {
  SDL_SetWindowResizable(window, g.bordered ? SDL_TRUE : SDL_FALSE);
  SDL_SetWindowBordered(window, g.bordered ? SDL_TRUE : SDL_FALSE);
  SDL_SetWindowSize(window, g.width, g.height);
  if (g.centred)
    SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  else
    SDL_SetWindowPosition(window, g.x, g.y);
}

// Lets go of the default-pool resources, resets the device for the window's size and makes them
// again, with every state the program set once at start.
bool ResetForWindow() {
  BackBufferSurface.Release();
  ShadowSurface.Release();
  ShadowTexture.Release();
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(MainWindow(), &w, &h);
  if (w <= 0 || h <= 0) SDL_GetWindowSize(MainWindow(), &w, &h);
  D3DPRESENT_PARAMETERS pp = PresentParameters();
  pp.BackBufferWidth = static_cast<std::uint32_t>(std::max(w, 1));
  pp.BackBufferHeight = static_cast<std::uint32_t>(std::max(h, 1));
  const HRESULT_ result = ql::dev_Reset(Device.Ptr(), &pp);
  if (result != D3D_OK) {
    ShowMessageBox(ProgramTitle, "The Direct3D device cannot be reset for a window of " + std::to_string(w) +
                                     " x " + std::to_string(h));
    return false;
  }
  HalfWidth = static_cast<float>(pp.BackBufferWidth) * 0.5f;
  HalfHeight = static_cast<float>(pp.BackBufferHeight) * 0.5f;
  AspectRatio = static_cast<float>(pp.BackBufferWidth) / static_cast<float>(pp.BackBufferHeight);
  BackBufferSurface = Device.GetRenderTarget(0);
  SetInitialStates();
  SetProjection();
  CreateShadowTarget();
  SetSpriteScreen();
  return true;
}

}  // namespace

DisplayChoice ChooseDisplay(const ProgramOptions& options, const Settings& settings) {
  DisplayChoice c;
  c.fullscreen = options.fullscreen.value_or(settings.fullscreen);
  c.window = options.window.value_or(settings.window);
  return c;
}

WindowGeometry GeometryFor(const DisplayChoice& choice, const DesktopArea& desktop) {
  if (choice.fullscreen) return {desktop.x, desktop.y, desktop.width, desktop.height, false, false};
  const int w = std::min(choice.window.width, desktop.width);
  const int h = std::min(choice.window.height, desktop.height);
  return {desktop.x + (desktop.width - w) / 2, desktop.y + (desktop.height - h) / 2, w, h, true, true};
}

void ApplyStartSettings(const ProgramOptions& options) {
  const Settings& s = LoadSettings();
  current = ChooseDisplay(options, s);
  SetElevatorsSwapped(s.swapElevators);
  SetFiguresShown(s.figures);
  SetMasterVolume(s.volume);
}

const DisplayChoice& CurrentDisplay() { return current; }

D3DPRESENT_PARAMETERS PresentParameters() {
  const Settings& s = CurrentSettings();
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferFormat = D3DFMT_UNKNOWN;
  pp.MultiSampleType = s.multisampling >= 2 ? s.multisampling : D3DMULTISAMPLE_NONE;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.Windowed = 1;
  pp.EnableAutoDepthStencil = 1;
  pp.AutoDepthStencilFormat = D3DFMT_D24S8;
  pp.PresentationInterval = s.vsync ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_IMMEDIATE;
  return pp;
}

WindowGeometry StartGeometry() { return GeometryFor(current, DesktopOf(nullptr)); }

bool ApplyDisplayRequest() {
  const WindowRequests asked = TakeWindowRequests();
  if (!asked.switchDisplay && !asked.followSize) return true;
  SDL_Window* window = MainWindow();
  if (!window || !Device) return true;
  if (asked.switchDisplay) {
    KeepResizedWindow();
    current.fullscreen = !current.fullscreen;
    PlaceWindow(window, GeometryFor(current, DesktopOf(window)));
    StoreFullscreen(current.fullscreen);
  } else if (!current.fullscreen) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    if (const auto size = ParseWindowSize(std::to_string(w) + "x" + std::to_string(h))) {
      window_resized = window_resized || !(*size == current.window);
      current.window = *size;
    }
  }
  return ResetForWindow();
}

void KeepResizedWindow() {
  if (!window_resized) return;
  window_resized = false;
  StoreWindowSize(current.window);
}
