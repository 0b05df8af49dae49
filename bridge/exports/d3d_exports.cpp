// The flat Direct3D 9 exports: each forwards to one object operation, except the creating exports
// (which clear the caller's handle on failure) and the data-copy exports (lock, copy, unlock).
#include <cstring>
#include <new>

#include "d3d/d3d_device.h"
#include "quillon.h"

using namespace quillon::d3d;

namespace {

// Exports never let an exception out.
template <class R, class F>
R Guarded(R failure, F&& f) noexcept {
  try {
    return f();
  } catch (...) {
    return failure;
  }
}

Device* Dev(Handle h) { return FromHandle<Device>(h, Kind::Device); }
Surface* Surf(Handle h) { return FromHandle<Surface>(h, Kind::Surface); }

// A handle argument that may be 0; false when it is an object of another kind.
template <class T>
bool Optional(Handle h, Kind kind, T** out) {
  *out = h ? FromHandle<T>(h, kind) : nullptr;
  return !h || *out;
}

std::uint32_t ReleaseHandle(Handle h) {
  if (!h) return 0;
  // NOLINTNEXTLINE(performance-no-int-to-ptr): handles are addresses
  return Guarded<std::uint32_t>(0, [&] { return reinterpret_cast<Object*>(h)->Release(); });
}

// Creating exports: a refused creation leaves 0 in the out location.
HRESULT_ Created(Handle* out, HRESULT_ hr) {
  if (hr < 0 && out) *out = 0;
  return hr;
}

template <class F>
HRESULT_ OnDevice(Handle dev, F&& f) noexcept {
  return Guarded<HRESULT_>(E_FAIL_, [&] {
    Device* d = Dev(dev);
    return d ? f(d) : D3DERR_INVALIDCALL;
  });
}

// Surface copy: rows between the caller's packed block and the locked rectangle.
std::int32_t SurfaceCopy(Handle h, const RECT_* rect, std::uint32_t byteCount, std::uint8_t* callerOut,
                         const std::uint8_t* callerIn) {
  Surface* s = Surf(h);
  return s ? s->CopyData(rect, byteCount, callerOut, callerIn) : 0;
}

template <class B>
std::int32_t BufferCopy(Handle h, Kind kind, std::uint32_t offset, std::uint32_t byteCount,
                        std::uint8_t* callerOut, const std::uint8_t* callerIn, std::uint32_t flags) {
  B* b = FromHandle<B>(h, kind);
  if (!b) return 0;
  std::uint8_t* bits = nullptr;
  if (b->Lock(offset, byteCount, &bits, flags) < 0) return 0;
  if (byteCount && callerIn) std::memcpy(bits, callerIn, byteCount);
  if (byteCount && callerOut) std::memcpy(callerOut, bits, byteCount);
  b->Unlock();
  return 1;
}

std::int32_t VolumeCopy(Handle h, const D3DBOX* box, std::uint32_t byteCount, std::uint8_t* callerOut,
                        const std::uint8_t* callerIn) {
  Volume* v = FromHandle<Volume>(h, Kind::Volume);
  if (!v) return 0;
  std::uint32_t rowPitch = 0, slicePitch = 0;
  std::uint8_t* bits = nullptr;
  std::size_t available = 0;
  if (v->LockBox(&rowPitch, &slicePitch, &bits, box, 0, &available) < 0) return 0;
  D3DVOLUME_DESC desc{};
  v->GetDesc(&desc);
  const std::uint32_t bpp = desc.Width ? rowPitch / desc.Width : 0;
  if (!box) {
    const std::size_t n = std::min<std::size_t>(byteCount, available);
    if (callerIn) std::memcpy(bits, callerIn, n);
    if (callerOut) std::memcpy(callerOut, bits, n);
  } else {
    const std::uint32_t width = box->Right - box->Left, rows = box->Bottom - box->Top,
                        slices = box->Back - box->Front;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * bpp;
    for (std::uint32_t s = 0; s < slices; ++s)
      for (std::uint32_t r = 0; r < rows; ++r) {
        const std::size_t at =
            static_cast<std::size_t>(s) * slicePitch + static_cast<std::size_t>(r) * rowPitch;
        const std::size_t caller = (static_cast<std::size_t>(s) * rows + r) * rowBytes;
        if (at + rowBytes > available) continue;
        if (callerIn) std::memcpy(bits + at, callerIn + caller, rowBytes);
        if (callerOut) std::memcpy(callerOut + caller, bits + at, rowBytes);
      }
  }
  v->UnlockBox();
  return 1;
}

}  // namespace

