// Textures, surfaces and volumes, and the reference counting of every device object. Buffers are in
// d3d_buffers.cpp, shader objects in d3d_shaders.cpp.
#include <cstdio>
#include <cstring>

#include "d3d/d3d_device.h"

namespace quillon::d3d {

// ---------------------------------------------------------------- reference counting
std::uint32_t Object::Release() {
  if (refs_ == 0) return 0;
  const std::uint32_t left = --refs_;
  if (left == 0 && binds_ == 0) delete this;
  return left;
}

void Object::Unbind() {
  if (binds_ == 0) return;
  if (--binds_ == 0 && refs_ == 0) delete this;
}

Resource::Resource(Kind kind, Device* device) : Object(kind), device_(device) { device_->Bind(); }

Resource::~Resource() { device_->Unbind(); }

namespace {

bool RectInside(const RECT_& r, std::uint32_t w, std::uint32_t h) {
  return r.left >= 0 && r.top >= 0 && r.left <= r.right && r.top <= r.bottom &&
         static_cast<std::uint32_t>(r.right) <= w && static_cast<std::uint32_t>(r.bottom) <= h;
}

bool BoxInside(const D3DBOX& b, std::uint32_t w, std::uint32_t h, std::uint32_t d) {
  return b.Left <= b.Right && b.Top <= b.Bottom && b.Front <= b.Back && b.Right <= w && b.Bottom <= h &&
         b.Back <= d;
}

// Compressed rectangles must fall on block edges.
bool BlockAligned(const FormatInfo& f, const RECT_& r, std::uint32_t w, std::uint32_t h) {
  if (!f.compressed) return true;
  auto edge = [](std::int32_t v, std::uint32_t size) {
    return v % 4 == 0 || static_cast<std::uint32_t>(v) == size;
  };
  return r.left % 4 == 0 && r.top % 4 == 0 && edge(r.right, w) && edge(r.bottom, h);
}

std::uint32_t MipCount(std::uint32_t w, std::uint32_t h, std::uint32_t d = 1) {
  std::uint32_t n = 1;
  while (w > 1 || h > 1 || d > 1) {
    w = std::max(1u, w / 2);
    h = std::max(1u, h / 2);
    d = std::max(1u, d / 2);
    ++n;
  }
  return n;
}

void SetSwizzle(GLenum target, const FormatInfo& f) {
  glTexParameteriv(target, GL_TEXTURE_SWIZZLE_RGBA, f.swizzle);
}

// One allocation for the whole chain where the implementation has it.
bool HasTextureStorage() {
  static const bool has = epoxy_gl_version() >= 42 || epoxy_has_gl_extension("GL_ARB_texture_storage");
  return has;
}

// Between the caller's bytes and locked memory: without a rectangle one block, at most what the
// memory holds from bits on; with one, rows packed on the caller's side (block formats have fewer
// memory rows than pixel rows, so rows past the end are left).
void CopyLocked(std::uint32_t width, std::uint32_t pitch, std::uint8_t* bits, std::size_t available,
                const RECT_* rect, std::uint32_t byteCount, std::uint8_t* out, const std::uint8_t* in) {
  if (!rect) {
    const std::size_t n = std::min<std::size_t>(byteCount, available);
    if (in) std::memcpy(bits, in, n);
    if (out) std::memcpy(out, bits, n);
    return;
  }
  const std::uint32_t bpp = width ? pitch / width : 0;
  const auto rows = static_cast<std::uint32_t>(rect->bottom - rect->top);
  const std::size_t rowBytes = static_cast<std::size_t>(rect->right - rect->left) * bpp;
  for (std::uint32_t i = 0; i < rows; ++i) {
    const std::size_t at = static_cast<std::size_t>(i) * pitch;
    if (at + rowBytes > available) break;
    if (in) std::memcpy(bits + at, in + i * rowBytes, rowBytes);
    if (out) std::memcpy(out + i * rowBytes, bits + at, rowBytes);
  }
}

}  // namespace

// ---------------------------------------------------------------- surfaces
Surface::Surface(Device* device, Texture* container, std::uint32_t level)
    : Resource(Kind::Surface, device),
      container_(container),
      level_(level),
      format_(container->format()),
      width_(container->LevelWidth(level)),
      height_(container->LevelHeight(level)),
      usage_(container->usage()),
      pool_(container->pool()) {
  refs_ = 0;
}

Surface::Surface(Device* device, const FormatInfo* format, std::uint32_t width, std::uint32_t height,
                 std::uint32_t usage, std::int32_t pool, std::uint32_t samples)
    : Resource(Kind::Surface, device),
      format_(format),
      width_(width),
      height_(height),
      usage_(usage),
      pool_(pool) {
  if (isRenderTarget() || isDepthStencil()) {
    device_->MakeCurrent();
    AllocateRenderbuffer(width, height, samples);
  } else {
    memory_.assign(static_cast<std::size_t>(RowPitch(*format, width)) * RowCount(*format, height), 0);
  }
}

Surface::~Surface() {
  device_->ForgetSurface(this);
  if (rbo_ || twin_) {
    device_->MakeCurrent();
    if (rbo_) glDeleteRenderbuffers(1, &rbo_);
    if (twin_) glDeleteRenderbuffers(1, &twin_);
  }
}

bool Surface::AllocateRenderbuffer(std::uint32_t width, std::uint32_t height, std::uint32_t samples) {
  width_ = width;
  height_ = height;
  samples_ = samples;
  if (twin_) {
    glDeleteRenderbuffers(1, &twin_);
    twin_ = 0;
  }
  if (!rbo_) glGenRenderbuffers(1, &rbo_);
  glBindRenderbuffer(GL_RENDERBUFFER, rbo_);
  while (glGetError() != GL_NO_ERROR) {
  }
  if (samples > 1)
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, static_cast<GLsizei>(samples), format_->internalFormat,
                                     static_cast<GLsizei>(width), static_cast<GLsizei>(height));
  else
    glRenderbufferStorage(GL_RENDERBUFFER, format_->internalFormat, static_cast<GLsizei>(width),
                          static_cast<GLsizei>(height));
  return glGetError() == GL_NO_ERROR;
}

