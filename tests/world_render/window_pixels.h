// What a window shows, read from the X server: the pixels a user sees after Present.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace worldview {

// The top-left w x h pixels of the window as 0x00RRGGBB, row 0 at the top; empty when the window
// cannot be read (no X11, not mapped).
std::vector<std::uint32_t> WindowPixels(SDL_Window* window, int w, int h);

}  // namespace worldview
