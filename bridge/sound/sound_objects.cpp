#include "bridge/sound/sound_objects.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>
#include <string>

namespace quillon::sound {
namespace {

struct DeviceConfig {
  DeviceChoice choice = DeviceChoice::DefaultPlayback;
  std::string name;
  int loopbackRate = 44100;
};
DeviceConfig device_config;

constexpr std::uint32_t kMinBufferBytes = 4;           // DSBSIZE_MIN
constexpr std::uint32_t kMaxBufferBytes = 0x0FFFFFFF;  // DSBSIZE_MAX

ALenum AlFormatOf(const WAVEFORMATEX_& f) {
  if (f.wFormatTag != 1) return AL_NONE;
  if (f.nSamplesPerSec < DSBFREQUENCY_MIN || f.nSamplesPerSec > DSBFREQUENCY_MAX) return AL_NONE;
  if (f.nBlockAlign == 0 || f.nBlockAlign != f.nChannels * f.wBitsPerSample / 8) return AL_NONE;
  if (f.nAvgBytesPerSec != static_cast<std::uint32_t>(f.nBlockAlign) * f.nSamplesPerSec) return AL_NONE;
  if (f.nChannels == 1 && f.wBitsPerSample == 8) return AL_FORMAT_MONO8;
  if (f.nChannels == 1 && f.wBitsPerSample == 16) return AL_FORMAT_MONO16;
  if (f.nChannels == 2 && f.wBitsPerSample == 8) return AL_FORMAT_STEREO8;
  if (f.nChannels == 2 && f.wBitsPerSample == 16) return AL_FORMAT_STEREO16;
  return AL_NONE;
}

}  // namespace

void BuildBufferDescription(std::int32_t channels, std::int32_t bitsPerSample, std::int32_t samplesPerSecond,
                            std::int32_t bufferBytes, std::uint32_t flags, BufferDescription& out) noexcept {
  out = {};
  WAVEFORMATEX_& f = out.format;
  f.wFormatTag = 1;
  f.nChannels = static_cast<std::uint16_t>(channels);
  f.nSamplesPerSec = static_cast<std::uint32_t>(samplesPerSecond);
  // Both factors as 16-bit values; the quotient truncates toward zero and keeps 16 bits.
  const int product = static_cast<int>(static_cast<std::int16_t>(channels)) *
                      static_cast<int>(static_cast<std::int16_t>(bitsPerSample));
  f.nBlockAlign = static_cast<std::uint16_t>(product / 8);
  f.nAvgBytesPerSec = static_cast<std::uint32_t>(f.nBlockAlign) * f.nSamplesPerSec;
  f.wBitsPerSample = static_cast<std::uint16_t>(bitsPerSample);
  f.cbSize = 0;
  DSBUFFERDESC_& d = out.desc;
  d.dwSize = sizeof(DSBUFFERDESC_);
  d.dwFlags = flags;
  d.dwBufferBytes = static_cast<std::uint32_t>(bufferBytes);
  d.dwReserved = 0;
  d.lpwfxFormat = &out.format;
  d.guid3DAlgorithm = {};
}

void ChooseDevice(DeviceChoice choice, const char* name, int loopbackRate) {
  device_config.choice = choice;
  device_config.name = name ? name : "";
  device_config.loopbackRate = loopbackRate;
}

// ---------------------------------------------------------------- AlContext

std::shared_ptr<AlContext> AlContext::Open() {
  std::shared_ptr<AlContext> al(new AlContext());
  const DeviceConfig& cfg = device_config;
  const ALCint* attributes = nullptr;
  ALCint loopbackAttributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                 ALC_STEREO_SOFT,
                                 ALC_FORMAT_TYPE_SOFT,
                                 ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY,
                                 cfg.loopbackRate,
                                 0};
  switch (cfg.choice) {
    case DeviceChoice::DefaultPlayback:
      al->device_ = alcOpenDevice(nullptr);
      break;
    case DeviceChoice::Named:
      al->device_ = alcOpenDevice(cfg.name.c_str());
      break;
    case DeviceChoice::Loopback: {
      if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return nullptr;
      auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
          alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
      al->render_ =
          reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
      if (!open || !al->render_) return nullptr;
      al->device_ = open(nullptr);
      al->loopback_ = true;
      attributes = loopbackAttributes;
      break;
    }
  }
  if (!al->device_) return nullptr;
  al->context_ = alcCreateContext(al->device_, attributes);
  if (!al->context_) return nullptr;  // the destructor closes the device
  al->MakeCurrent();
  al->directChannels_ = alIsExtensionPresent("AL_SOFT_direct_channels") == AL_TRUE;
  al->stereoAngles_ = alIsExtensionPresent("AL_EXT_STEREO_ANGLES") == AL_TRUE;
  return al;
}

