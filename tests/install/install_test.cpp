// The program as a player installs it: `make install` into a temporary DESTDIR, the desktop entry
// and metainfo checked by the desktop's own validators, the installed launcher started with the
// player's folders in a temporary home, a lesson flown by keys, and nothing written where it was
// installed; then `make uninstall` takes everything away again.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "e2e/program_runner.h"

namespace fs = std::filesystem;
using e2e::ProgramRun;

namespace {

constexpr const char* kPrefix = "/usr/local";

void Pause(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

std::string Quoted(const fs::path& p) {
  std::string q = "'";
  q += p.string();
  q += '\'';
  return q;
}

std::vector<unsigned char> ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every entry below root with its kind, size and modification time.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    struct stat st {};
    lstat(e.path().c_str(), &st);
    out[fs::relative(e.path(), root).string()] =
        std::to_string(st.st_mode) + " " + std::to_string(st.st_size) + " " +
        std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
  }
  return out;
}

// The width and height a PNG's header gives.
std::pair<int, int> PngSize(const fs::path& p) {
  const auto b = ReadAll(p);
  if (b.size() < 24) return {0, 0};
  auto be = [&](std::size_t i) { return b[i] << 24 | b[i + 1] << 16 | b[i + 2] << 8 | b[i + 3]; };
  return {be(16), be(20)};
}

class Installed : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dest_ = fs::temp_directory_path() / ("korvel-install-" + std::to_string(getpid()));
    fs::remove_all(dest_);
    const std::string out =
        e2e::Run("DESTDIR=" + Quoted(dest_) + " cmake --install " KORVEL_BINARY_DIR " --prefix " + kPrefix +
                 " 2>&1; echo status=$?");
    installed_ = out.find("status=0") != std::string::npos;
    if (!installed_) std::fprintf(stderr, "%s", out.c_str());
  }
  static void TearDownTestSuite() { fs::remove_all(dest_); }
  void SetUp() override { ASSERT_TRUE(installed_) << "make install failed"; }

  static fs::path Root() { return dest_ / fs::path(kPrefix).relative_path(); }
  static fs::path dest_;
  static bool installed_;
};

fs::path Installed::dest_;
bool Installed::installed_ = false;

TEST_F(Installed, TheProgramFolderDesktopEntryIconsAndMetainfoAreWhereTheDesktopLooks) {
  const fs::path program = Root() / "lib/korvel";
  for (const char* f : {"Korvel", "libQuillon.so", "lemsa.nls", "installed", "data/land.lemsa",
                        "data/Airplane/ap.lemsa", "data/Sound/Turb.wav"})
    EXPECT_TRUE(fs::is_regular_file(program / f)) << f;
  std::size_t shaders = 0, built = 0;
  for (const auto& e : fs::directory_iterator(program / "ShaderCompiler/Out")) shaders += e.is_regular_file();
  for (const auto& e : fs::directory_iterator(KORVEL_PROGRAM_DIR "/ShaderCompiler/Out"))
    built += e.is_regular_file();
  EXPECT_EQ(shaders, built);
  EXPECT_GT(shaders, 0u);
  EXPECT_FALSE(fs::exists(program / "ps.cfg")) << "a build's progress file is not installed";
  EXPECT_EQ(access((Root() / "bin/korvel").c_str(), X_OK), 0);

  const fs::path desktop = Root() / "share/applications/org.korvel.Korvel.desktop";
  EXPECT_EQ(e2e::Run("desktop-file-validate " + Quoted(desktop) + " 2>&1; echo status=$?"), "status=0\n");
  const std::string entry = e2e::Run("cat " + Quoted(desktop));
  for (const char* line : {"Name=Korvel\n", "Name[ar]=", "Comment=", "Comment[ar]=", "Exec=korvel\n",
                           "Icon=org.korvel.Korvel\n", "Categories=Game;Simulation;\n"})
    EXPECT_NE(entry.find(line), std::string::npos) << line;

  const fs::path metainfo = Root() / "share/metainfo/org.korvel.Korvel.metainfo.xml";
  const std::string verdict =
      e2e::Run("appstreamcli validate --no-net " + Quoted(metainfo) + " 2>&1; echo status=$?");
  EXPECT_NE(verdict.find("status=0"), std::string::npos) << verdict;
  const std::string meta = e2e::Run("cat " + Quoted(metainfo));
  EXPECT_NE(meta.find("<screenshot type=\"default\">"), std::string::npos);
  EXPECT_NE(meta.find("<release version=\"" KORVEL_VERSION_TEXT "\""), std::string::npos);

  for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
    const std::string s = std::to_string(size);
    std::string dims = s;
    dims.append("x").append(s);
    const fs::path icon = Root() / "share/icons/hicolor" / dims / "apps/org.korvel.Korvel.png";
    EXPECT_EQ(PngSize(icon), std::make_pair(size, size)) << icon;
  }
  const std::string svg =
      e2e::Run("head -c 300 " + Quoted(Root() / "share/icons/hicolor/scalable/apps/org.korvel.Korvel.svg"));
  EXPECT_NE(svg.find("<svg"), std::string::npos) << svg;
}

