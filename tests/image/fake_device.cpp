// A stand-in for the device exports, so the loader's upload can be checked without OpenGL: it
// records the texture the loader asks for and the bytes it writes into each level.
#include "image/fake_device.h"

#include <cstring>

#include "quillon.h"

namespace imagetest {

FakeDevice& Fake() {
  static FakeDevice device;
  return device;
}

}  // namespace imagetest

using imagetest::Fake;

QUILLON_API HRESULT_ dev_CreateTexture(Handle dev, std::uint32_t width, std::uint32_t height,
                                       std::uint32_t levels, std::uint32_t usage, std::int32_t format,
                                       std::int32_t pool, Handle* out) noexcept {
  auto& f = Fake();
  if (f.refuseCreate) {
    *out = 0;
    return D3DERR_INVALIDCALL;
  }
  f.texture = {width, height, levels, usage, format, pool, {}, 1};
  f.texture.levelBytes.resize(levels);
  *out = reinterpret_cast<Handle>(&f.texture);
  return D3D_OK;
}

QUILLON_API HRESULT_ tex_GetSurfaceLevel(Handle texture, std::uint32_t level, Handle* out) noexcept {
  auto& t = *reinterpret_cast<imagetest::FakeTexture*>(texture);  // NOLINT(performance-no-int-to-ptr)
  if (level >= t.levels) return D3DERR_INVALIDCALL;
  Fake().surfaces.push_back({&t, level});
  *out = reinterpret_cast<Handle>(&Fake().surfaces.back());
  return D3D_OK;
}

QUILLON_API std::int32_t surf_SetData(Handle surface, const RECT_* rect, std::uint32_t byteCount,
                                      const void* data) noexcept {
  auto& s = *reinterpret_cast<imagetest::FakeSurface*>(surface);  // NOLINT(performance-no-int-to-ptr)
  if (rect) return 0;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  s.texture->levelBytes[s.level].assign(bytes, bytes + byteCount);
  return 1;
}

QUILLON_API std::uint32_t surf_Release(Handle surface) noexcept {
  ++Fake().surfaceReleases;
  return 0;
}

QUILLON_API std::uint32_t tex_Release(Handle texture) noexcept {
  if (!texture) return 0;
  // NOLINTBEGIN(performance-no-int-to-ptr)
  return --reinterpret_cast<imagetest::FakeTexture*>(texture)->references;
  // NOLINTEND(performance-no-int-to-ptr)
}
