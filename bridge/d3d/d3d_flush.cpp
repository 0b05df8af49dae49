// The flushes: the marked groups of Direct3D state turned into OpenGL calls at draw and clear
// time (framebuffer, render states, samplers), each call made only where the OpenGL value, as
// cached in gl_, really changes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "d3d/d3d_device.h"
#include "d3d/d3d_device_internal.h"

namespace quillon::d3d {

void Device::BindDrawFramebuffer(GLuint fbo) {
  if (boundDrawFbo_ == fbo) return;
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
  boundDrawFbo_ = fbo;
}

void Device::BindReadFramebuffer(GLuint fbo) {
  if (boundReadFbo_ == fbo) return;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
  boundReadFbo_ = fbo;
}

void Device::SetEnable(GLenum cap, int index, bool on) {
  (void)index;
  if (on)
    glEnable(cap);
  else
    glDisable(cap);
}

void Device::SetColorMask(int target, std::uint32_t mask) {
  if (gl_.colorMask[target] == mask) return;
  glColorMaski(static_cast<GLuint>(target), (mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0,
               (mask & 8) != 0);
  gl_.colorMask[target] = mask;
}

// Blits and clears work on whole buffers: no scissor, every channel written.
void Device::RestoreMasksAfterClear() {
  for (int i = 0; i < kRenderTargets; ++i) SetColorMask(i, 0xF);
  if (gl_.scissor != 0) {
    glDisable(GL_SCISSOR_TEST);
    gl_.scissor = 0;
  }
  dirty_ |= kDirtyColorMask | kDirtyScissor | kDirtyDepth | kDirtyStencil;
}

void Device::AttachColor(GLenum target, int slot, Surface* s, bool single) {
  Attachment a;
  if (s) {
    if (s->container()) {
      a = {GL_TEXTURE_2D, s->container()->name(), static_cast<GLint>(s->level())};
    } else {
      a = {GL_RENDERBUFFER, single ? s->SingleSampleTwin() : s->renderbuffer(), 0};
    }
  }
  Attachment& have = colorAttached_[slot];
  if (target == GL_DRAW_FRAMEBUFFER && have.kind == a.kind && have.name == a.name && have.level == a.level)
    return;
  const GLenum point = GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(slot);
  if (a.kind == GL_TEXTURE_2D)
    glFramebufferTexture2D(target, point, GL_TEXTURE_2D, a.name, a.level);
  else if (a.kind == GL_RENDERBUFFER)
    glFramebufferRenderbuffer(target, point, GL_RENDERBUFFER, a.name);
  else
    glFramebufferRenderbuffer(target, point, GL_RENDERBUFFER, 0);
  if (target == GL_DRAW_FRAMEBUFFER) have = a;
}

bool Device::FlushFramebuffer() {
  BindDrawFramebuffer(drawFbo_);
  if (!fboDirty_) return true;
  Surface* rt0 = targets_[0];
  if (!rt0) return false;
  if (splitLargeDraws_ && colorAttached_[0].kind == GL_TEXTURE_2D) {
    // Leaving a texture target on a software renderer: what was drawn into it is finished now,
    // while little else is queued. A texture still being drawn when a later draw samples it makes
    // that draw wait for everything queued before it, a whole sky and more.
    bool leaving = false;
    for (int i = 0; i < kRenderTargets && !leaving; ++i) {
      const Surface* s = targets_[i];
      const Attachment& have = colorAttached_[i];
      leaving = have.kind == GL_TEXTURE_2D && !(s && s->container() && s->container()->name() == have.name &&
                                                static_cast<GLint>(s->level()) == have.level);
    }
    if (leaving) glFinish();
  }
  for (int i = 0; i < kRenderTargets; ++i) AttachColor(GL_DRAW_FRAMEBUFFER, i, targets_[i], false);
  const std::uint32_t colorSamples = rt0->samples() > 1 ? rt0->samples() : 1;
  Attachment d;
  bool stencil = false;
  if (depth_) {
    const std::uint32_t depthSamples = depth_->samples() > 1 ? depth_->samples() : 1;
    GLuint rbo = 0;
    if (depthSamples == colorSamples)
      rbo = depth_->renderbuffer();
    else if (colorSamples == 1)
      rbo = depth_->SingleSampleTwin();  // a multisampled depth buffer serving a plain target
    if (rbo) d = {GL_RENDERBUFFER, rbo, 0};
    stencil = depth_->format()->stencil;
  }
  if (d.name != depthAttached_.name || d.kind != depthAttached_.kind || d.level != depthAttached_.level) {
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    if (d.name) {
      glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER,
                                stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                d.name);
    }
    depthAttached_ = d;
  }
  GLenum buffers[kRenderTargets];
  for (int i = 0; i < kRenderTargets; ++i)
    buffers[i] = targets_[i] ? GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i) : GL_NONE;
  glDrawBuffers(kRenderTargets, buffers);
  targetWidth_ = rt0->width();
  targetHeight_ = rt0->height();
  glViewport(0, 0, static_cast<GLsizei>(targetWidth_), static_cast<GLsizei>(targetHeight_));
  glScissor(0, 0, static_cast<GLsizei>(targetWidth_), static_cast<GLsizei>(targetHeight_));
  const GLenum status = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    std::fprintf(stderr, "Quillon: the render target cannot be drawn into (framebuffer status 0x%x)\n",
                 status);
    return false;
  }
  dirty_ |= kDirtyDepth | kDirtyStencil;
  fboDirty_ = false;
  return true;
}

