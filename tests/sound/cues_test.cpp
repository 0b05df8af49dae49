// The sound cues: what each one does to the voices, the crash sound's rate limit and alternation,
// the wind's rounding and repeat skipping, muting, and cues without a sound set.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "base/modUtil.h"
#include "voice_log.h"

namespace {

using namespace sound_test;
namespace fs = std::filesystem;
using C = VoiceCall;

// The clock runs on a counter the test sets, in milliseconds.
std::int64_t now_ms = 0;
std::int64_t TestCounter() { return now_ms; }
void ClockAt(double seconds) { now_ms = std::llround(seconds * 1000.0); }

struct CueRecord {
  Cue cue;
  std::int32_t a, b;
};
std::vector<CueRecord>& CueLog() {
  static std::vector<CueRecord> log;
  return log;
}

class CueTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    PrepareSoundProcess();
    folder_ = new fs::path(MakeTempFolder("korvel-cues"));
    WriteSoundSet(*folder_);
    SetProgramFolder(*folder_);
    SetClockCounter(&TestCounter, 1000);
    now_ms = 0;
    InitClock();
  }
  static void TearDownTestSuite() {
    StopSounds();
    SetClockCounter(nullptr, 0);
    fs::remove_all(*folder_);
    delete folder_;
  }
  void SetUp() override {
    if (!LoadedSound(SoundId::Turb)) {
      ASSERT_TRUE(LoadSounds(FakeWindow()));
    }
    StartVoiceLog();
  }
  void TearDown() override { StopVoiceLog(); }

  static fs::path* folder_;
};
fs::path* CueTest::folder_ = nullptr;

struct FixedCue {
  const char* name;
  void (*run)();
  std::vector<VoiceRecord> expected;
};

TEST_F(CueTest, OneShotCuesSetTheirVolumeAndPlayFromTheStart) {
  const FixedCue cases[] = {
      {"PlayBeep", &PlayBeep, {{kBeep, C::SetVol, 0, -1500}, {kBeep, C::Play, 0, 0}}},
      {"PlayCheck", &PlayCheck, {{kCheck, C::SetVol, 0, -800}, {kCheck, C::Play, 0, 0}}},
      {"PlayCheckT1", &PlayCheckT1, {{kCheckT1, C::SetVol, 0, -800}, {kCheckT1, C::Play, 0, 0}}},
      {"PlayWin", &PlayWin, {{kWin, C::SetVol, 0, -800}, {kWin, C::Play, 0, 0}}},
      {"PlayKick(0)", [] { PlayKick(0); }, {{kKick, C::SetVol, 0, 0}, {kKick, C::Play, 0, 0}}},
      {"PlayKick(-2000)", [] { PlayKick(-2000); }, {{kKick, C::SetVol, 0, -2000}, {kKick, C::Play, 0, 0}}},
  };
  for (const FixedCue& c : cases) {
    VoiceLog().clear();
    c.run();
    EXPECT_EQ(VoiceLog(), c.expected) << c.name;
  }
}

TEST_F(CueTest, ContinuousSoundsTakeVolumeThenFrequency) {
  SetTurbineSound(-1234, 30000);
  SetAirSound(-2500, 50);  // a frequency the device refuses still reaches the voice
  const std::vector<VoiceRecord> expected = {{kTurb, C::SetVol, 0, -1234},
                                             {kTurb, C::SetFreq, 0, 30000},
                                             {kAir, C::SetVol, 0, -2500},
                                             {kAir, C::SetFreq, 0, 50}};
  EXPECT_EQ(VoiceLog(), expected);
}

TEST_F(CueTest, WindRoundsDownToSixteenAndSkipsRepeats) {
  SetWindSound(-4000, 36000);  // a known starting point, whatever earlier tests left
  struct Step {
    std::int32_t volume, frequency;
    bool applies;
    std::int32_t appliedVolume, appliedFrequency;
  };
  const Step steps[] = {
      {-3, 36000, true, -16, 36000},      {-3, 36000, false, 0, 0},
      {-5, 36000, false, 0, 0},   // also -16
      {-16, 36015, false, 0, 0},  // the frequency rounds back to 36000
      {-8000, 36000, true, -8000, 36000}, {-386, 36000, true, -400, 36000},
      {-400, 36017, true, -400, 36016},   {0, 36016, true, 0, 36016},
      {15, 36016, false, 0, 0},
  };
  for (const Step& s : steps) {
    VoiceLog().clear();
    SetWindSound(s.volume, s.frequency);
    std::vector<VoiceRecord> expected;
    if (s.applies)
      expected = {{kWind, C::SetVol, 0, s.appliedVolume}, {kWind, C::SetFreq, 0, s.appliedFrequency}};
    EXPECT_EQ(VoiceLog(), expected) << s.volume << ", " << s.frequency;
  }
}

