#include "base/user_files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

long long write_fault_after = -1;

fs::path HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return home;
  if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) return pw->pw_dir;
  return "/";
}

// A base directory from its variable, which counts only when it holds an absolute path.
fs::path BaseFolder(const char* variable, const char* fallbackBelowHome) {
  const char* value = std::getenv(variable);
  if (value != nullptr && value[0] == '/') return fs::path(value) / "korvel";
  return HomeFolder() / fallbackBelowHome / "korvel";
}

std::string Reason(const char* what, const fs::path& path, int error) {
  return std::string(what) + " " + path.string() + ": " + std::strerror(error);
}

bool WriteAll(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    std::size_t chunk = bytes.size() - done;
    if (write_fault_after >= 0) {
      const auto allowed = static_cast<std::size_t>(write_fault_after);
      if (done >= allowed) {
        errno = ENOSPC;
        return false;
      }
      chunk = std::min(chunk, allowed - done);
    }
    const ssize_t n = ::write(fd, bytes.data() + done, chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

fs::path UserStateFolder() { return BaseFolder("XDG_STATE_HOME", ".local/state"); }
fs::path UserDataFolder() { return BaseFolder("XDG_DATA_HOME", ".local/share"); }
fs::path UserFlightsFolder() { return UserDataFolder() / "flights"; }
fs::path UserConfigFolder() { return BaseFolder("XDG_CONFIG_HOME", ".config"); }

bool EnsureUserFolder(const fs::path& folder, std::string* why) {
  std::error_code ec;
  if (fs::is_directory(folder, ec)) return true;
  // Parents first, each created with 0700 as the base-directory rules ask.
  fs::path partial;
  for (const fs::path& part : folder) {
    partial /= part;
    if (fs::is_directory(partial, ec)) continue;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
      if (why != nullptr) *why = Reason("cannot create the folder", partial, errno);
      return false;
    }
  }
  if (!fs::is_directory(folder, ec)) {
    if (why != nullptr) *why = Reason("cannot create the folder", folder, ENOTDIR);
    return false;
  }
  return true;
}

bool WriteFileAtomically(const fs::path& path, std::string_view bytes, std::string* why) {
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  std::string name = ".";
  name.append(path.filename().string()).append(".XXXXXX");
  std::string temp = (folder / name).string();
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    if (why != nullptr) *why = Reason("cannot create a file in", folder, errno);
    return false;
  }
  const auto fail = [&](const char* what, const fs::path& where) {
    const int error = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    if (why != nullptr) *why = Reason(what, where, error);
    return false;
  };
  // mkstemp makes the file 0600; a replaced file keeps the mode it had, a new one gets 0644.
  struct stat old {};
  const mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
  if (::fchmod(fd, mode) != 0) return fail("cannot set the mode of", temp);
  if (!WriteAll(fd, bytes)) return fail("cannot write", temp);
  if (::fsync(fd) != 0) return fail("cannot flush", temp);
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    if (why != nullptr) *why = Reason("cannot write", temp, error);
    return false;
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    if (why != nullptr) *why = Reason("cannot replace", path, error);
    return false;
  }
  // The rename itself reaches the disk with the folder's entry.
  if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

void KeepNewestFiles(const fs::path& folder, std::string_view suffix, std::size_t keep) {
  std::error_code ec;
  std::vector<std::pair<fs::file_time_type, fs::path>> files;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.size() < suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    std::error_code entryError;
    if (!entry.is_regular_file(entryError)) continue;
    files.emplace_back(entry.last_write_time(entryError), entry.path());
  }
  if (files.size() <= keep) return;
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first > b.first : a.second.filename() > b.second.filename();
  });
  for (std::size_t i = keep; i < files.size(); ++i) fs::remove(files[i].second, ec);
}

void SetAtomicWriteFaultForTests(long long failAfterBytes) { write_fault_after = failAfterBytes; }
