#include "device/d3d9.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "base/messages.h"

Direct3DDevice9 Device;
Direct3DTexture9 ShadowTexture;

namespace {

template <class Wrapper, class Create>
Wrapper Created(Create&& create) {
  Handle h = 0;
  create(&h);
  return Wrapper(h);
}

// A declaration or shader the device refuses leaves the program unable to draw; it ends at once.
[[noreturn]] void EndAtOnce(const std::string& what) {
  std::fprintf(stderr, "Korvel: the device refused %s\n", what.c_str());
  std::fflush(stderr);
  std::_Exit(3);
}

}  // namespace

D3DSURFACE_DESC Direct3DSurface9::GetDesc() const {
  D3DSURFACE_DESC desc{};
  if (Ptr()) ql::surf_GetDesc(Ptr(), &desc);
  return desc;
}
bool Direct3DSurface9::SetData(const RECT_* rect, std::uint32_t n, const void* data) const {
  return ql::surf_SetData(Ptr(), rect, n, data) == 1;
}
bool Direct3DSurface9::GetData(const RECT_* rect, std::uint32_t n, void* data) const {
  return ql::surf_GetData(Ptr(), rect, n, data) == 1;
}
bool Direct3DSurface9::GetPixel(std::int32_t x, std::int32_t y, std::uint32_t n, void* data) const {
  return ql::surf_GetPixel(Ptr(), x, y, n, data) == 1;
}

void Direct3DTexture9::GenerateMipSubLevels() const { ql::tex_GenerateMipSubLevels(Ptr()); }
D3DSURFACE_DESC Direct3DTexture9::GetLevelDesc(std::uint32_t level) const {
  D3DSURFACE_DESC desc{};
  if (Ptr()) ql::tex_GetLevelDesc(Ptr(), level, &desc);
  return desc;
}
Direct3DSurface9 Direct3DTexture9::GetSurfaceLevel(std::uint32_t level) const {
  if (!Ptr()) return {};
  return Created<Direct3DSurface9>([&](Handle* h) { ql::tex_GetSurfaceLevel(Ptr(), level, h); });
}

bool Direct3DVolume9::SetData(const D3DBOX* box, std::uint32_t n, const void* data) const {
  return ql::vol_SetData(Ptr(), box, n, data) != 0;
}
bool Direct3DVolume9::GetData(const D3DBOX* box, std::uint32_t n, void* data) const {
  return ql::vol_GetData(Ptr(), box, n, data) != 0;
}
void Direct3DVolumeTexture9::GenerateMipSubLevels() const { ql::vtex_GenerateMipSubLevels(Ptr()); }
Direct3DVolume9 Direct3DVolumeTexture9::GetVolumeLevel(std::uint32_t level) const {
  if (!Ptr()) return {};
  return Created<Direct3DVolume9>([&](Handle* h) { ql::vtex_GetVolumeLevel(Ptr(), level, h); });
}

bool Direct3DVertexBuffer9::SetData(std::uint32_t o, std::uint32_t n, const void* d, std::uint32_t f) const {
  return ql::vb_SetData(Ptr(), o, n, d, f) != 0;
}
bool Direct3DVertexBuffer9::GetData(std::uint32_t o, std::uint32_t n, void* d, std::uint32_t f) const {
  return ql::vb_GetData(Ptr(), o, n, d, f) != 0;
}
bool Direct3DIndexBuffer9::SetData(std::uint32_t o, std::uint32_t n, const void* d, std::uint32_t f) const {
  return ql::ib_SetData(Ptr(), o, n, d, f) != 0;
}
bool Direct3DIndexBuffer9::GetData(std::uint32_t o, std::uint32_t n, void* d, std::uint32_t f) const {
  return ql::ib_GetData(Ptr(), o, n, d, f) != 0;
}