// ---------------------------------------------------------------- d3d_
Handle d3d_Create(Handle* out) noexcept {
  return Guarded<Handle>(0, [&]() -> Handle {
    auto* root = new (std::nothrow) Root();
    Handle h = 0;
    if (root && root->Probe().ok) {
      h = ToHandle(root);
    } else if (root) {
      root->Release();
    }
    if (out) *out = h;
    return h;
  });
}

HRESULT_ d3d_CreateDevice(Handle d3d, void* focusWindow, std::uint32_t behaviorFlags,
                          D3DPRESENT_PARAMETERS* params, Handle* out) noexcept {
  return Guarded<HRESULT_>(E_FAIL_, [&] {
    Root* root = FromHandle<Root>(d3d, Kind::Root);
    if (!root) return D3DERR_INVALIDCALL;
    return root->CreateDevice(static_cast<SDL_Window*>(focusWindow), behaviorFlags, params, out);
  });
}

HRESULT_ d3d_GetDeviceCaps(Handle d3d, std::uint32_t adapter, std::int32_t deviceType,
                           D3DCAPS9* caps) noexcept {
  return Guarded<HRESULT_>(E_FAIL_, [&] {
    Root* root = FromHandle<Root>(d3d, Kind::Root);
    if (!root) return D3DERR_INVALIDCALL;
    return root->GetDeviceCaps(adapter, deviceType, caps);
  });
}

std::uint32_t d3d_Release(Handle d3d) noexcept { return ReleaseHandle(d3d); }

// ---------------------------------------------------------------- dev_
HRESULT_ dev_TestCooperativeLevel(Handle dev) noexcept {
  return OnDevice(dev, [&](Device* d) { return d->TestCooperativeLevel(); });
}
HRESULT_ dev_Reset(Handle dev, D3DPRESENT_PARAMETERS* params) noexcept {
  return OnDevice(dev, [&](Device* d) { return d->Reset(params); });
}
std::int32_t dev_BeginScene(Handle dev) noexcept {
  return OnDevice(dev, [&](Device* d) { return d->BeginScene(); }) >= 0 ? 1 : 0;
}
HRESULT_ dev_EndScene(Handle dev) noexcept {
  return OnDevice(dev, [&](Device* d) { return d->EndScene(); });
}
HRESULT_ dev_Present(Handle dev) noexcept {
  return OnDevice(dev, [&](Device* d) { return d->Present(); });
}
HRESULT_ dev_Clear(Handle dev, std::uint32_t flags, std::uint32_t color, float z,
                   std::uint32_t stencil) noexcept {
  return OnDevice(dev, [&](Device* d) { return d->Clear(flags, color, z, stencil); });
}

