// Loading the sounds: cSound reads its file's length field and data, LoadSounds loads and starts
// the nine sounds and the coach's chime in their order, and a missing device or a missing or broken
// file stops start-up with a message naming it, except the chime's, which is named and done without.
#include <gtest/gtest.h>

#include <string>

#include "base/messages.h"
#include "device/dsound.h"
#include "voice_log.h"

namespace {

using namespace sound_test;
namespace fs = std::filesystem;

class SoundFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PrepareSoundProcess();
    folder_ = MakeTempFolder("korvel-sound");
    ASSERT_FALSE(folder_.empty());
    ds_ = CreateDirectSound();
    ASSERT_TRUE(ds_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
  DirectSound8 ds_;
};

TEST_F(SoundFileTest, InitTakesTheLengthAtByte40AndTheBytesFrom44) {
  // The four bytes at 40 say 64 although the file holds more: 64 bytes are loaded, whatever the
  // rest of the header says.
  const std::vector<std::uint8_t> data = SampleBytes(200, 9);
  WriteSoundFile(folder_ / "odd.wav", 64, data);
  cSound sound;
  std::string problem;
  ASSERT_TRUE(sound.Init(ds_, folder_ / "odd.wav", 2, problem)) << problem;
  ASSERT_EQ(sound.VoiceCount(), 2);
  for (int voice = 0; voice < 2; ++voice) {
    std::vector<std::uint8_t> out(64);
    ASSERT_TRUE(sound.Voice(voice).GetData(0, 64, out.data()));
    EXPECT_EQ(out, std::vector<std::uint8_t>(data.begin(), data.begin() + 64)) << voice;
    std::uint8_t past = 0;
    EXPECT_FALSE(sound.Voice(voice).GetData(64, 1, &past)) << "the buffer holds 64 bytes";
  }
  EXPECT_NE(sound.Voice(0).Ptr(), sound.Voice(1).Ptr());
}

TEST_F(SoundFileTest, BrokenFilesAreRefusedNamingTheFile) {
  struct Case {
    const char* what;
    std::int32_t announced;
    std::size_t held;
    const char* says;
  };
  const Case cases[] = {
      {"shorter than its data", 100, 99, "too short"},
      {"no data", 0, 16, "no sound data"},
      {"negative length", -8, 16, "no sound data"},
  };
  for (const Case& c : cases) {
    const fs::path path = folder_ / "broken.wav";
    WriteSoundFile(path, c.announced, SampleBytes(c.held, 1));
    cSound sound;
    std::string problem;
    EXPECT_FALSE(sound.Init(ds_, path, 1, problem)) << c.what;
    EXPECT_NE(problem.find(path.string()), std::string::npos) << problem;
    EXPECT_NE(problem.find(c.says), std::string::npos) << problem;
  }
  // Shorter than the header itself, and no file at all.
  { std::ofstream(folder_ / "tiny.wav") << "RIFF"; }
  for (const char* name : {"tiny.wav", "absent.wav"}) {
    cSound sound;
    std::string problem;
    EXPECT_FALSE(sound.Init(ds_, folder_ / name, 1, problem)) << name;
    EXPECT_NE(problem.find(name), std::string::npos) << problem;
  }
}

class LoadSoundsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PrepareSoundProcess();
    folder_ = MakeTempFolder("korvel-program");
    ASSERT_FALSE(folder_.empty());
    WriteSoundSet(folder_);
    SetProgramFolder(folder_);
  }
  void TearDown() override {
    StopVoiceLog();
    StopSounds();
    fs::remove_all(folder_);
  }
  bool LoadWithLog() {
    // The log names the sounds by address, which exist only once the set is being made: watch
    // the calls first and name them afterwards.
    std::vector<std::pair<const cSound*, VoiceRecord>> raw;
    static std::vector<std::pair<const cSound*, VoiceRecord>>* sink;
    sink = &raw;
    SetVoiceObserver([](const cSound& s, VoiceCall call, std::int32_t voice, std::int32_t value) {
      sink->push_back({&s, {-1, call, voice, value}});
    });
    const bool ok = LoadSounds(FakeWindow());
    SetVoiceObserver(nullptr);
    sink = nullptr;
    log_.clear();
    for (auto& [address, record] : raw) {
      for (int id = 0; id < kSoundCount; ++id)
        if (LoadedSound(static_cast<SoundId>(id)) == address) record.sound = id;
      log_.push_back(record);
    }
    return ok;
  }
  fs::path folder_;
  std::vector<VoiceRecord> log_;
};

