// Placeholder until the sound set lands.
#include "sound/modDS.h"
bool LoadSounds(void*) { return true; }
void PlayBeep() {}
void PlayKick(std::int32_t) {}
void PlayCheck() {}
void PlayCheckT1() {}
void PlayWin() {}
void PlayCrush() {}
void SetTurbineSound(std::int32_t, std::int32_t) {}
void SetAirSound(std::int32_t, std::int32_t) {}
void SetWindSound(std::int32_t, std::int32_t) {}
void MuteFlightSounds() {}
void StopSounds() {}
void SetCueObserver(CueObserver) {}
