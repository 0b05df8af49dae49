#include "device/dsound.h"

DirectSoundBuffer8 DirectSound8::CreateSoundBuffer(std::int32_t channels, std::int32_t bitsPerSample,
                                                   std::int32_t samplesPerSecond, std::int32_t bufferBytes,
                                                   std::uint32_t flags) const {
  Handle h = 0;
  ql::ds_CreateSoundBuffer(Ptr(), channels, bitsPerSample, samplesPerSecond, bufferBytes, flags, &h);
  return DirectSoundBuffer8(h);
}

DirectSoundBuffer8 DirectSound8::DuplicateSoundBuffer(const DirectSoundBuffer8& source) const {
  Handle h = 0;
  ql::ds_DuplicateSoundBuffer(Ptr(), source.Ptr(), &h);
  return DirectSoundBuffer8(h);
}

DirectSound8 CreateDirectSound() {
  Handle h = 0;
  ql::ds_Create(&h);
  return DirectSound8(h);
}
