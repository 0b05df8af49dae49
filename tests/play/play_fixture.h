// A program without a window for the tests of play: a private program folder with the shipped
// mission pack over the shipped land, a private flights folder, the aircraft without graphics and
// a clock the test moves by hand.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "aircraft/cAP.h"
#include "base/frame_state.h"
#include "base/modCtrl.h"
#include "base/modUtil.h"
#include "base/paths.h"
#include "device/bridge.h"
#include "lessons/modLessons.h"
#include "pilot/shipped_land.h"
#include "play/play.h"
#include "shell/modMain.h"
#include "world/cLandScape.h"

namespace play_test {

namespace fs = std::filesystem;

inline std::int64_t& ClockMicroseconds() {
  static std::int64_t us = 0;
  return us;
}
inline std::int64_t TestCounter() { return ClockMicroseconds(); }

class PlayFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("ALSOFT_DRIVERS", "null", 0);
    setenv("KORVEL_NO_MESSAGE_BOXES", "1", 1);
    ql::SetLibraryPath(QUILLON_LIBRARY);
  }

  void SetUp() override {
    folder_ = UsePrivateProgramFolder("/tmp/korvel-play-XXXXXX");
    ASSERT_FALSE(folder_.empty());
    ClockMicroseconds() = 0;
    SetClockCounter(&TestCounter, 1000000);
    InitClock();
    CreateAP(cAP::Graphics::None);
    // The program's hooks: the debrief's step watcher (its debriefs off) and the recorder's input.
    ConnectModules();
    const std::vector<std::uint8_t>& alpha = ShippedLandAlpha();
    ASSERT_FALSE(alpha.empty()) << "the shipped land " KORVEL_PROGRAM_DIR "/data/land.lemsa cannot be read";
    Land().FillHeightsFromAlpha(alpha.data());
    std::error_code ec;
    fs::copy_file(fs::path(KORVEL_PROGRAM_DIR) / "lemsa.nls", folder_ / "lemsa.nls",
                  fs::copy_options::overwrite_existing, ec);
    ASSERT_FALSE(ec) << "the shipped mission pack cannot be copied";
    ASSERT_TRUE(LoadMissionPack());
    play::SetFlightsFolderForTests(folder_ / "flights");
    play::StartPlay();
    ClearKeys();
    SetLessonMode(Welcome);
    SimTime = static_cast<float>(GetTime());
  }

  void TearDown() override {
    play::StopPlay();
    SetClockCounter(nullptr, 0);
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }

  // One turn of the main loop after the clock moved on by `seconds`.
  static int Turn(double seconds = 1.0 / 64) {
    ClockMicroseconds() += std::llround(seconds * 1e6);
    return RunSteps();
  }

  fs::path folder_;
};

}  // namespace play_test
