#include "sound/modDS.h"

#include <cstdio>
#include <string>

#include "base/messages.h"
#include "base/modUtil.h"
#include "base/paths.h"
#include "device/dsound.h"
#include "sound/cSound.h"

namespace {

// The sound set lives from LoadSounds to StopSounds. It is made on the heap so that a run that
// never reaches StopSounds does not call into the sound library while the process exits.
struct SoundSet {
  DirectSound8 ds;
  cSound Turb, Wind, Beep, Kick, Crush, Air, Check, CheckT1, Win;
  // The coach's chime, which the program can do without.
  cSound Chime;
  bool chimeLoaded = false;
};

SoundSet* sound_set = nullptr;
bool sounds_loaded = false;  // all nine sounds loaded and started

// Cue state: lives for the whole run; nothing resets it.
std::int32_t crushVoice = 0;
float lastCrushTime = 0.0f;
std::int32_t lastWindFreq = 0;
std::int32_t lastWindVolume = 0;

CueObserver cue_observer = nullptr;

void Notify(Cue cue, std::int32_t a = 0, std::int32_t b = 0) {
  if (cue_observer) cue_observer(cue, a, b);
}

void ReleaseSoundSet() {
  sounds_loaded = false;
  if (!sound_set) return;
  SoundSet& s = *sound_set;
  if (s.ds) {
    s.Turb.StopPlay(0);
    s.Wind.StopPlay(0);
    s.Air.StopPlay(0);
    for (cSound* sound :
         {&s.Turb, &s.Wind, &s.Beep, &s.Kick, &s.Crush, &s.Air, &s.Check, &s.CheckT1, &s.Win, &s.Chime})
      sound->Release();
  }
  s.ds.Release();
  delete sound_set;
  sound_set = nullptr;
}

}  // namespace

void SetCueObserver(CueObserver observer) { cue_observer = observer; }

const cSound* LoadedSound(SoundId id) {
  if (!sound_set) return nullptr;
  SoundSet& s = *sound_set;
  switch (id) {
    case SoundId::Turb:
      return &s.Turb;
    case SoundId::Wind:
      return &s.Wind;
    case SoundId::Beep:
      return &s.Beep;
    case SoundId::Kick:
      return &s.Kick;
    case SoundId::Crush:
      return &s.Crush;
    case SoundId::Air:
      return &s.Air;
    case SoundId::Check:
      return &s.Check;
    case SoundId::CheckT1:
      return &s.CheckT1;
    case SoundId::Win:
      return &s.Win;
    case SoundId::Chime:
      return s.chimeLoaded ? &s.Chime : nullptr;
  }
  return nullptr;
}

bool LoadSounds(void* window) {
  ReleaseSoundSet();
  sound_set = new SoundSet();
  SoundSet& s = *sound_set;
  s.ds = CreateDirectSound();
  if (!s.ds) {
    ShowMessageBox(ProgramTitle, "No sound device could be opened (the default playback device)");
    return false;
  }
  s.ds.SetCooperativeLevel(window, DSSCL_NORMAL);

  struct Entry {
    cSound SoundSet::*sound;
    const char* path;
    bool loops;
  };
  // In this order, each started right after it is loaded; Crush, with its two voices, comes last.
  static const Entry kSounds[] = {
      {&SoundSet::Turb, "\\Data\\Sound\\Turb.wav", true},
      {&SoundSet::Wind, "\\Data\\Sound\\Wind.wav", true},
      {&SoundSet::Beep, "\\Data\\Sound\\Beep.wav", false},
      {&SoundSet::Kick, "\\Data\\Sound\\Kick.wav", false},
      {&SoundSet::Air, "\\Data\\Sound\\Air.wav", true},
      {&SoundSet::Check, "\\Data\\Sound\\Check.wav", false},
      {&SoundSet::CheckT1, "\\Data\\Sound\\CheckT1.wav", false},
      {&SoundSet::Win, "\\Data\\Sound\\Win.wav", false},
  };
  std::string problem;
  for (const Entry& e : kSounds) {
    cSound& sound = s.*e.sound;
    if (!sound.Init(s.ds, ProgramPath(e.path), 1, problem)) {
      ShowMessageBox(ProgramTitle, problem);
      return false;
    }
    sound.SetVol(-10000, 0);
    if (e.loops) {
      sound.PlayLoop(0);
    } else {
      sound.Play(0);
    }
  }
  if (!s.Crush.Init(s.ds, ProgramPath("\\Data\\Sound\\Crush.wav"), 2, problem)) {
    ShowMessageBox(ProgramTitle, problem);
    return false;
  }
  s.Crush.SetVol(-10000, 0);
  s.Crush.SetVol(-10000, 1);
  s.Crush.SetFreq(22050, 0);
  s.Crush.SetFreq(17050, 1);
  s.Crush.Play(0);
  // Without its chime the coach still shows what it says: the file is named and start-up goes on.
  if (s.Chime.Init(s.ds, ProgramPath("\\Data\\Sound\\Chime.wav"), 1, problem)) {
    s.Chime.SetVol(-10000, 0);
    s.Chime.Play(0);
    s.chimeLoaded = true;
  } else {
    s.Chime.Release();
    std::fprintf(stderr, "%s: %s; the coach speaks without its chime\n", ProgramTitle, problem.c_str());
  }
  sounds_loaded = true;
  return true;
}