GLuint Surface::SingleSampleTwin() {
  if (samples_ <= 1) return rbo_;
  if (!twin_) {
    glGenRenderbuffers(1, &twin_);
    glBindRenderbuffer(GL_RENDERBUFFER, twin_);
    glRenderbufferStorage(GL_RENDERBUFFER, format_->internalFormat, static_cast<GLsizei>(width_),
                          static_cast<GLsizei>(height_));
  }
  return twin_;
}

std::uint32_t Surface::AddRef() { return container_ ? container_->AddRef() : Object::AddRef(); }
std::uint32_t Surface::Release() { return container_ ? container_->Release() : Object::Release(); }
void Surface::Bind() {
  if (container_)
    container_->Bind();
  else
    Object::Bind();
}
void Surface::Unbind() {
  if (container_)
    container_->Unbind();
  else
    Object::Unbind();
}

std::uint8_t* Surface::memory() {
  if (container_) return container_->LevelMemory(level_);
  return memory_.empty() ? nullptr : memory_.data();
}

HRESULT_ Surface::GetDesc(D3DSURFACE_DESC* d) const {
  if (!d) return D3DERR_INVALIDCALL;
  d->Format = format_->d3d;
  d->Type = D3DRTYPE_SURFACE;
  d->Usage = usage_;
  d->Pool = pool_;
  d->MultiSampleType = samples_ > 1 ? static_cast<std::int32_t>(samples_) : 0;
  d->MultiSampleQuality = 0;
  d->Width = width_;
  d->Height = height_;
  return D3D_OK;
}