AlContext::~AlContext() {
  if (context_) {
    if (alcGetCurrentContext() == context_) alcMakeContextCurrent(nullptr);
    alcDestroyContext(context_);
  }
  if (device_) alcCloseDevice(device_);
}

bool AlContext::Render(float* interleavedStereo, int frames) const {
  if (!loopback_ || !render_ || frames <= 0) return false;
  render_(device_, interleavedStereo, frames);
  return true;
}

bool RenderDevice(Handle device, float* interleavedStereo, int frames) {
  SoundDevice* d = SoundDevice::FromHandle(device);
  return d && d->Al()->Render(interleavedStereo, frames);
}

// ---------------------------------------------------------------- SampleData

SampleData::SampleData(std::shared_ptr<AlContext> al, const WAVEFORMATEX_& format, ALenum alFormat,
                       std::uint32_t size)
    : al_(std::move(al)), format_(format), alFormat_(alFormat), bytes_(size, 0) {
  uploads_.reserve(2);
}

SampleData::~SampleData() {
  al_->MakeCurrent();
  for (const Upload& u : uploads_) alDeleteBuffers(1, &u.id);
}

SampleData::Upload* SampleData::Find(ALuint id) {
  for (Upload& u : uploads_)
    if (u.id == id) return &u;
  return nullptr;
}

ALuint SampleData::Current() {
  if (!changed_ && current_) return current_;
  al_->MakeCurrent();
  // OpenAL takes whole frames only; a trailing partial frame stays silent.
  const std::uint32_t block = format_.nBlockAlign;
  const auto wholeBytes = static_cast<ALsizei>(bytes_.size() / block * block);
  Upload* cur = current_ ? Find(current_) : nullptr;
  ALuint target = 0;
  bool fresh = false;
  if (cur && cur->users == 0) {
    target = current_;  // no source holds it: rewrite it in place
  } else {
    alGetError();
    alGenBuffers(1, &target);
    if (alGetError() != AL_NO_ERROR) return current_;
    fresh = true;
  }
  alGetError();
  alBufferData(target, alFormat_, bytes_.data(), wholeBytes, static_cast<ALsizei>(format_.nSamplesPerSec));
  if (alGetError() != AL_NO_ERROR) {
    if (fresh) alDeleteBuffers(1, &target);
    return current_;
  }
  if (fresh) uploads_.push_back({target, 0});
  current_ = target;
  changed_ = false;
  DeleteUnused();
  return current_;
}

void SampleData::Attach(ALuint id) {
  if (Upload* u = Find(id)) ++u->users;
}

void SampleData::Detach(ALuint id) {
  if (Upload* u = Find(id)) {
    --u->users;
    DeleteUnused();
  }
}

void SampleData::DeleteUnused() {
  for (auto it = uploads_.begin(); it != uploads_.end();) {
    if (it->users <= 0 && it->id != current_) {
      al_->MakeCurrent();
      alDeleteBuffers(1, &it->id);
      it = uploads_.erase(it);
    } else {
      ++it;
    }
  }
}

// ---------------------------------------------------------------- SoundDevice

