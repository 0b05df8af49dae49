// Korvel's side of the sound: a temporary program folder with the sound set, the library bound
// from the build, and a log of every call that reaches a voice.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <vector>

#include "base/paths.h"
#include "device/bridge.h"
#include "sound/cSound.h"
#include "sound/modDS.h"
#include "sound_files.h"

namespace sound_test {

inline void PrepareSoundProcess() {
  setenv("ALSOFT_DRIVERS", "null", 0);
  setenv("KORVEL_NO_MESSAGE_BOXES", "1", 1);
  ql::SetLibraryPath(QUILLON_LIBRARY);
}

struct VoiceRecord {
  int sound;  // SoundId, or -1 for a cSound outside the set
  VoiceCall call;
  std::int32_t voice;
  std::int32_t value;
  bool operator==(const VoiceRecord&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const VoiceRecord& r) {
  static const char* const calls[] = {"Play",   "PlayLoop", "StopPlay", "SetFreq",
                                      "SetVol", "Release",  "Pause",    "Resume"};
  const char* name = r.sound >= 0 ? kSoundNames[r.sound] : "?";
  return os << name << "." << calls[static_cast<int>(r.call)] << "(voice " << r.voice << ", " << r.value
            << ")";
}

inline std::vector<VoiceRecord>& VoiceLog() {
  static std::vector<VoiceRecord> log;
  return log;
}

// The set's addresses are taken when logging starts, so that releases are still named.
inline const cSound*& SoundAddress(int id) {
  static const cSound* addresses[kSoundCount] = {};
  return addresses[id];
}

inline void StartVoiceLog() {
  for (int id = 0; id < kSoundCount; ++id) SoundAddress(id) = LoadedSound(static_cast<SoundId>(id));
  VoiceLog().clear();
  SetVoiceObserver([](const cSound& s, VoiceCall call, std::int32_t voice, std::int32_t value) {
    int sound = -1;
    for (int id = 0; id < kSoundCount; ++id)
      if (SoundAddress(id) == &s) sound = id;
    VoiceLog().push_back({sound, call, voice, value});
  });
}

inline void StopVoiceLog() { SetVoiceObserver(nullptr); }

constexpr int kTurb = 0, kWind = 1, kBeep = 2, kKick = 3, kCrush = 4, kAir = 5, kCheck = 6, kCheckT1 = 7,
              kWin = 8, kChime = 9;

// A stand-in for the main window: the sound device only needs a handle that is not null.
inline void* FakeWindow() {
  static int window;
  return &window;
}

}  // namespace sound_test
