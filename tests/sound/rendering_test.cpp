// What the buffers sound like, mixed through the loopback device at the buffers' own rate: volume,
// frequency, looping, duplicates, and the play position across Stop, Play and SetCurrentPosition.
#include <gtest/gtest.h>

#include <algorithm>

#include "loopback.h"

namespace {

using sound_test::kRate;
using sound_test::LoopbackTest;
using sound_test::Period;
using sound_test::Rms;
using sound_test::Tone;
using sound_test::ToneLevel;

// A started voice fades in, and a gain change fades, over the whole first block the device mixes
// after it; measure after such a block.
constexpr std::size_t kSettle = 512;

class Volume : public LoopbackTest {};

TEST_F(Volume, FollowsHundredthsOfADecibel) {
  const Handle b = MakeBuffer(Tone(441, 2250));
  ASSERT_EQ(dsb_Play(b, DSBPLAY_LOOPING), 0);
  const double full = Rms(Render(4096), kSettle);
  ASSERT_GT(full, 0.1);
  struct Case {
    std::int32_t volume;
    double ratio;
  };
  for (Case c : {Case{-600, 0.501}, Case{-2000, 0.1}, Case{-10000, 0.0}, Case{0, 1.0}}) {
    ASSERT_EQ(dsb_SetVolume(b, c.volume), 0);
    Render(kSettle);
    EXPECT_NEAR(Rms(Render(4096)) / full, c.ratio, 0.01) << c.volume;
  }
}

TEST_F(Volume, ARefusedVolumeKeepsThePreviousOne) {
  const Handle b = MakeBuffer(Tone(441, 2250));
  ASSERT_EQ(dsb_Play(b, DSBPLAY_LOOPING), 0);
  const double full = Rms(Render(4096), kSettle);
  ASSERT_EQ(dsb_SetVolume(b, -600), 0);
  EXPECT_EQ(dsb_SetVolume(b, 100), DSERR_INVALIDPARAM);
  EXPECT_EQ(dsb_SetVolume(b, -10001), DSERR_INVALIDPARAM);
  Render(kSettle);
  EXPECT_NEAR(Rms(Render(4096)) / full, 0.501, 0.01);
}

class Frequency : public LoopbackTest {};

TEST_F(Frequency, ScalesTheTonesPeriod) {
  // 441 Hz at 22050 Hz: a period of 50 frames at the buffer's own rate.
  const Handle b = MakeBuffer(Tone(441, 2250));
  ASSERT_EQ(dsb_Play(b, DSBPLAY_LOOPING), 0);
  struct Case {
    std::uint32_t frequency;
    double period;
  };
  for (Case c :
       {Case{0, 50.0}, Case{44100, 25.0}, Case{11025, 100.0}, Case{22050, 50.0}, Case{33075, 50.0 / 1.5}}) {
    ASSERT_EQ(dsb_SetFrequency(b, c.frequency), 0);
    Render(kSettle);
    EXPECT_NEAR(Period(Render(8192)), c.period, 0.05) << c.frequency;
  }
}

TEST_F(Frequency, ARefusedFrequencyKeepsThePreviousOne) {
  const Handle b = MakeBuffer(Tone(441, 2250));
  ASSERT_EQ(dsb_Play(b, DSBPLAY_LOOPING), 0);
  ASSERT_EQ(dsb_SetFrequency(b, 44100), 0);
  EXPECT_EQ(dsb_SetFrequency(b, 99), DSERR_INVALIDPARAM);
  EXPECT_EQ(dsb_SetFrequency(b, 200001), DSERR_INVALIDPARAM);
  Render(kSettle);
  EXPECT_NEAR(Period(Render(8192)), 25.0, 0.05);
}

class Looping : public LoopbackTest {};

TEST_F(Looping, ALoopingBufferSoundsPastItsLengthAndAOneShotStops) {
  // 0.1 s of tone, heard for 0.3 s.
  const Handle once = MakeBuffer(Tone(441, 2250));
  const Handle loop = MakeBuffer(Tone(441, 2250));
  ASSERT_EQ(dsb_SetVolume(loop, -10000), 0);
  ASSERT_EQ(dsb_Play(once, 0), 0);
  ASSERT_EQ(dsb_Play(loop, DSBPLAY_LOOPING), 0);
  const std::vector<float> first = Render(3 * 2250);
  EXPECT_GT(Rms({first.begin() + kSettle, first.begin() + 2000}), 0.1);
  EXPECT_LT(Rms({first.begin() + 2400, first.end()}), 1e-4);

  ASSERT_EQ(dsb_SetVolume(loop, 0), 0);
  const std::vector<float> later = Render(3 * 2250);
  EXPECT_GT(Rms(later, kSettle), 0.1);
}

TEST_F(Looping, PlayOnAFinishedOneShotPlaysItAgainFromTheStart) {
  const Handle b = MakeBuffer(Tone(441, 2250));
  ASSERT_EQ(dsb_Play(b, 0), 0);
  Render(3000);
  ASSERT_LT(Rms(Render(1000)), 1e-4);
  ASSERT_EQ(dsb_Play(b, 0), 0);
  const std::vector<float> again = Render(3000);
  EXPECT_GT(Rms({again.begin() + kSettle, again.begin() + 2000}), 0.1);
  EXPECT_LT(Rms({again.begin() + 2400, again.end()}), 1e-4);
}

class Duplicates : public LoopbackTest {};

TEST_F(Duplicates, ADuplicatePlaysAtItsOwnFrequencyBesideTheOriginal) {
  const Handle original = MakeBuffer(Tone(441, 2250));
  const Handle dup = Duplicate(original);
  ASSERT_EQ(dsb_SetFrequency(dup, 33075), 0);  // 661.5 Hz
  ASSERT_EQ(dsb_Play(original, DSBPLAY_LOOPING), 0);
  ASSERT_EQ(dsb_Play(dup, DSBPLAY_LOOPING), 0);
  const std::vector<float> both = Render(kSettle + 8820);
  const double amplitude = 8000.0 / 32768.0;
  EXPECT_NEAR(ToneLevel(both, 441, kSettle), amplitude, 0.1 * amplitude);
  EXPECT_NEAR(ToneLevel(both, 661.5, kSettle), amplitude, 0.1 * amplitude);
  EXPECT_LT(ToneLevel(both, 882, kSettle), 0.05 * amplitude);

  // Stopping the duplicate leaves the original playing.
  ASSERT_EQ(dsb_Stop(dup), 0);
  Render(kSettle);
  const std::vector<float> alone = Render(8820);
  EXPECT_NEAR(ToneLevel(alone, 441), amplitude, 0.1 * amplitude);
  EXPECT_LT(ToneLevel(alone, 661.5), 0.05 * amplitude);
}

TEST_F(Duplicates, StartWithTheSourcesSettingsAndChangeThemAlone) {
  const Handle original = MakeBuffer(Tone(441, 2250));
  ASSERT_EQ(dsb_SetVolume(original, -600), 0);
  const Handle dup = Duplicate(original);
  ASSERT_EQ(dsb_Play(dup, DSBPLAY_LOOPING), 0);
  const double halfLevel = Rms(Render(4096), kSettle);
  ASSERT_EQ(dsb_SetVolume(dup, 0), 0);
  Render(kSettle);
  const double fullLevel = Rms(Render(4096));
  EXPECT_NEAR(halfLevel / fullLevel, 0.501, 0.01);
  // The original was never started and stays silent.
  ASSERT_EQ(dsb_Stop(dup), 0);
  Render(kSettle);
  EXPECT_LT(Rms(Render(2048)), 1e-4);
}

// ---------------------------------------------------------------- pan

// Pan is heard: negative values on the left, positive on the right, the far side silent at the
// ends, both sides alike in the middle, and the balance moving one way as the pan goes up.
class Pan : public LoopbackTest {
 protected:
  struct Energy {
    double left = 0, right = 0;
  };
  // Left and right energy of a buffer at the given pan, after the fade of the change.
  Energy Heard(Handle b, std::int32_t pan) {
    EXPECT_EQ(dsb_SetPan(b, pan), 0);
    RenderStereo(static_cast<int>(kSettle));
    const std::vector<float> x = RenderStereo(4096);
    Energy e;
    for (std::size_t i = 0; i + 1 < x.size(); i += 2) {
      e.left += double(x[i]) * x[i];
      e.right += double(x[i + 1]) * x[i + 1];
    }
    return e;
  }
  Handle MonoBuffer(const std::vector<std::int16_t>& frames) {
    Handle b = 0;
    const auto bytes = static_cast<std::int32_t>(frames.size() * 2);
    EXPECT_GE(ds_CreateSoundBuffer(ds_, 1, 16, kRate, bytes, kPanFlags, &b), 0);
    EXPECT_EQ(dsb_SetData(b, 0, static_cast<std::uint32_t>(bytes), frames.data()), 1);
    buffers_.push_back(b);
    return b;
  }
  static constexpr std::uint32_t kPanFlags = DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLFREQUENCY;
};

TEST_F(Pan, IsHeardOnItsSideAndMovesTheBalanceInOrder) {
  struct Kind {
    const char* name;
    bool stereo;
  };
  for (const Kind kind : {Kind{"mono", false}, Kind{"stereo", true}}) {
    SCOPED_TRACE(kind.name);
    const Handle b = kind.stereo ? MakeBuffer(Tone(441, 2250), kPanFlags) : MonoBuffer(Tone(441, 2250));
    ASSERT_EQ(dsb_Play(b, DSBPLAY_LOOPING), 0);
    const std::int32_t pans[] = {-10000, -600, 0, 600, 10000};
    double balance[5];  // share of the energy on the right
    for (int i = 0; i < 5; ++i) {
      const Energy e = Heard(b, pans[i]);
      ASSERT_GT(e.left + e.right, 1.0) << pans[i];
      balance[i] = e.right / (e.left + e.right);
      if (pans[i] < 0) {
        EXPECT_GT(e.left, e.right) << pans[i];
      } else if (pans[i] > 0) {
        EXPECT_GT(e.right, e.left) << pans[i];
      }
    }
    EXPECT_LT(balance[0], 0.001);  // -10000: right silent
    EXPECT_NEAR(balance[2], 0.5, 0.01);
    EXPECT_GT(balance[4], 0.999);  // +10000: left silent
    for (int i = 0; i + 1 < 5; ++i)
      EXPECT_LT(balance[i], balance[i + 1]) << pans[i] << " then " << pans[i + 1];
    // Mirrored pans give mirrored balances.
    EXPECT_NEAR(balance[1], 1.0 - balance[3], 0.01);
    ASSERT_EQ(dsb_Stop(b), 0);
    Render(static_cast<int>(kSettle));
  }
}

// ---------------------------------------------------------------- the play position

// A buffer whose sample value tells the frame it came from: frame k holds 8 k.
class Position : public LoopbackTest {
 protected:
  static constexpr int kFrames = 4000;
  static constexpr int kHeard = 576;  // frames that StartHeard renders
  void SetUp() override {
    LoopbackTest::SetUp();
    std::vector<std::int16_t> ramp(kFrames);
    for (int k = 0; k < kFrames; ++k) ramp[k] = static_cast<std::int16_t>(8 * k);
    b_ = MakeBuffer(ramp);
  }
  // Renders kHeard frames and returns the buffer frame that was heard first, read from a frame
  // well after any fade of the first block.
  double StartHeard() {
    Render(64);
    const std::vector<float> x = Render(kHeard - 64);
    return x[256] * 32768.0 / 8.0 - 256.0 - 64.0;
  }
  Handle b_ = 0;
};

TEST_F(Position, StopKeepsThePositionAndPlayResumesThere) {
  ASSERT_EQ(dsb_Play(b_, 0), 0);
  EXPECT_NEAR(StartHeard(), 0.0, 1.0);
  ASSERT_EQ(dsb_Stop(b_), 0);
  EXPECT_LT(Rms(Render(500), 64), 1e-4);
  ASSERT_EQ(dsb_Play(b_, 0), 0);
  EXPECT_NEAR(StartHeard(), kHeard, 1.0);
}

TEST_F(Position, SetCurrentPositionZeroAndPlayRestart) {
  ASSERT_EQ(dsb_Play(b_, 0), 0);
  Render(1500);
  // While playing: the position moves at once and the buffer keeps playing.
  ASSERT_EQ(dsb_SetCurrentPosition(b_, 0), 0);
  ASSERT_EQ(dsb_Play(b_, 0), 0);
  EXPECT_NEAR(StartHeard(), 0.0, 1.0);
  // While stopped: the next Play starts from there (bytes, four to a frame).
  ASSERT_EQ(dsb_Stop(b_), 0);
  ASSERT_EQ(dsb_SetCurrentPosition(b_, 4 * 2000), 0);
  Render(300);
  ASSERT_EQ(dsb_Play(b_, 0), 0);
  EXPECT_NEAR(StartHeard(), 2000.0, 1.0);
  // After a one-shot has finished as well.
  Render(4000);
  ASSERT_EQ(dsb_SetCurrentPosition(b_, 4 * 1000 + 2), 0);  // rounded down to the frame
  ASSERT_EQ(dsb_Play(b_, 0), 0);
  EXPECT_NEAR(StartHeard(), 1000.0, 1.0);
}

TEST_F(Position, PlayOnAPlayingBufferDoesNotRestartIt) {
  ASSERT_EQ(dsb_Play(b_, 0), 0);
  Render(1000);
  ASSERT_EQ(dsb_Play(b_, DSBPLAY_LOOPING), 0);
  EXPECT_NEAR(StartHeard(), 1000.0, 1.0);
}

TEST_F(Position, NewDataIsHeardAtTheNextPlay) {
  ASSERT_EQ(dsb_Play(b_, 0), 0);
  Render(1000);
  ASSERT_EQ(dsb_Stop(b_), 0);
  // Overwrite the whole buffer with a constant level while a voice holds the old upload.
  std::vector<std::int16_t> level(kFrames * 2, 16384);
  ASSERT_EQ(dsb_SetData(b_, 0, kFrames * 4, level.data()), 1);
  ASSERT_EQ(dsb_Play(b_, 0), 0);
  Render(64);  // a started voice fades in over the first block it is mixed in
  const std::vector<float> x = Render(1000);
  EXPECT_NEAR(x[600], 0.5, 0.001);
}

}  // namespace