HRESULT_ Surface::LockRect(std::uint32_t* pitch, std::uint8_t** bits, const RECT_* rect, std::uint32_t flags,
                           std::size_t* available) {
  if (container_) return container_->LockRect(level_, pitch, bits, rect, flags, available);
  if (!pitch || !bits || memory_.empty() || locked_) return D3DERR_INVALIDCALL;
  RECT_ r = rect ? *rect : RECT_{0, 0, static_cast<std::int32_t>(width_), static_cast<std::int32_t>(height_)};
  if (!RectInside(r, width_, height_) || !BlockAligned(*format_, r, width_, height_))
    return D3DERR_INVALIDCALL;
  const std::uint32_t p = RowPitch(*format_, width_);
  const std::uint32_t row =
      format_->compressed ? static_cast<std::uint32_t>(r.top) / 4 : static_cast<std::uint32_t>(r.top);
  const std::uint32_t col =
      format_->compressed ? static_cast<std::uint32_t>(r.left) / 4 : static_cast<std::uint32_t>(r.left);
  *pitch = p;
  *bits = memory_.data() + static_cast<std::size_t>(row) * p +
          static_cast<std::size_t>(col) * format_->bytesPerPixel;
  if (available) *available = memory_.size() - static_cast<std::size_t>(*bits - memory_.data());
  locked_ = true;
  return D3D_OK;
}

HRESULT_ Surface::UnlockRect() {
  if (container_) return container_->UnlockRect(level_);
  if (!locked_) return D3DERR_INVALIDCALL;
  locked_ = false;
  return D3D_OK;
}

std::int32_t Surface::CopyData(const RECT_* rect, std::uint32_t byteCount, std::uint8_t* out,
                               const std::uint8_t* in) {
  if (container_) return container_->CopyData(level_, rect, byteCount, out, in);
  std::uint32_t pitch = 0;
  std::uint8_t* bits = nullptr;
  std::size_t available = 0;
  if (LockRect(&pitch, &bits, rect, 0, &available) < 0) return 0;
  CopyLocked(width_, pitch, bits, available, rect, byteCount, out, in);
  UnlockRect();
  return 1;
}

// ---------------------------------------------------------------- textures
Texture::Texture(Device* device, const FormatInfo* format, std::uint32_t width, std::uint32_t height,
                 std::uint32_t levels, std::uint32_t usage, std::int32_t pool)
    : Resource(Kind::Texture, device),
      format_(format),
      width_(width),
      height_(height),
      usage_(usage),
      pool_(pool) {
  const std::uint32_t full = MipCount(width, height);
  glLevels_ = (levels == 0 || levels > full) ? full : levels;
  levels_ = (usage & D3DUSAGE_AUTOGENMIPMAP) ? 1 : glLevels_;
  if (usage & D3DUSAGE_AUTOGENMIPMAP) glLevels_ = full;
}

Texture::~Texture() {
  surfaces_.clear();
  if (name_) {
    device_->MakeCurrent();
    device_->ForgetTexture(name_);
    glDeleteTextures(1, &name_);
  }
}

bool Texture::Create() {
  const bool renderTarget = (usage_ & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) != 0;
  const bool inMemoryOnly = pool_ == D3DPOOL_SYSTEMMEM || pool_ == D3DPOOL_SCRATCH;
  lockable_ = !renderTarget;
  // Compressed levels are not read back: the copy that was written is the one that is kept.
  keepMemory_ = format_->compressed || inMemoryOnly;
  store_.resize(levels_);
  locks_.resize(levels_);
  surfaces_.resize(levels_);
  if (inMemoryOnly) return true;
  device_->MakeCurrent();
  while (glGetError() != GL_NO_ERROR) {
  }
  glGenTextures(1, &name_);
  device_->BindForUpload(GL_TEXTURE_2D, name_);
  // Storage without texels: the levels are about to be written, and those that are not get their
  // zeros when the texture is first sampled.
  if (HasTextureStorage()) {
    glTexStorage2D(GL_TEXTURE_2D, static_cast<GLsizei>(glLevels_), format_->internalFormat,
                   static_cast<GLsizei>(width_), static_cast<GLsizei>(height_));
  } else {
    for (std::uint32_t l = 0; l < glLevels_; ++l) {
      const auto w = static_cast<GLsizei>(LevelWidth(l)), h = static_cast<GLsizei>(LevelHeight(l));
      if (format_->compressed)
        glCompressedTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(l), format_->internalFormat, w, h, 0,
                               static_cast<GLsizei>(LevelBytes(std::min(l, levels_ - 1))), nullptr);
      else
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(l), static_cast<GLint>(format_->internalFormat), w, h,
                     0, format_->format, format_->type, nullptr);
    }
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(glLevels_ - 1));
  SetSwizzle(GL_TEXTURE_2D, *format_);
  if (renderTarget) {
    for (std::uint32_t l = 0; l < levels_; ++l) store_[l].glRows = LevelHeight(l);
  } else {
    incomplete_ = true;
    mipsBehind_ = (usage_ & D3DUSAGE_AUTOGENMIPMAP) != 0;
  }
  return glGetError() == GL_NO_ERROR;
}

