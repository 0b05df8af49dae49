#include "base/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// What the file type is, for a refusal; nullptr for a regular file.
const char* NotAFile(mode_t mode) {
  if (S_ISREG(mode)) return nullptr;
  if (S_ISDIR(mode)) return "is a folder, not a file";
  if (S_ISFIFO(mode)) return "is a named pipe (FIFO), not a file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a file";
  if (S_ISSOCK(mode)) return "is a socket, not a file";
  return "is not a regular file";
}

int Refuse(const char* what, int error, std::string* why) {
  if (why != nullptr) *why = what;
  errno = error;
  return -1;
}

const char* OpenedFor(int flags) {
  switch (flags & O_ACCMODE) {
    case O_RDWR:
      return "cannot be opened for reading and writing (";
    case O_WRONLY:
      return "cannot be opened for writing (";
    default:
      return "cannot be opened (";
  }
}

}  // namespace

int OpenRegularFile(const std::filesystem::path& path, int flags, mode_t mode, std::string* why) {
  // A look first, so that a device or a pipe is not even opened; the descriptor's own check below
  // is the one that counts.
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (const char* what = NotAFile(st.st_mode))
      return Refuse(what, S_ISDIR(st.st_mode) ? EISDIR : EINVAL, why);
  }
  // O_NONBLOCK: a pipe put in the file's place since the look must not hold the open.
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
  if (fd < 0) {
    const int error = errno;
    if (error == EISDIR) return Refuse(NotAFile(S_IFDIR), error, why);
    if (why != nullptr) *why = std::string(OpenedFor(flags)) + std::strerror(error) + ")";
    errno = error;
    return -1;
  }
  const auto fail = [fd, why](const char* what, int error) {
    ::close(fd);
    return Refuse(what, error, why);
  };
  if (::fstat(fd, &st) != 0) {
    const int error = errno;
    ::close(fd);
    if (why != nullptr) *why = std::string("cannot be examined (") + std::strerror(error) + ")";
    errno = error;
    return -1;
  }
  if (const char* what = NotAFile(st.st_mode)) return fail(what, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
  const int status = ::fcntl(fd, F_GETFL);
  if (status == -1 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) {
    const int error = errno;
    ::close(fd);
    if (why != nullptr) *why = std::string("cannot be opened (") + std::strerror(error) + ")";
    errno = error;
    return -1;
  }
  return fd;
}

FileRead ReadRegularFile(const std::filesystem::path& path, std::uintmax_t maxBytes, std::string* bytes,
                         std::string* why) {
  bytes->clear();
  const int fd = OpenRegularFile(path, O_RDONLY, 0, why);
  // A path through something that is not a folder cannot hold a file either.
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? FileRead::Missing : FileRead::Refused;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
    ::close(fd);
    return FileRead::TooLarge;
  }
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      bytes->clear();
      if (why != nullptr) *why = std::string("cannot be read (") + std::strerror(error) + ")";
      return FileRead::Refused;
    }
    if (n == 0) break;
    // A file that grows while it is read is held to the same limit.
    if (static_cast<std::uintmax_t>(n) > maxBytes - bytes->size()) {
      ::close(fd);
      bytes->clear();
      return FileRead::TooLarge;
    }
    bytes->append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return FileRead::Read;
}
