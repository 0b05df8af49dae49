// The image-file exports: the wide-path D3DX texture loaders and the image information query.
// They leave the out location alone unless a texture was made; no exception crosses the boundary.
#include <new>

#include "image/image_loader.h"
#include "quillon.h"

namespace qi = quillon::image;

QUILLON_API HRESULT_ D3DX_CreateTextureFromFileEx(Handle dev, const char16_t* path, std::uint32_t width,
                                                  std::uint32_t height, std::uint32_t mipLevels,
                                                  std::uint32_t usage, std::int32_t format, std::int32_t pool,
                                                  std::uint32_t filter, std::uint32_t mipFilter,
                                                  std::uint32_t colorKey, D3DXIMAGE_INFO* info,
                                                  PALETTEENTRY_* /*palette: 8-bit palettes are expanded*/,
                                                  Handle* out) noexcept {
  try {
    const qi::LoadParams params{width, height, mipLevels, format, filter, mipFilter, colorKey};
    return qi::CreateTextureFromFileEx(dev, path, params, usage, pool, info, out);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY_;
  } catch (...) {
    return E_FAIL_;
  }
}

QUILLON_API HRESULT_ D3DX_CreateTextureFromFile(Handle dev, const char16_t* path, Handle* out) noexcept {
  return D3DX_CreateTextureFromFileEx(dev, path, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                                      D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, out);
}

QUILLON_API HRESULT_ D3DX_GetImageInfoFromFile(const char16_t* path, D3DXIMAGE_INFO* info) noexcept {
  try {
    return qi::GetImageInfoFromFile(path, info);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY_;
  } catch (...) {
    return E_FAIL_;
  }
}

// Not a D3DX function: names a file that D3DX_CreateTextureFromFileEx will soon be asked for with
// these parameters, so that it is decoded and fitted in the background meanwhile.
QUILLON_API HRESULT_ D3DX_PrefetchTextureFromFileEx(const char16_t* path, std::uint32_t width,
                                                    std::uint32_t height, std::uint32_t mipLevels,
                                                    std::int32_t format, std::uint32_t filter,
                                                    std::uint32_t mipFilter,
                                                    std::uint32_t colorKey) noexcept {
  try {
    const qi::LoadParams params{width, height, mipLevels, format, filter, mipFilter, colorKey};
    return qi::PrefetchTextureFromFileEx(path, params);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY_;
  } catch (...) {
    return E_FAIL_;
  }
}
