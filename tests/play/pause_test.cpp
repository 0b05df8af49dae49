// Ten seconds of pause: the steps stop and do not catch up, no simulation state changes, every
// voice that sounds is stopped where it is and nothing reaches the voices until the resume, which
// plays on exactly those voices.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>

#include "play/recording.h"
#include "play_fixture.h"
#include "sound/voice_log.h"

namespace {

using namespace play;
using namespace play_test;
using sound_test::VoiceLog;
using sound_test::VoiceRecord;

int cues_heard = 0;
void CountCue(Cue, std::int32_t, std::int32_t) { ++cues_heard; }

class Pause : public PlayFixture {
 protected:
  void SetUp() override {
    PlayFixture::SetUp();
    // Sounds ten seconds long, so that a one-shot is surely still sounding when the pause comes.
    LoadSoundsOf(10.0);
  }
  void TearDown() override {
    sound_test::StopVoiceLog();
    SetCueObserver(nullptr);
    SetPaused(false);
    StopSounds();
    PlayFixture::TearDown();
  }

  void LoadSoundsOf(double seconds) {
    sound_test::WriteSoundSet(folder_, static_cast<std::size_t>(seconds * 22050) * 4);
    ASSERT_TRUE(LoadSounds(sound_test::FakeWindow()));
  }

  static std::set<std::pair<int, int>> Voices(VoiceCall call) {
    std::set<std::pair<int, int>> out;
    for (const VoiceRecord& r : VoiceLog())
      if (r.call == call) out.insert({r.sound, r.voice});
    return out;
  }
};

SDL_Event PressP() {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = SDL_SCANCODE_P;
  return e;
}

TEST_F(Pause, TenSecondsChangeNothingAndAreSilent) {
  ClearKeys();
  SetLessonMode(FreeFlight);
  SimTime = static_cast<float>(GetTime());
  KeyState[vk::Key1] = -1;
  for (int i = 0; i < 64; ++i) Turn();  // a second of flight: the turbine runs up
  KeyState[vk::Key2] = -1;              // refused below 10000: the beep sounds
  Turn();
  ASSERT_LT(AP().turbineSpeed, 10000.0f);

  sound_test::StartVoiceLog();
  ASSERT_TRUE(PlayHandleEvent(PressP()));
  ASSERT_TRUE(PlayPaused());
  const auto paused = Voices(VoiceCall::Pause);
  // The three flight loops and the beep just played were sounding; all of them stopped.
  for (int sound : {sound_test::kTurb, sound_test::kWind, sound_test::kAir, sound_test::kBeep})
    EXPECT_TRUE(paused.count({sound, 0})) << sound_test::kSoundNames[sound];

  const FlightState before = CaptureState(LessonIndex);
  const float turbine = AP().turbineSpeed;
  VoiceLog().clear();
  cues_heard = 0;
  SetCueObserver(&CountCue);
  int steps = 0;
  for (int t = 0; t < 640; ++t) steps += Turn();
  SetCueObserver(nullptr);
  EXPECT_EQ(steps, 0);
  EXPECT_EQ(cues_heard, 0);
  EXPECT_TRUE(VoiceLog().empty()) << "a call reached a voice while paused: " << VoiceLog().front();
  EXPECT_TRUE(SameState(CaptureState(LessonIndex), before))
      << FirstDifference(CaptureState(LessonIndex), before);

  // The resume plays on the very voices the pause stopped, and the steps go on from a fresh
  // clock: one turn's worth, not ten seconds of them.
  ASSERT_TRUE(PlayHandleEvent(PressP()));
  EXPECT_FALSE(PlayPaused());
  EXPECT_EQ(Voices(VoiceCall::Resume), paused);
  EXPECT_TRUE(Voices(VoiceCall::Play).empty()) << "a resume must not start a sound from its beginning";
  EXPECT_TRUE(Voices(VoiceCall::PlayLoop).empty());
  EXPECT_LE(Turn(), 8);
  EXPECT_GT(AP().turbineSpeed, turbine);
}

// A one-shot that has played to its end stays silent through the pause and after it.
TEST_F(Pause, AFinishedSoundIsNotPlayedAgainOnResume) {
  ClearKeys();
  SetLessonMode(FreeFlight);
  // Loading starts every sound once; these last a twentieth of a second, and the wait is longer.
  LoadSoundsOf(0.05);
  SDL_Delay(300);
  sound_test::StartVoiceLog();
  SetPaused(true);
  SetPaused(false);
  for (const VoiceRecord& r : VoiceLog()) EXPECT_NE(r.sound, sound_test::kBeep) << r;
}

}  // namespace
