// The D3DX loading rules: the texture's size and mip chain from the nine numbers, fitting the
// picture to the size (NONE crops or pads with transparent black; POINT, LINEAR, TRIANGLE, BOX
// resample), the lower levels from the file or by the mip filter, the colour key, and the texels
// written in the texture's format.
#include <stb_image_resize.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#include "bridge/image/image_formats.h"

namespace quillon::image {
namespace {

std::uint32_t ResolveSide(std::uint32_t requested, std::uint32_t fromFile) {
  if (requested == 0 || requested == D3DX_DEFAULT) return std::bit_ceil(fromFile);
  if (requested == D3DX_DEFAULT_NONPOW2 || requested == D3DX_FROM_FILE) return fromFile;
  return requested;
}

struct Filter {
  std::uint32_t kind = D3DX_FILTER_NONE;
  bool mirrorU = false, mirrorV = false;
};

// The filter word: the kind in its low four bits, flags above. D3DX_DEFAULT stands for
// `fallback`. Kinds past BOX are refused; 0 samples like POINT.
bool ParseFilter(std::uint32_t value, std::uint32_t fallback, Filter& f) {
  if (value == D3DX_DEFAULT) value = fallback;
  f.kind = value & 0xF;
  if (f.kind > D3DX_FILTER_BOX) return false;
  if (f.kind == 0) f.kind = D3DX_FILTER_POINT;
  f.mirrorU = (value & D3DX_FILTER_MIRROR_U) != 0;
  f.mirrorV = (value & D3DX_FILTER_MIRROR_V) != 0;
  return true;
}

std::size_t TexelBytes(const Picture& p) { return p.isFloat ? 16 : 4; }

bool CropOrPad(const Picture& src, std::uint32_t w, std::uint32_t h, Picture& dst) {
  dst.width = w, dst.height = h, dst.isFloat = src.isFloat;
  const std::size_t tb = TexelBytes(src);
  const bool covers = w <= src.width && h <= src.height;
  dst.texels = covers ? Buffer::Allocate(std::size_t{w} * h * tb) : Buffer::Zeroed(std::size_t{w} * h * tb);
  if (!dst.texels) return false;
  const std::size_t rowBytes = std::min(w, src.width) * tb;
  for (std::uint32_t y = 0; y < std::min(h, src.height); ++y)
    std::memcpy(dst.Bytes() + y * w * tb, src.Bytes() + y * src.width * tb, rowBytes);
  return true;
}

bool Nearest(const Picture& src, std::uint32_t w, std::uint32_t h, Picture& dst) {
  if (!AllocatePicture(dst, w, h, src.isFloat)) return false;
  const std::size_t tb = TexelBytes(src);
  std::vector<std::uint32_t> columns(w);
  for (std::uint32_t x = 0; x < w; ++x)
    columns[x] = static_cast<std::uint32_t>((std::uint64_t{x} * 2 + 1) * src.width / (std::uint64_t{w} * 2));
  for (std::uint32_t y = 0; y < h; ++y) {
    const auto sy =
        static_cast<std::uint32_t>((std::uint64_t{y} * 2 + 1) * src.height / (std::uint64_t{h} * 2));
    const std::uint8_t* in = src.Bytes() + std::size_t{sy} * src.width * tb;
    std::uint8_t* out = dst.Bytes() + std::size_t{y} * w * tb;
    for (std::uint32_t x = 0; x < w; ++x) std::memcpy(out + x * tb, in + columns[x] * tb, tb);
  }
  return true;
}

bool Resample(const Picture& src, std::uint32_t w, std::uint32_t h, const Filter& f, Picture& dst) {
  if (!AllocatePicture(dst, w, h, src.isFloat)) return false;
  // LINEAR and TRIANGLE: a tent that widens with the reduction, so every source texel counts;
  // BOX: area averaging, which is the 2 x 2 mean when a level halves. The four channels are
  // filtered each on its own, as D3DX does: alpha is often data (the land's heights, fog
  // amounts), not coverage to weight the colours by.
  const stbir_filter kernel = f.kind == D3DX_FILTER_BOX ? STBIR_FILTER_BOX : STBIR_FILTER_TRIANGLE;
  const stbir_edge edgeU = f.mirrorU ? STBIR_EDGE_REFLECT : STBIR_EDGE_CLAMP;
  const stbir_edge edgeV = f.mirrorV ? STBIR_EDGE_REFLECT : STBIR_EDGE_CLAMP;
  const int ok = stbir_resize(src.Bytes(), static_cast<int>(src.width), static_cast<int>(src.height), 0,
                              dst.Bytes(), static_cast<int>(w), static_cast<int>(h), 0,
                              src.isFloat ? STBIR_TYPE_FLOAT : STBIR_TYPE_UINT8, 4, STBIR_ALPHA_CHANNEL_NONE,
                              0, edgeU, edgeV, kernel, kernel, STBIR_COLORSPACE_LINEAR, nullptr);
  return ok != 0;
}

// The picture at the texture level's size by the given filter. Same size is an exact copy.
bool Fit(Picture& src, std::uint32_t w, std::uint32_t h, const Filter& f, Picture& dst) {
  if (src.width == w && src.height == h) {
    dst = std::move(src);
    return true;
  }
  switch (f.kind) {
    case D3DX_FILTER_NONE:
      return CropOrPad(src, w, h, dst);
    case D3DX_FILTER_POINT:
      return Nearest(src, w, h, dst);
    default:
      return Resample(src, w, h, f, dst);
  }
}

std::uint8_t ToByte(float v) {
  if (!(v > 0.0f)) return 0;  // also NaN
  if (v >= 1.0f) return 255;
  // v is in (0, 1): adding a half and cutting rounds to nearest, halves up.
  return static_cast<std::uint8_t>(v * 255.0f + 0.5f);  // NOLINT(bugprone-incorrect-roundings)
}

// Texels equal to the key (compared as 8-bit A, R, G, B) become transparent black.
void ApplyColorKey(Picture& p, std::uint32_t key) {
  const std::uint8_t kr = (key >> 16) & 255, kg = (key >> 8) & 255, kb = key & 255, ka = key >> 24;
  const std::size_t n = p.TexelCount();
  if (p.isFloat) {
    float* t = p.Floats();
    for (std::size_t i = 0; i < n; ++i, t += 4)
      if (ToByte(t[0]) == kr && ToByte(t[1]) == kg && ToByte(t[2]) == kb && ToByte(t[3]) == ka)
        t[0] = t[1] = t[2] = t[3] = 0.0f;
  } else {
    std::uint8_t* t = p.Bytes();
    for (std::size_t i = 0; i < n; ++i, t += 4)
      if (t[0] == kr && t[1] == kg && t[2] == kb && t[3] == ka) t[0] = t[1] = t[2] = t[3] = 0;
  }
}

// n / 255 for every byte: the exact quotient, as a division would give it, at table speed.
const std::array<float, 256>& UnitTable() {
  static const std::array<float, 256> table = [] {
    std::array<float, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = static_cast<float>(i) / 255.0f;
    return t;
  }();
  return table;
}

std::uint32_t Bits(float v, std::uint32_t max) {
  if (!(v > 0.0f)) return 0;
  if (v >= 1.0f) return max;
  // v is positive here, so adding a half and truncating rounds to nearest.
  // NOLINTBEGIN(bugprone-incorrect-roundings)
  return static_cast<std::uint32_t>(v * static_cast<float>(max) + 0.5f);
  // NOLINTEND(bugprone-incorrect-roundings)
}

// The general conversion through floats, for the formats that are rarely asked for.
void WriteTexel(const float c[4], std::int32_t format, std::uint8_t* out) {
  auto put16 = [&](std::uint32_t v) { out[0] = v & 255, out[1] = (v >> 8) & 255; };
  switch (format) {
    case D3DFMT_R5G6B5:
      put16(Bits(c[0], 31) << 11 | Bits(c[1], 63) << 5 | Bits(c[2], 31));
      break;
    case D3DFMT_X1R5G5B5:
      put16(0x8000 | Bits(c[0], 31) << 10 | Bits(c[1], 31) << 5 | Bits(c[2], 31));
      break;
    case D3DFMT_A1R5G5B5:
      put16((c[3] >= 0.5f ? 0x8000u : 0u) | Bits(c[0], 31) << 10 | Bits(c[1], 31) << 5 | Bits(c[2], 31));
      break;
    case D3DFMT_A4R4G4B4:
      put16(Bits(c[3], 15) << 12 | Bits(c[0], 15) << 8 | Bits(c[1], 15) << 4 | Bits(c[2], 15));
      break;
    case D3DFMT_A8:
      out[0] = ToByte(c[3]);
      break;
    case D3DFMT_L8:
      out[0] = ToByte(0.2125f * c[0] + 0.7154f * c[1] + 0.0721f * c[2]);
      break;
    case D3DFMT_A8L8:
      out[0] = ToByte(0.2125f * c[0] + 0.7154f * c[1] + 0.0721f * c[2]), out[1] = ToByte(c[3]);
      break;
    case D3DFMT_A8B8G8R8:
      out[0] = ToByte(c[0]), out[1] = ToByte(c[1]), out[2] = ToByte(c[2]), out[3] = ToByte(c[3]);
      break;
    case D3DFMT_X8B8G8R8:
      out[0] = ToByte(c[0]), out[1] = ToByte(c[1]), out[2] = ToByte(c[2]), out[3] = 255;
      break;
    case D3DFMT_A16B16G16R16:
      for (int k = 0; k < 4; ++k) {
        const std::uint32_t v = Bits(c[k], 65535);
        out[2 * k] = v & 255, out[2 * k + 1] = (v >> 8) & 255;
      }
      break;
    case D3DFMT_R32F:
      std::memcpy(out, c, 4);
      break;
    default:
      break;
  }
}

// n texels from t (RGBA bytes, or floats when isFloat) into out in the format.
void ConvertTexels(const std::uint8_t* bytes, bool isFloat, std::size_t n, std::int32_t format,
                   std::uint8_t* o) {
  const std::uint32_t bpp = BytesPerTexel(format);
  if (!isFloat) {
    const std::uint8_t* t = bytes;
    switch (format) {
      case D3DFMT_A8R8G8B8:
        for (std::size_t i = 0; i < n; ++i, t += 4, o += 4)
          o[0] = t[2], o[1] = t[1], o[2] = t[0], o[3] = t[3];
        return;
      case D3DFMT_X8R8G8B8:
        for (std::size_t i = 0; i < n; ++i, t += 4, o += 4) o[0] = t[2], o[1] = t[1], o[2] = t[0], o[3] = 255;
        return;
      case D3DFMT_A32B32G32R32F: {
        const auto& unit = UnitTable();
        float* f = reinterpret_cast<float*>(o);
        for (std::size_t i = 0; i < n * 4; ++i) f[i] = unit[t[i]];
        return;
      }
      default: {
        const auto& unit = UnitTable();
        for (std::size_t i = 0; i < n; ++i, t += 4, o += bpp) {
          const float c[4] = {unit[t[0]], unit[t[1]], unit[t[2]], unit[t[3]]};
          WriteTexel(c, format, o);
        }
        return;
      }
    }
  }
  const float* t = reinterpret_cast<const float*>(bytes);
  switch (format) {
    case D3DFMT_A32B32G32R32F:
      std::memcpy(o, t, n * 16);
      return;
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
      for (std::size_t i = 0; i < n; ++i, t += 4, o += 4)
        o[0] = ToByte(t[2]), o[1] = ToByte(t[1]), o[2] = ToByte(t[0]),
        o[3] = format == D3DFMT_A8R8G8B8 ? ToByte(t[3]) : 255;
      return;
    default:
      for (std::size_t i = 0; i < n; ++i, t += 4, o += bpp) WriteTexel(t, format, o);
      return;
  }
}

bool Convert(const Picture& p, std::int32_t format, Buffer& out) {
  out = Buffer::Allocate(p.TexelCount() * BytesPerTexel(format));
  if (!out) return false;
  ConvertTexels(p.Bytes(), p.isFloat, p.TexelCount(), format, out.data());
  return true;
}

}  // namespace

std::uint32_t BytesPerTexel(std::int32_t format) {
  switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8:
    case D3DFMT_R32F:
      return 4;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_A8L8:
      return 2;
    case D3DFMT_A8:
    case D3DFMT_L8:
      return 1;
    case D3DFMT_A16B16G16R16:
      return 8;
    case D3DFMT_A32B32G32R32F:
      return 16;
    default:
      return 0;
  }
}

