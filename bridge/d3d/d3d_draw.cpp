// Draws: PrepareDraw (framebuffer, render states, samplers, program, vertex input), the vertex
// attributes from the declaration and the streams, the user-pointer streams, and the four draw
// calls.
#include <algorithm>
#include <cstring>

#include "d3d/d3d_device.h"
#include "d3d/d3d_device_internal.h"

namespace quillon::d3d {

HRESULT_ Device::SetupVertexInput(bool userPointer, GLuint upBuffer, std::uint32_t upStride) {
  if (!inputDirty_ && inputUp_ == userPointer && (!userPointer || inputUpStride_ == upStride))
    return vertexLimit_ == 0 && !userPointer ? D3DERR_INVALIDCALL : D3D_OK;
  inputDirty_ = false;
  inputUp_ = userPointer;
  inputUpStride_ = upStride;
  vertexLimit_ = 0xFFFFFFFFu;
  std::uint32_t wanted = 0;
  GLuint bound = 0xFFFFFFFFu;
  for (const shader::VertexInput& in : vs_->program().inputs) {
    if (in.reg < 0 || in.reg >= 16) continue;
    const D3DVERTEXELEMENT9* e = nullptr;
    for (const D3DVERTEXELEMENT9& el : declaration_->elements())
      if (el.Usage == in.usage && el.UsageIndex == in.usageIndex) {
        e = &el;
        break;
      }
    if (!e) continue;  // an input the declaration does not feed reads OpenGL's (0, 0, 0, 1)
    AttribFormat f{};
    ElementFormat(e->Type, &f);
    GLuint buffer;
    std::uint32_t offset, stride;
    if (userPointer) {
      if (e->Stream != 0 || e->Offset + f.bytes > upStride) {
        inputDirty_ = true;
        vertexLimit_ = 0;
        return D3DERR_INVALIDCALL;
      }
      buffer = upBuffer;
      offset = 0;
      stride = upStride;
    } else {
      const Stream& s = streams_[e->Stream];
      if (!s.buffer || !s.buffer->name()) {
        vertexLimit_ = 0;
        return D3DERR_INVALIDCALL;
      }
      buffer = s.buffer->name();
      offset = s.offset;
      stride = s.stride;
      const std::uint64_t start = static_cast<std::uint64_t>(offset) + e->Offset;
      const std::uint64_t size = s.buffer->length();
      std::uint32_t limit;
      if (start + f.bytes > size)
        limit = 0;
      else if (stride == 0)
        limit = 0xFFFFFFFFu;
      else
        limit = static_cast<std::uint32_t>(
            std::min<std::uint64_t>((size - start - f.bytes) / stride + 1, 0xFFFFFFFFu));
      vertexLimit_ = std::min(vertexLimit_, limit);
    }
    if (bound != buffer) {
      if (arrayBound_ != buffer) glBindBuffer(GL_ARRAY_BUFFER, buffer);
      arrayBound_ = bound = buffer;
    }
    glVertexAttribPointer(static_cast<GLuint>(in.reg), f.size, f.type, f.normalized,
                          static_cast<GLsizei>(stride),
                          BufferOffset(static_cast<std::uintptr_t>(offset) + e->Offset));
    wanted |= 1u << in.reg;
  }
  const std::uint32_t change = wanted ^ enabledAttribs_;
  for (GLuint i = 0; i < 16; ++i) {
    if (!(change & (1u << i))) continue;
    if (wanted & (1u << i))
      glEnableVertexAttribArray(i);
    else
      glDisableVertexAttribArray(i);
  }
  enabledAttribs_ = wanted;
  if (!userPointer && vertexLimit_ == 0) return D3DERR_INVALIDCALL;
  return D3D_OK;
}

HRESULT_ Device::PrepareDraw(bool userPointer, GLuint upBuffer, std::uint32_t upStride) {
  if (!vs_ || !ps_ || !declaration_) return D3DERR_INVALIDCALL;
  MakeCurrent();
  if (!FlushFramebuffer()) return D3DERR_INVALIDCALL;
  if (!UseProgram()) return D3DERR_INVALIDCALL;
  UploadUniforms(*program_);
  FlushRenderStates();
  FlushSamplers();
  if (gl_.stencil != 0 && depthAttached_.name) knownStencil_[depthAttached_.name] = -1;
  return SetupVertexInput(userPointer, upBuffer, upStride);
}

std::uint32_t Device::StreamUpload(GLuint buffer, std::uint32_t* cursor, std::uint32_t capacity,
                                   const void* data, std::uint32_t bytes, std::uint32_t align,
                                   GLenum target) {
  std::uint64_t at = (static_cast<std::uint64_t>(*cursor) + align - 1) / align * align;
  if (target != GL_ARRAY_BUFFER || arrayBound_ != buffer) glBindBuffer(target, buffer);
  if (target == GL_ARRAY_BUFFER) arrayBound_ = buffer;
  if (at + bytes > capacity) {
    // A fresh store: the draws still reading the old one keep it, nothing waits.
    glBufferData(target, capacity, nullptr, GL_STREAM_DRAW);
    at = 0;
  }
  void* p = glMapBufferRange(target, static_cast<GLintptr>(at), bytes,
                             GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
  if (p) {
    std::memcpy(p, data, bytes);
    glUnmapBuffer(target);
  } else {
    glBufferSubData(target, static_cast<GLintptr>(at), bytes, data);
  }
  *cursor = static_cast<std::uint32_t>(at + bytes);
  return static_cast<std::uint32_t>(at);
}

HRESULT_ Device::DrawPrimitive(std::int32_t type, std::uint32_t start, std::uint32_t count) {
  GLenum mode;
  std::uint32_t n;
  if (!PrimitiveMode(type, count, &mode, &n)) return D3DERR_INVALIDCALL;
  const HRESULT_ hr = PrepareDraw(false, 0, 0);
  if (hr < 0) return hr;
  if (n == 0) return D3D_OK;
  if (static_cast<std::uint64_t>(start) + n > vertexLimit_) return D3DERR_INVALIDCALL;
  glDrawArrays(mode, static_cast<GLint>(start), static_cast<GLsizei>(n));
  return D3D_OK;
}

HRESULT_ Device::DrawIndexedPrimitive(std::int32_t type, std::int32_t baseVertex, std::uint32_t minIndex,
                                      std::uint32_t numVertices, std::uint32_t startIndex,
                                      std::uint32_t count) {
  (void)minIndex;
  (void)numVertices;
  GLenum mode;
  std::uint32_t n;
  if (!PrimitiveMode(type, count, &mode, &n)) return D3DERR_INVALIDCALL;
  if (!indices_ || !indices_->name()) return D3DERR_INVALIDCALL;
  if (static_cast<std::uint64_t>(startIndex) + n > indices_->indexCount()) return D3DERR_INVALIDCALL;
  const HRESULT_ hr = PrepareDraw(false, 0, 0);
  if (hr < 0) return hr;
  if (n == 0) return D3D_OK;
  // Every index is checked against what the streams hold, from the copy of the indices: the whole
  // buffer's at once, and the drawn range's own only when some index of the buffer reaches further.
  const auto inStreams = [&](std::uint32_t lo, std::uint32_t hi) {
    return static_cast<std::int64_t>(baseVertex) + lo >= 0 &&
           static_cast<std::int64_t>(baseVertex) + hi < static_cast<std::int64_t>(vertexLimit_);
  };
  std::uint32_t lo, hi;
  indices_->WholeRange(&lo, &hi);
  if (!inStreams(lo, hi)) {
    indices_->IndexRange(startIndex, n, &lo, &hi);
    if (!inStreams(lo, hi)) return D3DERR_INVALIDCALL;
  }
  if (elementBound_ != indices_->name()) {
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_->name());
    elementBound_ = indices_->name();
  }
  const std::uint32_t size = indices_->indexSize();
  const GLenum indexType = size == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
  if (splitLargeDraws_ && mode == GL_TRIANGLES && n >= kLargeDrawIndices) {
    // A software renderer shades what it has binned only once the commands are flushed, and it
    // bins on this thread. A large list is therefore sent in parts, each flushed, so that its
    // threads shade what came before while this one sets up the next part. The triangles and
    // their order are the same.
    glFlush();
    for (std::uint32_t at = 0; at < n; at += kDrawChunkIndices) {
      const std::uint32_t part = std::min(kDrawChunkIndices, n - at);
      glDrawElementsBaseVertex(mode, static_cast<GLsizei>(part), indexType,
                               BufferOffset((static_cast<std::uintptr_t>(startIndex) + at) * size),
                               baseVertex);
      glFlush();
    }
    unflushedIndices_ = 0;
    return D3D_OK;
  }
  glDrawElementsBaseVertex(mode, static_cast<GLsizei>(n), indexType,
                           BufferOffset(static_cast<std::uintptr_t>(startIndex) * size), baseVertex);
  if (splitLargeDraws_ && mode == GL_TRIANGLES) {
    unflushedIndices_ += n;
    if (unflushedIndices_ >= kLargeDrawIndices) {
      glFlush();
      unflushedIndices_ = 0;
    }
  }
  return D3D_OK;
}

HRESULT_ Device::DrawPrimitiveUP(std::int32_t type, std::uint32_t count, const void* vertices,
                                 std::uint32_t stride) {
  GLenum mode;
  std::uint32_t n;
  if (!PrimitiveMode(type, count, &mode, &n) || !vertices || stride == 0) return D3DERR_INVALIDCALL;
  const std::uint64_t bytes = static_cast<std::uint64_t>(n) * stride;
  if (bytes > 0x7FFFFFFFull) return D3DERR_INVALIDCALL;
  MakeCurrent();
  if (bytes > upVertexCapacity_) {
    upVertexCapacity_ = static_cast<std::uint32_t>(std::max<std::uint64_t>(bytes, 2ull * upVertexCapacity_));
    glBindBuffer(GL_ARRAY_BUFFER, upVertices_);
    arrayBound_ = upVertices_;
    glBufferData(GL_ARRAY_BUFFER, upVertexCapacity_, nullptr, GL_STREAM_DRAW);
    upVertexCursor_ = 0;
  }
  // The stream from the caller replaces stream 0, which Direct3D leaves unset afterwards.
  SetStreamSource(0, nullptr, 0, 0);
  const HRESULT_ hr = PrepareDraw(true, upVertices_, stride);
  if (hr < 0) return hr;
  if (n == 0) return D3D_OK;
  const std::uint32_t at = StreamUpload(upVertices_, &upVertexCursor_, upVertexCapacity_, vertices,
                                        static_cast<std::uint32_t>(bytes), stride, GL_ARRAY_BUFFER);
  glDrawArrays(mode, static_cast<GLint>(at / stride), static_cast<GLsizei>(n));
  return D3D_OK;
}

HRESULT_ Device::DrawIndexedPrimitiveUP(std::int32_t type, std::uint32_t minIndex, std::uint32_t numVertices,
                                        std::uint32_t count, const void* indices, std::int32_t indexFormat,
                                        const void* vertices, std::uint32_t stride) {
  GLenum mode;
  std::uint32_t n;
  if (!PrimitiveMode(type, count, &mode, &n) || !indices || !vertices || stride == 0)
    return D3DERR_INVALIDCALL;
  if (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32) return D3DERR_INVALIDCALL;
  const std::uint32_t size = indexFormat == D3DFMT_INDEX32 ? 4 : 2;
  const std::uint64_t vertexBytes = static_cast<std::uint64_t>(numVertices) * stride;
  const std::uint64_t indexBytes = static_cast<std::uint64_t>(n) * size;
  if (vertexBytes > 0x7FFFFFFFull || indexBytes > 0x7FFFFFFFull) return D3DERR_INVALIDCALL;
  // Indices outside the vertices the caller declared are refused before anything is read.
  const auto* ip = static_cast<const std::uint8_t*>(indices);
  for (std::uint32_t i = 0; i < n; ++i) {
    std::uint32_t v;
    if (size == 4) {
      std::memcpy(&v, ip + static_cast<std::size_t>(i) * 4, 4);
    } else {
      std::uint16_t s;
      std::memcpy(&s, ip + static_cast<std::size_t>(i) * 2, 2);
      v = s;
    }
    if (v < minIndex || v - minIndex >= numVertices) return D3DERR_INVALIDCALL;
  }
  MakeCurrent();
  if (vertexBytes > upVertexCapacity_) {
    upVertexCapacity_ =
        static_cast<std::uint32_t>(std::max<std::uint64_t>(vertexBytes, 2ull * upVertexCapacity_));
    glBindBuffer(GL_ARRAY_BUFFER, upVertices_);
    arrayBound_ = upVertices_;
    glBufferData(GL_ARRAY_BUFFER, upVertexCapacity_, nullptr, GL_STREAM_DRAW);
    upVertexCursor_ = 0;
  }
  if (indexBytes > upIndexCapacity_) {
    upIndexCapacity_ =
        static_cast<std::uint32_t>(std::max<std::uint64_t>(indexBytes, 2ull * upIndexCapacity_));
    glBindBuffer(GL_COPY_WRITE_BUFFER, upIndices_);
    glBufferData(GL_COPY_WRITE_BUFFER, upIndexCapacity_, nullptr, GL_STREAM_DRAW);
    upIndexCursor_ = 0;
  }
  SetStreamSource(0, nullptr, 0, 0);
  SetIndices(nullptr);
  const HRESULT_ hr = PrepareDraw(true, upVertices_, stride);
  if (hr < 0) return hr;
  if (n == 0) return D3D_OK;
  const auto* vp = static_cast<const std::uint8_t*>(vertices) + static_cast<std::size_t>(minIndex) * stride;
  const std::uint32_t vAt = StreamUpload(upVertices_, &upVertexCursor_, upVertexCapacity_, vp,
                                         static_cast<std::uint32_t>(vertexBytes), stride, GL_ARRAY_BUFFER);
  const std::uint32_t iAt = StreamUpload(upIndices_, &upIndexCursor_, upIndexCapacity_, indices,
                                         static_cast<std::uint32_t>(indexBytes), size, GL_COPY_WRITE_BUFFER);
  if (elementBound_ != upIndices_) {
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, upIndices_);
    elementBound_ = upIndices_;
  }
  const GLint base = static_cast<GLint>(vAt / stride) - static_cast<GLint>(minIndex);
  glDrawElementsBaseVertex(mode, static_cast<GLsizei>(n), size == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                           BufferOffset(iAt), base);
  return D3D_OK;
}

}  // namespace quillon::d3d