HRESULT_ SoundDevice::Create(SoundDevice** out) {
  *out = nullptr;
  std::shared_ptr<AlContext> al = AlContext::Open();
  if (!al) return DSERR_NODRIVER;
  *out = new (std::nothrow) SoundDevice(std::move(al));
  return *out ? S_OK_ : DSERR_OUTOFMEMORY;
}

SoundDevice* SoundDevice::FromHandle(Handle h) {
  // Handles are our objects' addresses; the tag catches a handle of another kind.
  auto* d = reinterpret_cast<SoundDevice*>(h);  // NOLINT(performance-no-int-to-ptr)
  return d && d->tag_ == kTag ? d : nullptr;
}

std::uint32_t SoundDevice::Release() {
  if (refs_ == 0) return 0;
  if (--refs_ == 0) {
    delete this;
    return 0;
  }
  return refs_;
}

HRESULT_ SoundDevice::SetCooperativeLevel(void* window, std::uint32_t level) {
  if (!window || level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY) return DSERR_INVALIDPARAM;
  level_ = level;
  return S_OK_;
}

HRESULT_ SoundDevice::CreateSoundBuffer(const DSBUFFERDESC_* desc, SoundBuffer** out) {
  *out = nullptr;
  // The 32-bit layout's size is accepted too.
  if (!desc || (desc->dwSize != sizeof(DSBUFFERDESC_) && desc->dwSize != 36)) return DSERR_INVALIDPARAM;
  const std::uint32_t flags = desc->dwFlags;
  // Only secondary buffers are offered; 3D control is for mono buffers without pan control.
  if (flags & DSBCAPS_PRIMARYBUFFER) return DSERR_INVALIDPARAM;
  if (!desc->lpwfxFormat) return DSERR_INVALIDPARAM;
  const WAVEFORMATEX_ format = *desc->lpwfxFormat;
  if ((flags & DSBCAPS_CTRL3D) && (format.nChannels != 1 || (flags & DSBCAPS_CTRLPAN)))
    return DSERR_INVALIDPARAM;
  const ALenum alFormat = AlFormatOf(format);
  if (alFormat == AL_NONE) return DSERR_INVALIDPARAM;
  if (desc->dwBufferBytes < kMinBufferBytes || desc->dwBufferBytes > kMaxBufferBytes)
    return DSERR_INVALIDPARAM;
  std::shared_ptr<SampleData> data;
  try {
    data = std::make_shared<SampleData>(al_, format, alFormat, desc->dwBufferBytes);
  } catch (const std::bad_alloc&) {
    return DSERR_OUTOFMEMORY;
  }
  auto* buffer = new (std::nothrow) SoundBuffer(std::move(data), flags);
  if (!buffer) return DSERR_OUTOFMEMORY;
  if (!buffer->Valid()) {
    buffer->Release();
    return DSERR_OUTOFMEMORY;
  }
  *out = buffer;
  return S_OK_;
}

HRESULT_ SoundDevice::DuplicateSoundBuffer(SoundBuffer* source, SoundBuffer** out) {
  *out = nullptr;
  if (!source || source->Al() != al_) return DSERR_INVALIDPARAM;
  auto* buffer = new (std::nothrow) SoundBuffer(source->Data(), source->Flags());
  if (!buffer) return DSERR_OUTOFMEMORY;
  if (!buffer->Valid()) {
    buffer->Release();
    return DSERR_OUTOFMEMORY;
  }
  // A duplicate starts stopped at position 0 with the source's volume, pan and frequency.
  buffer->CopySettingsFrom(*source);
  *out = buffer;
  return S_OK_;
}

// ---------------------------------------------------------------- SoundBuffer

