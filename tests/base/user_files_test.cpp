#include "base/user_files.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

class TempFolder {
 public:
  TempFolder() {
    std::string templ = (fs::temp_directory_path() / "korvel-user-files-XXXXXX").string();
    path_ = ::mkdtemp(templ.data());
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    if (value != nullptr)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (had_)
      ::setenv(name_.c_str(), old_.c_str(), 1);
    else
      ::unsetenv(name_.c_str());
  }

 private:
  std::string name_, old_;
  bool had_ = false;
};

struct FolderCase {
  const char* xdg;  // the variable's value, or null for unset
  const char* expected;
};

TEST(UserFolders, FollowTheBaseDirectoryVariablesAndIgnoreRelativeOnes) {
  ScopedEnv home("HOME", "/home/pilot");
  const FolderCase cases[] = {
      {"/xdg/state", "/xdg/state/korvel"},
      {nullptr, "/home/pilot/.local/state/korvel"},
      {"", "/home/pilot/.local/state/korvel"},
      {"relative/state", "/home/pilot/.local/state/korvel"},
  };
  for (const FolderCase& c : cases) {
    ScopedEnv state("XDG_STATE_HOME", c.xdg);
    EXPECT_EQ(UserStateFolder(), fs::path(c.expected)) << (c.xdg ? c.xdg : "(unset)");
  }
  ScopedEnv data("XDG_DATA_HOME", nullptr);
  ScopedEnv config("XDG_CONFIG_HOME", "/cfg");
  EXPECT_EQ(UserDataFolder(), fs::path("/home/pilot/.local/share/korvel"));
  EXPECT_EQ(UserFlightsFolder(), fs::path("/home/pilot/.local/share/korvel/flights"));
  EXPECT_EQ(UserConfigFolder(), fs::path("/cfg/korvel"));
}

TEST(UserFolders, AreCreatedWithTheirParentsAndAFileInTheWayIsReported) {
  TempFolder temp;
  const fs::path deep = temp.path() / "a" / "b" / "korvel";
  std::string why;
  ASSERT_TRUE(EnsureUserFolder(deep, &why)) << why;
  EXPECT_TRUE(fs::is_directory(deep));
  struct stat st {};
  ASSERT_EQ(::stat(deep.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  std::ofstream(temp.path() / "file") << "x";
  EXPECT_FALSE(EnsureUserFolder(temp.path() / "file" / "korvel", &why));
  EXPECT_NE(why.find("file"), std::string::npos) << why;
}

TEST(AtomicWrite, ReplacesTheFileWholeAndLeavesNoTemporary) {
  TempFolder temp;
  const fs::path file = temp.path() / "ps.cfg";
  std::ofstream(file) << "old!";
  ::chmod(file.c_str(), 0640);
  ASSERT_TRUE(WriteFileAtomically(file, std::string("\x05\x00\x00\x00", 4)));
  EXPECT_EQ(ReadWhole(file), std::string("\x05\x00\x00\x00", 4));
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u) << "a replaced file keeps its mode";
  EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()), 1);
}

TEST(AtomicWrite, AFailureHalfWayKeepsTheOldFileAndSaysWhy) {
  TempFolder temp;
  const fs::path file = temp.path() / "ps.cfg";
  std::ofstream(file) << "old!";
  SetAtomicWriteFaultForTests(2);
  std::string why;
  const bool written = WriteFileAtomically(file, "new!", &why);
  SetAtomicWriteFaultForTests(-1);
  EXPECT_FALSE(written);
  EXPECT_EQ(ReadWhole(file), "old!");
  EXPECT_NE(why.find("No space"), std::string::npos) << why;
  EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()), 1)
      << "the temporary is removed";

  // A folder that does not exist, and a directory standing where the file should be.
  EXPECT_FALSE(WriteFileAtomically(temp.path() / "missing" / "ps.cfg", "new!", &why));
  fs::create_directory(temp.path() / "dir");
  EXPECT_FALSE(WriteFileAtomically(temp.path() / "dir", "new!", &why));
  EXPECT_TRUE(fs::is_directory(temp.path() / "dir"));
}

TEST(KeepNewest, RemovesTheOldestFilesOfTheSuffixOnly) {
  TempFolder temp;
  const auto now = fs::file_time_type::clock::now();
  for (int i = 0; i < 5; ++i) {
    const fs::path f = temp.path() / ("flight-" + std::to_string(i) + ".kfr");
    std::ofstream(f) << i;
    fs::last_write_time(f, now - std::chrono::hours(10 - i));  // flight-4 is the newest
  }
  std::ofstream(temp.path() / "best.txt") << "keep";
  KeepNewestFiles(temp.path(), ".kfr", 2);
  EXPECT_TRUE(fs::exists(temp.path() / "flight-4.kfr"));
  EXPECT_TRUE(fs::exists(temp.path() / "flight-3.kfr"));
  for (int i = 0; i < 3; ++i)
    EXPECT_FALSE(fs::exists(temp.path() / ("flight-" + std::to_string(i) + ".kfr")));
  EXPECT_TRUE(fs::exists(temp.path() / "best.txt"));
  KeepNewestFiles(temp.path() / "missing", ".kfr", 2);  // nothing to read: nothing happens
}

}  // namespace