TEST_F(LoadSoundsTest, LoadsAndStartsTheSoundSetInItsOrder) {
  ASSERT_TRUE(LoadWithLog());
  using C = VoiceCall;
  const std::vector<VoiceRecord> expected = {
      {kTurb, C::SetVol, 0, -10000},    {kTurb, C::PlayLoop, 0, 0},
      {kWind, C::SetVol, 0, -10000},    {kWind, C::PlayLoop, 0, 0},
      {kBeep, C::SetVol, 0, -10000},    {kBeep, C::Play, 0, 0},
      {kKick, C::SetVol, 0, -10000},    {kKick, C::Play, 0, 0},
      {kAir, C::SetVol, 0, -10000},     {kAir, C::PlayLoop, 0, 0},
      {kCheck, C::SetVol, 0, -10000},   {kCheck, C::Play, 0, 0},
      {kCheckT1, C::SetVol, 0, -10000}, {kCheckT1, C::Play, 0, 0},
      {kWin, C::SetVol, 0, -10000},     {kWin, C::Play, 0, 0},
      {kCrush, C::SetVol, 0, -10000},   {kCrush, C::SetVol, 1, -10000},
      {kCrush, C::SetFreq, 0, 22050},   {kCrush, C::SetFreq, 1, 17050},
      {kCrush, C::Play, 0, 0},          {kChime, C::SetVol, 0, -10000},
      {kChime, C::Play, 0, 0},
  };
  EXPECT_EQ(log_, expected);
  // Each sound holds its own file's bytes; only Crush has a second voice.
  std::uint8_t seed = 1;
  for (int id = 0; id < kSoundCount; ++id, ++seed) {
    const cSound* s = LoadedSound(static_cast<SoundId>(id));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->VoiceCount(), id == kCrush ? 2 : 1) << kSoundNames[id];
    std::vector<std::uint8_t> out(4096);
    ASSERT_TRUE(s->Voice(0).GetData(0, 4096, out.data()));
    EXPECT_EQ(out, SampleBytes(4096, seed)) << kSoundNames[id];
  }
}

TEST_F(LoadSoundsTest, StopSoundsStopsTheLoopsThenReleasesInItsOrder) {
  ASSERT_TRUE(LoadSounds(FakeWindow()));
  StartVoiceLog();
  StopSounds();
  using C = VoiceCall;
  const std::vector<VoiceRecord> expected = {
      {kTurb, C::StopPlay, 0, 0}, {kWind, C::StopPlay, 0, 0}, {kAir, C::StopPlay, 0, 0},
      {kTurb, C::Release, 0, 0},  {kWind, C::Release, 0, 0},  {kBeep, C::Release, 0, 0},
      {kKick, C::Release, 0, 0},  {kCrush, C::Release, 0, 0}, {kCrush, C::Release, 1, 0},
      {kAir, C::Release, 0, 0},   {kCheck, C::Release, 0, 0}, {kCheckT1, C::Release, 0, 0},
      {kWin, C::Release, 0, 0},   {kChime, C::Release, 0, 0},
  };
  EXPECT_EQ(VoiceLog(), expected);
  EXPECT_EQ(LoadedSound(SoundId::Turb), nullptr);
  StopSounds();  // a second shutdown finds nothing to release
}

