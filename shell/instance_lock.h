// Only one copy of the program runs for a player at a time: a lock on a file in the player's own
// runtime folder, held for the life of the process.
#pragma once

#include <filesystem>

// $XDG_RUNTIME_DIR when it names a folder of this user that no one else can write to; otherwise the
// player's state folder (inside the home, where another user's copy cannot reach).
std::filesystem::path InstanceLockFolder();

// Takes the lock; false when another copy holds it. Without any place for a lock the program runs
// (that is said once on standard error).
bool TakeInstanceLock();