std::size_t Texture::LevelBytes(std::uint32_t level) const {
  return static_cast<std::size_t>(RowPitch(*format_, LevelWidth(level))) *
         RowCount(*format_, LevelHeight(level));
}

bool Texture::GlWhole(std::uint32_t level) const {
  const Level& l = store_[level];
  if (!name_) return true;
  return l.memory ? !l.glBehind : l.glRows >= LevelHeight(level);
}

// A copy in memory of what the level holds: zeros for a level never written, otherwise what
// OpenGL has, with zeros below the rows it was given.
bool Texture::Materialize(std::uint32_t level) {
  Level& l = store_[level];
  if (l.memory) return true;
  const std::size_t size = LevelBytes(level);
  if (!name_ || l.glRows == 0 || format_->compressed) {
    l.memory.reset(static_cast<std::uint8_t*>(std::calloc(size, 1)));
    if (!l.memory) return false;
    l.glBehind = name_ != 0;
  } else {
    l.memory.reset(static_cast<std::uint8_t*>(std::malloc(size)));
    if (!l.memory) return false;
    ReadWhole(level, l.memory.get());
    const std::size_t held = static_cast<std::size_t>(l.glRows) * RowPitch(*format_, LevelWidth(level));
    l.glBehind = held < size;
    if (l.glBehind) std::memset(l.memory.get() + held, 0, size - held);
  }
  if (l.glBehind) incomplete_ = true;
  return true;
}

void Texture::CompleteLevel(std::uint32_t level) {
  Level& l = store_[level];
  if (!name_ || GlWhole(level)) return;
  if (!l.memory && keepMemory_ && !Materialize(level)) return;
  if (l.memory) {
    SendWhole(level, l.memory.get());
    l.glBehind = false;
    return;
  }
  // The zeros below the rows written so far, a band at a time.
  const std::uint32_t w = LevelWidth(level), h = LevelHeight(level);
  const std::size_t pitch = RowPitch(*format_, w);
  const auto band =
      static_cast<std::uint32_t>(std::clamp<std::size_t>((std::size_t{1} << 20) / pitch, 1, h - l.glRows));
  const std::unique_ptr<std::uint8_t, FreeBytes> zeros(
      static_cast<std::uint8_t*>(std::calloc(band * pitch, 1)));
  if (!zeros) return;
  for (std::uint32_t y = l.glRows; y < h; y += band) {
    const RECT_ rows{0, static_cast<std::int32_t>(y), static_cast<std::int32_t>(w),
                     static_cast<std::int32_t>(std::min(h, y + band))};
    SendRows(level, rows, zeros.get(), w);
  }
  l.glRows = h;
}

void Texture::CompleteAll() {
  bool whole = true;
  for (std::uint32_t l = 0; l < levels_; ++l) {
    CompleteLevel(l);
    whole = whole && GlWhole(l);
  }
  if (mipsBehind_ && GlWhole(0)) {
    device_->MakeCurrent();
    device_->BindForUpload(GL_TEXTURE_2D, name_);
    glGenerateMipmap(GL_TEXTURE_2D);
    mipsBehind_ = false;
  }
  incomplete_ = !whole || mipsBehind_;
}

void Texture::SendRows(std::uint32_t level, const RECT_& r, const std::uint8_t* rows,
                       std::uint32_t rowTexels) {
  device_->MakeCurrent();
  device_->BindForUpload(GL_TEXTURE_2D, name_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(rowTexels));
  glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), r.left, r.top, r.right - r.left, r.bottom - r.top,
                  format_->format, format_->type, rows);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

