// The DirectSound exports as Korvel calls them: the wave format and description they build, the
// lock-and-copy rules, the controls a buffer was created with, and reference counts.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <numeric>

#include "loopback.h"

namespace {

using quillon::sound::BufferDescription;
using quillon::sound::BuildBufferDescription;
using sound_test::LoopbackTest;

// ---------------------------------------------------------------- the format as built

struct FormatCase {
  std::int32_t channels, bits, rate;
  std::uint16_t blockAlign;
  std::uint32_t bytesPerSecond;
};

class BuiltFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(BuiltFormat, FollowsChannelsAndBitsWithTruncatedBlockAlign) {
  const FormatCase c = GetParam();
  BufferDescription d;
  std::memset(&d, 0xCD, sizeof d);
  BuildBufferDescription(c.channels, c.bits, c.rate, 1000, 0xA0, d);
  EXPECT_EQ(d.format.wFormatTag, 1);
  EXPECT_EQ(d.format.nChannels, c.channels);
  EXPECT_EQ(d.format.nSamplesPerSec, static_cast<std::uint32_t>(c.rate));
  EXPECT_EQ(d.format.nBlockAlign, c.blockAlign);
  EXPECT_EQ(d.format.nAvgBytesPerSec, c.bytesPerSecond);
  EXPECT_EQ(d.format.wBitsPerSample, c.bits);
  EXPECT_EQ(d.format.cbSize, 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, BuiltFormat,
                         ::testing::Values(FormatCase{2, 16, 22050, 4, 88200},
                                           FormatCase{1, 8, 22050, 1, 22050}, FormatCase{1, 4, 22050, 0, 0},
                                           FormatCase{2, 8, 44100, 2, 88200},
                                           FormatCase{1, 16, 11025, 2, 22050},
                                           FormatCase{3, 4, 8000, 1, 8000}));

TEST(BuiltDescription, CarriesFlagsSizeAndTheFormatWithEverythingElseZero) {
  BufferDescription d;
  std::memset(&d, 0xCD, sizeof d);
  BuildBufferDescription(2, 16, 22050, 123456, 0xA0, d);
  EXPECT_EQ(d.desc.dwSize, sizeof(DSBUFFERDESC_));
  EXPECT_EQ(d.desc.dwFlags, 0xA0u);
  EXPECT_EQ(d.desc.dwBufferBytes, 123456u);
  EXPECT_EQ(d.desc.dwReserved, 0u);
  EXPECT_EQ(d.desc.lpwfxFormat, &d.format);
  const std::array<std::uint8_t, sizeof(GUID_)> zero{};
  EXPECT_EQ(std::memcmp(&d.desc.guid3DAlgorithm, zero.data(), zero.size()), 0);
}

// ---------------------------------------------------------------- creation

TEST(SoundDeviceCreation, WithoutADeviceFailsAndStoresZero) {
  quillon::sound::ChooseDevice(quillon::sound::DeviceChoice::Named, "No Such Sound Device");
  Handle ds = 12345;
  EXPECT_EQ(ds_Create(&ds), DSERR_NODRIVER);
  EXPECT_EQ(ds, 0u);
  quillon::sound::ChooseDevice(quillon::sound::DeviceChoice::DefaultPlayback);
}

TEST(SoundDeviceCreation, ReleaseOfNothingDoesNothing) {
  EXPECT_EQ(ds_Release(0), 0u);
  EXPECT_EQ(dsb_Release(0), 0u);
}

class BufferCreation : public LoopbackTest {};

struct RefusedCase {
  const char* what;
  std::int32_t channels, bits, rate, bytes;
  std::uint32_t flags;
};

TEST_F(BufferCreation, RefusesWhatCannotBePlayedAndStoresZero) {
  const RefusedCase cases[] = {
      {"block align 0 (1 channel, 4 bits)", 1, 4, 22050, 1000, 0xA0},
      {"three channels", 3, 16, 22050, 1200, 0},
      {"24-bit samples", 2, 24, 22050, 1200, 0},
      {"rate below 100 Hz", 2, 16, 99, 1000, 0},
      {"rate above 200000 Hz", 2, 16, 200001, 1000, 0},
      {"no bytes", 2, 16, 22050, 0, 0},
      {"fewer than 4 bytes", 1, 8, 22050, 3, 0},
      {"negative size", 2, 16, 22050, -4, 0},
      {"primary buffer", 2, 16, 22050, 1000, DSBCAPS_PRIMARYBUFFER},
      {"3D control on stereo", 2, 16, 22050, 1000, DSBCAPS_CTRL3D},
  };
  for (const RefusedCase& c : cases) {
    Handle b = 777;
    EXPECT_EQ(ds_CreateSoundBuffer(ds_, c.channels, c.bits, c.rate, c.bytes, c.flags, &b), DSERR_INVALIDPARAM)
        << c.what;
    EXPECT_EQ(b, 0u) << c.what;
  }
}

TEST_F(BufferCreation, MakesABufferOfTheRequestedSize) {
  Handle b = 0;
  ASSERT_GE(ds_CreateSoundBuffer(ds_, 2, 16, 22050, 4000, 0xA0, &b), 0);
  std::uint8_t byte = 0;
  EXPECT_EQ(dsb_GetData(b, 3999, 1, &byte), 1);
  EXPECT_EQ(dsb_GetData(b, 4000, 1, &byte), 0);
  EXPECT_EQ(dsb_Release(b), 0u);
}

TEST_F(BufferCreation, CooperativeLevelTakesTheFourLevels) {
  int window = 0;
  EXPECT_EQ(ds_SetCooperativeLevel(ds_, &window, DSSCL_NORMAL), 0);
  EXPECT_EQ(ds_SetCooperativeLevel(ds_, &window, DSSCL_WRITEPRIMARY), 0);
  EXPECT_EQ(ds_SetCooperativeLevel(ds_, &window, 0), DSERR_INVALIDPARAM);
  EXPECT_EQ(ds_SetCooperativeLevel(ds_, &window, 5), DSERR_INVALIDPARAM);
}

// ---------------------------------------------------------------- lock and copy

class BufferData : public LoopbackTest {
 protected:
  static constexpr std::uint32_t kSize = 1024;
  void SetUp() override {
    LoopbackTest::SetUp();
    ASSERT_GE(ds_CreateSoundBuffer(ds_, 2, 16, 22050, kSize, 0xA0, &b_), 0);
    buffers_.push_back(b_);
  }
  Handle b_ = 0;
};

TEST_F(BufferData, SetDataThenGetDataReturnsTheBytes) {
  std::vector<std::uint8_t> in(kSize), out(kSize, 0);
  std::iota(in.begin(), in.end(), std::uint8_t{7});
  ASSERT_EQ(dsb_SetData(b_, 0, kSize, in.data()), 1);
  ASSERT_EQ(dsb_GetData(b_, 0, kSize, out.data()), 1);
  EXPECT_EQ(out, in);

  // A region inside the buffer changes only that region.
  const std::uint8_t patch[4] = {0xAA, 0xBB, 0xCC, 0xDD};
  ASSERT_EQ(dsb_SetData(b_, 100, 4, patch), 1);
  ASSERT_EQ(dsb_GetData(b_, 0, kSize, out.data()), 1);
  std::memcpy(in.data() + 100, patch, 4);
  EXPECT_EQ(out, in);
}

TEST_F(BufferData, ARegionRunningPastTheEndCopiesOnlyItsFirstPart) {
  std::vector<std::uint8_t> in(kSize, 0x11);
  ASSERT_EQ(dsb_SetData(b_, 0, kSize, in.data()), 1);
  // 100 bytes asked from 24 before the end: 24 come back, the rest of the caller's memory is
  // left as it was.
  std::vector<std::uint8_t> out(100, 0xEE);
  ASSERT_EQ(dsb_GetData(b_, kSize - 24, 100, out.data()), 1);
  for (int i = 0; i < 24; ++i) EXPECT_EQ(out[i], 0x11) << i;
  for (int i = 24; i < 100; ++i) EXPECT_EQ(out[i], 0xEE) << i;

  // Writing past the end does not wrap to the start.
  std::vector<std::uint8_t> tail(100, 0x22);
  ASSERT_EQ(dsb_SetData(b_, kSize - 24, 100, tail.data()), 1);
  std::vector<std::uint8_t> all(kSize);
  ASSERT_EQ(dsb_GetData(b_, 0, kSize, all.data()), 1);
  for (std::uint32_t i = 0; i < kSize; ++i) EXPECT_EQ(all[i], i >= kSize - 24 ? 0x22 : 0x11) << i;
}

TEST_F(BufferData, AFailedLockReturnsZeroAndCopiesNothing) {
  struct Case {
    const char* what;
    std::uint32_t offset, count;
  };
  const Case cases[] = {{"offset at the end", kSize, 4},
                        {"offset beyond the end", kSize + 100, 4},
                        {"more bytes than the buffer holds", 0, kSize + 1},
                        {"no bytes", 0, 0}};
  for (const Case& c : cases) {
    std::vector<std::uint8_t> out(8, 0x5A);
    EXPECT_EQ(dsb_GetData(b_, c.offset, c.count, out.data()), 0) << c.what;
    EXPECT_EQ(out, std::vector<std::uint8_t>(8, 0x5A)) << c.what;
    EXPECT_EQ(dsb_SetData(b_, c.offset, c.count, out.data()), 0) << c.what;
  }
  EXPECT_EQ(dsb_GetData(0, 0, 4, nullptr), 0);
}

// ---------------------------------------------------------------- controls

struct ControlCase {
  std::uint32_t flags;
  HRESULT_ volume, frequency, pan;
};

class BufferControls : public LoopbackTest, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(BufferControls, OnlyTheControlsTheBufferWasCreatedWith) {
  const ControlCase c = GetParam();
  Handle b = 0;
  ASSERT_GE(ds_CreateSoundBuffer(ds_, 1, 16, 22050, 1000, c.flags, &b), 0);
  buffers_.push_back(b);
  EXPECT_EQ(dsb_SetVolume(b, -100), c.volume);
  EXPECT_EQ(dsb_SetFrequency(b, 11025), c.frequency);
  EXPECT_EQ(dsb_SetPan(b, 500), c.pan);
}

constexpr HRESULT_ kOk = 0;
constexpr HRESULT_ kNo = DSERR_CONTROLUNAVAIL;
INSTANTIATE_TEST_SUITE_P(Flags, BufferControls,
                         ::testing::Values(ControlCase{0, kNo, kNo, kNo}, ControlCase{0xA0, kOk, kOk, kNo},
                                           ControlCase{DSBCAPS_CTRLVOLUME, kOk, kNo, kNo},
                                           ControlCase{DSBCAPS_CTRLFREQUENCY, kNo, kOk, kNo},
                                           ControlCase{DSBCAPS_CTRLPAN, kNo, kNo, kOk},
                                           ControlCase{0xE0, kOk, kOk, kOk}));

class BufferRanges : public LoopbackTest {};

TEST_F(BufferRanges, ValuesOutsideTheRangesAreRefused) {
  Handle b = 0;
  ASSERT_GE(ds_CreateSoundBuffer(ds_, 1, 16, 22050, 1000, 0xE0, &b), 0);
  buffers_.push_back(b);
  struct Case {
    std::int64_t value;
    bool ok;
  };
  for (Case c : {Case{-10001, false}, Case{-10000, true}, Case{0, true}, Case{1, false}})
    EXPECT_EQ(dsb_SetVolume(b, static_cast<std::int32_t>(c.value)), c.ok ? 0 : DSERR_INVALIDPARAM)
        << "volume " << c.value;
  for (Case c : {Case{0, true}, Case{99, false}, Case{100, true}, Case{200000, true}, Case{200001, false},
                 Case{0xFFFFFFFF, false}})
    EXPECT_EQ(dsb_SetFrequency(b, static_cast<std::uint32_t>(c.value)), c.ok ? 0 : DSERR_INVALIDPARAM)
        << "frequency " << c.value;
  for (Case c : {Case{-10001, false}, Case{-10000, true}, Case{10000, true}, Case{10001, false}})
    EXPECT_EQ(dsb_SetPan(b, static_cast<std::int32_t>(c.value)), c.ok ? 0 : DSERR_INVALIDPARAM)
        << "pan " << c.value;
  EXPECT_EQ(dsb_SetCurrentPosition(b, 999), 0);
  EXPECT_EQ(dsb_SetCurrentPosition(b, 1000), DSERR_INVALIDPARAM);
}

// ---------------------------------------------------------------- reference counts

class ReferenceCounts : public LoopbackTest {};

TEST_F(ReferenceCounts, ReleaseReturnsTheNewCount) {
  Handle b = 0;
  ASSERT_GE(ds_CreateSoundBuffer(ds_, 2, 16, 22050, 64, 0xA0, &b), 0);
  EXPECT_EQ(dsb_Release(b), 0u);
  Handle other = 0;
  ASSERT_GE(ds_Create(&other), 0);
  EXPECT_EQ(ds_Release(other), 0u);
}

TEST_F(ReferenceCounts, ADuplicateOutlivesItsSourceWithTheSharedData) {
  Handle source = 0;
  ASSERT_GE(ds_CreateSoundBuffer(ds_, 2, 16, 22050, 64, 0xA0, &source), 0);
  std::vector<std::uint8_t> bytes(64);
  std::iota(bytes.begin(), bytes.end(), std::uint8_t{1});
  ASSERT_EQ(dsb_SetData(source, 0, 64, bytes.data()), 1);
  Handle dup = 0;
  ASSERT_GE(ds_DuplicateSoundBuffer(ds_, source, &dup), 0);
  ASSERT_NE(dup, 0u);
  ASSERT_NE(dup, source);

  // The data is shared: a write through the duplicate shows through the source.
  const std::uint8_t x = 0xF0;
  ASSERT_EQ(dsb_SetData(dup, 5, 1, &x), 1);
  std::uint8_t seen = 0;
  ASSERT_EQ(dsb_GetData(source, 5, 1, &seen), 1);
  EXPECT_EQ(seen, 0xF0);
  bytes[5] = 0xF0;

  EXPECT_EQ(dsb_Release(source), 0u);
  std::vector<std::uint8_t> out(64);
  ASSERT_EQ(dsb_GetData(dup, 0, 64, out.data()), 1);
  EXPECT_EQ(out, bytes);
  EXPECT_EQ(dsb_Play(dup, 0), 0);
  EXPECT_EQ(dsb_Release(dup), 0u);
}

TEST_F(ReferenceCounts, BuffersOutliveTheDeviceObject) {
  Handle b = 0;
  ASSERT_GE(ds_CreateSoundBuffer(ds_, 2, 16, 22050, 64, 0xA0, &b), 0);
  EXPECT_EQ(ds_Release(ds_), 0u);
  ds_ = 0;
  EXPECT_EQ(dsb_Play(b, DSBPLAY_LOOPING), 0);
  EXPECT_EQ(dsb_SetVolume(b, -500), 0);
  EXPECT_EQ(dsb_Stop(b), 0);
  EXPECT_EQ(dsb_Release(b), 0u);
}

TEST_F(ReferenceCounts, DuplicatingNeedsABufferOfTheSameDevice) {
  Handle dup = 99;
  EXPECT_EQ(ds_DuplicateSoundBuffer(ds_, 0, &dup), DSERR_INVALIDPARAM);
  EXPECT_EQ(dup, 0u);
  Handle other = 0, foreign = 0;
  ASSERT_GE(ds_Create(&other), 0);
  ASSERT_GE(ds_CreateSoundBuffer(other, 2, 16, 22050, 64, 0xA0, &foreign), 0);
  dup = 99;
  EXPECT_EQ(ds_DuplicateSoundBuffer(ds_, foreign, &dup), DSERR_INVALIDPARAM);
  EXPECT_EQ(dup, 0u);
  dsb_Release(foreign);
  ds_Release(other);
}

}  // namespace