void Device::FlushRenderStates() {
  if (!dirty_) return;
  const std::uint32_t d = dirty_;
  dirty_ = 0;
  auto enable = [](int* cache, GLenum cap, bool on) {
    if (*cache == static_cast<int>(on)) return;
    if (on)
      glEnable(cap);
    else
      glDisable(cap);
    *cache = on;
  };
  if (d & kDirtyDepth) {
    const bool test = rs_[D3DRS_ZENABLE] != 0 && depth_ != nullptr;
    enable(&gl_.depthTest, GL_DEPTH_TEST, test);
    const GLenum func = CompareFunc(rs_[D3DRS_ZFUNC]);
    if (test && gl_.depthFunc != func) {
      glDepthFunc(func);
      gl_.depthFunc = func;
    }
    const int mask = rs_[D3DRS_ZWRITEENABLE] != 0 ? 1 : 0;
    if (gl_.depthMask != mask) {
      glDepthMask(mask ? GL_TRUE : GL_FALSE);
      gl_.depthMask = mask;
    }
  }
  if (d & kDirtyCull) {
    const std::uint32_t c = rs_[D3DRS_CULLMODE];
    enable(&gl_.cull, GL_CULL_FACE, c == D3DCULL_CW || c == D3DCULL_CCW);
    const GLenum face = c == D3DCULL_CW ? GL_FRONT : GL_BACK;
    if ((c == D3DCULL_CW || c == D3DCULL_CCW) && gl_.cullFace != face) {
      glCullFace(face);
      gl_.cullFace = face;
    }
  }
  if (d & kDirtyBlend) {
    const bool on = rs_[D3DRS_ALPHABLENDENABLE] != 0;
    enable(&gl_.blend, GL_BLEND, on);
    if (on) {
      GLenum s, t, sa, ta;
      BlendPair(rs_[D3DRS_SRCBLEND], rs_[D3DRS_DESTBLEND], &s, &t);
      if (rs_[D3DRS_SEPARATEALPHABLENDENABLE])
        BlendPair(rs_[D3DRS_SRCBLENDALPHA], rs_[D3DRS_DESTBLENDALPHA], &sa, &ta);
      else {
        sa = s;
        ta = t;
      }
      if (gl_.blendSrc != s || gl_.blendDst != t || gl_.blendSrcA != sa || gl_.blendDstA != ta) {
        glBlendFuncSeparate(s, t, sa, ta);
        gl_.blendSrc = s;
        gl_.blendDst = t;
        gl_.blendSrcA = sa;
        gl_.blendDstA = ta;
      }
      const GLenum eq = BlendEquation(rs_[D3DRS_BLENDOP]);
      const GLenum eqA = rs_[D3DRS_SEPARATEALPHABLENDENABLE] ? BlendEquation(rs_[D3DRS_BLENDOPALPHA]) : eq;
      if (gl_.blendEq != eq || gl_.blendEqA != eqA) {
        glBlendEquationSeparate(eq, eqA);
        gl_.blendEq = eq;
        gl_.blendEqA = eqA;
      }
      const std::uint32_t factor = rs_[D3DRS_BLENDFACTOR];
      if (gl_.blendColor != factor) {
        float c[4];
        ArgbToFloats(factor, c);
        glBlendColor(c[0], c[1], c[2], c[3]);
        gl_.blendColor = factor;
      }
    }
  }
  if (d & kDirtyColorMask) {
    SetColorMask(0, rs_[D3DRS_COLORWRITEENABLE] & 0xF);
    SetColorMask(1, rs_[D3DRS_COLORWRITEENABLE1] & 0xF);
    SetColorMask(2, rs_[D3DRS_COLORWRITEENABLE2] & 0xF);
    SetColorMask(3, rs_[D3DRS_COLORWRITEENABLE3] & 0xF);
  }
  if (d & kDirtyScissor) enable(&gl_.scissor, GL_SCISSOR_TEST, rs_[D3DRS_SCISSORTESTENABLE] != 0);
  if (d & kDirtyFill) {
    const std::uint32_t f = rs_[D3DRS_FILLMODE];
    const GLenum mode = f == D3DFILL_POINT ? GL_POINT : f == D3DFILL_WIREFRAME ? GL_LINE : GL_FILL;
    if (gl_.polygonMode != mode) {
      glPolygonMode(GL_FRONT_AND_BACK, mode);
      gl_.polygonMode = mode;
    }
  }
  if (d & kDirtyStencil) {
    const bool on = rs_[D3DRS_STENCILENABLE] != 0 && depth_ && depth_->format()->stencil;
    enable(&gl_.stencil, GL_STENCIL_TEST, on);
    const bool twoSided = rs_[D3DRS_TWOSIDEDSTENCILMODE] != 0;
    const GLuint ref = rs_[D3DRS_STENCILREF] & 0xFF, mask = rs_[D3DRS_STENCILMASK] & 0xFF;
    for (int face = 0; face < 2; ++face) {
      // Face 0 is OpenGL's front, Direct3D's clockwise; face 1 the counter-clockwise one.
      const bool ccw = face == 1 && twoSided;
      const GLenum func = CompareFunc(rs_[ccw ? D3DRS_CCW_STENCILFUNC : D3DRS_STENCILFUNC]);
      const GLenum ops[3] = {StencilOp(rs_[ccw ? D3DRS_CCW_STENCILFAIL : D3DRS_STENCILFAIL]),
                             StencilOp(rs_[ccw ? D3DRS_CCW_STENCILZFAIL : D3DRS_STENCILZFAIL]),
                             StencilOp(rs_[ccw ? D3DRS_CCW_STENCILPASS : D3DRS_STENCILPASS])};
      const GLenum glFace = face == 0 ? GL_FRONT : GL_BACK;
      if (gl_.stencilFunc[face] != func || gl_.stencilRef[face] != static_cast<GLint>(ref) ||
          gl_.stencilMask[face] != mask) {
        glStencilFuncSeparate(glFace, func, static_cast<GLint>(ref), mask);
        gl_.stencilFunc[face] = func;
        gl_.stencilRef[face] = static_cast<GLint>(ref);
        gl_.stencilMask[face] = mask;
      }
      if (std::memcmp(gl_.stencilOps[face], ops, sizeof(ops)) != 0) {
        glStencilOpSeparate(glFace, ops[0], ops[1], ops[2]);
        std::memcpy(gl_.stencilOps[face], ops, sizeof(ops));
      }
    }
    const GLuint write = rs_[D3DRS_STENCILWRITEMASK] & 0xFF;
    if (gl_.stencilWrite != write) {
      glStencilMask(write);
      gl_.stencilWrite = write;
    }
  }
  if (d & kDirtyBias) {
    const float slope = BitsFloat(rs_[D3DRS_SLOPESCALEDEPTHBIAS]);
    // Direct3D's bias is in depth units; OpenGL's in steps of the 24-bit buffer.
    const float units = BitsFloat(rs_[D3DRS_DEPTHBIAS]) * 16777215.0f;
    const bool on = slope != 0.0f || units != 0.0f;
    enable(&gl_.offsetFill, GL_POLYGON_OFFSET_FILL, on);
    if (on && (gl_.offsetFactor != slope || gl_.offsetUnits != units)) {
      glPolygonOffset(slope, units);
      gl_.offsetFactor = slope;
      gl_.offsetUnits = units;
    }
  }
  if (d & kDirtyClip) {
    const std::uint32_t bits = rs_[D3DRS_CLIPPLANEENABLE] & 0x3F;
    if (gl_.clipEnabled != bits) {
      for (int i = 0; i < kClipPlanes; ++i)
        if (((gl_.clipEnabled >> i) & 1) != ((bits >> i) & 1) || gl_.clipEnabled == 0xFFFFFFFFu)
          SetEnable(GL_CLIP_DISTANCE0 + static_cast<GLenum>(i), i, ((bits >> i) & 1) != 0);
      gl_.clipEnabled = bits;
    }
  }
  if (d & kDirtyMultisample) enable(&gl_.multisample, GL_MULTISAMPLE, rs_[D3DRS_MULTISAMPLEANTIALIAS] != 0);
}