HRESULT_ dev_CreateTexture(Handle dev, std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                           std::uint32_t usage, std::int32_t format, std::int32_t pool,
                           Handle* out) noexcept {
  return Created(out, OnDevice(dev, [&](Device* d) {
                   return d->CreateTexture(width, height, levels, usage, format, pool, out);
                 }));
}
HRESULT_ dev_CreateVolumeTexture(Handle dev, std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                                 std::uint32_t levels, std::uint32_t usage, std::int32_t format,
                                 std::int32_t pool, Handle* out) noexcept {
  return Created(out, OnDevice(dev, [&](Device* d) {
                   return d->CreateVolumeTexture(width, height, depth, levels, usage, format, pool, out);
                 }));
}
HRESULT_ dev_CreateVertexBuffer(Handle dev, std::uint32_t length, std::uint32_t usage, std::uint32_t fvf,
                                std::int32_t pool, Handle* out) noexcept {
  return Created(
      out, OnDevice(dev, [&](Device* d) { return d->CreateVertexBuffer(length, usage, fvf, pool, out); }));
}
HRESULT_ dev_CreateIndexBuffer(Handle dev, std::uint32_t length, std::uint32_t usage, std::int32_t format,
                               std::int32_t pool, Handle* out) noexcept {
  return Created(
      out, OnDevice(dev, [&](Device* d) { return d->CreateIndexBuffer(length, usage, format, pool, out); }));
}
HRESULT_ dev_CreateDepthStencilSurface(Handle dev, std::uint32_t width, std::uint32_t height,
                                       std::int32_t format, std::int32_t multiSample, std::uint32_t quality,
                                       std::int32_t discard, Handle* out) noexcept {
  return Created(out, OnDevice(dev, [&](Device* d) {
                   return d->CreateDepthStencilSurface(width, height, format, multiSample, quality, discard,
                                                       out);
                 }));
}
HRESULT_ dev_CreateOffscreenPlainSurface(Handle dev, std::uint32_t width, std::uint32_t height,
                                         std::int32_t format, std::int32_t pool, Handle* out) noexcept {
  return Created(out, OnDevice(dev, [&](Device* d) {
                   return d->CreateOffscreenPlainSurface(width, height, format, pool, out);
                 }));
}
HRESULT_ dev_CreateVertexDeclaration(Handle dev, const D3DVERTEXELEMENT9* elements, Handle* out) noexcept {
  return Created(out, OnDevice(dev, [&](Device* d) { return d->CreateVertexDeclaration(elements, out); }));
}
HRESULT_ dev_CreateVertexShader(Handle dev, const std::uint32_t* tokens, Handle* out) noexcept {
  return Created(out,
                 OnDevice(dev, [&](Device* d) { return d->CreateShader(Kind::VertexShader, tokens, out); }));
}
HRESULT_ dev_CreatePixelShader(Handle dev, const std::uint32_t* tokens, Handle* out) noexcept {
  return Created(out,
                 OnDevice(dev, [&](Device* d) { return d->CreateShader(Kind::PixelShader, tokens, out); }));
}

HRESULT_ dev_GetRenderTarget(Handle dev, std::uint32_t index, Handle* out) noexcept {
  return OnDevice(dev, [&](Device* d) { return d->GetRenderTarget(index, out); });
}
HRESULT_ dev_SetRenderTarget(Handle dev, std::uint32_t index, Handle surface) noexcept {
  return OnDevice(dev, [&](Device* d) {
    Surface* s;
    if (!Optional(surface, Kind::Surface, &s)) return D3DERR_INVALIDCALL;
    return d->SetRenderTarget(index, s);
  });
}
HRESULT_ dev_GetDepthStencilSurface(Handle dev, Handle* out) noexcept {
  return OnDevice(dev, [&](Device* d) { return d->GetDepthStencilSurface(out); });
}
HRESULT_ dev_SetDepthStencilSurface(Handle dev, Handle surface) noexcept {
  return OnDevice(dev, [&](Device* d) {
    Surface* s;
    if (!Optional(surface, Kind::Surface, &s)) return D3DERR_INVALIDCALL;
    return d->SetDepthStencilSurface(s);
  });
}
HRESULT_ dev_GetRenderTargetData(Handle dev, Handle renderTarget, Handle destination) noexcept {
  return OnDevice(dev,
                  [&](Device* d) { return d->GetRenderTargetData(Surf(renderTarget), Surf(destination)); });
}

