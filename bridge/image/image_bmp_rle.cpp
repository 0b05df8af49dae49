// Run-length encoded BMP (BI_RLE8, BI_RLE4), which stb_image does not read. The runs fill palette
// indices bottom row first; texels that no run reaches keep palette entry 0.
#include <algorithm>
#include <cstring>

#include "bridge/image/image_formats.h"

namespace quillon::image {
namespace {

constexpr std::uint32_t BI_RLE8 = 1, BI_RLE4 = 2;

struct RleHeader {
  std::uint32_t width = 0, height = 0;
  bool topDown = false;
  std::uint32_t bits = 0;
  std::uint32_t dataOffset = 0;
  std::uint32_t paletteOffset = 0, paletteCount = 0;
};

HRESULT_ ReadHeader(std::span<const std::uint8_t> f, RleHeader& h) {
  if (!IsRleBmp(f)) return D3DXERR_INVALIDDATA;
  const std::uint32_t infoSize = ReadU32(f, 14);
  if (infoSize < 40 || infoSize > f.size()) return D3DXERR_INVALIDDATA;
  const std::int32_t w = static_cast<std::int32_t>(ReadU32(f, 18));
  const std::int32_t hgt = static_cast<std::int32_t>(ReadU32(f, 22));
  const std::uint32_t bits = ReadU16(f, 28), compression = ReadU32(f, 30);
  if (w <= 0 || hgt == 0 || hgt == INT32_MIN) return D3DXERR_INVALIDDATA;
  if (!((compression == BI_RLE8 && bits == 8) || (compression == BI_RLE4 && bits == 4)))
    return D3DXERR_INVALIDDATA;
  h.width = static_cast<std::uint32_t>(w);
  h.height = static_cast<std::uint32_t>(hgt < 0 ? -hgt : hgt);
  h.topDown = hgt < 0;
  if (!SizeAllowed(h.width, h.height)) return D3DXERR_INVALIDDATA;
  h.bits = bits;
  h.dataOffset = ReadU32(f, 10);
  h.paletteOffset = 14 + infoSize;
  const std::uint32_t used = ReadU32(f, 46);
  h.paletteCount = std::min<std::uint32_t>(used ? used : (1u << bits), 1u << bits);
  if (h.dataOffset >= f.size()) return D3DXERR_INVALIDDATA;
  return D3D_OK;
}

}  // namespace

bool IsRleBmp(std::span<const std::uint8_t> f) {
  if (f.size() < 54 || f[0] != 'B' || f[1] != 'M') return false;
  const std::uint32_t c = ReadU32(f, 30);
  return c == BI_RLE8 || c == BI_RLE4;
}

HRESULT_ ReadRleBmpInfo(std::span<const std::uint8_t> file, FileInfo& info) {
  RleHeader h;
  if (HRESULT_ hr = ReadHeader(file, h); hr < 0) return hr;
  info = {};
  constexpr std::int32_t D3DFMT_P8 = 41;  // what the file holds; the texels come out as 8-bit RGB
  info.image = {h.width, h.height, 1, 1, D3DFMT_P8, D3DRTYPE_TEXTURE, D3DXIFF_BMP};
  return D3D_OK;
}

HRESULT_ DecodeRleBmp(std::span<const std::uint8_t> f, DecodedImage& image) {
  RleHeader h;
  if (HRESULT_ hr = ReadRleBmpInfo(f, image.info); hr < 0) return hr;
  ReadHeader(f, h);
  std::uint8_t palette[256][4] = {};
  for (std::uint32_t i = 0; i < h.paletteCount; ++i) {
    const std::size_t at = h.paletteOffset + std::size_t{i} * 4;
    if (at + 4 > h.dataOffset || at + 4 > f.size()) break;
    palette[i][0] = f[at + 2], palette[i][1] = f[at + 1], palette[i][2] = f[at];
  }
  for (auto& entry : palette) entry[3] = 255;

  std::vector<std::uint8_t> indices(std::size_t{h.width} * h.height, 0);
  // x, y in file order: y = 0 is the first row stored (the bottom row unless top-down).
  std::uint32_t x = 0, y = 0;
  std::size_t at = h.dataOffset;
  auto put = [&](std::uint8_t index) {
    if (x < h.width && y < h.height) indices[std::size_t{y} * h.width + x] = index;
    ++x;
  };
  bool ended = false;
  while (!ended && at + 1 < f.size() && y < h.height) {
    const std::uint8_t count = f[at], value = f[at + 1];
    at += 2;
    if (count > 0) {  // a run of count texels
      for (std::uint32_t k = 0; k < count; ++k)
        put(h.bits == 8 ? value : static_cast<std::uint8_t>((k & 1) ? value & 15 : value >> 4));
      continue;
    }
    switch (value) {
      case 0:
        x = 0, ++y;
        break;  // end of line
      case 1:
        ended = true;
        break;  // end of bitmap
      case 2:   // move right and up
        if (at + 1 >= f.size()) {
          ended = true;
          break;
        }
        x += f[at], y += f[at + 1];
        at += 2;
        break;
      default: {  // value literal texels, padded to 16 bits
        const std::size_t bytes = h.bits == 8 ? value : (value + 1u) / 2;
        if (at + bytes > f.size()) {
          ended = true;
          break;
        }
        for (std::uint32_t k = 0; k < value; ++k)
          put(h.bits == 8 ? f[at + k]
                          : static_cast<std::uint8_t>((k & 1) ? f[at + k / 2] & 15 : f[at + k / 2] >> 4));
        at += (bytes + 1) & ~std::size_t{1};
        break;
      }
    }
  }

  Picture p;
  if (!AllocatePicture(p, h.width, h.height, false)) return E_OUTOFMEMORY_;
  for (std::uint32_t row = 0; row < h.height; ++row) {
    const std::uint32_t src = h.topDown ? row : h.height - 1 - row;
    const std::uint8_t* in = indices.data() + std::size_t{src} * h.width;
    std::uint8_t* out = p.Bytes() + std::size_t{row} * h.width * 4;
    for (std::uint32_t col = 0; col < h.width; ++col) std::memcpy(out + col * 4, palette[in[col]], 4);
  }
  image.levels.clear();
  image.levels.push_back(std::move(p));
  return D3D_OK;
}

}  // namespace quillon::image