void Texture::SendWhole(std::uint32_t level, const std::uint8_t* bytes) {
  device_->MakeCurrent();
  device_->BindForUpload(GL_TEXTURE_2D, name_);
  const auto w = static_cast<GLsizei>(LevelWidth(level)), h = static_cast<GLsizei>(LevelHeight(level));
  if (format_->compressed) {
    glCompressedTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), 0, 0, w, h, format_->internalFormat,
                              static_cast<GLsizei>(LevelBytes(level)), bytes);
  } else {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), 0, 0, w, h, format_->format, format_->type,
                    bytes);
  }
}

void Texture::ReadWhole(std::uint32_t level, std::uint8_t* bytes) {
  device_->MakeCurrent();
  device_->BindForUpload(GL_TEXTURE_2D, name_);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glGetTexImage(GL_TEXTURE_2D, static_cast<GLint>(level), format_->format, format_->type, bytes);
}

bool Texture::ReadRect(std::uint32_t level, const RECT_& r, std::size_t byteCount, std::uint8_t* rows) {
  static const bool has = epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_get_texture_sub_image");
  if (!has || !name_ || format_->compressed) return false;
  device_->MakeCurrent();
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glGetTextureSubImage(name_, static_cast<GLint>(level), r.left, r.top, 0, r.right - r.left, r.bottom - r.top,
                       1, format_->format, format_->type, static_cast<GLsizei>(byteCount), rows);
  return true;
}

void Texture::SendFromMemory(std::uint32_t level, const RECT_& r) {
  Level& l = store_[level];
  if (!name_ || !l.memory) return;
  if (r.right == r.left || r.bottom == r.top) return;
  if (l.glBehind || format_->compressed) {
    SendWhole(level, l.memory.get());
    l.glBehind = false;
    return;
  }
  const std::uint32_t w = LevelWidth(level);
  const std::size_t first = static_cast<std::size_t>(r.top) * RowPitch(*format_, w) +
                            static_cast<std::size_t>(r.left) * format_->bytesPerPixel;
  SendRows(level, r, l.memory.get() + first, w);
}

void Texture::AfterWrite(std::uint32_t level) {
  if (!(usage_ & D3DUSAGE_AUTOGENMIPMAP) || level != 0 || !name_) return;
  if (!GlWhole(0)) {
    mipsBehind_ = incomplete_ = true;
    return;
  }
  device_->MakeCurrent();
  device_->BindForUpload(GL_TEXTURE_2D, name_);
  glGenerateMipmap(GL_TEXTURE_2D);
  mipsBehind_ = false;
}

std::uint8_t* Texture::LevelMemory(std::uint32_t level) {
  if (level >= levels_ || !lockable_ || !Materialize(level)) return nullptr;
  return store_[level].memory.get();
}

HRESULT_ Texture::GetLevelDesc(std::uint32_t level, D3DSURFACE_DESC* d) const {
  if (!d || level >= levels_) return D3DERR_INVALIDCALL;
  d->Format = format_->d3d;
  d->Type = D3DRTYPE_SURFACE;
  d->Usage = usage_;
  d->Pool = pool_;
  d->MultiSampleType = 0;
  d->MultiSampleQuality = 0;
  d->Width = LevelWidth(level);
  d->Height = LevelHeight(level);
  return D3D_OK;
}

HRESULT_ Texture::GetSurfaceLevel(std::uint32_t level, Handle* out) {
  if (!out || level >= levels_) return D3DERR_INVALIDCALL;
  if (!surfaces_[level]) surfaces_[level] = std::make_unique<Surface>(device_, this, level);
  AddRef();
  *out = ToHandle(surfaces_[level].get());
  return D3D_OK;
}

void Texture::GenerateMipSubLevels() {
  if (!name_ || glLevels_ < 2) return;
  CompleteLevel(0);
  // The lower levels still read as what was last written into them, whatever the filter makes.
  for (std::uint32_t l = 1; l < levels_; ++l) {
    if (!lockable_ || !Materialize(l)) continue;
    store_[l].glBehind = false;
  }
  device_->MakeCurrent();
  device_->BindForUpload(GL_TEXTURE_2D, name_);
  glGenerateMipmap(GL_TEXTURE_2D);
  mipsBehind_ = false;
}

