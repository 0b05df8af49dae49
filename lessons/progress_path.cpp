#include "lessons/progress_path.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <system_error>

#include "base/paths.h"
#include "base/user_files.h"

namespace fs = std::filesystem;

fs::path ProgressFolder() {
  const fs::path& program = ProgramFolder();
  std::error_code ec;
  if (!fs::exists(program / InstalledMarkerName, ec) && access(program.c_str(), W_OK) == 0) return program;
  fs::path state = UserStateFolder();
  static bool reported = false;
  std::string why;
  if (!EnsureUserFolder(state, &why) && !reported) {
    reported = true;
    std::fprintf(stderr, "Progress folder: %s; the lesson reached cannot be kept\n", why.c_str());
  }
  return state;
}

// Found case-insensitively, as every file beside the program is.
fs::path ProgressFilePath() { return ResolveCaseInsensitive(ProgressFolder(), "ps.cfg"); }
