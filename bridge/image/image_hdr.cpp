// Radiance HDR (RGBE), read by us: stb_image's reader loops for ever on a run length of zero in a
// damaged file, so this one bounds every count by the row and the file. Rows are flat RGBE
// quadruples or the usual per-channel run-length encoding; the resolution line is "-Y h +X w".
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "bridge/image/image_formats.h"

namespace quillon::image {
namespace {

struct HdrHeader {
  std::uint32_t width = 0, height = 0;
  std::size_t dataOffset = 0;
};

// The next line without its newline; false at the end of the file or past a sane length.
bool NextLine(std::span<const std::uint8_t> f, std::size_t& at, std::string_view& line) {
  const std::size_t start = at;
  while (at < f.size() && f[at] != '\n') {
    if (at - start > 4096) return false;
    ++at;
  }
  if (at >= f.size()) return false;
  line = std::string_view(reinterpret_cast<const char*>(f.data()) + start, at - start);
  ++at;
  return true;
}

HRESULT_ ReadHeader(std::span<const std::uint8_t> f, HdrHeader& h) {
  std::size_t at = 0;
  std::string_view line;
  if (!NextLine(f, at, line) || (line != "#?RADIANCE" && line != "#?RGBE")) return D3DXERR_INVALIDDATA;
  bool rgbe = false;
  for (int lines = 0;; ++lines) {
    if (lines > 256 || !NextLine(f, at, line)) return D3DXERR_INVALIDDATA;
    if (line.empty()) break;
    if (line == "FORMAT=32-bit_rle_rgbe") rgbe = true;
  }
  if (!rgbe || !NextLine(f, at, line)) return D3DXERR_INVALIDDATA;
  const std::string resolution(line);
  unsigned long height = 0, width = 0;
  char tail = 0;
  if (std::sscanf(resolution.c_str(), "-Y %lu +X %lu%c", &height, &width, &tail) != 2)
    return D3DXERR_INVALIDDATA;
  if (!SizeAllowed(width, height)) return D3DXERR_INVALIDDATA;
  h.width = static_cast<std::uint32_t>(width);
  h.height = static_cast<std::uint32_t>(height);
  h.dataOffset = at;
  return D3D_OK;
}

void ToFloats(const std::uint8_t* rgbe, float* out) {
  if (rgbe[3] == 0) {
    out[0] = out[1] = out[2] = 0.0f;
  } else {
    const float scale = std::ldexp(1.0f, static_cast<int>(rgbe[3]) - (128 + 8));
    out[0] = rgbe[0] * scale, out[1] = rgbe[1] * scale, out[2] = rgbe[2] * scale;
  }
  out[3] = 1.0f;
}

// One row into `row` (width x 4 bytes of R, G, B, E). False when the file ends or lies.
bool ReadRow(std::span<const std::uint8_t> f, std::size_t& at, std::uint32_t width, std::uint8_t* row) {
  const bool encoded = width >= 8 && width < 32768 && at + 4 <= f.size() && f[at] == 2 && f[at + 1] == 2 &&
                       ((f[at + 2] << 8) | f[at + 3]) == static_cast<int>(width) && !(f[at + 2] & 0x80);
  if (!encoded) {
    const std::size_t bytes = std::size_t{width} * 4;
    if (f.size() - at < bytes) return false;
    std::memcpy(row, f.data() + at, bytes);
    at += bytes;
    return true;
  }
  at += 4;
  for (int channel = 0; channel < 4; ++channel) {
    std::uint32_t x = 0;
    while (x < width) {
      if (at >= f.size()) return false;
      std::uint32_t count = f[at++];
      if (count > 128) {  // a run of one value
        count -= 128;
        if (at >= f.size() || count > width - x) return false;
        const std::uint8_t value = f[at++];
        for (std::uint32_t k = 0; k < count; ++k) row[(x++) * 4 + channel] = value;
      } else {  // count literal values
        if (count == 0 || count > width - x || f.size() - at < count) return false;
        for (std::uint32_t k = 0; k < count; ++k) row[(x++) * 4 + channel] = f[at++];
      }
    }
  }
  return true;
}

}  // namespace

bool IsHdr(std::span<const std::uint8_t> f) {
  return (f.size() >= 10 && std::memcmp(f.data(), "#?RADIANCE", 10) == 0) ||
         (f.size() >= 6 && std::memcmp(f.data(), "#?RGBE", 6) == 0);
}

HRESULT_ ReadHdrInfo(std::span<const std::uint8_t> f, FileInfo& info) {
  HdrHeader h;
  if (HRESULT_ hr = ReadHeader(f, h); hr < 0) return hr;
  info = {};
  info.image = {h.width, h.height, 1, 1, D3DFMT_A32B32G32R32F, D3DRTYPE_TEXTURE, D3DXIFF_HDR};
  info.isFloat = true;
  return D3D_OK;
}

HRESULT_ DecodeHdr(std::span<const std::uint8_t> f, DecodedImage& image) {
  HdrHeader h;
  if (HRESULT_ hr = ReadHeader(f, h); hr < 0) return hr;
  ReadHdrInfo(f, image.info);
  Picture p;
  if (!AllocatePicture(p, h.width, h.height, true)) return E_OUTOFMEMORY_;
  std::vector<std::uint8_t> row(std::size_t{h.width} * 4);
  std::size_t at = h.dataOffset;
  for (std::uint32_t y = 0; y < h.height; ++y) {
    if (!ReadRow(f, at, h.width, row.data())) return D3DXERR_INVALIDDATA;
    float* out = p.Floats() + std::size_t{y} * h.width * 4;
    for (std::uint32_t x = 0; x < h.width; ++x) ToFloats(row.data() + x * 4, out + x * 4);
  }
  image.levels.clear();
  image.levels.push_back(std::move(p));
  return D3D_OK;
}

}  // namespace quillon::image
