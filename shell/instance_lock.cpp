#include "shell/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/user_files.h"

namespace fs = std::filesystem;

namespace {

// A folder of this user that no other user can write to (and so cannot fill with a lock of theirs).
bool IsPrivateFolder(const char* path) {
  struct stat st {};
  return path != nullptr && path[0] == '/' && stat(path, &st) == 0 && S_ISDIR(st.st_mode) &&
         st.st_uid == getuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

fs::path InstanceLockFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (IsPrivateFolder(runtime)) return runtime;
  return UserStateFolder();
}

bool TakeInstanceLock() {
  const fs::path folder = InstanceLockFolder();
  const fs::path path = folder / ("korvel-" + std::to_string(getuid()) + ".lock");
  std::string why;
  int fd = -1;
  if (EnsureUserFolder(folder, &why)) {
    fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) why = "cannot open " + path.string() + ": " + std::strerror(errno);
  }
  if (fd < 0) {
    std::fprintf(stderr, "Single-instance lock: %s; starting without it\n", why.c_str());
    return true;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return false;
  }
  return true;  // the descriptor stays open, and the lock held, until the process ends
}
