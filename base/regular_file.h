// Opening files only when they are regular files. Whatever else stands in a file's place (a named
// pipe, a device, a socket, a folder) is refused at once, naming what it is: opening a pipe for
// reading waits for a writer for ever, and a device can be read without end. Symbolic links are
// followed; what they lead to counts.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>

// Opens path with open's flags (O_RDONLY, O_RDWR | O_CREAT, ...; O_CLOEXEC is added) and mode for
// a file it creates, only when it is a regular file. The open itself never waits, and the checked
// descriptor is the one returned (in blocking mode), so nothing can be put in the file's place
// between the check and the reading. On failure returns -1, leaves errno as open or the check set
// it (ENOENT for a missing file) and says why ("is a folder, not a file", "cannot be opened (...)").
int OpenRegularFile(const std::filesystem::path& path, int flags, mode_t mode, std::string* why);

enum class FileRead {
  Read,      // bytes holds the whole file
  Missing,   // nothing at path (nor can there be), or a symbolic link that leads nowhere
  Refused,   // not a regular file, or it cannot be opened or read: see why
  TooLarge,  // a regular file larger than the caller takes
};

// Reads the whole regular file at path, at most maxBytes of it, through OpenRegularFile.
FileRead ReadRegularFile(const std::filesystem::path& path, std::uintmax_t maxBytes, std::string* bytes,
                         std::string* why);
