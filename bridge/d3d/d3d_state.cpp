// The device's Direct3D state: defaults and reset, render targets, the fixed-function state it
// keeps, render, stage and sampler states, bindings of textures, buffers, declarations and shaders,
// and shader constants. Setters only record and mark what changed; the flushes (d3d_flush.cpp)
// turn it into OpenGL at the next draw.
#include <cstring>

#include "d3d/d3d_device.h"
#include "d3d/d3d_device_internal.h"

namespace quillon::d3d {

void Device::ResetStates() {
  rs_.fill(0);
  auto set = [&](int s, std::uint32_t v) { rs_[static_cast<std::size_t>(s)] = v; };
  set(D3DRS_ZENABLE, pp_.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE);
  set(D3DRS_FILLMODE, D3DFILL_SOLID);
  set(D3DRS_SHADEMODE, 2);
  set(D3DRS_ZWRITEENABLE, 1);
  set(16, 1);  // LASTPIXEL
  set(D3DRS_SRCBLEND, D3DBLEND_ONE);
  set(D3DRS_DESTBLEND, D3DBLEND_ZERO);
  set(D3DRS_CULLMODE, D3DCULL_CCW);
  set(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  set(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS);
  set(37, FloatBits(1.0f));  // FOGEND
  set(38, FloatBits(1.0f));  // FOGDENSITY
  set(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
  set(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
  set(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
  set(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
  set(D3DRS_STENCILMASK, 0xFFFFFFFFu);
  set(D3DRS_STENCILWRITEMASK, 0xFFFFFFFFu);
  set(D3DRS_TEXTUREFACTOR, 0xFFFFFFFFu);
  set(D3DRS_CLIPPING, 1);
  set(D3DRS_LIGHTING, 1);
  set(141, 1);                // COLORVERTEX
  set(142, 1);                // LOCALVIEWER
  set(145, 1);                // DIFFUSEMATERIALSOURCE = COLOR1
  set(146, 2);                // SPECULARMATERIALSOURCE = COLOR2
  set(154, FloatBits(1.0f));  // POINTSIZE
  set(155, FloatBits(1.0f));  // POINTSIZE_MIN
  set(158, FloatBits(1.0f));  // POINTSCALE_A
  set(D3DRS_MULTISAMPLEANTIALIAS, 1);
  set(D3DRS_MULTISAMPLEMASK, 0xFFFFFFFFu);
  set(166, FloatBits(probe_.caps.MaxPointSize > 0 ? probe_.caps.MaxPointSize : 64.0f));  // POINTSIZE_MAX
  set(D3DRS_COLORWRITEENABLE, 0xF);
  set(D3DRS_BLENDOP, D3DBLENDOP_ADD);
  set(172, 3);                // POSITIONDEGREE = CUBIC
  set(173, 1);                // NORMALDEGREE = LINEAR
  set(178, FloatBits(1.0f));  // MINTESSELLATIONLEVEL
  set(179, FloatBits(1.0f));  // MAXTESSELLATIONLEVEL
  set(182, FloatBits(1.0f));  // ADAPTIVETESS_Z
  set(D3DRS_CCW_STENCILFAIL, D3DSTENCILOP_KEEP);
  set(D3DRS_CCW_STENCILZFAIL, D3DSTENCILOP_KEEP);
  set(D3DRS_CCW_STENCILPASS, D3DSTENCILOP_KEEP);
  set(D3DRS_CCW_STENCILFUNC, D3DCMP_ALWAYS);
  set(D3DRS_COLORWRITEENABLE1, 0xF);
  set(D3DRS_COLORWRITEENABLE2, 0xF);
  set(D3DRS_COLORWRITEENABLE3, 0xF);
  set(D3DRS_BLENDFACTOR, 0xFFFFFFFFu);
  set(D3DRS_SRCBLENDALPHA, D3DBLEND_ONE);
  set(D3DRS_DESTBLENDALPHA, D3DBLEND_ZERO);
  set(D3DRS_BLENDOPALPHA, D3DBLENDOP_ADD);

  for (auto& s : ss_) {
    s.fill(0);
    s[D3DSAMP_ADDRESSU] = s[D3DSAMP_ADDRESSV] = s[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
    s[D3DSAMP_MAGFILTER] = s[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
    s[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
    s[D3DSAMP_MAXANISOTROPY] = 1;
  }
  for (int stage = 0; stage < kStages; ++stage) {
    auto& t = tss_[static_cast<std::size_t>(stage)];
    t.fill(0);
    t[1] = stage == 0 ? 4u : 1u;  // COLOROP: MODULATE on stage 0, DISABLE after
    t[2] = 2;                     // COLORARG1 = TEXTURE
    t[3] = 1;                     // COLORARG2 = CURRENT
    t[4] = stage == 0 ? 2u : 1u;  // ALPHAOP: SELECTARG1 on stage 0, DISABLE after
    t[5] = 2;
    t[6] = 1;
    t[11] = static_cast<std::uint32_t>(stage);  // TEXCOORDINDEX
    t[26] = t[27] = t[28] = 1;                  // COLORARG0, ALPHAARG0, RESULTARG = CURRENT
  }
  transforms_.assign(kTransforms, Identity());
  material_ = {};
  lights_.clear();
  std::memset(clipPlanes_, 0, sizeof(clipPlanes_));
  ++clipStamp_;
  fvf_ = 0;

  // Bindings back to a fresh device's.
  for (int i = 0; i < kSamplerSlots; ++i)
    SetTexture(
        i < kPixelSamplers ? static_cast<std::uint32_t>(i) : D3DVERTEXTEXTURESAMPLER0 + (i - kPixelSamplers),
        0);
  for (std::uint32_t s = 0; s < kStreams; ++s) SetStreamSource(s, nullptr, 0, 0);
  SetIndices(nullptr);
  SetVertexDeclaration(nullptr);
  SetVertexShader(nullptr);
  SetPixelShader(nullptr);
  for (std::uint32_t i = 1; i < kRenderTargets; ++i) SetRenderTarget(i, nullptr);
  if (targets_[0] != backBuffer_) {
    backBuffer_->Bind();
    if (targets_[0]) targets_[0]->Unbind();
    targets_[0] = backBuffer_;
  }
  if (depth_ != autoDepth_) {
    if (autoDepth_) autoDepth_->Bind();
    if (depth_) depth_->Unbind();
    depth_ = autoDepth_;
  }
  dirty_ = kDirtyAll;
  samplerDirty_ = 0xFFFFFFFFu;
  fboDirty_ = programDirty_ = inputDirty_ = true;
  inScene_ = false;
}

HRESULT_ Device::Reset(D3DPRESENT_PARAMETERS* pp) {
  if (!pp) return D3DERR_INVALIDCALL;
  MakeCurrent();
  D3DPRESENT_PARAMETERS copy = *pp;
  // The window may have changed size: a zero size means the client area again.
  if (!CreateImplicitSurfaces(copy)) return D3DERR_INVALIDCALL;
  *pp = copy;
  pp_ = copy;
  ResetStates();
  ApplySwapInterval();
  return D3D_OK;
}

HRESULT_ Device::GetRenderTarget(std::uint32_t index, Handle* out) {
  if (!out || index >= kRenderTargets) return D3DERR_INVALIDCALL;
  if (!targets_[index]) return D3DERR_NOTFOUND;
  targets_[index]->AddRef();
  *out = ToHandle(targets_[index]);
  return D3D_OK;
}

HRESULT_ Device::SetRenderTarget(std::uint32_t index, Surface* s) {
  if (index >= kRenderTargets || (index == 0 && !s)) return D3DERR_INVALIDCALL;
  if (s && !s->isRenderTarget()) return D3DERR_INVALIDCALL;
  if (targets_[index] == s) return D3D_OK;
  if (s) s->Bind();
  if (targets_[index]) targets_[index]->Unbind();
  targets_[index] = s;
  fboDirty_ = true;
  return D3D_OK;
}

HRESULT_ Device::GetDepthStencilSurface(Handle* out) {
  if (!out) return D3DERR_INVALIDCALL;
  if (!depth_) return D3DERR_NOTFOUND;
  depth_->AddRef();
  *out = ToHandle(depth_);
  return D3D_OK;
}

HRESULT_ Device::SetDepthStencilSurface(Surface* s) {
  if (s && !s->isDepthStencil()) return D3DERR_INVALIDCALL;
  if (depth_ == s) return D3D_OK;
  if (s) s->Bind();
  if (depth_) depth_->Unbind();
  depth_ = s;
  fboDirty_ = true;
  return D3D_OK;
}

HRESULT_ Device::SetTransform(std::int32_t state, const D3DMATRIX* m) {
  if (!m || state < 0 || state >= kTransforms) return D3DERR_INVALIDCALL;
  transforms_[static_cast<std::size_t>(state)] = *m;
  return D3D_OK;
}

HRESULT_ Device::GetTransform(std::int32_t state, D3DMATRIX* m) const {
  if (!m || state < 0 || state >= kTransforms) return D3DERR_INVALIDCALL;
  *m = transforms_[static_cast<std::size_t>(state)];
  return D3D_OK;
}

HRESULT_ Device::MultiplyTransform(std::int32_t state, const D3DMATRIX* m) {
  if (!m || state < 0 || state >= kTransforms) return D3DERR_INVALIDCALL;
  const D3DMATRIX cur = transforms_[static_cast<std::size_t>(state)];
  D3DMATRIX r{};
  // The given matrix first, then the current one.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += m->m[i][k] * cur.m[k][j];
      r.m[i][j] = s;
    }
  transforms_[static_cast<std::size_t>(state)] = r;
  return D3D_OK;
}

HRESULT_ Device::SetMaterial(const D3DMATERIAL9* material) {
  if (!material) return D3DERR_INVALIDCALL;
  material_ = *material;
  return D3D_OK;
}

HRESULT_ Device::SetLight(std::uint32_t index, const D3DLIGHT9* light) {
  if (!light || light->Type < 1 || light->Type > 3) return D3DERR_INVALIDCALL;
  lights_[index].light = *light;
  return D3D_OK;
}

HRESULT_ Device::LightEnable(std::uint32_t index, std::int32_t enable) {
  auto it = lights_.find(index);
  if (it == lights_.end()) {
    // Enabling a light never set gives Direct3D's default: a white directional light along +z.
    LightSlot slot;
    slot.light.Type = 3;
    slot.light.Diffuse = {1, 1, 1, 0};
    slot.light.Direction = {0, 0, 1};
    it = lights_.emplace(index, slot).first;
  }
  it->second.enabled = enable != 0;
  return D3D_OK;
}

HRESULT_ Device::SetClipPlane(std::uint32_t index, const float* plane) {
  if (!plane || index >= kClipPlanes) return D3DERR_INVALIDCALL;
  if (SameBits(clipPlanes_[index], plane, 4)) return D3D_OK;
  std::memcpy(clipPlanes_[index], plane, sizeof(float) * 4);
  ++clipStamp_;
  return D3D_OK;
}

HRESULT_ Device::SetRenderState(std::int32_t state, std::uint32_t value) {
  if (state < 0 || state >= kRenderStates) return D3DERR_INVALIDCALL;
  std::uint32_t& slot = rs_[static_cast<std::size_t>(state)];
  if (slot == value) return D3D_OK;
  slot = value;
  switch (state) {
    case D3DRS_ZENABLE:
    case D3DRS_ZWRITEENABLE:
    case D3DRS_ZFUNC:
      dirty_ |= kDirtyDepth;
      break;
    case D3DRS_CULLMODE:
      dirty_ |= kDirtyCull;
      break;
    case D3DRS_ALPHABLENDENABLE:
    case D3DRS_SRCBLEND:
    case D3DRS_DESTBLEND:
    case D3DRS_BLENDOP:
    case D3DRS_BLENDFACTOR:
    case D3DRS_SEPARATEALPHABLENDENABLE:
    case D3DRS_SRCBLENDALPHA:
    case D3DRS_DESTBLENDALPHA:
    case D3DRS_BLENDOPALPHA:
      dirty_ |= kDirtyBlend;
      break;
    case D3DRS_COLORWRITEENABLE:
    case D3DRS_COLORWRITEENABLE1:
    case D3DRS_COLORWRITEENABLE2:
    case D3DRS_COLORWRITEENABLE3:
      dirty_ |= kDirtyColorMask;
      break;
    case D3DRS_SCISSORTESTENABLE:
      dirty_ |= kDirtyScissor;
      break;
    case D3DRS_FILLMODE:
      dirty_ |= kDirtyFill;
      break;
    case D3DRS_STENCILENABLE:
    case D3DRS_STENCILFAIL:
    case D3DRS_STENCILZFAIL:
    case D3DRS_STENCILPASS:
    case D3DRS_STENCILFUNC:
    case D3DRS_STENCILREF:
    case D3DRS_STENCILMASK:
    case D3DRS_STENCILWRITEMASK:
    case D3DRS_TWOSIDEDSTENCILMODE:
    case D3DRS_CCW_STENCILFAIL:
    case D3DRS_CCW_STENCILZFAIL:
    case D3DRS_CCW_STENCILPASS:
    case D3DRS_CCW_STENCILFUNC:
      dirty_ |= kDirtyStencil;
      break;
    case D3DRS_DEPTHBIAS:
    case D3DRS_SLOPESCALEDEPTHBIAS:
      dirty_ |= kDirtyBias;
      break;
    case D3DRS_CLIPPLANEENABLE:
      dirty_ |= kDirtyClip;
      ++clipStamp_;
      programDirty_ = true;
      break;
    case D3DRS_ALPHATESTENABLE:
    case D3DRS_SHADEMODE:
      programDirty_ = true;
      break;
    case D3DRS_MULTISAMPLEANTIALIAS:
      dirty_ |= kDirtyMultisample;
      break;
    default:
      break;  // kept only, or read at draw time (the alpha test)
  }
  return D3D_OK;
}

HRESULT_ Device::GetRenderState(std::int32_t state, std::uint32_t* value) const {
  if (!value || state < 0 || state >= kRenderStates) return D3DERR_INVALIDCALL;
  *value = rs_[static_cast<std::size_t>(state)];
  return D3D_OK;
}

HRESULT_ Device::SetTextureStageState(std::uint32_t stage, std::int32_t type, std::uint32_t value) {
  if (stage >= kStages || type < 1 || type >= kStageStates) return D3DERR_INVALIDCALL;
  tss_[stage][static_cast<std::size_t>(type)] = value;
  return D3D_OK;
}

HRESULT_ Device::GetTextureStageState(std::uint32_t stage, std::int32_t type, std::uint32_t* value) const {
  if (!value || stage >= kStages || type < 1 || type >= kStageStates) return D3DERR_INVALIDCALL;
  *value = tss_[stage][static_cast<std::size_t>(type)];
  return D3D_OK;
}

HRESULT_ Device::SetSamplerState(std::uint32_t sampler, std::int32_t type, std::uint32_t value) {
  const int slot = SamplerSlot(sampler);
  if (slot < 0 || type < 1 || type >= kSamplerStates) return D3DERR_INVALIDCALL;
  std::uint32_t& v = ss_[static_cast<std::size_t>(slot)][static_cast<std::size_t>(type)];
  if (v == value) return D3D_OK;
  v = value;
  samplerDirty_ |= 1u << slot;
  return D3D_OK;
}

HRESULT_ Device::GetSamplerState(std::uint32_t sampler, std::int32_t type, std::uint32_t* value) const {
  const int slot = SamplerSlot(sampler);
  if (!value || slot < 0 || type < 1 || type >= kSamplerStates) return D3DERR_INVALIDCALL;
  *value = ss_[static_cast<std::size_t>(slot)][static_cast<std::size_t>(type)];
  return D3D_OK;
}

HRESULT_ Device::SetFVF(std::uint32_t fvf) {
  fvf_ = fvf;
  return D3D_OK;
}

void Device::BindForUpload(GLenum target, GLuint name) {
  const int unit = kScratchUnit;
  if (activeUnit_ != unit) {
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    activeUnit_ = unit;
  }
  if (unitTarget_[unit] && unitTarget_[unit] != target) glBindTexture(unitTarget_[unit], 0);
  glBindTexture(target, name);
  unitTarget_[unit] = target;
  unitName_[unit] = name;
}

void Device::ForgetTexture(GLuint name) {
  for (int u = 0; u <= kSamplerSlots; ++u)
    if (unitName_[u] == name) {
      unitName_[u] = 0;
      unitTarget_[u] = 0;
    }
  for (Attachment& a : colorAttached_)
    if (a.kind == GL_TEXTURE_2D && a.name == name) {
      a = {};
      fboDirty_ = true;
    }
}

void Device::ForgetSurface(const Surface* s) {
  for (Attachment& a : colorAttached_)
    if (a.kind == GL_RENDERBUFFER) {
      a = {};
      fboDirty_ = true;
    }
  if (depthAttached_.name) {
    depthAttached_ = {};
    fboDirty_ = true;
  }
  (void)s;
}

void Device::ForgetShader(const Shader* shader) {
  for (auto it = programs_.begin(); it != programs_.end();) {
    if (it->second.vs == shader || it->second.ps == shader) {
      if (program_ == &it->second) {
        program_ = nullptr;
        programDirty_ = true;
      }
      if (it->second.name) {
        MakeCurrent();
        if (currentProgram_ == it->second.name) {
          glUseProgram(0);
          currentProgram_ = 0;
        }
        glDeleteProgram(it->second.name);
      }
      it = programs_.erase(it);
    } else {
      ++it;
    }
  }
}

HRESULT_ Device::SetTexture(std::uint32_t stage, Handle handle) {
  const int slot = SamplerSlot(stage);
  if (slot < 0) return D3DERR_INVALIDCALL;
  auto* o = HandleObject(handle);
  if (o && o->kind() != Kind::Texture && o->kind() != Kind::VolumeTexture) return D3DERR_INVALIDCALL;
  if (o && o->kind() == Kind::Texture) static_cast<Texture*>(o)->PrepareForSampling();
  if (textures_[slot] == o) return D3D_OK;
  GLenum target = 0;
  GLuint name = 0;
  if (o) {
    if (o->kind() == Kind::Texture) {
      target = GL_TEXTURE_2D;
      name = static_cast<Texture*>(o)->name();
    } else {
      target = GL_TEXTURE_3D;
      name = static_cast<VolumeTexture*>(o)->name();
    }
    o->Bind();
  }
  if (textures_[slot]) textures_[slot]->Unbind();
  textures_[slot] = o;
  MakeCurrent();
  if (unitTarget_[slot] == target && unitName_[slot] == name) return D3D_OK;
  if (activeUnit_ != slot) {
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(slot));
    activeUnit_ = slot;
  }
  if (unitTarget_[slot] && (unitTarget_[slot] != target || !name)) glBindTexture(unitTarget_[slot], 0);
  if (target && name) glBindTexture(target, name);
  unitTarget_[slot] = name ? target : 0;
  unitName_[slot] = name;
  return D3D_OK;
}

HRESULT_ Device::SetVertexDeclaration(Declaration* d) {
  if (declaration_ == d) return D3D_OK;
  if (d) d->Bind();
  if (declaration_) declaration_->Unbind();
  declaration_ = d;
  inputDirty_ = true;
  return D3D_OK;
}

HRESULT_ Device::SetVertexShader(Shader* s) {
  if (vs_ == s) return D3D_OK;
  if (s) s->Bind();
  if (vs_) vs_->Unbind();
  vs_ = s;
  programDirty_ = inputDirty_ = true;
  return D3D_OK;
}

HRESULT_ Device::SetPixelShader(Shader* s) {
  if (ps_ == s) return D3D_OK;
  if (s) s->Bind();
  if (ps_) ps_->Unbind();
  ps_ = s;
  programDirty_ = true;
  return D3D_OK;
}

HRESULT_ Device::SetConstantF(bool vertex, std::uint32_t start, const float* data, std::uint32_t count) {
  const std::uint32_t limit = vertex ? 256 : 224;
  if (!data || start > limit || count > limit - start) return D3DERR_INVALIDCALL;
  float(*regs)[4] = vertex ? vc_ : pc_;
  std::uint64_t* stamps = vertex ? vcStamp_ : pcStamp_;
  bool changed = false;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (SameBits(regs[start + i], data + 4 * i, 4)) continue;
    if (!changed) {
      ++constCounter_;
      changed = true;
    }
    std::memcpy(regs[start + i], data + 4 * i, 16);
    stamps[start + i] = constCounter_;
  }
  if (changed) (vertex ? vcLatest_ : pcLatest_) = constCounter_;
  return D3D_OK;
}

HRESULT_ Device::SetConstantI(bool vertex, std::uint32_t start, const std::int32_t* data,
                              std::uint32_t count) {
  if (!data || start > 16 || count > 16 - start) return D3DERR_INVALIDCALL;
  std::int32_t(*regs)[4] = vertex ? vi_ : pi_;
  if (std::memcmp(regs[start], data, 16u * count) == 0) return D3D_OK;
  std::memcpy(regs[start], data, 16u * count);
  intsLatest_ = ++constCounter_;
  return D3D_OK;
}

HRESULT_ Device::SetConstantB(bool vertex, std::uint32_t start, const std::int32_t* data,
                              std::uint32_t count) {
  if (!data || start > 16 || count > 16 - start) return D3DERR_INVALIDCALL;
  std::int32_t* regs = vertex ? vb_ : pb_;
  bool changed = false;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::int32_t v = data[i] ? 1 : 0;
    if (regs[start + i] != v) {
      regs[start + i] = v;
      changed = true;
    }
  }
  if (changed) boolsLatest_ = ++constCounter_;
  return D3D_OK;
}

HRESULT_ Device::SetStreamSource(std::uint32_t stream, VertexBuffer* buffer, std::uint32_t offset,
                                 std::uint32_t stride) {
  if (stream >= kStreams) return D3DERR_INVALIDCALL;
  Stream& s = streams_[stream];
  if (s.buffer == buffer && s.offset == offset && s.stride == stride) return D3D_OK;
  if (buffer) buffer->Bind();
  if (s.buffer) s.buffer->Unbind();
  s = {buffer, offset, stride};
  inputDirty_ = true;
  return D3D_OK;
}

HRESULT_ Device::SetIndices(IndexBuffer* buffer) {
  if (indices_ == buffer) return D3D_OK;
  if (buffer) buffer->Bind();
  if (indices_) indices_->Unbind();
  indices_ = buffer;
  return D3D_OK;
}

}  // namespace quillon::d3d