// One take-off by keys: the first lesson is passed once the aircraft climbs above 10. The keys are
// timed for the simulation's own clock, which follows real time; a run whose frames fell so far
// behind that it missed the climb (a frame over a second long loses steps) is flown again, at most
// three times in all. The screen is small to keep the frames short on a busy machine.
bool FlyTheFirstLesson(ProgramRun& run, const fs::path& progress) {
  if (!run.WaitForWindow(90) || !run.WaitForPicture(120)) return false;
  Pause(1);
  run.Key("Return");  // the first briefing
  Pause(1);
  run.Key("Return");  // fly it
  Pause(1);
  run.Key("1");  // starter; the turbine passes 10000 in about 2.3 s
  Pause(3.5);
  run.Key("2");  // engine on
  Pause(0.3);
  run.Key("3");        // full power
  run.KeyDown("End");  // flaps down
  Pause(1.2);
  run.KeyUp("End");
  Pause(10);            // the take-off roll
  run.KeyDown("Down");  // nose up
  Pause(1.2);
  run.KeyUp("Down");
  Pause(5);           // the climb
  run.Key("Escape");  // back to the welcome panel
  Pause(1);
  run.Key("Escape");  // quit
  if (run.WaitForExit(90) != 0) return false;
  const auto bytes = ReadAll(progress);
  return bytes == std::vector<unsigned char>{1, 0, 0, 0};
}

TEST_F(Installed, ALessonFlownWithTheInstalledProgramIsKeptInTheStateFolderAndNothingInstalledChanges) {
  const auto before = Snapshot(dest_);
  bool passed = false;
  std::string stderrText;
  fs::path state;
  for (int attempt = 0; attempt < 3 && !passed; ++attempt) {
    ProgramRun run(320, 240);
    run.UseExecutable(Root() / "bin/korvel");
    run.Start();
    state = run.PlayerFolder() / "state" / "korvel";
    passed = FlyTheFirstLesson(run, state / "ps.cfg");
    stderrText = run.Stderr();
    if (!passed)
      std::fprintf(stderrText.empty() ? stdout : stderr, "attempt %d: %s\n", attempt + 1, stderrText.c_str());
    if (passed) {
      EXPECT_EQ(stderrText, "");
      // The lock and the progress are the player's: the lock in the runtime folder, nothing else
      // in the home.
      EXPECT_TRUE(fs::is_empty(run.PlayerFolder() / "home"));
      EXPECT_EQ(fs::status(state).permissions() & fs::perms::all, fs::perms::owner_all);
    }
  }
  EXPECT_TRUE(passed) << "the progress in " << state << " never reached lesson 1\n" << stderrText;
  EXPECT_EQ(Snapshot(dest_), before) << "the installed tree was written to";
}

// Runs last (the tests of this suite run in their order in one process).
TEST_F(Installed, ZUninstallRemovesEveryInstalledFile) {
  const std::string out =
      e2e::Run("DESTDIR=" + Quoted(dest_) +
               " cmake --build " KORVEL_BINARY_DIR " --target uninstall 2>&1; echo status=$?");
  EXPECT_NE(out.find("status=0"), std::string::npos) << out;
  std::vector<std::string> left;
  for (const auto& e : fs::recursive_directory_iterator(dest_))
    if (!e.is_directory()) left.push_back(e.path().string());
  EXPECT_TRUE(left.empty()) << left.front();
  EXPECT_FALSE(fs::exists(Root() / "lib/korvel"));
}

}  // namespace
