// Only regular files are opened: whatever else stands in a file's place is refused at once, saying
// what it is, and a pipe never holds the open.
#include "base/regular_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "base/special_files.h"

namespace fs = std::filesystem;
using special_files::Kind;

namespace {

class RegularFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/korvel-regular-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  fs::path folder_;
};

TEST_F(RegularFile, EachKindIsReadOrRefusedSayingWhatItIs) {
  for (const auto& row : special_files::kKinds) {
    const fs::path path = folder_ / "file";
    ASSERT_TRUE(special_files::Make(row.kind, path, "the bytes"));
    std::string bytes = "left over", why;
    FileRead read = FileRead::Read;
    EXPECT_TRUE(
        special_files::ReturnsPromptly([&] { read = ReadRegularFile(path, 1000, &bytes, &why); }, path))
        << row.name;
    if (row.says == nullptr) {
      EXPECT_EQ(read, FileRead::Read) << row.name << ": " << why;
      EXPECT_EQ(bytes, "the bytes") << row.name;
    } else {
      EXPECT_EQ(read, FileRead::Refused) << row.name;
      EXPECT_EQ(why, row.says) << row.name;
      EXPECT_EQ(bytes, "") << row.name;
    }
  }
}

// The progress file is opened for reading and writing, and made when missing: a pipe must not hold
// that open either, and nothing is made in the place of what is refused.
TEST_F(RegularFile, OpeningForWritingRefusesTheSameKinds) {
  for (const auto& row : special_files::kKinds) {
    const fs::path path = folder_ / "progress";
    ASSERT_TRUE(special_files::Make(row.kind, path, "abcd"));
    std::string why;
    int fd = -1;
    EXPECT_TRUE(special_files::ReturnsPromptly(
        [&] { fd = OpenRegularFile(path, O_RDWR | O_CREAT, 0644, &why); }, path))
        << row.name;
    if (row.says == nullptr) {
      ASSERT_GE(fd, 0) << row.name << ": " << why;
      char b[4] = {};
      EXPECT_EQ(::read(fd, b, 4), 4) << row.name << ": the descriptor reads in blocking mode";
      EXPECT_EQ(std::string(b, 4), "abcd");
      EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
      ::close(fd);
    } else {
      EXPECT_EQ(fd, -1) << row.name;
      EXPECT_EQ(why, row.says) << row.name;
    }
  }
}

TEST_F(RegularFile, MissingFilesAreTold) {
  std::string bytes, why;
  EXPECT_EQ(ReadRegularFile(folder_ / "none", 10, &bytes, &why), FileRead::Missing);
  EXPECT_NE(why.find("No such file"), std::string::npos) << why;
  fs::create_symlink("nowhere", folder_ / "dangling");
  EXPECT_EQ(ReadRegularFile(folder_ / "dangling", 10, &bytes, &why), FileRead::Missing);
  // Made when asked to, with the mode given.
  const int fd = OpenRegularFile(folder_ / "new", O_RDWR | O_CREAT, 0640, &why);
  ASSERT_GE(fd, 0) << why;
  ::close(fd);
  EXPECT_EQ(fs::status(folder_ / "new").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // Without O_CREAT a missing file stays missing, and errno says so.
  EXPECT_EQ(OpenRegularFile(folder_ / "other", O_RDWR, 0644, &why), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_NE(why.find("cannot be opened for reading and writing"), std::string::npos) << why;
}

TEST_F(RegularFile, AFileOverTheLimitIsTooLargeAndGivesNoBytes) {
  std::ofstream(folder_ / "big", std::ios::binary) << std::string(101, 'x');
  std::ofstream(folder_ / "exact", std::ios::binary) << std::string(100, 'x');
  std::string bytes, why;
  EXPECT_EQ(ReadRegularFile(folder_ / "big", 100, &bytes, &why), FileRead::TooLarge);
  EXPECT_EQ(bytes, "");
  EXPECT_EQ(ReadRegularFile(folder_ / "exact", 100, &bytes, &why), FileRead::Read);
  EXPECT_EQ(bytes.size(), 100u);
}

}  // namespace