void Device::FlushSamplers() {
  if (!samplerDirty_) return;
  for (int slot = 0; slot < kSamplerSlots; ++slot) {
    if (!(samplerDirty_ & (1u << slot))) continue;
    const auto& s = ss_[static_cast<std::size_t>(slot)];
    SamplerGl& g = samplerGl_[slot];
    const GLuint so = samplers_[slot];
    const std::uint32_t minF = s[D3DSAMP_MINFILTER], magF = s[D3DSAMP_MAGFILTER], mipF = s[D3DSAMP_MIPFILTER];
    const bool minLinear =
        minF == D3DTEXF_LINEAR || minF == D3DTEXF_ANISOTROPIC || minF > D3DTEXF_ANISOTROPIC;
    GLint minGl = minLinear ? GL_LINEAR : GL_NEAREST;
    if (mipF == D3DTEXF_POINT) minGl = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    if (mipF >= D3DTEXF_LINEAR) minGl = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    const GLint magGl = (magF == D3DTEXF_POINT || magF == D3DTEXF_NONE) ? GL_NEAREST : GL_LINEAR;
    if (g.minFilter != minGl) glSamplerParameteri(so, GL_TEXTURE_MIN_FILTER, g.minFilter = minGl);
    if (g.magFilter != magGl) glSamplerParameteri(so, GL_TEXTURE_MAG_FILTER, g.magFilter = magGl);
    const GLint ws = AddressMode(s[D3DSAMP_ADDRESSU]), wt = AddressMode(s[D3DSAMP_ADDRESSV]),
                wr = AddressMode(s[D3DSAMP_ADDRESSW]);
    if (g.wrapS != ws) glSamplerParameteri(so, GL_TEXTURE_WRAP_S, g.wrapS = ws);
    if (g.wrapT != wt) glSamplerParameteri(so, GL_TEXTURE_WRAP_T, g.wrapT = wt);
    if (g.wrapR != wr) glSamplerParameteri(so, GL_TEXTURE_WRAP_R, g.wrapR = wr);
    if (!g.borderSet || g.border != s[D3DSAMP_BORDERCOLOR]) {
      float c[4];
      ArgbToFloats(s[D3DSAMP_BORDERCOLOR], c);
      glSamplerParameterfv(so, GL_TEXTURE_BORDER_COLOR, c);
      g.border = s[D3DSAMP_BORDERCOLOR];
      g.borderSet = true;
    }
    const float bias = BitsFloat(s[D3DSAMP_MIPMAPLODBIAS]);
    if (g.lodBias != bias && std::isfinite(bias))
      glSamplerParameterf(so, GL_TEXTURE_LOD_BIAS, g.lodBias = bias);
    const float minLod = static_cast<float>(s[D3DSAMP_MAXMIPLEVEL]);
    if (g.minLod != minLod) glSamplerParameterf(so, GL_TEXTURE_MIN_LOD, g.minLod = minLod);
    if (anisotropyExt_) {
      float a = 1.0f;
      if (minF == D3DTEXF_ANISOTROPIC || magF == D3DTEXF_ANISOTROPIC)
        a = static_cast<float>(std::max(
            1u,
            std::min({s[D3DSAMP_MAXANISOTROPY], std::max(1u, probe_.caps.MaxAnisotropy), anisotropyCap_})));
      if (g.anisotropy != a) glSamplerParameterf(so, GL_TEXTURE_MAX_ANISOTROPY_EXT, g.anisotropy = a);
    }
  }
  samplerDirty_ = 0;
}

}  // namespace quillon::d3d
