// One of the simulator's recordings held in one or more voices: voice 0 owns the sample data and
// the others are duplicates of it, each with its own play position, volume and frequency.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "device/dsound.h"

class cSound {
 public:
  cSound() = default;
  ~cSound() { Release(); }
  cSound(const cSound&) = delete;
  cSound& operator=(const cSound&) = delete;

  // Reads N from byte 40 of the file and N sample bytes from byte 44 (the format fields are never
  // consulted: the samples are 16-bit stereo at 22050 Hz) and creates count voices. On failure
  // returns false and says why in problem, naming the file.
  bool Init(const DirectSound8& ds, const std::filesystem::path& path, std::int32_t count,
            std::string& problem);

  void Play(std::int32_t voice) const;      // from the beginning, once
  void PlayLoop(std::int32_t voice) const;  // from the beginning, looping
  void StopPlay(std::int32_t voice) const;  // where it is
  void SetFreq(std::int32_t frequency, std::int32_t voice) const;
  void SetVol(std::int32_t volume, std::int32_t voice) const;

  // Pause stops every voice that is still playing where it is (a one-shot voice that has played to
  // its end is left alone); Resume plays those voices on from there, looping as before.
  void Pause() const;
  void Resume() const;

  // Stops, then releases each voice in index order.
  void Release();

  std::int32_t VoiceCount() const { return voiceCount_; }
  const DirectSoundBuffer8& Voice(std::int32_t voice) const { return voices_[voice]; }

 private:
  bool HasVoice(std::int32_t voice) const { return voice >= 0 && voice < voiceCount_ && voices_[voice]; }

  std::vector<DirectSoundBuffer8> voices_;
  std::int32_t voiceCount_ = 0;
  std::int32_t sampleBytes_ = 0;
  // What each voice was last told, so that a pause knows which voices are sounding.
  struct Track {
    bool playing = false, looping = false, paused = false;
    double endsAt = 0;     // steady-clock seconds at which a one-shot voice reaches its end
    double remaining = 0;  // of a one-shot voice, while paused
    std::int32_t frequency = 22050;
  };
  mutable std::vector<Track> tracks_;
};

// Tests watch what reaches the voices: called before every member call on a voice.
enum class VoiceCall { Play, PlayLoop, StopPlay, SetFreq, SetVol, Release, Pause, Resume };
using VoiceObserver = void (*)(const cSound& sound, VoiceCall call, std::int32_t voice, std::int32_t value);
void SetVoiceObserver(VoiceObserver observer);

// The player's sound volume in percent (100: as recorded, 0: silent). Every voice plays at its own
// volume lowered by this much: the attenuation is added to what SetVol asks for, and set on each
// new voice.
void SetMasterVolume(int percent);
// The attenuation in hundredths of a decibel a percentage gives (0 at 100, -10000 at 0).
std::int32_t MasterAttenuation(int percent);
