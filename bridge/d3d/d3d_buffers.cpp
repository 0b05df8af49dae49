// Vertex and index buffers: storage, locking and the range of indices a draw reads.
#include <cstring>

#include "d3d/d3d_device.h"

namespace quillon::d3d {

Buffer::Buffer(Kind kind, Device* device, std::uint32_t length, std::uint32_t usage, std::int32_t pool)
    : Resource(kind, device), length_(length), usage_(usage), pool_(pool) {}

Buffer::~Buffer() {
  if (name_) {
    device_->MakeCurrent();
    glDeleteBuffers(1, &name_);
  }
}

bool Buffer::Create() {
  memory_.assign(length_, 0);
  if (pool_ == D3DPOOL_SYSTEMMEM || pool_ == D3DPOOL_SCRATCH) return true;
  device_->MakeCurrent();
  while (glGetError() != GL_NO_ERROR) {
  }
  glGenBuffers(1, &name_);
  // The copy-write target leaves the vertex array's element binding alone.
  glBindBuffer(GL_COPY_WRITE_BUFFER, name_);
  glBufferData(GL_COPY_WRITE_BUFFER, length_, memory_.data(),
               (usage_ & D3DUSAGE_DYNAMIC) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
  return glGetError() == GL_NO_ERROR;
}

HRESULT_ Buffer::Lock(std::uint32_t offset, std::uint32_t size, std::uint8_t** bits, std::uint32_t flags) {
  if (!bits || locked_ || offset > length_) return D3DERR_INVALIDCALL;
  if (size == 0) size = length_ - offset;  // a zero size locks the whole buffer
  if (size > length_ - offset) return D3DERR_INVALIDCALL;
  *bits = memory_.data() + offset;
  locked_ = true;
  readOnly_ = (flags & D3DLOCK_READONLY) != 0;
  lockOffset_ = offset;
  lockSize_ = size;
  return D3D_OK;
}

HRESULT_ Buffer::Unlock() {
  if (!locked_) return D3DERR_INVALIDCALL;
  locked_ = false;
  if (readOnly_ || lockSize_ == 0) return D3D_OK;
  ++version_;
  if (!name_) return D3D_OK;
  device_->MakeCurrent();
  glBindBuffer(GL_COPY_WRITE_BUFFER, name_);
  if (lockOffset_ == 0 && lockSize_ == length_)
    glBufferData(GL_COPY_WRITE_BUFFER, length_, memory_.data(),
                 (usage_ & D3DUSAGE_DYNAMIC) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
  else
    glBufferSubData(GL_COPY_WRITE_BUFFER, lockOffset_, lockSize_, memory_.data() + lockOffset_);
  return D3D_OK;
}

void IndexBuffer::Scan(std::uint32_t start, std::uint32_t count, std::uint32_t* lo, std::uint32_t* hi) const {
  std::uint32_t a = 0xFFFFFFFFu, b = 0;
  if (indexSize() == 2) {
    const std::uint8_t* p = memory_.data() + static_cast<std::size_t>(start) * 2;
    for (std::uint32_t i = 0; i < count; ++i) {
      std::uint16_t v;
      std::memcpy(&v, p + i * 2u, 2);
      a = std::min<std::uint32_t>(a, v);
      b = std::max<std::uint32_t>(b, v);
    }
  } else {
    const std::uint8_t* p = memory_.data() + static_cast<std::size_t>(start) * 4;
    for (std::uint32_t i = 0; i < count; ++i) {
      std::uint32_t v;
      std::memcpy(&v, p + static_cast<std::size_t>(i) * 4, 4);
      a = std::min(a, v);
      b = std::max(b, v);
    }
  }
  if (count == 0) a = 0;
  *lo = a;
  *hi = b;
}

void IndexBuffer::IndexRange(std::uint32_t start, std::uint32_t count, std::uint32_t* lo, std::uint32_t* hi) {
  for (const RangeMemo& m : memo_) {
    if (m.version == version_ && m.start == start && m.count == count) {
      *lo = m.lo;
      *hi = m.hi;
      return;
    }
  }
  Scan(start, count, lo, hi);
  memo_[memoNext_] = {version_, start, count, *lo, *hi};
  memoNext_ = (memoNext_ + 1) % 4;
}

void IndexBuffer::WholeRange(std::uint32_t* lo, std::uint32_t* hi) {
  if (whole_.version != version_) {
    Scan(0, indexCount(), &whole_.lo, &whole_.hi);
    whole_.version = version_;
  }
  *lo = whole_.lo;
  *hi = whole_.hi;
}

}  // namespace quillon::d3d
