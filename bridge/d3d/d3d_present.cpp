// Scenes, clears, the read-back of render targets and present.
#include <algorithm>

#include "d3d/d3d_device.h"
#include "d3d/d3d_device_internal.h"

namespace quillon::d3d {

HRESULT_ Device::BeginScene() {
  if (inScene_) return D3DERR_INVALIDCALL;
  inScene_ = true;
  return D3D_OK;
}

HRESULT_ Device::EndScene() {
  if (!inScene_) return D3DERR_INVALIDCALL;
  inScene_ = false;
  return D3D_OK;
}

HRESULT_ Device::Present() {
  MakeCurrent();
  if (!backBuffer_) return D3DERR_INVALIDCALL;
  RestoreMasksAfterClear();
  const GLint w = static_cast<GLint>(backBuffer_->width()), h = static_cast<GLint>(backBuffer_->height());
  BindReadFramebuffer(readFbo_);
  const GLuint colour = backBuffer_->renderbuffer();
  if (presentAttached_ != colour) {
    glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    presentAttached_ = colour;
  }
  int dw = 0, dh = 0;
  SDL_GL_GetDrawableSize(window_, &dw, &dh);
  if (dw <= 0 || dh <= 0) {
    dw = w;
    dh = h;
  }
  const bool sameSize = dw == w && dh == h;
  // Render-target rows are top-first; the window's are bottom-first. A multisampled back buffer
  // of the window's size is resolved and flipped in one blit where OpenGL takes it (each pass over
  // the picture costs a software renderer a full-screen draw); otherwise it is resolved first.
  bool presented = false;
  if (backBuffer_->samples() > 1 && sameSize && directResolve_ != 0) {
    if (directResolve_ < 0)
      while (glGetError() != GL_NO_ERROR) {
      }
    BindDrawFramebuffer(0);
    glBlitFramebuffer(0, 0, w, h, 0, dh, dw, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    if (directResolve_ < 0) directResolve_ = glGetError() == GL_NO_ERROR ? 1 : 0;
    presented = directResolve_ == 1;
  }
  if (!presented) {
    if (backBuffer_->samples() > 1) {
      BindDrawFramebuffer(resolveFbo_);
      glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                backBuffer_->SingleSampleTwin());
      glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
      BindReadFramebuffer(resolveFbo_);
    }
    BindDrawFramebuffer(0);
    glBlitFramebuffer(0, 0, w, h, 0, dh, dw, 0, GL_COLOR_BUFFER_BIT, sameSize ? GL_NEAREST : GL_LINEAR);
  }
  SDL_GL_SwapWindow(window_);
  return D3D_OK;
}

HRESULT_ Device::Clear(std::uint32_t flags, std::uint32_t color, float z, std::uint32_t stencil) {
  MakeCurrent();
  if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !depth_) return D3DERR_INVALIDCALL;
  if ((flags & D3DCLEAR_STENCIL) && !depth_->format()->stencil) return D3DERR_INVALIDCALL;
  if (!FlushFramebuffer()) return D3DERR_INVALIDCALL;
  GLbitfield bits = 0;
  RestoreMasksAfterClear();
  if (flags & D3DCLEAR_TARGET) {
    float c[4];
    ArgbToFloats(color, c);
    glClearColor(c[0], c[1], c[2], c[3]);
    bits |= GL_COLOR_BUFFER_BIT;
  }
  if (flags & D3DCLEAR_ZBUFFER) {
    if (gl_.depthMask != 1) {
      glDepthMask(GL_TRUE);
      gl_.depthMask = 1;
    }
    glClearDepth(std::min(1.0f, std::max(0.0f, z)));
    bits |= GL_DEPTH_BUFFER_BIT;
  }
  int stencilValue = -1;
  if (flags & D3DCLEAR_STENCIL) {
    stencilValue = static_cast<int>(stencil & 0xFF);
  } else if ((flags & D3DCLEAR_ZBUFFER) && depth_->format()->stencil && depthAttached_.name) {
    const auto known = knownStencil_.find(depthAttached_.name);
    stencilValue = known == knownStencil_.end() ? 0 : known->second;
  }
  if (stencilValue >= 0 && depthAttached_.name) {
    if (gl_.stencilWrite != 0xFFu) {
      glStencilMask(0xFF);
      gl_.stencilWrite = 0xFF;
    }
    glClearStencil(stencilValue);
    bits |= GL_STENCIL_BUFFER_BIT;
    knownStencil_[depthAttached_.name] = stencilValue;
  }
  if (bits) glClear(bits);
  return D3D_OK;
}

HRESULT_ Device::GetRenderTargetData(Surface* src, Surface* dst) {
  if (!src || !dst || !src->isRenderTarget() || dst->isRenderTarget() || dst->isDepthStencil())
    return D3DERR_INVALIDCALL;
  // Formats of one memory layout (X8R8G8B8 and A8R8G8B8) copy into each other.
  const FormatInfo* sf = src->format();
  const FormatInfo* df = dst->format();
  if (src->width() != dst->width() || src->height() != dst->height() ||
      (sf != df &&
       (sf->format != df->format || sf->type != df->type || sf->bytesPerPixel != df->bytesPerPixel)))
    return D3DERR_INVALIDCALL;
  std::uint8_t* memory = dst->memory();
  if (!memory || src->format()->compressed) return D3DERR_INVALIDCALL;
  MakeCurrent();
  RestoreMasksAfterClear();
  BindReadFramebuffer(readFbo_);
  presentAttached_ = 0;
  if (src->container()) {
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, src->container()->name(),
                           static_cast<GLint>(src->level()));
  } else {
    glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              src->renderbuffer());
  }
  const GLint w = static_cast<GLint>(src->width()), h = static_cast<GLint>(src->height());
  if (src->samples() > 1) {
    BindDrawFramebuffer(resolveFbo_);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              src->SingleSampleTwin());
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    BindReadFramebuffer(resolveFbo_);
  }
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  // Both sides keep rows top-first, so the rows come over in order.
  glReadPixels(0, 0, w, h, src->format()->format, src->format()->type, memory);
  BindReadFramebuffer(readFbo_);
  glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
  return glGetError() == GL_NO_ERROR ? D3D_OK : D3DERR_INVALIDCALL;
}

}  // namespace quillon::d3d