SoundBuffer::SoundBuffer(std::shared_ptr<SampleData> data, std::uint32_t flags)
    : data_(std::move(data)), flags_(flags) {
  const AlContext& al = *data_->Al();
  al.MakeCurrent();
  alGetError();
  alGenSources(1, &source_);
  if (alGetError() != AL_NO_ERROR) {
    source_ = 0;
    return;
  }
  // DirectSound buffers are not placed in space: no distance attenuation, centred unless panned.
  alSourcei(source_, AL_SOURCE_RELATIVE, AL_TRUE);
  alSourcef(source_, AL_ROLLOFF_FACTOR, 0.0f);
  alSource3f(source_, AL_POSITION, 0.0f, 0.0f, 0.0f);
  // Stereo plays straight to the two output channels, as DirectSound plays it, unless it is to be
  // panned, which needs OpenAL's panner.
  if (data_->Format().nChannels == 2 && al.HasDirectChannels() && !(flags_ & DSBCAPS_CTRLPAN))
    alSourcei(source_, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
}

SoundBuffer::~SoundBuffer() {
  tag_ = 0;
  if (source_) {
    data_->Al()->MakeCurrent();
    alSourceStop(source_);
    alSourcei(source_, AL_BUFFER, 0);
    alDeleteSources(1, &source_);
  }
  if (attached_) data_->Detach(attached_);
}

SoundBuffer* SoundBuffer::FromHandle(Handle h) {
  auto* b = reinterpret_cast<SoundBuffer*>(h);  // NOLINT(performance-no-int-to-ptr)
  return b && b->tag_ == kTag ? b : nullptr;
}

std::uint32_t SoundBuffer::Release() {
  if (refs_ == 0) return 0;
  if (--refs_ == 0) {
    delete this;
    return 0;
  }
  return refs_;
}

void SoundBuffer::CopySettingsFrom(const SoundBuffer& other) {
  volume_ = other.volume_;
  pan_ = other.pan_;
  frequency_ = other.frequency_;
  data_->Al()->MakeCurrent();
  ApplyGain();
  ApplyPitch();
  ApplyPan();
}

void SoundBuffer::ApplyGain() {
  const float gain = volume_ <= DSBVOLUME_MIN ? 0.0f : static_cast<float>(std::pow(10.0, volume_ / 2000.0));
  alSourcef(source_, AL_GAIN, gain);
}

void SoundBuffer::ApplyPitch() {
  const double rate = data_->Format().nSamplesPerSec;
  const double f = frequency_ == DSBFREQUENCY_ORIGINAL ? rate : frequency_;
  alSourcef(source_, AL_PITCH, static_cast<float>(f / rate));
}

void SoundBuffer::ApplyPan() {
  // Pan moves the sound along the front half circle, linearly in angle: 0 is straight ahead,
  // +-10000 fully right or left. A mono buffer is one point; a stereo buffer turns both of its
  // channel directions until they meet at the side.
  constexpr float kHalfPi = std::numbers::pi_v<float> / 2.0f;
  constexpr float kSixth = std::numbers::pi_v<float> / 6.0f;
  const float t = static_cast<float>(pan_) / static_cast<float>(DSBPAN_RIGHT);
  if (data_->Format().nChannels == 1) {
    if (pan_ == 0) {
      alSource3f(source_, AL_POSITION, 0.0f, 0.0f, 0.0f);
    } else {
      const float a = t * kHalfPi;
      alSource3f(source_, AL_POSITION, std::sin(a), 0.0f, -std::cos(a));
    }
  } else if ((flags_ & DSBCAPS_CTRLPAN) && data_->Al()->HasStereoAngles()) {
    // Angles count counter-clockwise: left is positive.
    const float side = t >= 0.0f ? -kHalfPi : kHalfPi;
    const float u = std::fabs(t);
    const float angles[2] = {kSixth + u * (side - kSixth), -kSixth + u * (side + kSixth)};
    alSourcefv(source_, AL_STEREO_ANGLES, angles);
  }
}

HRESULT_ SoundBuffer::SetVolume(std::int32_t volume) {
  if (!(flags_ & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
  if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
  volume_ = volume;
  data_->Al()->MakeCurrent();
  ApplyGain();
  return S_OK_;
}

HRESULT_ SoundBuffer::SetPan(std::int32_t pan) {
  if (!(flags_ & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
  if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
  pan_ = pan;
  data_->Al()->MakeCurrent();
  ApplyPan();
  return S_OK_;
}

HRESULT_ SoundBuffer::SetFrequency(std::uint32_t frequency) {
  if (!(flags_ & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
  if (frequency != DSBFREQUENCY_ORIGINAL && (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX))
    return DSERR_INVALIDPARAM;
  frequency_ = frequency;
  data_->Al()->MakeCurrent();
  ApplyPitch();
  return S_OK_;
}

void SoundBuffer::SyncData(ALint state) {
  const ALuint want = data_->Current();
  if (want == 0 || want == attached_) return;
  ALint offset = -1;
  if (attached_ && (state == AL_PLAYING || state == AL_PAUSED))
    alGetSourcei(source_, AL_BYTE_OFFSET, &offset);
  if (state == AL_PLAYING || state == AL_PAUSED) alSourceStop(source_);
  alSourcei(source_, AL_BUFFER, static_cast<ALint>(want));
  data_->Attach(want);
  if (attached_) data_->Detach(attached_);
  attached_ = want;
  if (state == AL_PLAYING) {
    if (offset > 0) alSourcei(source_, AL_BYTE_OFFSET, offset);
    alSourcePlay(source_);
  } else if (state == AL_PAUSED && pendingOffset_ < 0 && offset >= 0) {
    pendingOffset_ = offset;
  }
}

HRESULT_ SoundBuffer::SetCurrentPosition(std::uint32_t position) {
  const std::uint32_t size = data_->Size();
  if (position >= size) return DSERR_INVALIDPARAM;
  const std::uint32_t block = data_->Format().nBlockAlign;
  const std::uint32_t lastFrame = (size / block - 1) * block;
  position = std::min(position - position % block, lastFrame);
  data_->Al()->MakeCurrent();
  ALint state = AL_INITIAL;
  alGetSourcei(source_, AL_SOURCE_STATE, &state);
  if (attached_ && (state == AL_PLAYING || state == AL_PAUSED)) {
    alSourcei(source_, AL_BYTE_OFFSET, static_cast<ALint>(position));
    pendingOffset_ = -1;
  } else {
    pendingOffset_ = position;
  }
  return S_OK_;
}

HRESULT_ SoundBuffer::Play(std::uint32_t flags) {
  data_->Al()->MakeCurrent();
  ALint state = AL_INITIAL;
  alGetSourcei(source_, AL_SOURCE_STATE, &state);
  SyncData(state);
  if (!attached_) return DSERR_OUTOFMEMORY;  // the data could not be uploaded
  alSourcei(source_, AL_LOOPING, (flags & DSBPLAY_LOOPING) ? AL_TRUE : AL_FALSE);
  // A playing buffer keeps playing from where it is; only the looping flag changes.
  if (state == AL_PLAYING) return S_OK_;
  if (pendingOffset_ >= 0) {
    alSourcei(source_, AL_BYTE_OFFSET, static_cast<ALint>(pendingOffset_));
    pendingOffset_ = -1;
  }
  alSourcePlay(source_);
  return S_OK_;
}

HRESULT_ SoundBuffer::Stop() {
  data_->Al()->MakeCurrent();
  ALint state = AL_INITIAL;
  alGetSourcei(source_, AL_SOURCE_STATE, &state);
  // Pausing keeps the position, as a stopped DirectSound buffer does.
  if (state == AL_PLAYING) alSourcePause(source_);
  return S_OK_;
}

HRESULT_ SoundBuffer::Lock(std::uint32_t offset, std::uint32_t count, void** part, std::uint32_t* partBytes) {
  const std::uint32_t size = data_->Size();
  if (offset >= size || count == 0 || count > size) return DSERR_INVALIDPARAM;
  *part = data_->Bytes() + offset;
  *partBytes = std::min(count, size - offset);
  return S_OK_;
}

void SoundBuffer::Unlock(bool changed) {
  if (changed) data_->MarkChanged();
}

}  // namespace quillon::sound