std::int32_t WritableFormat(std::int32_t requested, const FileInfo& info) {
  if (requested == D3DFMT_UNKNOWN || requested == D3DFMT_FROM_FILE) return info.TextureFormat();
  if (BytesPerTexel(requested)) return requested;
  return info.isFloat ? D3DFMT_A32B32G32R32F : D3DFMT_A8R8G8B8;
}

void ConvertRows(const Picture& picture, std::int32_t format, std::uint32_t first, std::uint32_t count,
                 std::uint8_t* out) {
  const std::size_t texel = picture.isFloat ? 16 : 4;
  const std::size_t start = std::size_t{first} * picture.width;
  ConvertTexels(picture.Bytes() + start * texel, picture.isFloat, std::size_t{count} * picture.width, format,
                out);
}

bool SameLayout(const Picture& picture, std::int32_t format) {
  return picture.isFloat ? format == D3DFMT_A32B32G32R32F : format == D3DFMT_A8B8G8R8;
}

HRESULT_ ShapeTexture(std::uint32_t fileWidth, std::uint32_t fileHeight, std::uint32_t fileLevels,
                      const FileInfo& info, const LoadParams& params, TextureShape& out) {
  const std::uint32_t w = ResolveSide(params.width, fileWidth);
  const std::uint32_t h = ResolveSide(params.height, fileHeight);
  if (!SizeAllowed(w, h)) return E_OUTOFMEMORY_;
  const auto fullChain = static_cast<std::uint32_t>(std::bit_width(std::max(w, h)));
  std::uint32_t levels;
  if (params.mipLevels == 0 || params.mipLevels == D3DX_DEFAULT)
    levels = fullChain;
  else if (params.mipLevels == D3DX_FROM_FILE)
    levels = fileLevels;
  else
    levels = params.mipLevels;
  out.width = w;
  out.height = h;
  out.levels = std::clamp<std::uint32_t>(levels, 1, fullChain);
  out.format = WritableFormat(params.format, info);
  return D3D_OK;
}