TEST_F(LoadSoundsTest, AMissingOrShortFileStopsStartUpNamingIt) {
  struct Case {
    const char* file;
    bool remove;
    const char* says;
  };
  for (const Case& c : {Case{"Kick.wav", true, "Cannot open"}, Case{"Crush.wav", false, "too short"},
                        Case{"Turb.wav", false, "too short"}}) {
    WriteSoundSet(folder_);
    const fs::path path = folder_ / "data" / "Sound" / c.file;
    if (c.remove) {
      fs::remove(path);
    } else {
      WriteSoundFile(path, 5000, SampleBytes(4000, 3));
    }
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(LoadSounds(FakeWindow())) << c.file;
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(std::string(ProgramTitle) + ": "), std::string::npos) << said;
    EXPECT_NE(said.find(c.file), std::string::npos) << said;
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    // The cues stay harmless with half a sound set, and shutdown still releases it.
    PlayBeep();
    SetWindSound(-100, 36000);
    StopSounds();
  }
}

// The coach's tone: soft, a major third higher for praise, and told to the cue observer.
TEST_F(LoadSoundsTest, TheCoachToneIsSoftAndPraiseHigher) {
  ASSERT_TRUE(LoadSounds(FakeWindow()));
  static std::vector<std::pair<Cue, std::int32_t>>* cues;
  std::vector<std::pair<Cue, std::int32_t>> heard;
  cues = &heard;
  SetCueObserver([](Cue cue, std::int32_t a, std::int32_t) { cues->push_back({cue, a}); });
  StartVoiceLog();
  PlayCoachTone(false);
  PlayCoachTone(true);
  SetCueObserver(nullptr);
  using C = VoiceCall;
  const std::vector<VoiceRecord> expected = {
      {kChime, C::SetVol, 0, -1400}, {kChime, C::SetFreq, 0, 22050}, {kChime, C::Play, 0, 0},
      {kChime, C::SetVol, 0, -1400}, {kChime, C::SetFreq, 0, 27563}, {kChime, C::Play, 0, 0},
  };
  EXPECT_EQ(VoiceLog(), expected);
  EXPECT_EQ(heard, (std::vector<std::pair<Cue, std::int32_t>>{{Cue::Chime, 0}, {Cue::Chime, 1}}));
}

// Without a usable chime file the program starts all the same: the file is named once on standard
// error, every other sound is loaded, and the coach's tone reaches no voice.
TEST_F(LoadSoundsTest, AMissingOrBrokenChimeIsNamedAndDoneWithout) {
  struct Case {
    const char* what;
    bool remove;
    std::int32_t announced;
    std::size_t held;
    const char* says;
  };
  for (const Case& c :
       {Case{"missing", true, 0, 0, "Cannot open"}, Case{"short", false, 5000, 4000, "too short"},
        Case{"empty", false, 0, 0, "no sound data"}}) {
    WriteSoundSet(folder_);
    const fs::path path = folder_ / "data" / "Sound" / "Chime.wav";
    if (c.remove) {
      fs::remove(path);
    } else {
      WriteSoundFile(path, c.announced, SampleBytes(c.held, 3));
    }
    ::testing::internal::CaptureStderr();
    const bool loaded = LoadSounds(FakeWindow());
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(loaded) << c.what << ": " << said;
    EXPECT_NE(said.find(path.string()), std::string::npos) << c.what << ": " << said;
    EXPECT_NE(said.find(c.says), std::string::npos) << c.what << ": " << said;
    EXPECT_EQ(LoadedSound(SoundId::Chime), nullptr) << c.what;
    for (int id = 0; id < kChime; ++id) EXPECT_NE(LoadedSound(static_cast<SoundId>(id)), nullptr) << c.what;
    StartVoiceLog();
    PlayCoachTone(true);
    PlayCheck();
    ASSERT_EQ(VoiceLog().size(), 2u) << c.what;  // the check's volume and play only
    EXPECT_EQ(VoiceLog()[0].sound, kCheck);
    StopVoiceLog();
    StopSounds();
  }
}

TEST(LoadSoundsWithoutDevice, StopsStartUpNamingTheDevice) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // A fresh process in which OpenAL finds no backend at all.
        setenv("ALSOFT_DRIVERS", "no-such-backend", 1);
        PrepareSoundProcess();
        const bool nullObject = !CreateDirectSound();
        const bool loaded = LoadSounds(FakeWindow());
        PlayCrush();
        StopSounds();
        std::_Exit(nullObject && !loaded ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "Korvel: No sound device could be opened");
}

}  // namespace