TEST_F(CueTest, MuteSilencesWindAirTurbineWithoutStoppingOrForgettingTheWind) {
  SetWindSound(-4000, 36000);
  SetWindSound(-1600, 36000);
  VoiceLog().clear();
  MuteFlightSounds();
  const std::vector<VoiceRecord> expected = {
      {kWind, C::SetVol, 0, -10000}, {kAir, C::SetVol, 0, -10000}, {kTurb, C::SetVol, 0, -10000}};
  EXPECT_EQ(VoiceLog(), expected);
  // The remembered wind is unchanged, so the same values do not bring it back.
  VoiceLog().clear();
  SetWindSound(-1600, 36000);
  EXPECT_TRUE(VoiceLog().empty());
  SetWindSound(-1616, 36000);
  EXPECT_EQ(VoiceLog().size(), 2u);
}

std::vector<std::int32_t> CrushVoicesPlayed() {
  std::vector<std::int32_t> voices;
  for (const VoiceRecord& r : VoiceLog()) {
    if (r.sound == kCrush && r.call == C::Play) voices.push_back(r.voice);
    if (r.sound == kCrush && r.call == C::SetVol) {
      EXPECT_EQ(r.value, -1000);
    }
  }
  return voices;
}

TEST_F(CueTest, CrushPlaysOncePerFifthOfASecondAlternatingVoices) {
  ClockAt(static_cast<double>(now_ms) / 1000.0 + 10.0);
  const double t0 = static_cast<double>(now_ms) / 1000.0;
  PlayCrush();
  const std::vector<std::int32_t> first = CrushVoicesPlayed();
  ASSERT_EQ(first.size(), 1u);
  const std::int32_t v = first[0];
  ClockAt(t0 + 0.1);
  PlayCrush();
  ClockAt(t0 + 0.19);
  PlayCrush();
  ClockAt(t0 + 0.25);
  PlayCrush();
  ClockAt(t0 + 0.5);
  PlayCrush();
  EXPECT_EQ(CrushVoicesPlayed(), (std::vector<std::int32_t>{v, 1 - v, v}));
}

// The cue state starts at zero when the program starts, so this one runs in a process of its own.
TEST(CrushInAFreshRun, TwoCallsApartPlayOnceAndTheThirdPlaysVoiceOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        PrepareSoundProcess();
        const fs::path folder = MakeTempFolder("korvel-crush");
        WriteSoundSet(folder);
        SetProgramFolder(folder);
        SetClockCounter(&TestCounter, 1000);
        now_ms = 0;
        InitClock();
        if (!LoadSounds(FakeWindow())) std::_Exit(2);
        StartVoiceLog();
        ClockAt(0.1);  // less than 0.2 s since the clock started: nothing
        PlayCrush();
        ClockAt(1.0);
        PlayCrush();
        ClockAt(1.1);
        PlayCrush();
        ClockAt(1.25);
        PlayCrush();
        const std::vector<std::int32_t> played = CrushVoicesPlayed();
        StopVoiceLog();
        StopSounds();
        fs::remove_all(folder);
        std::_Exit(played == std::vector<std::int32_t>{0, 1} ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(CueTest, EveryCueTellsTheObserverItsArguments) {
  CueLog().clear();
  SetCueObserver([](Cue cue, std::int32_t a, std::int32_t b) { CueLog().push_back({cue, a, b}); });
  PlayBeep();
  PlayKick(-300);
  PlayCheck();
  PlayCheckT1();
  PlayWin();
  PlayCrush();
  SetTurbineSound(-10, 20000);
  SetAirSound(-20, 30000);
  SetWindSound(-30, 36000);
  MuteFlightSounds();
  SetCueObserver(nullptr);
  const std::vector<std::tuple<Cue, std::int32_t, std::int32_t>> expected = {
      {Cue::Beep, 0, 0},       {Cue::Kick, -300, 0}, {Cue::Check, 0, 0},         {Cue::CheckT1, 0, 0},
      {Cue::Win, 0, 0},        {Cue::Crush, 0, 0},   {Cue::Turbine, -10, 20000}, {Cue::Air, -20, 30000},
      {Cue::Wind, -30, 36000}, {Cue::Mute, 0, 0}};
  ASSERT_EQ(CueLog().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(CueLog()[i].cue, std::get<0>(expected[i])) << i;
    EXPECT_EQ(CueLog()[i].a, std::get<1>(expected[i])) << i;
    EXPECT_EQ(CueLog()[i].b, std::get<2>(expected[i])) << i;
  }
}

TEST_F(CueTest, WithoutASoundSetCuesOnlyTellTheObserver) {
  StopSounds();
  CueLog().clear();
  SetCueObserver([](Cue cue, std::int32_t a, std::int32_t b) { CueLog().push_back({cue, a, b}); });
  VoiceLog().clear();
  PlayBeep();
  PlayKick(0);
  PlayCheck();
  PlayCheckT1();
  PlayWin();
  PlayCrush();
  SetTurbineSound(-1, 1);
  SetAirSound(-1, 1);
  SetWindSound(-1000, 36000);
  MuteFlightSounds();
  StopSounds();
  SetCueObserver(nullptr);
  EXPECT_EQ(CueLog().size(), 10u);
  EXPECT_TRUE(VoiceLog().empty());
}

}  // namespace
