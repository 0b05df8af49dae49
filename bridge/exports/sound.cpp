// The DirectSound exports: handles are our device and buffer objects; each export forwards to the
// object and passes its result back. The creating exports clear the out location on failure.
#include <cstring>

#include "bridge/sound/sound_objects.h"
#include "quillon.h"

namespace qs = quillon::sound;

namespace {

Handle HandleOf(const void* object) { return reinterpret_cast<Handle>(object); }

}  // namespace

QUILLON_API HRESULT_ ds_Create(Handle* out) noexcept {
  if (!out) return DSERR_INVALIDPARAM;
  *out = 0;
  try {
    qs::SoundDevice* device = nullptr;
    const HRESULT_ hr = qs::SoundDevice::Create(&device);
    if (hr >= 0) *out = HandleOf(device);
    return hr;
  } catch (...) {
    return DSERR_OUTOFMEMORY;
  }
}

QUILLON_API HRESULT_ ds_SetCooperativeLevel(Handle ds, void* window, std::uint32_t level) noexcept {
  qs::SoundDevice* device = qs::SoundDevice::FromHandle(ds);
  return device ? device->SetCooperativeLevel(window, level) : DSERR_INVALIDPARAM;
}

QUILLON_API HRESULT_ ds_CreateSoundBuffer(Handle ds, std::int32_t channels, std::int32_t bitsPerSample,
                                          std::int32_t samplesPerSecond, std::int32_t bufferBytes,
                                          std::uint32_t flags, Handle* out) noexcept {
  if (!out) return DSERR_INVALIDPARAM;
  *out = 0;
  qs::SoundDevice* device = qs::SoundDevice::FromHandle(ds);
  if (!device) return DSERR_INVALIDPARAM;
  try {
    qs::BufferDescription description;
    qs::BuildBufferDescription(channels, bitsPerSample, samplesPerSecond, bufferBytes, flags, description);
    qs::SoundBuffer* buffer = nullptr;
    const HRESULT_ hr = device->CreateSoundBuffer(&description.desc, &buffer);
    if (hr >= 0) *out = HandleOf(buffer);
    return hr;
  } catch (...) {
    return DSERR_OUTOFMEMORY;
  }
}

QUILLON_API HRESULT_ ds_DuplicateSoundBuffer(Handle ds, Handle source, Handle* out) noexcept {
  if (!out) return DSERR_INVALIDPARAM;
  *out = 0;
  qs::SoundDevice* device = qs::SoundDevice::FromHandle(ds);
  if (!device) return DSERR_INVALIDPARAM;
  try {
    qs::SoundBuffer* buffer = nullptr;
    const HRESULT_ hr = device->DuplicateSoundBuffer(qs::SoundBuffer::FromHandle(source), &buffer);
    if (hr >= 0) *out = HandleOf(buffer);
    return hr;
  } catch (...) {
    return DSERR_OUTOFMEMORY;
  }
}

QUILLON_API std::uint32_t ds_Release(Handle ds) noexcept {
  qs::SoundDevice* device = qs::SoundDevice::FromHandle(ds);
  return device ? device->Release() : 0;
}

QUILLON_API HRESULT_ dsb_SetVolume(Handle buffer, std::int32_t volume) noexcept {
  qs::SoundBuffer* b = qs::SoundBuffer::FromHandle(buffer);
  return b ? b->SetVolume(volume) : DSERR_INVALIDPARAM;
}

QUILLON_API HRESULT_ dsb_SetPan(Handle buffer, std::int32_t pan) noexcept {
  qs::SoundBuffer* b = qs::SoundBuffer::FromHandle(buffer);
  return b ? b->SetPan(pan) : DSERR_INVALIDPARAM;
}

QUILLON_API HRESULT_ dsb_SetFrequency(Handle buffer, std::uint32_t frequency) noexcept {
  qs::SoundBuffer* b = qs::SoundBuffer::FromHandle(buffer);
  return b ? b->SetFrequency(frequency) : DSERR_INVALIDPARAM;
}

QUILLON_API HRESULT_ dsb_SetCurrentPosition(Handle buffer, std::uint32_t position) noexcept {
  qs::SoundBuffer* b = qs::SoundBuffer::FromHandle(buffer);
  return b ? b->SetCurrentPosition(position) : DSERR_INVALIDPARAM;
}

QUILLON_API HRESULT_ dsb_Play(Handle buffer, std::uint32_t flags) noexcept {
  qs::SoundBuffer* b = qs::SoundBuffer::FromHandle(buffer);
  return b ? b->Play(flags) : DSERR_INVALIDPARAM;
}

QUILLON_API HRESULT_ dsb_Stop(Handle buffer) noexcept {
  qs::SoundBuffer* b = qs::SoundBuffer::FromHandle(buffer);
  return b ? b->Stop() : DSERR_INVALIDPARAM;
}

// Lock the first part of the region, copy exactly what the lock reports, unlock.
QUILLON_API std::int32_t dsb_SetData(Handle buffer, std::uint32_t offset, std::uint32_t byteCount,
                                     const void* data) noexcept {
  qs::SoundBuffer* b = qs::SoundBuffer::FromHandle(buffer);
  if (!b || !data) return 0;
  void* part = nullptr;
  std::uint32_t partBytes = 0;
  if (b->Lock(offset, byteCount, &part, &partBytes) < 0) return 0;
  std::memcpy(part, data, partBytes);
  b->Unlock(true);
  return 1;
}

QUILLON_API std::int32_t dsb_GetData(Handle buffer, std::uint32_t offset, std::uint32_t byteCount,
                                     void* data) noexcept {
  qs::SoundBuffer* b = qs::SoundBuffer::FromHandle(buffer);
  if (!b || !data) return 0;
  void* part = nullptr;
  std::uint32_t partBytes = 0;
  if (b->Lock(offset, byteCount, &part, &partBytes) < 0) return 0;
  std::memcpy(data, part, partBytes);
  b->Unlock(false);
  return 1;
}

QUILLON_API std::uint32_t dsb_Release(Handle buffer) noexcept {
  qs::SoundBuffer* b = qs::SoundBuffer::FromHandle(buffer);
  return b ? b->Release() : 0;
}