Direct3DTexture9 Direct3DDevice9::CreateTexture(std::uint32_t w, std::uint32_t h, std::uint32_t levels,
                                                std::uint32_t usage, std::int32_t format,
                                                std::int32_t pool) const {
  return Created<Direct3DTexture9>(
      [&](Handle* o) { ql::dev_CreateTexture(Ptr(), w, h, levels, usage, format, pool, o); });
}
Direct3DVolumeTexture9 Direct3DDevice9::CreateVolumeTexture(std::uint32_t w, std::uint32_t h, std::uint32_t d,
                                                            std::uint32_t levels, std::uint32_t usage,
                                                            std::int32_t format, std::int32_t pool) const {
  return Created<Direct3DVolumeTexture9>(
      [&](Handle* o) { ql::dev_CreateVolumeTexture(Ptr(), w, h, d, levels, usage, format, pool, o); });
}
Direct3DVertexBuffer9 Direct3DDevice9::CreateVertexBuffer(std::uint32_t length, std::uint32_t usage,
                                                          std::uint32_t fvf, std::int32_t pool) const {
  return Created<Direct3DVertexBuffer9>(
      [&](Handle* o) { ql::dev_CreateVertexBuffer(Ptr(), length, usage, fvf, pool, o); });
}
Direct3DIndexBuffer9 Direct3DDevice9::CreateIndexBuffer(std::uint32_t length, std::uint32_t usage,
                                                        std::int32_t format, std::int32_t pool) const {
  return Created<Direct3DIndexBuffer9>(
      [&](Handle* o) { ql::dev_CreateIndexBuffer(Ptr(), length, usage, format, pool, o); });
}
Direct3DSurface9 Direct3DDevice9::CreateDepthStencilSurface(std::uint32_t w, std::uint32_t h,
                                                            std::int32_t format, std::int32_t ms,
                                                            std::uint32_t quality,
                                                            std::int32_t discard) const {
  return Created<Direct3DSurface9>(
      [&](Handle* o) { ql::dev_CreateDepthStencilSurface(Ptr(), w, h, format, ms, quality, discard, o); });
}
Direct3DSurface9 Direct3DDevice9::CreateOffscreenPlainSurface(std::uint32_t w, std::uint32_t h,
                                                              std::int32_t format, std::int32_t pool) const {
  return Created<Direct3DSurface9>(
      [&](Handle* o) { ql::dev_CreateOffscreenPlainSurface(Ptr(), w, h, format, pool, o); });
}
Direct3DSurface9 Direct3DDevice9::GetRenderTarget(std::uint32_t index) const {
  return Created<Direct3DSurface9>([&](Handle* o) { ql::dev_GetRenderTarget(Ptr(), index, o); });
}
Direct3DSurface9 Direct3DDevice9::GetDepthStencilSurface() const {
  return Created<Direct3DSurface9>([&](Handle* o) { ql::dev_GetDepthStencilSurface(Ptr(), o); });
}

Direct3DVertexDeclaration Direct3DDevice9::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements) const {
  Handle h = 0;
  ql::dev_CreateVertexDeclaration(Ptr(), elements, &h);
  if (!h) EndAtOnce("a vertex declaration");
  return Direct3DVertexDeclaration(h);
}

std::vector<std::uint32_t> ReadShaderFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) FatalError("Cannot open the shader file " + file.string());
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) FatalError("Cannot read the shader file " + file.string());
  if (bytes.empty()) FatalError("The shader file " + file.string() + " is empty");
  std::vector<std::uint32_t> tokens((bytes.size() + 3) / 4 + 1, 0);
  std::memcpy(tokens.data(), bytes.data(), bytes.size());
  // A program is whole tokens up to its end token and nothing after it. A file cut short at an
  // instruction's boundary would otherwise read as a shorter program that draws something else.
  if (bytes.size() % 4 != 0 || tokens[bytes.size() / 4 - 1] != 0x0000FFFFu)
    FatalError("The shader file " + file.string() + " is cut short: it does not end with the end token");
  tokens.back() = 0x0000FFFFu;  // a guard: the reader stops at an end token at the latest here
  return tokens;
}

Direct3DVertexShader9 Direct3DDevice9::CreateVertexShader(const std::filesystem::path& file) const {
  std::vector<std::uint32_t> tokens = ReadShaderFile(file);
  Handle h = 0;
  ql::dev_CreateVertexShader(Ptr(), tokens.data(), &h);
  if (!h) EndAtOnce("the vertex shader " + file.string());
  return Direct3DVertexShader9(h);
}

Direct3DPixelShader9 Direct3DDevice9::CreatePixelShader(const std::filesystem::path& file) const {
  std::vector<std::uint32_t> tokens = ReadShaderFile(file);
  Handle h = 0;
  ql::dev_CreatePixelShader(Ptr(), tokens.data(), &h);
  if (!h) EndAtOnce("the pixel shader " + file.string());
  return Direct3DPixelShader9(h);
}

Direct3DDevice9 Direct3D9::CreateDevice(void* focusWindow, std::uint32_t flags,
                                        D3DPRESENT_PARAMETERS* params) const {
  return Created<Direct3DDevice9>(
      [&](Handle* o) { ql::d3d_CreateDevice(Ptr(), focusWindow, flags, params, o); });
}

Direct3D9 CreateDirect3D() {
  Handle h = 0;
  ql::d3d_Create(&h);
  return Direct3D9(h);
}

D3DVERTEXELEMENT9 VertexElement(std::int32_t stream, std::int32_t offset, std::int32_t type,
                                std::int32_t method, std::int32_t usage, std::int32_t usageIndex) {
  return D3DVERTEXELEMENT9{
      static_cast<std::uint16_t>(stream & 0xFFFF), static_cast<std::uint16_t>(offset & 0xFFFF),
      static_cast<std::uint8_t>(type & 0xFF),      static_cast<std::uint8_t>(method & 0xFF),
      static_cast<std::uint8_t>(usage & 0xFF),     static_cast<std::uint8_t>(usageIndex & 0xFF)};
}

D3DVERTEXELEMENT9 DeclEnd() { return D3DVERTEXELEMENT9{255, 0, 17, 0, 0, 0}; }
