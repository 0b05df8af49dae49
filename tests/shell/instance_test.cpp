// Only one copy of the program runs at a time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/instance_lock.h"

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
  EXPECT_NE(err.find("\xd8\xa7\xd9\x84\xd8\xa8\xd8\xb1\xd9\x86\xd8\xa7\xd9\x85\xd8\xac "
                     "\xd8\xb4\xd8\xba\xd8\xa7\xd9\x84"),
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

// Saves and restores the variables the lock's place depends on.
class LockPlace : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::temp_directory_path() / ("korvel-lock-place-" + std::to_string(getpid()));
    fs::remove_all(base_);
    fs::create_directories(base_);
    for (const char* v : {"XDG_RUNTIME_DIR", "XDG_STATE_HOME"}) {
      const char* old = std::getenv(v);
      saved_.emplace_back(v, old ? std::optional<std::string>(old) : std::nullopt);
    }
    setenv("XDG_STATE_HOME", (base_ / "state").c_str(), 1);
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value)
        setenv(name, value->c_str(), 1);
      else
        unsetenv(name);
    }
    fs::remove_all(base_);
  }
  fs::path base_;
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST_F(LockPlace, OnlyAPrivateRuntimeFolderIsUsedElseThePlayersStateFolder) {
  const fs::path state = base_ / "state" / "korvel";
  struct Case {
    const char* what;
    std::optional<fs::perms> perms;  // a folder with these permissions; none: see value
    const char* value;               // used when there is no folder
    bool runtimeUsed;
  };
  using P = fs::perms;
  const Case cases[] = {
      {"private", P::owner_all, nullptr, true},
      {"others may read", P::owner_all | P::group_read | P::others_read | P::others_exec, nullptr, true},
      {"others may write", P::owner_all | P::others_write | P::others_exec, nullptr, false},
      {"the group may write", P::owner_all | P::group_write | P::group_exec, nullptr, false},
      {"unset", std::nullopt, nullptr, false},
      {"empty", std::nullopt, "", false},
      {"relative", std::nullopt, "run/user", false},
      {"missing", std::nullopt, "/nonexistent/korvel-runtime", false},
  };
  for (const Case& c : cases) {
    const fs::path runtime = base_ / "runtime";
    fs::remove_all(runtime);
    if (c.perms) {
      fs::create_directories(runtime);
      fs::permissions(runtime, *c.perms);
      setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    } else if (c.value) {
      setenv("XDG_RUNTIME_DIR", c.value, 1);
    } else {
      unsetenv("XDG_RUNTIME_DIR");
    }
    EXPECT_EQ(InstanceLockFolder(), c.runtimeUsed ? runtime : state) << c.what;
  }
}

TEST_F(LockPlace, WithoutARuntimeFolderTheLockInTheStateFolderStillKeepsASecondCopyOut) {
  unsetenv("XDG_RUNTIME_DIR");
  // Each TakeInstanceLock opens the file anew, so a second call in one process is a second copy.
  EXPECT_TRUE(TakeInstanceLock());
  EXPECT_TRUE(fs::exists(base_ / "state" / "korvel" / ("korvel-" + std::to_string(getuid()) + ".lock")));
  EXPECT_FALSE(TakeInstanceLock());
}

TEST_F(LockPlace, NoPlaceForALockIsSaidAndTheProgramRuns) {
  unsetenv("XDG_RUNTIME_DIR");
  std::ofstream(base_ / "state") << "a file where the folder should be";
  testing::internal::CaptureStderr();
  EXPECT_TRUE(TakeInstanceLock());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Single-instance lock: "), std::string::npos) << err;
}

}  // namespace
