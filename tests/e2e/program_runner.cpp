#include "program_runner.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

// A test process killed from outside (a time-out) never runs the destructor that ends its
// children; they end with it instead.
static void EndWithParent(pid_t parent, int signal) {
  prctl(PR_SET_PDEATHSIG, signal);
  if (getppid() != parent) _exit(127);
}

namespace fs = std::filesystem;

namespace e2e {

std::string Run(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  pclose(p);
  return out;
}

namespace {
std::string current_display;
}

const std::string& CurrentDisplay() { return current_display; }

ProgramRun::ProgramRun(int width, int height) {
  static int count = 0;
  // Each test has an Xvfb of its own. Xvfb's own choice of a free display (-displayfd alone) keeps
  // no lock file, so servers started side by side could only be told apart by their sockets: the
  // display is chosen here among those with no socket and no lock, by one test process at a time,
  // until its server has said it is ready. (A start that shows no window, which this was first
  // taken for, still happens now and then; WaitForWindow describes it.)
  const int lock =
      open((fs::temp_directory_path() / "korvel-e2e-xvfb.lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0666);
  if (lock >= 0) flock(lock, LOCK_EX);
  for (int attempt = 0; attempt < 3 && display_.empty(); ++attempt) StartServer(width, height);
  if (lock >= 0) close(lock);
  current_display = display_;
  setenv("DISPLAY", display_.c_str(), 1);
  const fs::path base =
      fs::temp_directory_path() / ("korvel-e2e-" + std::to_string(getpid()) + "-" + std::to_string(count++));
  fs::remove_all(base);
  folder_ = base / "program";
  runtime_ = base / "runtime";
  fs::create_directories(runtime_);
  fs::permissions(runtime_, fs::perms::owner_all);
  fs::create_directories(PlayerFolder() / "home");
  fs::copy(KORVEL_PROGRAM_DIR, folder_, fs::copy_options::recursive);
  fs::remove(folder_ / "ps.cfg");
}

// Whether display n has a server or the socket of one: the file in /tmp/.X11-unix or the abstract
// socket of that name (an X server started with -displayfd keeps no lock file).
bool DisplayTaken(int n) {
  const std::string name = "/tmp/.X11-unix/X" + std::to_string(n);
  if (fs::exists(name) || fs::exists("/tmp/.X" + std::to_string(n) + "-lock")) return true;
  std::ifstream sockets("/proc/net/unix");
  std::string line;
  const std::string abstract = "@" + name;
  while (std::getline(sockets, line))
    if (line.size() >= abstract.size() &&
        line.compare(line.size() - abstract.size(), abstract.size(), abstract) == 0)
      return true;
  return false;
}

// One Xvfb of the given size on a display no server has; display_ names it once it is ready.
void ProgramRun::StartServer(int width, int height) {
  int display = -1;
  for (int n = 300; n < 700 && display < 0; ++n)
    if (!DisplayTaken(n)) display = n;
  if (display < 0) return;
  int ready[2];
  if (pipe(ready) == 0) {
    const pid_t parent = getpid();
    xvfb_ = fork();
    if (xvfb_ == 0) {
      EndWithParent(parent, SIGTERM);
      close(ready[0]);
      const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
      const std::string fd = std::to_string(ready[1]);
      const std::string name = ":" + std::to_string(display);
      FILE* f = freopen("/dev/null", "w", stderr);
      (void)f;
      execlp("Xvfb", "Xvfb", name.c_str(), "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
             "-nolisten", "tcp", nullptr);
      _exit(127);
    }
    close(ready[1]);
    std::string number;
    char c;
    pollfd pfd{ready[0], POLLIN, 0};
    while (poll(&pfd, 1, 30000) == 1 && read(ready[0], &c, 1) == 1 && c != '\n') number += c;
    close(ready[0]);
    if (number == std::to_string(display)) {
      display_ = ":" + number;
    } else if (xvfb_ > 0) {
      std::fprintf(stderr, "e2e: Xvfb on :%d did not come up (said \"%s\"); starting another\n", display,
                   number.c_str());
      kill(xvfb_, SIGTERM);
      waitpid(xvfb_, nullptr, 0);
      xvfb_ = -1;
    }
  }
}

ProgramRun::~ProgramRun() {
  if (pid_ > 0 && status_ < 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (xvfb_ > 0) {
    kill(xvfb_, SIGTERM);
    waitpid(xvfb_, nullptr, 0);
  }
  std::error_code ec;
  fs::remove_all(folder_.parent_path(), ec);
}

void ProgramRun::SetEnv(const std::string& name, const std::string& value) { env_.emplace_back(name, value); }

void ProgramRun::Start(const std::vector<std::string>& args) {
  args_ = args;
  status_ = -1;
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ == 0) {
    EndWithParent(parent, SIGKILL);
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    const fs::path player = PlayerFolder();
    setenv("HOME", (player / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (player / "config").c_str(), 1);
    setenv("XDG_STATE_HOME", (player / "state").c_str(), 1);
    setenv("XDG_DATA_HOME", (player / "data").c_str(), 1);
    setenv("KORVEL_NO_MESSAGE_BOXES", "1", 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    setenv("QUILLON_MSAA", "0", 1);
    setenv("QUILLON_VSYNC", "0", 1);
    setenv("KORVEL_TEST_REPORT", ReportPath().c_str(), 1);
    for (const auto& [name, value] : env_) setenv(name.c_str(), value.c_str(), 1);
    const std::string err = (folder_.parent_path() / "stderr.txt").string();
    FILE* f = freopen(err.c_str(), "w", stderr);
    (void)f;
    const std::string exe = (executable_.empty() ? folder_ / "Korvel" : executable_).string();
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    _exit(127);
  }
}

bool ProgramRun::Running() {
  if (status_ >= 0) return false;
  int st = 0;
  if (waitpid(pid_, &st, WNOHANG) == pid_) {
    status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return false;
  }
  return true;
}

// Where a program that shows no window is: each thread's state and kernel wait, and its stacks
// when gdb is there, on standard error, so that a stall says what it waited for.
void ProgramRun::DescribeStall() {
  const std::string pid = std::to_string(pid_);
  std::fprintf(stderr, "%s",
               Run("for t in /proc/" + pid + "/task/*; do echo \"e2e: thread $(basename $t) $(cat $t/comm) " +
                   "state $(cut -d' ' -f3 $t/stat) waits in $(cat $t/wchan)\"; done 2>/dev/null")
                   .c_str());
  std::fprintf(stderr, "%s",
               Run("command -v gdb >/dev/null && timeout 30 gdb -batch -p " + pid +
                   " -ex 'thread apply all bt 12' 2>/dev/null | grep -E '^(Thread|#)'")
                   .c_str());
  // And what the display holds: the program may be drawing into a window the search does not see.
  std::fprintf(stderr, "e2e: display %s, the program's %s\n%s%s", display_.c_str(),
               Run("tr '\\0' '\\n' < /proc/" + pid + "/environ | grep '^DISPLAY='").c_str(),
               Run("timeout 10 xwininfo -root -children 2>&1 | tail -n 8").c_str(),
               Run("timeout 10 xdotool search --onlyvisible --pid " + pid + " 2>&1 | head -3").c_str());
  std::fprintf(
      stderr, "%s",
      Run("timeout 5 tail -c 2000 '" + (folder_.parent_path() / "stderr.txt").string() + "' 2>/dev/null")
          .c_str());
}

bool ProgramRun::WaitForWindow(double seconds) {
  const auto start = std::chrono::steady_clock::now();
  const auto end = start + std::chrono::duration<double>(seconds);
  // A start that shows no window within a third of the time is described and started afresh, at
  // most twice: a machine busy with a build now and then stalls one start for a minute or more.
  const auto third = std::chrono::duration<double>(seconds / 3);
  auto giveUp = start + third;
  int restarts = 0;
  while (std::chrono::steady_clock::now() < end) {
    if (!Running()) return false;
    if (restarts < 2 && std::chrono::steady_clock::now() > giveUp) {
      std::fprintf(stderr, "e2e: no window after %.0f s; starting the program once more\n", third.count());
      DescribeStall();
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      restarted_ = true;
      ++restarts;
      giveUp += third;
      Start(args_);
      continue;
    }
    // Visible windows only: the bridge's hidden probe window, which lives for a moment during
    // start-up, is the program's too, and is gone by the time a test would use it.
    std::string w = Run("timeout 10 xdotool search --onlyvisible --pid " + std::to_string(pid_) +
                        " 2>/dev/null | head -1");
    while (!w.empty() && (w.back() == '\n' || w.back() == ' ')) w.pop_back();
    if (!w.empty()) {
      window_ = w;
      Run("timeout 10 xdotool windowfocus " + window_ + " 2>/dev/null");
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return false;
}

bool ProgramRun::WaitForPicture(double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  const std::string shot = (folder_.parent_path() / "first-picture.png").string();
  while (std::chrono::steady_clock::now() < end) {
    if (!Running()) return false;
    Screenshot(shot);
    const std::string lit =
        Run("convert '" + shot + "' -threshold 3% -format '%[fx:mean]' info: 2>/dev/null");
    if (!lit.empty() && std::atof(lit.c_str()) > 0.3) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  return false;
}

void ProgramRun::Key(const std::string& name) {
  KeyDown(name);
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  KeyUp(name);
}

void ProgramRun::KeyDown(const std::string& name) {
  if (!window_.empty()) Run("timeout 10 xdotool windowfocus " + window_ + " 2>/dev/null");
  Run("timeout 10 xdotool keydown " + name);
}

void ProgramRun::KeyUp(const std::string& name) { Run("timeout 10 xdotool keyup " + name); }

int ProgramRun::WaitForExit(double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (!Running()) return status_;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  status_ = 999;
  return -1;
}

std::string ProgramRun::Stderr() const {
  std::ifstream in(folder_.parent_path() / "stderr.txt");
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

namespace {
std::vector<std::string> Lines(const fs::path& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  std::string line;
  // A line still being written has no end yet and is left for the next look.
  while (std::getline(in, line))
    if (!in.eof()) lines.push_back(line);
  return lines;
}
}  // namespace

std::string ProgramRun::LastReport() const {
  const std::vector<std::string> lines = Lines(ReportPath());
  return lines.empty() ? std::string() : lines.back();
}

bool ProgramRun::WaitForReport(const std::string& fragment, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (LastReport().find(fragment) != std::string::npos) return true;
    if (!Running()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

bool ProgramRun::WaitForReportLines(std::size_t lines, double seconds) {
  const std::size_t target = Lines(ReportPath()).size() + lines;
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (Lines(ReportPath()).size() >= target) return true;
    if (!Running()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

void ProgramRun::Signal(int signal) const {
  if (pid_ > 0) kill(pid_, signal);
}

void ProgramRun::KeyCode(int xKeycode) {
  if (!window_.empty()) Run("timeout 10 xdotool windowfocus " + window_ + " 2>/dev/null");
  const std::string code = std::to_string(xKeycode);
  Run("timeout 10 xdotool keydown " + code);
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  Run("timeout 10 xdotool keyup " + code);
}

long ProgramRun::ResidentKiB() const {
  std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

void ProgramRun::Screenshot(const fs::path& png) const {
  Run("timeout 30 import -window root '" + png.string() + "' 2>/dev/null");
}

}  // namespace e2e

namespace e2e {

bool ProgramRun::WindowPixels(std::vector<unsigned char>* rgb, int* width, int* height) const {
  if (window_.empty()) return false;
  Display* d = XOpenDisplay(display_.c_str());
  if (!d) return false;
  const Window w = static_cast<Window>(std::stoul(window_));
  XWindowAttributes a{};
  bool ok = false;
  if (XGetWindowAttributes(d, w, &a) != 0 && a.width > 0 && a.height > 0) {
    if (XImage* image = XGetImage(d, w, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                                  AllPlanes, ZPixmap)) {
      *width = a.width;
      *height = a.height;
      rgb->resize(static_cast<std::size_t>(a.width) * static_cast<std::size_t>(a.height) * 3);
      for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
          const unsigned long p = XGetPixel(image, x, y);
          unsigned char* out = &(*rgb)[(static_cast<std::size_t>(y) * static_cast<std::size_t>(a.width) +
                                        static_cast<std::size_t>(x)) *
                                       3];
          out[0] = static_cast<unsigned char>((p & image->red_mask) >> __builtin_ctzl(image->red_mask));
          out[1] = static_cast<unsigned char>((p & image->green_mask) >> __builtin_ctzl(image->green_mask));
          out[2] = static_cast<unsigned char>((p & image->blue_mask) >> __builtin_ctzl(image->blue_mask));
        }
      XDestroyImage(image);
      ok = true;
    }
  }
  XCloseDisplay(d);
  return ok;
}

bool ProgramRun::TakeFocusAway() const {
  Display* d = XOpenDisplay(display_.c_str());
  if (!d) return false;
  XSetInputFocus(d, DefaultRootWindow(d), RevertToPointerRoot, CurrentTime);
  XSync(d, False);
  XCloseDisplay(d);
  return true;
}

bool ProgramRun::RequestClose() const {
  if (window_.empty()) return false;
  Display* d = XOpenDisplay(display_.c_str());
  if (!d) return false;
  const Window w = static_cast<Window>(std::stoul(window_));
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  const Status ok = XSendEvent(d, w, False, NoEventMask, &e);
  XFlush(d);
  XCloseDisplay(d);
  return ok != 0;
}

}  // namespace e2e
