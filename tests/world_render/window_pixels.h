// What a window shows, read from the X server: the pixels a user sees after Present.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "world_render/scene_harness.h"

namespace worldview {

// A display of its own for a test whose window is read back: windows of tests running beside it
// on a shared display could cover it. Sets DISPLAY for this process; the server ends with it.
class PrivateDisplay {
 public:
  PrivateDisplay(int w, int h);
  ~PrivateDisplay();
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;
  bool Ready() const { return !name_.empty(); }

 private:
  int pid_ = -1;
  std::string name_;
};

// The world scene of w x h pixels on a display of its own, its window shown so that it can be
// read. Open says on standard error why it failed; Close releases the scene, then the display.
class ShownScene {
 public:
  bool Open(int w, int h);
  void Close();
  Scene scene;

 private:
  PrivateDisplay* display_ = nullptr;
};

// The top-left w x h pixels of the window as 0x00RRGGBB, row 0 at the top; empty when the window
// cannot be read (no X11, not mapped).
std::vector<std::uint32_t> WindowPixels(SDL_Window* window, int w, int h);

}  // namespace worldview
