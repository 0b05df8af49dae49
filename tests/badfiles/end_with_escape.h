// Ends the real program the way a player does, with Esc on the welcome panel. One Esc may not be
// enough: from a flight it only opens the panel, and a slow frame may take an early Esc together
// with the start-up's own. Further presses are harmless, since the first one that reaches the
// panel ends the program.
#pragma once

#include <chrono>
#include <thread>

#include "e2e/program_runner.h"

namespace e2e {

// The exit status, or -1 if the program still runs after every try (it is then killed).
inline int EndWithEscape(ProgramRun& run, int tries = 5, double secondsEach = 30) {
  for (int i = 0; i < tries && run.Running(); ++i) {
    run.Key("Escape");
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(secondsEach);
    while (std::chrono::steady_clock::now() < end && run.Running())
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return run.WaitForExit(1);
}

}  // namespace e2e
