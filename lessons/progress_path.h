// Where the progress file lives: beside the program while its folder is a writable build or copy of
// one, otherwise in the player's state folder ($XDG_STATE_HOME/korvel). An installed program folder
// holds the file "installed" and is never written to, whoever runs it.
#pragma once

#include <filesystem>

inline constexpr const char* InstalledMarkerName = "installed";

// The folder ps.cfg lives in, created when it is the state folder and missing (a state folder that
// cannot be made is reported once on standard error).
std::filesystem::path ProgressFolder();
// ps.cfg in ProgressFolder().
std::filesystem::path ProgressFilePath();