HRESULT_ FitTextureLevels(DecodedImage& image, const LoadParams& params, FittedLevels& out) {
  out = {};
  if (image.levels.empty()) return D3DXERR_INVALIDDATA;
  Filter filter, mipFilter;
  if (!ParseFilter(params.filter, D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER, filter) ||
      !ParseFilter(params.mipFilter, D3DX_FILTER_BOX, mipFilter))
    return D3DERR_INVALIDCALL;

  const Picture& top = image.levels.front();
  TextureShape shape;
  if (HRESULT_ hr = ShapeTexture(top.width, top.height, static_cast<std::uint32_t>(image.levels.size()),
                                 image.info, params, shape);
      hr < 0)
    return hr;
  const std::uint32_t w = shape.width, h = shape.height, levels = shape.levels;
  out.width = w;
  out.height = h;
  out.format = shape.format;
  out.bytesPerTexel = BytesPerTexel(out.format);
  out.levels.reserve(levels);

  // Each level the file holds is fitted with the filter; the rest come from the level above by
  // the mip filter.
  for (std::uint32_t level = 0; level < levels; ++level) {
    const std::uint32_t lw = std::max<std::uint32_t>(1, w >> level);
    const std::uint32_t lh = std::max<std::uint32_t>(1, h >> level);
    Picture current;
    if (level < image.levels.size()) {
      Picture& fromFile = image.levels[level];
      if (params.colorKey) ApplyColorKey(fromFile, params.colorKey);
      if (!Fit(fromFile, lw, lh, filter, current)) return E_OUTOFMEMORY_;
    } else if (!Fit(out.levels.back(), lw, lh, mipFilter, current)) {
      return E_OUTOFMEMORY_;
    }
    out.levels.push_back(std::move(current));
  }
  return D3D_OK;
}

HRESULT_ BuildTextureLevels(DecodedImage& image, const LoadParams& params, TextureLevels& out) {
  out = {};
  FittedLevels fitted;
  if (HRESULT_ hr = FitTextureLevels(image, params, fitted); hr < 0) return hr;
  out.width = fitted.width;
  out.height = fitted.height;
  out.format = fitted.format;
  out.bytesPerTexel = fitted.bytesPerTexel;
  for (Picture& p : fitted.levels) {
    TextureLevels::Level l;
    l.width = p.width;
    l.height = p.height;
    if (!Convert(p, out.format, l.bytes)) return E_OUTOFMEMORY_;
    out.levels.push_back(std::move(l));
    p = {};  // each fitted level goes as soon as it is converted
  }
  return D3D_OK;
}

HRESULT_ BuildTextureLevels(std::span<const std::uint8_t> file, const LoadParams& params, TextureLevels& out,
                            FileInfo* info) {
  DecodedImage image;
  if (HRESULT_ hr = DecodeImage(file, image); hr < 0) return hr;
  if (info) *info = image.info;
  return BuildTextureLevels(image, params, out);
}

}  // namespace quillon::image