HRESULT_ dev_SetTransform(Handle dev, std::int32_t state, const D3DMATRIX* matrix) noexcept {
  return OnDevice(dev, [&](Device* d) { return d->SetTransform(state, matrix); });
}
HRESULT_ dev_GetTransform(Handle dev, std::int32_t state, D3DMATRIX* matrix) noexcept {
  return OnDevice(dev, [&](Device* d) { return d->GetTransform(state, matrix); });
}
HRESULT_ dev_MultiplyTransform(Handle dev, std::int32_t state, const D3DMATRIX* matrix) noexcept {
  return OnDevice(dev, [&](Device* d) { return d->MultiplyTransform(state, matrix); });
}
HRESULT_ dev_SetMaterial(Handle dev, const D3DMATERIAL9* material) noexcept {
  return OnDevice(dev, [&](Device* d) { return d->SetMaterial(material); });
}
HRESULT_ dev_SetLight(Handle dev, std::uint32_t index, const D3DLIGHT9* light) noexcept {
  return OnDevice(dev, [&](Device* d) { return d->SetLight(index, light); });
}
HRESULT_ dev_LightEnable(Handle dev, std::uint32_t index, std::int32_t enable) noexcept {
  return OnDevice(dev, [&](Device* d) { return d->LightEnable(index, enable); });
}
HRESULT_ dev_SetClipPlane(Handle dev, std::uint32_t index, const float* plane) noexcept {
  return OnDevice(dev, [&](Device* d) { return d->SetClipPlane(index, plane); });
}
HRESULT_ dev_SetRenderState(Handle dev, std::int32_t state, std::uint32_t value) noexcept {
  return OnDevice(dev, [&](Device* d) { return d->SetRenderState(state, value); });
}
HRESULT_ dev_GetRenderState(Handle dev, std::int32_t state, std::uint32_t* value) noexcept {
  return OnDevice(dev, [&](Device* d) { return d->GetRenderState(state, value); });
}
HRESULT_ dev_SetTexture(Handle dev, std::uint32_t stage, Handle texture) noexcept {
  return OnDevice(dev, [&](Device* d) { return d->SetTexture(stage, texture); });
}
HRESULT_ dev_SetTextureStageState(Handle dev, std::uint32_t stage, std::int32_t type,
                                  std::uint32_t value) noexcept {
  return OnDevice(dev, [&](Device* d) { return d->SetTextureStageState(stage, type, value); });
}
HRESULT_ dev_GetTextureStageState(Handle dev, std::uint32_t stage, std::int32_t type,
                                  std::uint32_t* value) noexcept {
  return OnDevice(dev, [&](Device* d) { return d->GetTextureStageState(stage, type, value); });
}
HRESULT_ dev_SetSamplerState(Handle dev, std::uint32_t sampler, std::int32_t type,
                             std::uint32_t value) noexcept {
  return OnDevice(dev, [&](Device* d) { return d->SetSamplerState(sampler, type, value); });
}
HRESULT_ dev_GetSamplerState(Handle dev, std::uint32_t sampler, std::int32_t type,
                             std::uint32_t* value) noexcept {
  return OnDevice(dev, [&](Device* d) { return d->GetSamplerState(sampler, type, value); });
}
HRESULT_ dev_SetFVF(Handle dev, std::uint32_t fvf) noexcept {
  return OnDevice(dev, [&](Device* d) { return d->SetFVF(fvf); });
}
HRESULT_ dev_SetVertexDeclaration(Handle dev, Handle declaration) noexcept {
  return OnDevice(dev, [&](Device* d) {
    Declaration* x;
    if (!Optional(declaration, Kind::Declaration, &x)) return D3DERR_INVALIDCALL;
    return d->SetVertexDeclaration(x);
  });
}
HRESULT_ dev_SetVertexShader(Handle dev, Handle shader) noexcept {
  return OnDevice(dev, [&](Device* d) {
    Shader* x;
    if (!Optional(shader, Kind::VertexShader, &x)) return D3DERR_INVALIDCALL;
    return d->SetVertexShader(x);
  });
}
HRESULT_ dev_SetPixelShader(Handle dev, Handle shader) noexcept {
  return OnDevice(dev, [&](Device* d) {
    Shader* x;
    if (!Optional(shader, Kind::PixelShader, &x)) return D3DERR_INVALIDCALL;
    return d->SetPixelShader(x);
  });
}
HRESULT_ dev_SetVertexShaderConstantF(Handle dev, std::uint32_t start, const float* data,
                                      std::uint32_t count) noexcept {
  return OnDevice(dev, [&](Device* d) { return d->SetConstantF(true, start, data, count); });
}
HRESULT_ dev_SetVertexShaderConstantI(Handle dev, std::uint32_t start, const std::int32_t* data,
                                      std::uint32_t count) noexcept {
  return OnDevice(dev, [&](Device* d) { return d->SetConstantI(true, start, data, count); });
}
HRESULT_ dev_SetVertexShaderConstantB(Handle dev, std::uint32_t start, const std::int32_t* data,
                                      std::uint32_t count) noexcept {
  return OnDevice(dev, [&](Device* d) { return d->SetConstantB(true, start, data, count); });
}
HRESULT_ dev_SetPixelShaderConstantF(Handle dev, std::uint32_t start, const float* data,
                                     std::uint32_t count) noexcept {
  return OnDevice(dev, [&](Device* d) { return d->SetConstantF(false, start, data, count); });
}
HRESULT_ dev_SetPixelShaderConstantI(Handle dev, std::uint32_t start, const std::int32_t* data,
                                     std::uint32_t count) noexcept {
  return OnDevice(dev, [&](Device* d) { return d->SetConstantI(false, start, data, count); });
}
HRESULT_ dev_SetPixelShaderConstantB(Handle dev, std::uint32_t start, const std::int32_t* data,
                                     std::uint32_t count) noexcept {
  return OnDevice(dev, [&](Device* d) { return d->SetConstantB(false, start, data, count); });
}
HRESULT_ dev_SetStreamSource(Handle dev, std::uint32_t stream, Handle buffer, std::uint32_t offset,
                             std::uint32_t stride) noexcept {
  return OnDevice(dev, [&](Device* d) {
    VertexBuffer* b;
    if (!Optional(buffer, Kind::VertexBuffer, &b)) return D3DERR_INVALIDCALL;
    return d->SetStreamSource(stream, b, offset, stride);
  });
}
HRESULT_ dev_SetIndices(Handle dev, Handle buffer) noexcept {
  return OnDevice(dev, [&](Device* d) {
    IndexBuffer* b;
    if (!Optional(buffer, Kind::IndexBuffer, &b)) return D3DERR_INVALIDCALL;
    return d->SetIndices(b);
  });
}
HRESULT_ dev_DrawPrimitive(Handle dev, std::int32_t type, std::uint32_t startVertex,
                           std::uint32_t primitiveCount) noexcept {
  return OnDevice(dev, [&](Device* d) { return d->DrawPrimitive(type, startVertex, primitiveCount); });
}
HRESULT_ dev_DrawIndexedPrimitive(Handle dev, std::int32_t type, std::int32_t baseVertex,
                                  std::uint32_t minIndex, std::uint32_t numVertices, std::uint32_t startIndex,
                                  std::uint32_t primitiveCount) noexcept {
  return OnDevice(dev, [&](Device* d) {
    return d->DrawIndexedPrimitive(type, baseVertex, minIndex, numVertices, startIndex, primitiveCount);
  });
}
HRESULT_ dev_DrawPrimitiveUp(Handle dev, std::int32_t type, std::uint32_t primitiveCount,
                             const void* vertices, std::uint32_t stride) noexcept {
  return OnDevice(dev, [&](Device* d) { return d->DrawPrimitiveUP(type, primitiveCount, vertices, stride); });
}
HRESULT_ dev_DrawIndexedPrimitiveUp(Handle dev, std::int32_t type, std::uint32_t minIndex,
                                    std::uint32_t numVertices, std::uint32_t primitiveCount,
                                    const void* indices, std::int32_t indexFormat, const void* vertices,
                                    std::uint32_t stride) noexcept {
  return OnDevice(dev, [&](Device* d) {
    return d->DrawIndexedPrimitiveUP(type, minIndex, numVertices, primitiveCount, indices, indexFormat,
                                     vertices, stride);
  });
}
std::uint32_t dev_Release(Handle dev) noexcept { return ReleaseHandle(dev); }

