#include "base/messages.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

const char* const ProgramTitle = "Korvel";

void ShowMessageBox(const std::string& caption, const std::string& text) {
  // Without a display SDL cannot show the box; standard error carries the message instead.
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((display && *display) || (wayland && *wayland)) {
    if (std::getenv("KORVEL_NO_MESSAGE_BOXES") == nullptr) {
      SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption.c_str(), text.c_str(), nullptr);
    }
  }
}

void FatalError(const std::string& text) {
  ShowMessageBox(ProgramTitle, text);
  std::_Exit(2);
}
