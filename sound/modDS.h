// The sound set and the cues: the only way the rest of the program makes sound.
#pragma once

#include <cstdint>

// Creates the sound device object and the nine sounds and starts them silently. Stops start-up
// with a message naming the device or file when one is missing or broken
// (the result is then false). The coach's chime is loaded last; a missing or broken chime file is
// named on standard error and start-up goes on without it.
bool LoadSounds(void* window);

void PlayBeep();
void PlayKick(std::int32_t volume);
void PlayCheck();
void PlayCheckT1();
void PlayWin();
void PlayCrush();
// The coach's soft chime; praise plays it higher.
void PlayCoachTone(bool praise);
void SetTurbineSound(std::int32_t volume, std::int32_t frequency);
void SetAirSound(std::int32_t volume, std::int32_t frequency);
void SetWindSound(std::int32_t volume, std::int32_t frequency);
void MuteFlightSounds();
void StopSounds();
// A paused flight is silent: every voice still sounding stops where it is, and plays on from there
// on resume.
void PauseSounds();
void ResumeSounds();

// Tests watch the cues through an observer, called at the start of every cue with its arguments.
enum class Cue { Beep, Kick, Check, CheckT1, Win, Crush, Turbine, Air, Wind, Mute, Chime };
using CueObserver = void (*)(Cue cue, std::int32_t a, std::int32_t b);
void SetCueObserver(CueObserver observer);

// The nine sounds and the chime, for tests that watch their voices (sound/cSound.h); null while the
// sound set does not exist (and the chime also when it was not loaded).
class cSound;
enum class SoundId { Turb, Wind, Beep, Kick, Crush, Air, Check, CheckT1, Win, Chime };
const cSound* LoadedSound(SoundId id);
