// Any bytes as one of the simulator's wave files, read into voices of a real sound device (OpenAL
// Soft's null driver) the way the sounds are loaded. A refused file must be named in the reason;
// an accepted one gives every voice asked for, each of which takes the calls of the cues.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "device/bridge.h"
#include "device/dsound.h"
#include "fuzz_support.h"
#include "sound/cSound.h"

namespace {
DirectSound8* device = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("ALSOFT_DRIVERS", "null", 0);
  ql::SetLibraryPath(QUILLON_LIBRARY);
  device = new DirectSound8(CreateDirectSound());  // kept to the end: the mixer runs on its own thread
  if (!*device) {
    std::fprintf(stderr, "wave fuzz: no sound device (OpenAL Soft's null driver)\n");
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto path = fuzz::TempFolder() / "Turb.wav";
  fuzz::WriteFile(path, std::string_view(reinterpret_cast<const char*>(data), size));
  cSound sound;
  std::string problem;
  if (!sound.Init(*device, path, 2, problem)) {
    FUZZ_CHECK(problem.find(path.string()) != std::string::npos);
    return 0;
  }
  FUZZ_CHECK(size > 44);
  FUZZ_CHECK(sound.VoiceCount() == 2 && sound.Voice(0) && sound.Voice(1));
  // What the cues do with a voice; out-of-range voices are ignored.
  for (std::int32_t voice = -1; voice <= 2; ++voice) {
    sound.SetVol(-600, voice);
    sound.SetFreq(30000, voice);
    sound.PlayLoop(voice);
    sound.Play(voice);
    sound.StopPlay(voice);
  }
  sound.Release();
  FUZZ_CHECK(sound.VoiceCount() == 0);
  return 0;
}