HRESULT_ Texture::LockRect(std::uint32_t level, std::uint32_t* pitch, std::uint8_t** bits, const RECT_* rect,
                           std::uint32_t flags, std::size_t* available) {
  if (!pitch || !bits || level >= levels_ || !lockable_ || locks_[level].locked) return D3DERR_INVALIDCALL;
  const std::uint32_t w = LevelWidth(level), h = LevelHeight(level);
  RECT_ r = rect ? *rect : RECT_{0, 0, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h)};
  if (!RectInside(r, w, h) || !BlockAligned(*format_, r, w, h)) return D3DERR_INVALIDCALL;
  if (!Materialize(level)) return E_OUTOFMEMORY_;
  std::uint8_t* base = store_[level].memory.get();
  const std::uint32_t p = RowPitch(*format_, w);
  const std::uint32_t row =
      format_->compressed ? static_cast<std::uint32_t>(r.top) / 4 : static_cast<std::uint32_t>(r.top);
  const std::uint32_t col =
      format_->compressed ? static_cast<std::uint32_t>(r.left) / 4 : static_cast<std::uint32_t>(r.left);
  *pitch = p;
  *bits = base + static_cast<std::size_t>(row) * p + static_cast<std::size_t>(col) * format_->bytesPerPixel;
  if (available) *available = LevelBytes(level) - static_cast<std::size_t>(*bits - base);
  locks_[level] = {true, (flags & D3DLOCK_READONLY) != 0, r};
  return D3D_OK;
}

HRESULT_ Texture::UnlockRect(std::uint32_t level) {
  if (level >= levels_ || !locks_[level].locked) return D3DERR_INVALIDCALL;
  LockState lock = locks_[level];
  locks_[level].locked = false;
  if (lock.readOnly || !name_) return D3D_OK;
  const RECT_& r = lock.rect;
  if (r.right == r.left || r.bottom == r.top) return D3D_OK;
  SendFromMemory(level, r);
  AfterWrite(level);
  return D3D_OK;
}

std::int32_t Texture::CopyData(std::uint32_t level, const RECT_* rect, std::uint32_t byteCount,
                               std::uint8_t* out, const std::uint8_t* in) {
  if (level >= levels_ || !lockable_ || locks_[level].locked) return 0;
  const std::uint32_t w = LevelWidth(level), h = LevelHeight(level);
  const RECT_ r = rect ? *rect : RECT_{0, 0, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h)};
  if (!RectInside(r, w, h) || !BlockAligned(*format_, r, w, h)) return 0;
  // An empty rectangle or block moves nothing and changes nothing.
  if (r.right == r.left || r.bottom == r.top || (!rect && byteCount == 0)) return 1;
  Level& l = store_[level];
  const std::size_t size = LevelBytes(level);
  if (!keepMemory_) {
    // The common cases go straight between the caller and OpenGL, with no copy kept.
    if (!rect && in && byteCount >= size) {
      l.memory.reset();
      l.glBehind = false;
      SendWhole(level, in);
      l.glRows = h;
      AfterWrite(level);
      return 1;
    }
    if (!rect && out && byteCount >= size && !l.memory) {
      const std::size_t held = static_cast<std::size_t>(l.glRows) * RowPitch(*format_, w);
      if (held > 0) ReadWhole(level, out);
      if (held < size) std::memset(out + held, 0, size - held);
      return 1;
    }
    // A rectangle of a level that OpenGL holds whole is read from there, so that reading a large
    // level a band at a time never makes a copy of all of it.
    if (rect && out && !l.memory && l.glRows == h) {
      const std::size_t rectBytes = static_cast<std::size_t>(r.right - r.left) * format_->bytesPerPixel *
                                    static_cast<std::size_t>(r.bottom - r.top);
      if (ReadRect(level, r, rectBytes, out)) return 1;
    }
    if (rect && in && !l.memory) {
      // Whole rows just below those written so far extend them; anything else needs the zeros
      // below in OpenGL first.
      const bool extends = l.glRows < h && r.left == 0 && static_cast<std::uint32_t>(r.right) == w &&
                           static_cast<std::uint32_t>(r.top) == l.glRows;
      if (!extends) CompleteLevel(level);
      SendRows(level, r, in, static_cast<std::uint32_t>(r.right - r.left));
      if (extends) l.glRows = static_cast<std::uint32_t>(r.bottom);
      AfterWrite(level);
      return 1;
    }
  }
  std::uint32_t pitch = 0;
  std::uint8_t* bits = nullptr;
  std::size_t available = 0;
  if (LockRect(level, &pitch, &bits, rect, D3DLOCK_READONLY, &available) < 0) return 0;
  locks_[level].locked = false;
  CopyLocked(w, pitch, bits, available, rect, byteCount, out, in);
  if (in) {
    SendFromMemory(level, r);
    AfterWrite(level);
  }
  return 1;
}

