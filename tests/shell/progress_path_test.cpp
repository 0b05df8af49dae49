// Where the progress file lives: beside a writable program folder that is not installed, in the
// player's state folder otherwise.
#include "lessons/progress_path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "base/paths.h"

namespace fs = std::filesystem;

namespace {

class ProgressPath : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::temp_directory_path() / ("korvel-progress-path-" + std::to_string(getpid()));
    fs::remove_all(base_);
    fs::create_directories(base_ / "program");
    saved_program_ = ProgramFolder();
    SetProgramFolder(base_ / "program");
    if (const char* s = std::getenv("XDG_STATE_HOME")) saved_state_ = s;
    setenv("XDG_STATE_HOME", (base_ / "state").c_str(), 1);
  }
  void TearDown() override {
    SetProgramFolder(saved_program_);
    if (saved_state_.empty())
      unsetenv("XDG_STATE_HOME");
    else
      setenv("XDG_STATE_HOME", saved_state_.c_str(), 1);
    fs::remove_all(base_);
  }
  fs::path base_;
  fs::path saved_program_;
  std::string saved_state_;
};

TEST_F(ProgressPath, AWritableBuildFolderKeepsItBesideTheProgram) {
  EXPECT_EQ(ProgressFilePath(), base_ / "program" / "ps.cfg");
  EXPECT_FALSE(fs::exists(base_ / "state"));
  // An old file spelled otherwise is still the one.
  std::ofstream(base_ / "program" / "PS.CFG") << "abcd";
  EXPECT_EQ(ProgressFilePath(), base_ / "program" / "PS.CFG");
}

TEST_F(ProgressPath, AnInstalledFolderIsNeverWrittenEvenWhenItCouldBe) {
  std::ofstream(base_ / "program" / InstalledMarkerName) << "installed";
  EXPECT_EQ(ProgressFilePath(), base_ / "state" / "korvel" / "ps.cfg");
  EXPECT_TRUE(fs::is_directory(base_ / "state" / "korvel"));
}

TEST_F(ProgressPath, AReadOnlyFolderSendsItToTheStateFolder) {
  if (geteuid() == 0) {
    // Root writes anywhere; a read-only mount stands in for the permissions.
    fs::path ro = "/proc/self";
    SetProgramFolder(ro);
    EXPECT_EQ(ProgressFilePath(), base_ / "state" / "korvel" / "ps.cfg");
    return;
  }
  fs::permissions(base_ / "program", fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(ProgressFilePath(), base_ / "state" / "korvel" / "ps.cfg");
  fs::permissions(base_ / "program", fs::perms::owner_all);
}

}  // namespace
