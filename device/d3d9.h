// Wrapper classes that own one Quillon handle each. A wrapper starts empty (Ptr 0), takes over the
// reference of a handle assigned to it, releases a previously owned handle when a new one is
// assigned, and releases its handle when destroyed. Wrappers move but never copy, so no two of them
// own the same handle. Methods forward to the export of the same name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <utility>
#include <vector>

#include "device/bridge.h"

template <std::uint32_t (*ReleaseFn)(Handle)>
class OwnedHandle {
 public:
  OwnedHandle() = default;
  explicit OwnedHandle(Handle h) : ptr_(h) {}
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  OwnedHandle(OwnedHandle&& other) noexcept : ptr_(std::exchange(other.ptr_, 0)) {}
  OwnedHandle& operator=(OwnedHandle&& other) noexcept {
    if (this != &other) SetPtr(std::exchange(other.ptr_, 0));
    return *this;
  }
  ~OwnedHandle() {
    if (ptr_) ReleaseFn(ptr_);
  }

  Handle Ptr() const { return ptr_; }
  // Releases the owned handle (if any) and takes over h without adding a reference.
  void SetPtr(Handle h) {
    if (ptr_) ReleaseFn(ptr_);
    ptr_ = h;
  }
  void Release() { SetPtr(0); }
  explicit operator bool() const { return ptr_ != 0; }

 private:
  Handle ptr_ = 0;
};

class Direct3DSurface9 : public OwnedHandle<&ql::surf_Release> {
 public:
  using OwnedHandle::OwnedHandle;
  D3DSURFACE_DESC GetDesc() const;
  bool SetData(const RECT_* rect, std::uint32_t byteCount, const void* data) const;
  bool GetData(const RECT_* rect, std::uint32_t byteCount, void* data) const;
  bool GetPixel(std::int32_t x, std::int32_t y, std::uint32_t byteCount, void* data) const;
};

class Direct3DTexture9 : public OwnedHandle<&ql::tex_Release> {
 public:
  using OwnedHandle::OwnedHandle;
  void GenerateMipSubLevels() const;
  D3DSURFACE_DESC GetLevelDesc(std::uint32_t level) const;
  Direct3DSurface9 GetSurfaceLevel(std::uint32_t level) const;
};

class Direct3DVolume9 : public OwnedHandle<&ql::vol_Release> {
 public:
  using OwnedHandle::OwnedHandle;
  bool SetData(const D3DBOX* box, std::uint32_t byteCount, const void* data) const;
  bool GetData(const D3DBOX* box, std::uint32_t byteCount, void* data) const;
};

class Direct3DVolumeTexture9 : public OwnedHandle<&ql::vtex_Release> {
 public:
  using OwnedHandle::OwnedHandle;
  void GenerateMipSubLevels() const;
  Direct3DVolume9 GetVolumeLevel(std::uint32_t level) const;
};

class Direct3DVertexBuffer9 : public OwnedHandle<&ql::vb_Release> {
 public:
  using OwnedHandle::OwnedHandle;
  bool SetData(std::uint32_t offset, std::uint32_t byteCount, const void* data,
               std::uint32_t lockFlags) const;
  bool GetData(std::uint32_t offset, std::uint32_t byteCount, void* data, std::uint32_t lockFlags) const;
};

class Direct3DIndexBuffer9 : public OwnedHandle<&ql::ib_Release> {
 public:
  using OwnedHandle::OwnedHandle;
  bool SetData(std::uint32_t offset, std::uint32_t byteCount, const void* data,
               std::uint32_t lockFlags) const;
  bool GetData(std::uint32_t offset, std::uint32_t byteCount, void* data, std::uint32_t lockFlags) const;
};

class Direct3DVertexDeclaration : public OwnedHandle<&ql::decl_Release> {
 public:
  using OwnedHandle::OwnedHandle;
};
class Direct3DVertexShader9 : public OwnedHandle<&ql::vs_Release> {
 public:
  using OwnedHandle::OwnedHandle;
};
class Direct3DPixelShader9 : public OwnedHandle<&ql::ps_Release> {
 public:
  using OwnedHandle::OwnedHandle;
};

class Direct3DDevice9 : public OwnedHandle<&ql::dev_Release> {
 public:
  using OwnedHandle::OwnedHandle;

