// DirectSound 8 over OpenAL Soft: the sound device object and its secondary buffers.
//
// A SoundDevice owns one OpenAL playback device and context. A SoundBuffer is one OpenAL source
// playing the buffer's sample data. The bytes live in our memory (SampleData) so that they can be
// locked, read and rewritten at any time; they are uploaded to an OpenAL buffer lazily, before the
// next Play, and that OpenAL buffer is shared by a buffer and all its duplicates.
//
// Every object is reference counted the COM way: it is born with one reference that belongs to the
// caller, and Release returns the new count. Buffers keep their OpenAL context alive through a
// shared owner, so releasing the device object first never leaves a buffer with a dead context.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "quillon_types.h"

namespace quillon::sound {

// The wave format and buffer description exactly as the creation export builds them from its
// plain arguments. desc.lpwfxFormat points at format.
struct BufferDescription {
  WAVEFORMATEX_ format;
  DSBUFFERDESC_ desc;
};
void BuildBufferDescription(std::int32_t channels, std::int32_t bitsPerSample, std::int32_t samplesPerSecond,
                            std::int32_t bufferBytes, std::uint32_t flags, BufferDescription& out) noexcept;

// Which OpenAL device ds_Create opens. Programs always use the default playback device; tests pick a
// named device (a name that does not exist stands for "no sound device") or a loopback device that
// they render by hand.
enum class DeviceChoice { DefaultPlayback, Named, Loopback };
void ChooseDevice(DeviceChoice choice, const char* name = nullptr, int loopbackRate = 44100);

// One OpenAL device with its context, shared by a device object and every buffer made from it.
class AlContext {
 public:
  // Opens the device chosen by ChooseDevice; null when there is none.
  static std::shared_ptr<AlContext> Open();
  ~AlContext();
  AlContext(const AlContext&) = delete;
  AlContext& operator=(const AlContext&) = delete;

  // Makes this context the current one (cheap when it already is).
  void MakeCurrent() const {
    if (alcGetCurrentContext() != context_) alcMakeContextCurrent(context_);
  }
  bool IsLoopback() const { return loopback_; }
  bool HasDirectChannels() const { return directChannels_; }
  bool HasStereoAngles() const { return stereoAngles_; }
  // Mixes frames of interleaved stereo floats from a loopback device; false for other devices.
  bool Render(float* interleavedStereo, int frames) const;

 private:
  AlContext() = default;
  ALCdevice* device_ = nullptr;
  ALCcontext* context_ = nullptr;
  bool loopback_ = false;
  LPALCRENDERSAMPLESSOFT render_ = nullptr;
  bool directChannels_ = false;
  bool stereoAngles_ = false;
};

// The sample bytes of a buffer and its duplicates, and the OpenAL buffers they were uploaded to.
class SampleData {
 public:
  SampleData(std::shared_ptr<AlContext> al, const WAVEFORMATEX_& format, ALenum alFormat, std::uint32_t size);
  ~SampleData();
  SampleData(const SampleData&) = delete;
  SampleData& operator=(const SampleData&) = delete;

  const WAVEFORMATEX_& Format() const { return format_; }
  std::uint32_t Size() const { return static_cast<std::uint32_t>(bytes_.size()); }
  std::uint8_t* Bytes() { return bytes_.data(); }
  void MarkChanged() { changed_ = true; }
  const std::shared_ptr<AlContext>& Al() const { return al_; }

  // The OpenAL buffer that holds the bytes as they are now, uploading them first if they changed
  // (into a new OpenAL buffer when a source still plays the old one). 0 when the upload failed.
  ALuint Current();
  // Sources report which OpenAL buffer they hold, so that old uploads are deleted once unused.
  void Attach(ALuint id);
  void Detach(ALuint id);

 private:
  struct Upload {
    ALuint id;
    int users;
  };
  Upload* Find(ALuint id);
  void DeleteUnused();

  std::shared_ptr<AlContext> al_;
  WAVEFORMATEX_ format_;
  ALenum alFormat_;
  std::vector<std::uint8_t> bytes_;
  bool changed_ = true;
  ALuint current_ = 0;
  std::vector<Upload> uploads_;
};

class SoundBuffer;

// Mixes frames from the loopback device behind a device object (see ChooseDevice).
bool RenderDevice(Handle device, float* interleavedStereo, int frames);

// IDirectSound8.
class SoundDevice {
 public:
  // DS_OK with a new device object, or DSERR_NODRIVER when no sound device can be opened.
  static HRESULT_ Create(SoundDevice** out);
  static SoundDevice* FromHandle(Handle h);

  std::uint32_t AddRef() { return ++refs_; }
  std::uint32_t Release();
  HRESULT_ SetCooperativeLevel(void* window, std::uint32_t level);
  HRESULT_ CreateSoundBuffer(const DSBUFFERDESC_* desc, SoundBuffer** out);
  HRESULT_ DuplicateSoundBuffer(SoundBuffer* source, SoundBuffer** out);
  const std::shared_ptr<AlContext>& Al() const { return al_; }

 private:
  explicit SoundDevice(std::shared_ptr<AlContext> al) : al_(std::move(al)) {}
  ~SoundDevice() { tag_ = 0; }

  static constexpr std::uint32_t kTag = 0x444E5344;  // "DSND"
  std::uint32_t tag_ = kTag;
  std::uint32_t refs_ = 1;
  std::uint32_t level_ = 0;
  std::shared_ptr<AlContext> al_;
};

// IDirectSoundBuffer (secondary buffers only).
class SoundBuffer {
 public:
  static SoundBuffer* FromHandle(Handle h);

  std::uint32_t AddRef() { return ++refs_; }
  std::uint32_t Release();

  HRESULT_ SetVolume(std::int32_t volume);
  HRESULT_ SetPan(std::int32_t pan);
  HRESULT_ SetFrequency(std::uint32_t frequency);
  HRESULT_ SetCurrentPosition(std::uint32_t position);
  HRESULT_ Play(std::uint32_t flags);
  HRESULT_ Stop();

  // The first part of the region [offset, offset + count), as the buffer's Lock reports it.
  HRESULT_ Lock(std::uint32_t offset, std::uint32_t count, void** part, std::uint32_t* partBytes);
  // changed says whether the caller wrote into the region.
  void Unlock(bool changed);

  std::uint32_t Flags() const { return flags_; }
  const std::shared_ptr<SampleData>& Data() const { return data_; }
  const std::shared_ptr<AlContext>& Al() const { return data_->Al(); }

 private:
  friend class SoundDevice;
  SoundBuffer(std::shared_ptr<SampleData> data, std::uint32_t flags);
  ~SoundBuffer();
  bool Valid() const { return source_ != 0; }
  // Puts the newest upload of the data on the source, keeping its play state and position.
  void SyncData(ALint state);
  void ApplyGain();
  void ApplyPitch();
  void ApplyPan();
  void CopySettingsFrom(const SoundBuffer& other);

  static constexpr std::uint32_t kTag = 0x46425344;  // "DSBF"
  std::uint32_t tag_ = kTag;
  std::uint32_t refs_ = 1;
  std::shared_ptr<SampleData> data_;
  std::uint32_t flags_;
  ALuint source_ = 0;
  ALuint attached_ = 0;
  std::int32_t volume_ = 0;
  std::int32_t pan_ = 0;
  std::uint32_t frequency_ = 0;      // 0: the buffer's own rate
  std::int64_t pendingOffset_ = -1;  // position set while stopped, applied at the next Play
};

}  // namespace quillon::sound
