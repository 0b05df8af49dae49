// Runs the real program in a copy of its folder on the test's display and types keys into it.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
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

  void Start(const std::vector<std::string>& args = {});
  // Waits for the main window; false if the program ended first or the time ran out. A program
  // still running without any window after half the time is started once more (a start stuck in
  // the software renderer under a heavily loaded machine), which Restarted() then reports.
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
  // Resident memory of the running program in KiB (0 when it is not running).
  long ResidentKiB() const;
  void Screenshot(const std::filesystem::path& png) const;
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
  std::vector<std::string> args_;
  bool restarted_ = false;
  int status_ = -1;
};

std::string Run(const std::string& command);

// The display the current ProgramRun uses (for commands run beside the program).
const std::string& CurrentDisplay();

}  // namespace e2e
