// Start-up against what a player can hand the real program besides good files: a pack named on the
// command line that is missing, a folder or a named pipe ends start-up with status 2, its message
// box naming the pack; a pipe given as the recording to replay or found as the settings file is
// refused at once, and the program runs on.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "badfiles/end_with_escape.h"
#include "e2e/program_runner.h"

namespace fs = std::filesystem;
using e2e::ProgramRun;

namespace {

struct PackCase {
  const char* name;
  const char* says;
};

// The message box's text follows its caption on standard error; the box itself must name the pack.
TEST(StartUp, APackThatCannotBeReadEndsWithStatusTwoAndABoxNamingIt) {
  const PackCase cases[] = {
      {"missing", ": cannot be opened (No such file or directory)"},
      {"fifo", ": is a named pipe (FIFO), not a file"},
  };
  for (const PackCase& c : cases) {
    ProgramRun run;
    const fs::path pack = run.Folder().parent_path() / "my pack.nls";
    if (std::string(c.name) == "fifo") {
      ASSERT_EQ(::mkfifo(pack.c_str(), 0600), 0);
    }
    run.Start({pack.string()});
    const int status = run.WaitForExit(120);
    ASSERT_NE(status, -1) << c.name << ": still running (held by the pack?) " << run.Stderr();
    EXPECT_EQ(status, 2) << c.name << ": " << run.Stderr();
    const std::string err = run.Stderr();
    const std::size_t box = err.find("Error reading mission pack\n");
    ASSERT_NE(box, std::string::npos) << c.name << ": " << err;
    EXPECT_NE(err.find("Mission pack " + pack.string() + c.says, box), std::string::npos)
        << c.name << ": " << err;
  }
}

TEST(StartUp, APipeGivenAsTheRecordingOrFoundAsTheSettingsIsRefusedAndTheProgramRuns) {
  ProgramRun run;
  const fs::path recording = run.Folder().parent_path() / "flight.kfr";
  const fs::path settings = run.PlayerFolder() / "config" / "korvel" / "settings.ini";
  fs::create_directories(settings.parent_path());
  ASSERT_EQ(::mkfifo(recording.c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(settings.c_str(), 0600), 0);
  run.Start({"--replay", recording.string()});
  ASSERT_TRUE(run.WaitForWindow(120)) << "ended with status " << run.WaitForExit(0) << ": " << run.Stderr();
  ASSERT_TRUE(run.WaitForReport("mode=0", 120)) << run.LastReport() << run.Stderr();
  // The recording is read at the first step on the welcome panel.
  const std::string refused = "Recording " + recording.string() + ": is a named pipe (FIFO), not a file\n";
  for (int i = 0; i < 600 && run.Stderr().find(refused) == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(run.Running()) << run.Stderr();
  EXPECT_EQ(e2e::EndWithEscape(run), 0) << run.Stderr();
  EXPECT_EQ(run.Stderr(), "Settings file " + settings.string() +
                              ": is a named pipe (FIFO), not a file; the defaults are used\n" + refused);
  EXPECT_EQ(fs::symlink_status(settings).type(), fs::file_type::fifo);
}

}  // namespace
