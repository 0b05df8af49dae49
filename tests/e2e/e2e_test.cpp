// The real program on the test's display, driven by typed keys.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <thread>

#include "program_runner.h"

namespace fs = std::filesystem;
using e2e::ProgramRun;

namespace {

std::vector<unsigned char> ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Program, StartsShowsTheWelcomePanelAndQuitsWithEscapeWritingProgress) {
  ProgramRun run;
  run.Start();
  ASSERT_TRUE(run.WaitForWindow(120)) << run.Stderr();
  ASSERT_TRUE(run.WaitForReport("mode=0", 120)) << run.LastReport() << run.Stderr();
  run.Key("Return");  // the first briefing
  ASSERT_TRUE(run.WaitForReport("mode=1 lesson=0", 120)) << run.LastReport();
  run.Key("Return");  // fly it
  ASSERT_TRUE(run.WaitForReport("mode=2 lesson=0", 120)) << run.LastReport();
  run.Key("1");  // starter
  ASSERT_TRUE(run.WaitForReportLines(4, 120));  // a second of flight at least
  run.Key("Escape");  // back to the welcome panel
  ASSERT_TRUE(run.WaitForReport("mode=0", 120)) << run.LastReport();
  run.Key("Escape");  // quit
  EXPECT_EQ(run.WaitForExit(120), 0) << run.Stderr();
  EXPECT_EQ(run.Stderr(), "");
  const auto progress = ReadAll(run.Folder() / "ps.cfg");
  ASSERT_EQ(progress.size(), 4u);
  EXPECT_EQ(progress[0] | progress[1] | progress[2] | progress[3], 0);
}

TEST(Program, ClosingTheWindowShutsDownInOrder) {
  ProgramRun run;
  run.Start();
  ASSERT_TRUE(run.WaitForWindow(120)) << run.Stderr();
  ASSERT_TRUE(run.WaitForReport("mode=0", 120)) << run.LastReport() << run.Stderr();
  ASSERT_TRUE(run.RequestClose());
  EXPECT_EQ(run.WaitForExit(120), 0) << run.Stderr();
  EXPECT_TRUE(fs::exists(run.Folder() / "ps.cfg"));
}

TEST(Program, SecondCopyShowsTheMessageAndTheFirstKeepsRunning) {
  ProgramRun run;
  run.Start();
  ASSERT_TRUE(run.WaitForWindow(120)) << run.Stderr();
  // The second copy runs with the same runtime folder, so it sees the first one's lock.
  const std::string out = e2e::Run("env XDG_RUNTIME_DIR='" + (run.Folder().parent_path() / "runtime").string() +
                                   "' KORVEL_NO_MESSAGE_BOXES=1 '" + (run.Folder() / "Korvel").string() +
                                   "' 2>&1; echo status=$?");
  EXPECT_NE(out.find("\xd8\xa7\xd9\x84\xd8\xa8\xd8\xb1\xd9\x86\xd8\xa7\xd9\x85\xd8\xac \xd8\xb4\xd8\xba\xd8\xa7\xd9\x84"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("status=1"), std::string::npos) << out;
  // The first copy's loop runs on (a second of its reports at least).
  EXPECT_TRUE(run.WaitForReportLines(4, 120)) << run.Stderr();
  EXPECT_TRUE(run.Running()) << run.Stderr();
  ASSERT_TRUE(run.WaitForReport("mode=0", 120)) << run.LastReport();
  run.Key("Escape");
  EXPECT_EQ(run.WaitForExit(120), 0) << run.Stderr();
}

TEST(Program, MissingMissionPackEndsAfterTheMessageAndKeepsTheProgressFile) {
  ProgramRun run;
  fs::remove(run.Folder() / "lemsa.nls");
  { std::ofstream(run.Folder() / "ps.cfg", std::ios::binary) << std::string("\x03\x00\x00\x00tail", 8); }
  const auto before = ReadAll(run.Folder() / "ps.cfg");
  run.Start();
  EXPECT_EQ(run.WaitForExit(120), 0);
  EXPECT_NE(run.Stderr().find("Error reading mission pack"), std::string::npos) << run.Stderr();
  EXPECT_EQ(ReadAll(run.Folder() / "ps.cfg"), before);
}

}  // namespace
