#include "world_render/window_pixels.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace worldview {

PrivateDisplay::PrivateDisplay(int w, int h) {
  // Xvfb picks a free display and writes its number to the pipe once it accepts clients.
  int ready[2];
  if (pipe(ready) != 0) return;
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(0);
    close(ready[0]);
    const std::string screen = std::to_string(w) + "x" + std::to_string(h) + "x24";
    const std::string fd = std::to_string(ready[1]);
    if (std::freopen("/dev/null", "w", stderr) == nullptr) _exit(127);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
           nullptr);
    _exit(127);
  }
  close(ready[1]);
  std::string number;
  char c = 0;
  pollfd pfd{ready[0], POLLIN, 0};
  while (pid_ > 0 && poll(&pfd, 1, 30000) == 1 && read(ready[0], &c, 1) == 1 && c != '\n') number += c;
  close(ready[0]);
  if (number.empty()) return;
  name_ = ":" + number;
  setenv("DISPLAY", name_.c_str(), 1);
}

PrivateDisplay::~PrivateDisplay() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
}

bool ShownScene::Open(int w, int h) {
  display_ = new PrivateDisplay(w, h);
  if (!display_->Ready()) std::fprintf(stderr, "no private display: the shared one is used\n");
  std::string error;
  if (!scene.Open(w, h, 0, &error)) {
    std::fprintf(stderr, "world scene: %s\n", error.c_str());
    return false;
  }
  SDL_ShowWindow(scene.window);
  return true;
}

void ShownScene::Close() {
  scene.Close();
  delete display_;
  display_ = nullptr;
}

std::vector<std::uint32_t> WindowPixels(SDL_Window* window, int w, int h) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  std::vector<std::uint32_t> pixels;
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return pixels;
  Display* display = info.info.x11.display;
  // What the presents sent is drawn before the read.
  XSync(display, False);
  XImage* image = XGetImage(display, info.info.x11.window, 0, 0, static_cast<unsigned>(w),
                            static_cast<unsigned>(h), AllPlanes, ZPixmap);
  if (!image) return pixels;
  pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] =
          static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xFFFFFFu);
  XDestroyImage(image);
  return pixels;
}

}  // namespace worldview
