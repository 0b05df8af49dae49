// Runs the real program in a copy of its folder on the test's display and types keys into it.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

class ProgramRun {
 public:
  // Copies the program folder into a fresh temporary folder (tests may then break its files) and
  // starts a small private display for the program (its window covers the whole screen).
  explicit ProgramRun(int width = 480, int height = 360);
  ~ProgramRun();

  const std::filesystem::path& Folder() const { return folder_; }
  // The player's folders of the run: HOME and the XDG base directories point below this one
  // (home/, config/, state/, data/), so that no run reads or writes the real home.
  std::filesystem::path PlayerFolder() const { return folder_.parent_path() / "player"; }
  // Starts this program (an installed launcher, say) in place of the copy in Folder().
  void UseExecutable(const std::filesystem::path& executable) { executable_ = executable; }

  // Starts the program with the test report on (KORVEL_TEST_REPORT, see ReportPath).
  void Start(const std::vector<std::string>& args = {});
  // An environment variable for the program, set after the runner's own (which it may override).
  void SetEnv(const std::string& name, const std::string& value);
  // Waits for the main window; false if the program ended first or the time ran out. A program
  // still running without any window after half the time is started once more (a start stuck in
  // the software renderer under a heavily loaded machine), which Restarted() then reports.
  // What a program that shows no window is doing, on standard error.
  void DescribeStall();
  bool WaitForWindow(double seconds);
  // Waits until the program has drawn its first picture: most of the screen no longer black (the
  // window shows some time before the first frame, and keys typed before the loop runs are lost).
  bool WaitForPicture(double seconds);
  // Types one key (an xdotool key name such as Return, Escape, F1, 1, Up) into the window.
  void Key(const std::string& name);
  void KeyDown(const std::string& name);
  void KeyUp(const std::string& name);
  // Waits for the program to end; returns its exit status, or -1 if it did not end in time (it is
  // then killed), or 128 + signal if a signal ended it.
  int WaitForExit(double seconds);
  bool Running();
  bool Restarted() const { return restarted_; }
  std::string Stderr() const;
  // The program's test report: four lines a second and one at each change of mode, lesson or
  // elevator sense ("t=... mode=... lesson=... elevators=... heap=...").
  std::filesystem::path ReportPath() const { return folder_.parent_path() / "report.txt"; }
  // The report's last line (the program's state as last reported), empty before the first.
  std::string LastReport() const;
  // Waits until the report's last line holds fragment (e.g. "mode=2 lesson=1"); false if the
  // program ended first or the time ran out.
  bool WaitForReport(const std::string& fragment, double seconds);
  // Waits until the report has grown by `lines` lines (each a quarter second of the loop at most).
  bool WaitForReportLines(std::size_t lines, double seconds);
  // Sends a signal to the program.
  void Signal(int signal) const;
  // Presses and releases the key with this X key code (its place on the keyboard, whatever the
  // layout makes of it).
  void KeyCode(int xKeycode);
  // The window's own pixels as the X server shows them, rows top first, three bytes (R, G, B) a
  // pixel; false when the window cannot be read.
  bool WindowPixels(std::vector<unsigned char>* rgb, int* width, int* height) const;
  // Resident memory of the running program in KiB (0 when it is not running).
  long ResidentKiB() const;
  void Screenshot(const std::filesystem::path& png) const;
  // Gives the keyboard focus to the root window, as switching to another program does (the next
  // key typed gives it back to the program's window).
  bool TakeFocusAway() const;
  // Asks the window to close the way a window manager does (WM_DELETE_WINDOW).
  bool RequestClose() const;

 private:
  std::filesystem::path folder_;
  std::filesystem::path runtime_;
  std::filesystem::path executable_;
  pid_t pid_ = -1;
  pid_t xvfb_ = -1;
  std::string display_;
  std::string window_;

 public:
  // The program's window (an X window id as xdotool prints it), once WaitForWindow found it.
  const std::string& WindowId() const { return window_; }

 private:
  void StartServer(int width, int height);
  std::vector<std::string> args_;
  std::vector<std::pair<std::string, std::string>> env_;
  bool restarted_ = false;
  int status_ = -1;
};

std::string Run(const std::string& command);

// The display the current ProgramRun uses (for commands run beside the program).
const std::string& CurrentDisplay();

}  // namespace e2e