void PlayBeep() {
  Notify(Cue::Beep);
  if (!sounds_loaded) return;
  sound_set->Beep.SetVol(-1500, 0);
  sound_set->Beep.Play(0);
}

void PlayKick(std::int32_t volume) {
  Notify(Cue::Kick, volume);
  if (!sounds_loaded) return;
  sound_set->Kick.SetVol(volume, 0);
  sound_set->Kick.Play(0);
}

void PlayCheck() {
  Notify(Cue::Check);
  if (!sounds_loaded) return;
  sound_set->Check.SetVol(-800, 0);
  sound_set->Check.Play(0);
}

void PlayCheckT1() {
  Notify(Cue::CheckT1);
  if (!sounds_loaded) return;
  sound_set->CheckT1.SetVol(-800, 0);
  sound_set->CheckT1.Play(0);
}

void PlayWin() {
  Notify(Cue::Win);
  if (!sounds_loaded) return;
  sound_set->Win.SetVol(-800, 0);
  sound_set->Win.Play(0);
}

void PlayCrush() {
  Notify(Cue::Crush);
  if (!sounds_loaded) return;
  // One crash sound per 0.2 s at most, alternating the two pitches.
  if (GetTime() - static_cast<double>(lastCrushTime) < 0.2) return;
  lastCrushTime = static_cast<float>(GetTime());
  sound_set->Crush.SetVol(-1000, crushVoice);
  sound_set->Crush.Play(crushVoice);
  crushVoice = 1 - crushVoice;
}

void PlayCoachTone(bool praise) {
  Notify(Cue::Chime, praise ? 1 : 0);
  if (!sounds_loaded || !sound_set->chimeLoaded) return;
  // Soft, under the flight's sounds; praise a major third higher.
  sound_set->Chime.SetVol(-1400, 0);
  sound_set->Chime.SetFreq(praise ? 27563 : 22050, 0);
  sound_set->Chime.Play(0);
}

void SetTurbineSound(std::int32_t volume, std::int32_t frequency) {
  Notify(Cue::Turbine, volume, frequency);
  if (!sounds_loaded) return;
  sound_set->Turb.SetVol(volume, 0);
  sound_set->Turb.SetFreq(frequency, 0);
}

void SetAirSound(std::int32_t volume, std::int32_t frequency) {
  Notify(Cue::Air, volume, frequency);
  if (!sounds_loaded) return;
  sound_set->Air.SetVol(volume, 0);
  sound_set->Air.SetFreq(frequency, 0);
}

void SetWindSound(std::int32_t volume, std::int32_t frequency) {
  Notify(Cue::Wind, volume, frequency);
  if (!sounds_loaded) return;
  // Down to multiples of 16 (toward minus infinity for negative values), so that the tiny changes
  // of every step do not reach the device.
  const std::int32_t v = volume & ~15;
  const std::int32_t f = frequency & ~15;
  if (v == lastWindVolume && f == lastWindFreq) return;
  lastWindVolume = v;
  lastWindFreq = f;
  sound_set->Wind.SetVol(v, 0);
  sound_set->Wind.SetFreq(f, 0);
}

void MuteFlightSounds() {
  Notify(Cue::Mute);
  if (!sounds_loaded) return;
  sound_set->Wind.SetVol(-10000, 0);
  sound_set->Air.SetVol(-10000, 0);
  sound_set->Turb.SetVol(-10000, 0);
}

void StopSounds() { ReleaseSoundSet(); }

namespace {
template <class F>
void ForEachSound(F&& f) {
  if (!sound_set) return;
  SoundSet& s = *sound_set;
  for (cSound* sound :
       {&s.Turb, &s.Wind, &s.Beep, &s.Kick, &s.Crush, &s.Air, &s.Check, &s.CheckT1, &s.Win, &s.Chime})
    f(*sound);
}
}  // namespace

void PauseSounds() {
  ForEachSound([](const cSound& s) { s.Pause(); });
}

void ResumeSounds() {
  ForEachSound([](const cSound& s) { s.Resume(); });
}