// ---------------------------------------------------------------- tex_, vtex_, surf_, vol_
void tex_GenerateMipSubLevels(Handle texture) noexcept {
  Guarded<int>(0, [&] {
    if (Texture* t = FromHandle<Texture>(texture, Kind::Texture)) t->GenerateMipSubLevels();
    return 0;
  });
}
HRESULT_ tex_GetLevelDesc(Handle texture, std::uint32_t level, D3DSURFACE_DESC* desc) noexcept {
  return Guarded<HRESULT_>(E_FAIL_, [&] {
    Texture* t = FromHandle<Texture>(texture, Kind::Texture);
    return t ? t->GetLevelDesc(level, desc) : D3DERR_INVALIDCALL;
  });
}
HRESULT_ tex_GetSurfaceLevel(Handle texture, std::uint32_t level, Handle* out) noexcept {
  return Guarded<HRESULT_>(E_FAIL_, [&] {
    Texture* t = FromHandle<Texture>(texture, Kind::Texture);
    return t ? t->GetSurfaceLevel(level, out) : D3DERR_INVALIDCALL;
  });
}
std::uint32_t tex_Release(Handle texture) noexcept { return ReleaseHandle(texture); }

void vtex_GenerateMipSubLevels(Handle texture) noexcept {
  Guarded<int>(0, [&] {
    if (VolumeTexture* t = FromHandle<VolumeTexture>(texture, Kind::VolumeTexture)) t->GenerateMipSubLevels();
    return 0;
  });
}
HRESULT_ vtex_GetVolumeLevel(Handle texture, std::uint32_t level, Handle* out) noexcept {
  return Guarded<HRESULT_>(E_FAIL_, [&] {
    VolumeTexture* t = FromHandle<VolumeTexture>(texture, Kind::VolumeTexture);
    return t ? t->GetVolumeLevel(level, out) : D3DERR_INVALIDCALL;
  });
}
std::uint32_t vtex_Release(Handle texture) noexcept { return ReleaseHandle(texture); }