  // Forwarding methods: the result code is dropped.
  void Reset(D3DPRESENT_PARAMETERS* params) const { ql::dev_Reset(Ptr(), params); }
  void SetClipPlane(std::uint32_t index, const float* plane) const {
    ql::dev_SetClipPlane(Ptr(), index, plane);
  }
  void SetPixelShaderConstantI(std::uint32_t start, const std::int32_t* data, std::uint32_t count) const {
    ql::dev_SetPixelShaderConstantI(Ptr(), start, data, count);
  }
  void SetPixelShaderConstantF(std::uint32_t start, const float* data, std::uint32_t count) const {
    ql::dev_SetPixelShaderConstantF(Ptr(), start, data, count);
  }
  void SetPixelShaderConstantB(std::uint32_t start, const std::int32_t* data, std::uint32_t count) const {
    ql::dev_SetPixelShaderConstantB(Ptr(), start, data, count);
  }
  void SetVertexShaderConstantI(std::uint32_t start, const std::int32_t* data, std::uint32_t count) const {
    ql::dev_SetVertexShaderConstantI(Ptr(), start, data, count);
  }
  void SetVertexShaderConstantF(std::uint32_t start, const float* data, std::uint32_t count) const {
    ql::dev_SetVertexShaderConstantF(Ptr(), start, data, count);
  }
  void SetVertexShaderConstantB(std::uint32_t start, const std::int32_t* data, std::uint32_t count) const {
    ql::dev_SetVertexShaderConstantB(Ptr(), start, data, count);
  }
  void DrawPrimitive(std::int32_t type, std::uint32_t start, std::uint32_t count) const {
    ql::dev_DrawPrimitive(Ptr(), type, start, count);
  }
  void DrawPrimitiveUp(std::int32_t type, std::uint32_t count, const void* vertices,
                       std::uint32_t stride) const {
    ql::dev_DrawPrimitiveUp(Ptr(), type, count, vertices, stride);
  }
  void DrawIndexedPrimitive(std::int32_t type, std::int32_t baseVertex, std::uint32_t minIndex,
                            std::uint32_t numVertices, std::uint32_t startIndex, std::uint32_t count) const {
    ql::dev_DrawIndexedPrimitive(Ptr(), type, baseVertex, minIndex, numVertices, startIndex, count);
  }
  void DrawIndexedPrimitiveUp(std::int32_t type, std::uint32_t minIndex, std::uint32_t numVertices,
                              std::uint32_t count, const void* indices, std::int32_t indexFormat,
                              const void* vertices, std::uint32_t stride) const {
    ql::dev_DrawIndexedPrimitiveUp(Ptr(), type, minIndex, numVertices, count, indices, indexFormat, vertices,
                                   stride);
  }
  void LightEnable(std::uint32_t index, std::int32_t enable) const {
    ql::dev_LightEnable(Ptr(), index, enable);
  }
  void SetMaterial(const D3DMATERIAL9* material) const { ql::dev_SetMaterial(Ptr(), material); }
  void SetLight(std::uint32_t index, const D3DLIGHT9* light) const { ql::dev_SetLight(Ptr(), index, light); }
  void SetTextureStageState(std::uint32_t stage, std::int32_t type, std::uint32_t value) const {
    ql::dev_SetTextureStageState(Ptr(), stage, type, value);
  }
  void GetTextureStageState(std::uint32_t stage, std::int32_t type, std::uint32_t* value) const {
    ql::dev_GetTextureStageState(Ptr(), stage, type, value);
  }
  void SetSamplerState(std::uint32_t sampler, std::int32_t type, std::uint32_t value) const {
    ql::dev_SetSamplerState(Ptr(), sampler, type, value);
  }
  void GetSamplerState(std::uint32_t sampler, std::int32_t type, std::uint32_t* value) const {
    ql::dev_GetSamplerState(Ptr(), sampler, type, value);
  }
  void SetTransform(std::int32_t state, const D3DMATRIX* m) const { ql::dev_SetTransform(Ptr(), state, m); }
  void GetTransform(std::int32_t state, D3DMATRIX* m) const { ql::dev_GetTransform(Ptr(), state, m); }
  void MultiplyTransform(std::int32_t state, const D3DMATRIX* m) const {
    ql::dev_MultiplyTransform(Ptr(), state, m);
  }
  void SetRenderState(std::int32_t state, std::uint32_t value) const {
    ql::dev_SetRenderState(Ptr(), state, value);
  }
  void GetRenderState(std::int32_t state, std::uint32_t* value) const {
    ql::dev_GetRenderState(Ptr(), state, value);
  }
  void SetFVF(std::uint32_t fvf) const { ql::dev_SetFVF(Ptr(), fvf); }
  void Clear(std::uint32_t flags, std::uint32_t color, float z, std::uint32_t stencil) const {
    ql::dev_Clear(Ptr(), flags, color, z, stencil);
  }
  void EndScene() const { ql::dev_EndScene(Ptr()); }
  void Present() const { ql::dev_Present(Ptr()); }

  // Methods with a result of their own.
  HRESULT_ TestCooperativeLevel() const { return ql::dev_TestCooperativeLevel(Ptr()); }
  HRESULT_ GetRenderTargetData(const Direct3DSurface9& rt, const Direct3DSurface9& dst) const {
    return ql::dev_GetRenderTargetData(Ptr(), rt.Ptr(), dst.Ptr());
  }
  bool BeginScene() const { return ql::dev_BeginScene(Ptr()) != 0; }

