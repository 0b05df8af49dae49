// What can stand in a file's place besides a file, for the tests of every reader of the player's and
// the program's files: a named pipe, a folder, a device (a symbolic link to /dev/null) and a
// symbolic link to a regular file, which counts as that file. The pipe is the dangerous one: an
// open for reading waits for a writer, so each call that meets it runs under a guard that fails the
// test instead of letting it hang.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <utility>

namespace special_files {

enum class Kind { Fifo, Folder, Device, LinkToFile };

struct KindRow {
  Kind kind;
  const char* name;
  const char* says;  // what the refusal says it is; nullptr where the file is read
};

// The table every reader's test walks.
inline constexpr KindRow kKinds[] = {
    {Kind::Fifo, "a named pipe", "is a named pipe (FIFO), not a file"},
    {Kind::Folder, "a folder", "is a folder, not a file"},
    {Kind::Device, "a link to a device", "is a device, not a file"},
    {Kind::LinkToFile, "a link to a regular file", nullptr},
};

// Puts the kind at path (replacing what was there); a link to a file leads to a file beside it that
// holds bytes. False (after a failure) when it cannot be made here.
inline bool Make(Kind kind, const std::filesystem::path& path, const std::string& bytes = "") {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
  switch (kind) {
    case Kind::Fifo:
      if (::mkfifo(path.c_str(), 0600) == 0) return true;
      break;
    case Kind::Folder:
      if (std::filesystem::create_directory(path, ec)) return true;
      break;
    case Kind::Device:
      std::filesystem::create_symlink("/dev/null", path, ec);
      if (!ec) return true;
      break;
    case Kind::LinkToFile: {
      const std::filesystem::path target = path.string() + ".target";
      std::ofstream(target, std::ios::binary) << bytes;
      std::filesystem::create_symlink(target.filename(), path, ec);
      if (!ec) return true;
      break;
    }
  }
  ADD_FAILURE() << "cannot make " << path;
  return false;
}

// Runs call() on a thread of its own and waits for it. A call still running after the limit (an open
// waiting for a writer of the pipe at fifo) fails the test; the pipe's write end is then opened and
// closed, which lets such an open return and read the end of the file, so that the test ends
// instead of hanging. A call that still does not return ends the test program.
template <class F>
bool ReturnsPromptly(F call, const std::filesystem::path& fifo,
                     std::chrono::seconds limit = std::chrono::seconds(30)) {
  auto finished = std::make_shared<std::promise<void>>();
  std::future<void> done = finished->get_future();
  std::thread worker([call = std::move(call), finished]() mutable {
    call();
    finished->set_value();
  });
  if (done.wait_for(limit) == std::future_status::ready) {
    worker.join();
    return true;
  }
  ADD_FAILURE() << "still waiting on " << fifo << " after " << limit.count() << " s";
  for (int i = 0; i < 100; ++i) {
    if (const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); fd >= 0) ::close(fd);
    if (done.wait_for(std::chrono::milliseconds(100)) == std::future_status::ready) {
      worker.join();
      return false;
    }
  }
  std::fprintf(stderr, "a call on %s never returned; ending the test program\n", fifo.c_str());
  std::_Exit(1);
}

}  // namespace special_files
