// Module DirectX8 and the sound wrappers: DirectSound8 owns the sound device object, and
// DirectSoundBuffer8 one sound buffer. They follow the ownership rules of the graphics wrappers
// (device/d3d9.h): move-only, assigning releases the old handle once, destruction releases it.
#pragma once

#include <cstdint>

#include "device/d3d9.h"

class DirectSoundBuffer8 : public OwnedHandle<&ql::dsb_Release> {
 public:
  using OwnedHandle::OwnedHandle;

  // Forwarding members: the result code is dropped, so a refused setting simply keeps the old one.
  void SetVolume(std::int32_t volume) const { ql::dsb_SetVolume(Ptr(), volume); }
  void SetPan(std::int32_t pan) const { ql::dsb_SetPan(Ptr(), pan); }
  void SetFrequency(std::uint32_t frequency) const { ql::dsb_SetFrequency(Ptr(), frequency); }
  void SetCurrentPosition(std::uint32_t position) const { ql::dsb_SetCurrentPosition(Ptr(), position); }
  bool SetData(std::uint32_t offset, std::uint32_t byteCount, const void* data) const {
    return ql::dsb_SetData(Ptr(), offset, byteCount, data) != 0;
  }
  bool GetData(std::uint32_t offset, std::uint32_t byteCount, void* data) const {
    return ql::dsb_GetData(Ptr(), offset, byteCount, data) != 0;
  }
  void Play() const { ql::dsb_Play(Ptr(), 0); }
  void PlayLooping() const { ql::dsb_Play(Ptr(), DSBPLAY_LOOPING); }
  void StopPlaying() const { ql::dsb_Stop(Ptr()); }
};

class DirectSound8 : public OwnedHandle<&ql::ds_Release> {
 public:
  using OwnedHandle::OwnedHandle;

  void SetCooperativeLevel(void* window, std::uint32_t level) const {
    ql::ds_SetCooperativeLevel(Ptr(), window, level);
  }
  // A refused creation gives an empty wrapper.
  DirectSoundBuffer8 CreateSoundBuffer(std::int32_t channels, std::int32_t bitsPerSample,
                                       std::int32_t samplesPerSecond, std::int32_t bufferBytes,
                                       std::uint32_t flags) const;
  // The source must hold a buffer.
  DirectSoundBuffer8 DuplicateSoundBuffer(const DirectSoundBuffer8& source) const;
};

// Module DirectX8: the sound device object on the default playback device, or an empty wrapper
// when there is no sound device.
DirectSound8 CreateDirectSound();
