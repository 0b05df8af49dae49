// The fuzz target has no device: the loader's device calls are answered with a refusal, so that
// the decoder and the loading rules link on their own.
#include "quillon.h"

QUILLON_API HRESULT_ dev_CreateTexture(Handle, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                       std::int32_t, std::int32_t, Handle*) noexcept {
  return D3DERR_INVALIDCALL;
}
QUILLON_API HRESULT_ tex_GetSurfaceLevel(Handle, std::uint32_t, Handle*) noexcept {
  return D3DERR_INVALIDCALL;
}
QUILLON_API std::int32_t surf_SetData(Handle, const RECT_*, std::uint32_t, const void*) noexcept { return 0; }
QUILLON_API std::uint32_t surf_Release(Handle) noexcept { return 0; }
QUILLON_API std::uint32_t tex_Release(Handle) noexcept { return 0; }
