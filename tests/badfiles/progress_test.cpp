// The progress file as the real program meets it: missing, empty, one to three bytes, garbage,
// not openable at start, and not writable at shutdown.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "badfiles/end_with_escape.h"
#include "e2e/program_runner.h"

namespace fs = std::filesystem;
using e2e::ProgramRun;

namespace {

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::int32_t LittleEndian(const std::string& b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<unsigned char>(b[0])) |
                                   static_cast<std::uint32_t>(static_cast<unsigned char>(b[1])) << 8 |
                                   static_cast<std::uint32_t>(static_cast<unsigned char>(b[2])) << 16 |
                                   static_cast<std::uint32_t>(static_cast<unsigned char>(b[3])) << 24);
}

// The lessons of the shipped pack: its "#lesson" directive lines.
std::int32_t ShippedLessonCount() {
  std::ifstream in(fs::path(KORVEL_PROGRAM_DIR) / "lemsa.nls", std::ios::binary);
  std::string line;
  std::int32_t n = 0;
  while (std::getline(in, line)) {
    const std::size_t b = line.find_first_not_of(' ');
    if (b == std::string::npos) continue;
    std::string word = line.substr(b, 8);
    for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (word.rfind("#lesson", 0) == 0 && (word.size() == 7 || word[7] == ' ' || word[7] == '\r')) ++n;
  }
  return n;
}

// Starts the program, waits for the welcome panel and ends it with Esc, as a player would.
void RunToWelcomeAndQuit(ProgramRun& run) {
  run.Start();
  ASSERT_TRUE(run.WaitForWindow(120)) << run.Stderr();
  ASSERT_TRUE(run.WaitForReport("mode=0", 120)) << run.LastReport() << run.Stderr();
  ASSERT_EQ(e2e::EndWithEscape(run), 0) << run.Stderr();
}

struct ShortCase {
  const char* name;
  std::string bytes;
};

void PrintTo(const ShortCase& c, std::ostream* os) { *os << c.bytes.size() << " bytes"; }

class ShortProgressFile : public testing::TestWithParam<ShortCase> {};

// Fewer than four bytes hold no lesson: the course starts at lesson 0 and the whole file is
// written back as four bytes when the program ends.
TEST_P(ShortProgressFile, StartsAtLessonZeroAndIsRewrittenWhole) {
  ProgramRun run;
  WriteAll(run.Folder() / "ps.cfg", GetParam().bytes);
  RunToWelcomeAndQuit(run);
  EXPECT_EQ(ReadAll(run.Folder() / "ps.cfg"), std::string(4, '\0'));
  EXPECT_EQ(run.Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Sizes, ShortProgressFile,
                         testing::Values(ShortCase{"empty", ""}, ShortCase{"one", std::string("\x02", 1)},
                                         ShortCase{"two", std::string("\x02\x00", 2)},
                                         ShortCase{"three", std::string("\x02\x00\x00", 3)}),
                         [](const testing::TestParamInfo<ShortCase>& i) {
                           return std::string(i.param.name);
                         });

TEST(ProgressFile, MissingIsCreatedAtShutdown) {
  ProgramRun run;
  fs::remove(run.Folder() / "ps.cfg");
  RunToWelcomeAndQuit(run);
  EXPECT_EQ(ReadAll(run.Folder() / "ps.cfg"), std::string(4, '\0'));
}

// Garbage: the first four bytes are an index out of the pack's range, so lesson 0 is written
// over them; every byte after them stays.
TEST(ProgressFile, GarbageKeepsItsTailAndGetsAValidLesson) {
  ProgramRun run;
  std::mt19937 random(20240613u);
  std::string bytes(64, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  const std::int32_t stored = LittleEndian(bytes);
  const std::int32_t lessons = ShippedLessonCount();
  ASSERT_GT(lessons, 0);
  const std::int32_t expected = stored >= 0 && stored < lessons ? stored : 0;
  WriteAll(run.Folder() / "ps.cfg", bytes);
  RunToWelcomeAndQuit(run);
  const std::string after = ReadAll(run.Folder() / "ps.cfg");
  ASSERT_EQ(after.size(), bytes.size());
  EXPECT_EQ(LittleEndian(after), expected);
  EXPECT_EQ(after.substr(4), bytes.substr(4));
}

TEST(ProgressFile, NotOpenableAtStartEndsWithAMessageNamingIt) {
  ProgramRun run;
  fs::remove(run.Folder() / "ps.cfg");
  fs::create_directory(run.Folder() / "ps.cfg");  // a folder cannot be opened for writing
  run.Start();
  const int status = run.WaitForExit(120);
  ASSERT_NE(status, -1) << run.Stderr();
  EXPECT_EQ(status, 2) << run.Stderr();
  // The message box names the file, not only the line on standard error before it.
  const std::string err = run.Stderr();
  const std::size_t box = err.find("Error reading mission pack");
  ASSERT_NE(box, std::string::npos) << err;
  EXPECT_NE(err.find((run.Folder() / "ps.cfg").string() + ": is a folder, not a file", box),
            std::string::npos)
      << err;
}

TEST(ProgressFile, NotWritableAtShutdownIsOneLineAndANormalEnd) {
  ProgramRun run;
  WriteAll(run.Folder() / "ps.cfg", std::string("\x01\x00\x00\x00", 4));
  run.Start();
  ASSERT_TRUE(run.WaitForWindow(120)) << run.Stderr();
  // The welcome panel shows once everything is loaded, the progress file too; the window shows
  // well before that on a busy machine.
  ASSERT_TRUE(run.WaitForReport("mode=0", 120)) << run.LastReport() << run.Stderr();
  // Read at start; gone and replaced by a folder before the program writes it back.
  fs::remove(run.Folder() / "ps.cfg");
  fs::create_directory(run.Folder() / "ps.cfg");
  EXPECT_EQ(e2e::EndWithEscape(run), 0) << run.Stderr();
  const std::string err = run.Stderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find((run.Folder() / "ps.cfg").string()), std::string::npos) << err;
  EXPECT_TRUE(fs::is_directory(run.Folder() / "ps.cfg"));
}

}  // namespace