HRESULT_ surf_GetDesc(Handle surface, D3DSURFACE_DESC* desc) noexcept {
  return Guarded<HRESULT_>(E_FAIL_, [&] {
    Surface* s = Surf(surface);
    return s ? s->GetDesc(desc) : D3DERR_INVALIDCALL;
  });
}
std::int32_t surf_SetData(Handle surface, const RECT_* rect, std::uint32_t byteCount,
                          const void* data) noexcept {
  if (!data) return 0;
  return Guarded<std::int32_t>(0, [&] {
    return SurfaceCopy(surface, rect, byteCount, nullptr, static_cast<const std::uint8_t*>(data));
  });
}
std::int32_t surf_GetData(Handle surface, const RECT_* rect, std::uint32_t byteCount, void* data) noexcept {
  if (!data) return 0;
  return Guarded<std::int32_t>(
      0, [&] { return SurfaceCopy(surface, rect, byteCount, static_cast<std::uint8_t*>(data), nullptr); });
}
std::int32_t surf_GetPixel(Handle surface, std::int32_t x, std::int32_t y, std::uint32_t byteCount,
                           void* data) noexcept {
  if (!data) return 0;
  return Guarded<std::int32_t>(0, [&] {
    Surface* s = Surf(surface);
    if (!s) return 0;
    const RECT_ r{x, y, x + 1, y + 1};
    std::uint32_t pitch = 0;
    std::uint8_t* bits = nullptr;
    std::size_t available = 0;
    if (s->LockRect(&pitch, &bits, &r, 0, &available) < 0) return 0;
    std::memcpy(data, bits, std::min<std::size_t>(byteCount, available));
    s->UnlockRect();
    return 1;
  });
}
std::uint32_t surf_Release(Handle surface) noexcept { return ReleaseHandle(surface); }