void Texture::UploadLevel(std::uint32_t level) {
  if (!name_ || level >= levels_ || !store_[level].memory) return;
  SendWhole(level, store_[level].memory.get());
  store_[level].glBehind = false;
  AfterWrite(level);
}

// ---------------------------------------------------------------- volumes
Volume::Volume(Device* device, VolumeTexture* container, std::uint32_t level)
    : Resource(Kind::Volume, device), container_(container), level_(level) {
  refs_ = 0;
}
std::uint32_t Volume::AddRef() { return container_->AddRef(); }
std::uint32_t Volume::Release() { return container_->Release(); }
void Volume::Bind() { container_->Bind(); }
void Volume::Unbind() { container_->Unbind(); }
HRESULT_ Volume::GetDesc(D3DVOLUME_DESC* d) const { return container_->GetLevelDesc(level_, d); }
HRESULT_ Volume::LockBox(std::uint32_t* rowPitch, std::uint32_t* slicePitch, std::uint8_t** bits,
                         const D3DBOX* box, std::uint32_t flags, std::size_t* available) {
  return container_->LockBox(level_, rowPitch, slicePitch, bits, box, flags, available);
}
HRESULT_ Volume::UnlockBox() { return container_->UnlockBox(level_); }

VolumeTexture::VolumeTexture(Device* device, const FormatInfo* format, std::uint32_t width,
                             std::uint32_t height, std::uint32_t depth, std::uint32_t levels,
                             std::uint32_t usage, std::int32_t pool)
    : Resource(Kind::VolumeTexture, device),
      format_(format),
      width_(width),
      height_(height),
      depth_(depth),
      usage_(usage),
      pool_(pool) {
  const std::uint32_t full = MipCount(width, height, depth);
  levels_ = (levels == 0 || levels > full) ? full : levels;
}

VolumeTexture::~VolumeTexture() {
  volumes_.clear();
  if (name_) {
    device_->MakeCurrent();
    device_->ForgetTexture(name_);
    glDeleteTextures(1, &name_);
  }
}

bool VolumeTexture::Create() {
  memory_.resize(levels_);
  for (std::uint32_t l = 0; l < levels_; ++l)
    memory_[l].assign(
        static_cast<std::size_t>(RowPitch(*format_, LevelWidth(l))) * LevelHeight(l) * LevelDepth(l), 0);
  locks_.resize(levels_);
  volumes_.resize(levels_);
  if (pool_ == D3DPOOL_SYSTEMMEM || pool_ == D3DPOOL_SCRATCH) return true;
  device_->MakeCurrent();
  while (glGetError() != GL_NO_ERROR) {
  }
  glGenTextures(1, &name_);
  device_->BindForUpload(GL_TEXTURE_3D, name_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  for (std::uint32_t l = 0; l < levels_; ++l)
    glTexImage3D(GL_TEXTURE_3D, static_cast<GLint>(l), static_cast<GLint>(format_->internalFormat),
                 static_cast<GLsizei>(LevelWidth(l)), static_cast<GLsizei>(LevelHeight(l)),
                 static_cast<GLsizei>(LevelDepth(l)), 0, format_->format, format_->type, memory_[l].data());
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_BASE_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels_ - 1));
  SetSwizzle(GL_TEXTURE_3D, *format_);
  return glGetError() == GL_NO_ERROR;
}

