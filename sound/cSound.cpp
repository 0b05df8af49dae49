#include "sound/cSound.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>

namespace {

VoiceObserver voice_observer = nullptr;
std::int32_t master_attenuation = 0;

std::int32_t Attenuated(std::int32_t volume) {
  if (master_attenuation == 0) return volume;
  return std::max<std::int32_t>(volume + master_attenuation, DSBVOLUME_MIN);
}

void Notify(const cSound& s, VoiceCall call, std::int32_t voice, std::int32_t value) {
  if (voice_observer) voice_observer(s, call, voice, value);
}

constexpr std::uint32_t kVoiceCaps = DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLVOLUME;
constexpr std::streamoff kLengthOffset = 40;
constexpr std::streamoff kDataOffset = 44;
// A one-shot voice this close to its end when paused is taken as finished: playing a finished
// buffer again would start it from the beginning.
constexpr double kEndMargin = 0.03;

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

void SetVoiceObserver(VoiceObserver observer) { voice_observer = observer; }

std::int32_t MasterAttenuation(int percent) {
  if (percent >= 100) return 0;
  if (percent <= 0) return DSBVOLUME_MIN;
  // Percent of the amplitude: 50 % is 6 dB down.
  return static_cast<std::int32_t>(std::lround(2000.0 * std::log10(percent / 100.0)));
}

void SetMasterVolume(int percent) { master_attenuation = MasterAttenuation(percent); }

bool cSound::Init(const DirectSound8& ds, const std::filesystem::path& path, std::int32_t count,
                  std::string& problem) {
  Release();
  const std::string name = path.string();
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    problem = "Cannot open the sound file " + name;
    return false;
  }
  file.seekg(0, std::ios::end);
  const std::streamoff fileSize = file.tellg();
  unsigned char lengthBytes[4] = {};
  file.seekg(kLengthOffset);
  if (fileSize < kDataOffset || !file.read(reinterpret_cast<char*>(lengthBytes), 4)) {
    problem = "The sound file " + name + " is too short to hold its 44-byte header";
    return false;
  }
  const auto n = static_cast<std::int32_t>(
      static_cast<std::uint32_t>(lengthBytes[0]) | static_cast<std::uint32_t>(lengthBytes[1]) << 8 |
      static_cast<std::uint32_t>(lengthBytes[2]) << 16 | static_cast<std::uint32_t>(lengthBytes[3]) << 24);
  if (n <= 0) {
    problem = "The sound file " + name + " holds no sound data (length " + std::to_string(n) + " at byte 40)";
    return false;
  }
  if (fileSize - kDataOffset < n) {
    problem = "The sound file " + name + " is too short: it announces " + std::to_string(n) +
              " bytes of sound data but holds " + std::to_string(fileSize - kDataOffset);
    return false;
  }
  std::vector<char> samples(static_cast<std::size_t>(n));
  file.seekg(kDataOffset);
  if (!file.read(samples.data(), n)) {
    problem = "Cannot read the sound file " + name;
    return false;
  }
  file.close();

  voiceCount_ = count;
  sampleBytes_ = n;
  voices_.clear();
  voices_.resize(static_cast<std::size_t>(count > 0 ? count : 0));
  tracks_.assign(voices_.size(), Track{});
  if (count <= 0) return true;
  voices_[0] = ds.CreateSoundBuffer(2, 16, 22050, n, kVoiceCaps);
  if (!voices_[0]) {
    problem = "The sound device refused a buffer for " + name;
    return false;
  }
  voices_[0].SetData(0, static_cast<std::uint32_t>(n), samples.data());
  for (std::int32_t i = 1; i < count; ++i) {
    voices_[i] = ds.DuplicateSoundBuffer(voices_[0]);
    if (!voices_[i]) {
      problem = "The sound device refused a voice for " + name;
      return false;
    }
  }
  if (master_attenuation != 0)
    for (const DirectSoundBuffer8& v : voices_) v.SetVolume(Attenuated(0));
  return true;
}

void cSound::Play(std::int32_t voice) const {
  Notify(*this, VoiceCall::Play, voice, 0);
  if (!HasVoice(voice)) return;
  voices_[voice].SetCurrentPosition(0);
  voices_[voice].Play();
  Track& t = tracks_[static_cast<std::size_t>(voice)];
  t = Track{true, false, false, Now() + sampleBytes_ / (4.0 * t.frequency), 0, t.frequency};
}

void cSound::PlayLoop(std::int32_t voice) const {
  Notify(*this, VoiceCall::PlayLoop, voice, 0);
  if (!HasVoice(voice)) return;
  voices_[voice].SetCurrentPosition(0);
  voices_[voice].PlayLooping();
  Track& t = tracks_[static_cast<std::size_t>(voice)];
  t = Track{true, true, false, 0, 0, t.frequency};
}

void cSound::StopPlay(std::int32_t voice) const {
  Notify(*this, VoiceCall::StopPlay, voice, 0);
  if (!HasVoice(voice)) return;
  voices_[voice].StopPlaying();
  Track& t = tracks_[static_cast<std::size_t>(voice)];
  t.playing = t.paused = false;
}

void cSound::Pause() const {
  const double now = Now();
  for (std::int32_t v = 0; v < voiceCount_; ++v) {
    Track& t = tracks_[static_cast<std::size_t>(v)];
    if (!HasVoice(v) || !t.playing) continue;
    t.playing = false;
    if (!t.looping && now >= t.endsAt - kEndMargin) continue;  // already silent
    Notify(*this, VoiceCall::Pause, v, 0);
    voices_[v].StopPlaying();
    t.paused = true;
    t.remaining = t.endsAt - now;
  }
}

void cSound::Resume() const {
  const double now = Now();
  for (std::int32_t v = 0; v < voiceCount_; ++v) {
    Track& t = tracks_[static_cast<std::size_t>(v)];
    if (!HasVoice(v) || !t.paused) continue;
    Notify(*this, VoiceCall::Resume, v, 0);
    // Without a new position the buffer plays on from where it stopped.
    if (t.looping) {
      voices_[v].PlayLooping();
    } else {
      voices_[v].Play();
    }
    t.paused = false;
    t.playing = true;
    t.endsAt = now + t.remaining;
  }
}

void cSound::SetFreq(std::int32_t frequency, std::int32_t voice) const {
  Notify(*this, VoiceCall::SetFreq, voice, frequency);
  // A negative frequency becomes a huge one, which the buffer refuses like any out-of-range value.
  if (!HasVoice(voice)) return;
  voices_[voice].SetFrequency(static_cast<std::uint32_t>(frequency));
  if (frequency >= static_cast<std::int32_t>(DSBFREQUENCY_MIN) &&
      frequency <= static_cast<std::int32_t>(DSBFREQUENCY_MAX))
    tracks_[static_cast<std::size_t>(voice)].frequency = frequency;
}

void cSound::SetVol(std::int32_t volume, std::int32_t voice) const {
  Notify(*this, VoiceCall::SetVol, voice, volume);
  if (HasVoice(voice)) voices_[voice].SetVolume(Attenuated(volume));
}

void cSound::Release() {
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(voices_.size()); ++i) {
    if (!voices_[i]) continue;
    Notify(*this, VoiceCall::Release, i, 0);
    voices_[i].StopPlaying();
    voices_[i].Release();
  }
  voices_.clear();
  tracks_.clear();
  voiceCount_ = 0;
}