std::int32_t vol_SetData(Handle volume, const D3DBOX* box, std::uint32_t byteCount,
                         const void* data) noexcept {
  if (!data) return 0;
  return Guarded<std::int32_t>(
      0, [&] { return VolumeCopy(volume, box, byteCount, nullptr, static_cast<const std::uint8_t*>(data)); });
}
std::int32_t vol_GetData(Handle volume, const D3DBOX* box, std::uint32_t byteCount, void* data) noexcept {
  if (!data) return 0;
  return Guarded<std::int32_t>(
      0, [&] { return VolumeCopy(volume, box, byteCount, static_cast<std::uint8_t*>(data), nullptr); });
}
std::uint32_t vol_Release(Handle volume) noexcept { return ReleaseHandle(volume); }

// ---------------------------------------------------------------- vb_, ib_, decl_, vs_, ps_
std::int32_t vb_SetData(Handle buffer, std::uint32_t offset, std::uint32_t byteCount, const void* data,
                        std::uint32_t lockFlags) noexcept {
  if (!data && byteCount) return 0;
  return Guarded<std::int32_t>(0, [&] {
    return BufferCopy<VertexBuffer>(buffer, Kind::VertexBuffer, offset, byteCount, nullptr,
                                    static_cast<const std::uint8_t*>(data), lockFlags);
  });
}
std::int32_t vb_GetData(Handle buffer, std::uint32_t offset, std::uint32_t byteCount, void* data,
                        std::uint32_t lockFlags) noexcept {
  if (!data && byteCount) return 0;
  return Guarded<std::int32_t>(0, [&] {
    return BufferCopy<VertexBuffer>(buffer, Kind::VertexBuffer, offset, byteCount,
                                    static_cast<std::uint8_t*>(data), nullptr, lockFlags);
  });
}
std::uint32_t vb_Release(Handle buffer) noexcept { return ReleaseHandle(buffer); }

std::int32_t ib_SetData(Handle buffer, std::uint32_t offset, std::uint32_t byteCount, const void* data,
                        std::uint32_t lockFlags) noexcept {
  if (!data && byteCount) return 0;
  return Guarded<std::int32_t>(0, [&] {
    return BufferCopy<IndexBuffer>(buffer, Kind::IndexBuffer, offset, byteCount, nullptr,
                                   static_cast<const std::uint8_t*>(data), lockFlags);
  });
}
std::int32_t ib_GetData(Handle buffer, std::uint32_t offset, std::uint32_t byteCount, void* data,
                        std::uint32_t lockFlags) noexcept {
  if (!data && byteCount) return 0;
  return Guarded<std::int32_t>(0, [&] {
    return BufferCopy<IndexBuffer>(buffer, Kind::IndexBuffer, offset, byteCount,
                                   static_cast<std::uint8_t*>(data), nullptr, lockFlags);
  });
}
std::uint32_t ib_Release(Handle buffer) noexcept { return ReleaseHandle(buffer); }

std::uint32_t decl_Release(Handle declaration) noexcept { return ReleaseHandle(declaration); }
std::uint32_t vs_Release(Handle shader) noexcept { return ReleaseHandle(shader); }
std::uint32_t ps_Release(Handle shader) noexcept { return ReleaseHandle(shader); }