  // Creating methods: a refused creation gives an empty wrapper.
  Direct3DTexture9 CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                                 std::uint32_t usage, std::int32_t format, std::int32_t pool) const;
  Direct3DVolumeTexture9 CreateVolumeTexture(std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                                             std::uint32_t levels, std::uint32_t usage, std::int32_t format,
                                             std::int32_t pool) const;
  Direct3DVertexBuffer9 CreateVertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf,
                                           std::int32_t pool) const;
  Direct3DIndexBuffer9 CreateIndexBuffer(std::uint32_t length, std::uint32_t usage, std::int32_t format,
                                         std::int32_t pool) const;
  Direct3DSurface9 CreateDepthStencilSurface(std::uint32_t width, std::uint32_t height, std::int32_t format,
                                             std::int32_t multiSample, std::uint32_t quality,
                                             std::int32_t discard) const;
  Direct3DSurface9 CreateOffscreenPlainSurface(std::uint32_t width, std::uint32_t height, std::int32_t format,
                                               std::int32_t pool) const;
  Direct3DSurface9 GetRenderTarget(std::uint32_t index) const;
  Direct3DSurface9 GetDepthStencilSurface() const;

  // These end the program when the device refuses: the simulator cannot draw without them.
  Direct3DVertexDeclaration CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements) const;
  Direct3DVertexShader9 CreateVertexShader(const std::filesystem::path& file) const;
  Direct3DPixelShader9 CreatePixelShader(const std::filesystem::path& file) const;

  void SetRenderTarget(std::uint32_t index, const Direct3DSurface9& surface) const {
    ql::dev_SetRenderTarget(Ptr(), index, surface.Ptr());
  }
  void SetDepthStencilSurface(const Direct3DSurface9& surface) const {
    ql::dev_SetDepthStencilSurface(Ptr(), surface.Ptr());
  }
  void SetIndices(const Direct3DIndexBuffer9& buffer) const { ql::dev_SetIndices(Ptr(), buffer.Ptr()); }
  void SetStreamSource(std::uint32_t stream, const Direct3DVertexBuffer9& buffer, std::uint32_t offset,
                       std::uint32_t stride) const {
    ql::dev_SetStreamSource(Ptr(), stream, buffer.Ptr(), offset, stride);
  }
  void SetTexture(std::uint32_t stage, const Direct3DTexture9& texture) const {
    ql::dev_SetTexture(Ptr(), stage, texture.Ptr());
  }
  void SetVolumeTexture(std::uint32_t stage, const Direct3DVolumeTexture9& texture) const {
    ql::dev_SetTexture(Ptr(), stage, texture.Ptr());
  }
  void SetVertexDeclaration(const Direct3DVertexDeclaration& d) const {
    ql::dev_SetVertexDeclaration(Ptr(), d.Ptr());
  }
  void SetVertexShader(const Direct3DVertexShader9& s) const { ql::dev_SetVertexShader(Ptr(), s.Ptr()); }
  void SetPixelShader(const Direct3DPixelShader9& s) const { ql::dev_SetPixelShader(Ptr(), s.Ptr()); }
};

class Direct3D9 : public OwnedHandle<&ql::d3d_Release> {
 public:
  using OwnedHandle::OwnedHandle;
  void GetDeviceCaps(std::uint32_t adapter, std::int32_t deviceType, D3DCAPS9* caps) const {
    ql::d3d_GetDeviceCaps(Ptr(), adapter, deviceType, caps);
  }
  Direct3DDevice9 CreateDevice(void* focusWindow, std::uint32_t behaviorFlags,
                               D3DPRESENT_PARAMETERS* params) const;
};

// Module DirectX9.
Direct3D9 CreateDirect3D();
D3DVERTEXELEMENT9 VertexElement(std::int32_t stream, std::int32_t offset, std::int32_t type,
                                std::int32_t method, std::int32_t usage, std::int32_t usageIndex);
D3DVERTEXELEMENT9 DeclEnd();
inline D3DXVECTOR3 MakeVec3(float x, float y, float z) { return {x, y, z}; }
inline D3DXVECTOR4 MakeVec4(float x, float y, float z, float w) { return {x, y, z, w}; }

// Reads a compiled shader file whole, followed by one end token so that a file without its own
// end token still ends. Reports a missing, unreadable or empty file and ends the program.
std::vector<std::uint32_t> ReadShaderFile(const std::filesystem::path& file);

// The program's device and the shadow target; the main module creates and releases them.
extern Direct3DDevice9 Device;
extern Direct3DTexture9 ShadowTexture;
