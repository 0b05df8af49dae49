// The player's own folders (the freedesktop base directories) and files that are written whole or
// not at all. Everything Korvel keeps for a player goes through here, so that an installed program,
// whose own folder is read-only, keeps it in the player's home.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

// $XDG_STATE_HOME/korvel, else ~/.local/state/korvel (progress).
std::filesystem::path UserStateFolder();
// $XDG_DATA_HOME/korvel, else ~/.local/share/korvel.
std::filesystem::path UserDataFolder();
// UserDataFolder()/flights (recordings, debriefs, best scores).
std::filesystem::path UserFlightsFolder();
// $XDG_CONFIG_HOME/korvel, else ~/.config/korvel (settings).
std::filesystem::path UserConfigFolder();

// Creates the folder and its parents (mode 0700 for what it creates). On failure returns false and,
// when why is given, says what failed.
bool EnsureUserFolder(const std::filesystem::path& folder, std::string* why = nullptr);

// Replaces path with bytes atomically: a temporary file beside it is written, flushed to disk and
// renamed over it, then the folder is flushed. On any failure the old file is left whole, the
// temporary removed, and why (when given) says what failed.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         std::string* why = nullptr);

// Keeps the newest `keep` regular files of folder whose names end with suffix (by modification
// time, then by name) and removes the others. A folder that cannot be read is left alone.
void KeepNewestFiles(const std::filesystem::path& folder, std::string_view suffix, std::size_t keep);

// Tests make the next atomic writes fail after this many bytes reach the temporary file, the way a
// full disk does (negative: no fault).
void SetAtomicWriteFaultForTests(long long failAfterBytes);