HRESULT_ VolumeTexture::GetVolumeLevel(std::uint32_t level, Handle* out) {
  if (!out || level >= levels_) return D3DERR_INVALIDCALL;
  if (!volumes_[level]) volumes_[level] = std::make_unique<Volume>(device_, this, level);
  AddRef();
  *out = ToHandle(volumes_[level].get());
  return D3D_OK;
}

void VolumeTexture::GenerateMipSubLevels() {
  if (!name_ || levels_ < 2) return;
  device_->MakeCurrent();
  device_->BindForUpload(GL_TEXTURE_3D, name_);
  glGenerateMipmap(GL_TEXTURE_3D);
}

HRESULT_ VolumeTexture::GetLevelDesc(std::uint32_t level, D3DVOLUME_DESC* d) const {
  if (!d || level >= levels_) return D3DERR_INVALIDCALL;
  d->Format = format_->d3d;
  d->Type = D3DRTYPE_VOLUME;
  d->Usage = usage_;
  d->Pool = pool_;
  d->Width = LevelWidth(level);
  d->Height = LevelHeight(level);
  d->Depth = LevelDepth(level);
  return D3D_OK;
}

HRESULT_ VolumeTexture::LockBox(std::uint32_t level, std::uint32_t* rowPitch, std::uint32_t* slicePitch,
                                std::uint8_t** bits, const D3DBOX* box, std::uint32_t flags,
                                std::size_t* available) {
  if (!rowPitch || !slicePitch || !bits || level >= levels_ || locks_[level].locked)
    return D3DERR_INVALIDCALL;
  const std::uint32_t w = LevelWidth(level), h = LevelHeight(level), d = LevelDepth(level);
  D3DBOX b = box ? *box : D3DBOX{0, 0, w, h, 0, d};
  if (!BoxInside(b, w, h, d)) return D3DERR_INVALIDCALL;
  const std::uint32_t rp = RowPitch(*format_, w), sp = rp * h;
  *rowPitch = rp;
  *slicePitch = sp;
  *bits = memory_[level].data() + static_cast<std::size_t>(b.Front) * sp +
          static_cast<std::size_t>(b.Top) * rp + static_cast<std::size_t>(b.Left) * format_->bytesPerPixel;
  if (available) *available = memory_[level].size() - static_cast<std::size_t>(*bits - memory_[level].data());
  locks_[level] = {true, (flags & D3DLOCK_READONLY) != 0, b};
  return D3D_OK;
}

HRESULT_ VolumeTexture::UnlockBox(std::uint32_t level) {
  if (level >= levels_ || !locks_[level].locked) return D3DERR_INVALIDCALL;
  LockState lock = locks_[level];
  locks_[level].locked = false;
  if (lock.readOnly || !name_) return D3D_OK;
  const D3DBOX& b = lock.box;
  if (b.Left == b.Right || b.Top == b.Bottom || b.Front == b.Back) return D3D_OK;
  device_->MakeCurrent();
  device_->BindForUpload(GL_TEXTURE_3D, name_);
  const std::uint32_t w = LevelWidth(level), h = LevelHeight(level);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(w));
  glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, static_cast<GLint>(h));
  const std::size_t rp = RowPitch(*format_, w);
  const std::size_t first =
      b.Front * rp * h + b.Top * rp + static_cast<std::size_t>(b.Left) * format_->bytesPerPixel;
  glTexSubImage3D(GL_TEXTURE_3D, static_cast<GLint>(level), static_cast<GLint>(b.Left),
                  static_cast<GLint>(b.Top), static_cast<GLint>(b.Front),
                  static_cast<GLsizei>(b.Right - b.Left), static_cast<GLsizei>(b.Bottom - b.Top),
                  static_cast<GLsizei>(b.Back - b.Front), format_->format, format_->type,
                  memory_[level].data() + first);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, 0);
  return D3D_OK;
}

}  // namespace quillon::d3d
