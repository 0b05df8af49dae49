// Only one copy of the program runs at a time.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// Runs the program with its standard error captured; returns the exit status.
int RunProgram(const fs::path& runtimeDir, std::string* stderrText) {
  const std::string cmd = "env XDG_RUNTIME_DIR='" + runtimeDir.string() +
                          "' KORVEL_NO_MESSAGE_BOXES=1 '" KORVEL_PROGRAM_DIR "/Korvel' 2>&1 >/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  std::array<char, 512> buf;
  while (fgets(buf.data(), buf.size(), p)) *stderrText += buf.data();
  const int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SingleInstance, SecondCopyShowsTheMessageAndLeavesTheFirstAlone) {
  const fs::path dir = fs::temp_directory_path() / ("korvel-instance-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path lock = dir / ("korvel-" + std::to_string(getuid()) + ".lock");

  // The first copy is represented by a process that holds the program's lock.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t first = fork();
  ASSERT_GE(first, 0);
  if (first == 0) {
    int fd = open(lock.c_str(), O_RDWR | O_CREAT, 0600);
    if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) _exit(9);
    (void)!write(ready[1], "k", 1);
    pause();
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);

  std::string err;
  const int status = RunProgram(dir, &err);
  EXPECT_EQ(status, 1);
  EXPECT_NE(err.find("\xd8\xa7\xd9\x84\xd8\xa8\xd8\xb1\xd9\x86\xd8\xa7\xd9\x85\xd8\xac \xd8\xb4\xd8\xba\xd8\xa7\xd9\x84"),
            std::string::npos)
      << err;

  // The first copy is still running and still holds its lock.
  EXPECT_EQ(waitpid(first, nullptr, WNOHANG), 0);
  int fd = open(lock.c_str(), O_RDWR);
  EXPECT_NE(flock(fd, LOCK_EX | LOCK_NB), 0);
  close(fd);

  kill(first, SIGTERM);
  waitpid(first, nullptr, 0);
  fs::remove_all(dir);
}

}  // namespace
