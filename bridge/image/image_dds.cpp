// DDS: the 128-byte header (magic and DDSURFACEDESC2), then the levels of the first surface top
// level first. Uncompressed texels are described by bit masks or by a D3DFMT number in the
// four-character code; DXT1, DXT3 and DXT5 (and the premultiplied DXT2/DXT4, read as DXT3/DXT5)
// are decoded to RGBA here.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "bridge/image/image_formats.h"

namespace quillon::image {
namespace {

constexpr std::uint32_t FourCC(char a, char b, char c, char d) {
  return std::uint32_t(std::uint8_t(a)) | std::uint32_t(std::uint8_t(b)) << 8 |
         std::uint32_t(std::uint8_t(c)) << 16 | std::uint32_t(std::uint8_t(d)) << 24;
}

constexpr std::size_t HeaderBytes = 128;
constexpr std::uint32_t DDSD_MIPMAPCOUNT = 0x20000, DDSD_DEPTH = 0x800000;
constexpr std::uint32_t DDPF_ALPHAPIXELS = 0x1, DDPF_ALPHA = 0x2, DDPF_FOURCC = 0x4, DDPF_RGB = 0x40,
                        DDPF_LUMINANCE = 0x20000;
constexpr std::uint32_t DDSCAPS2_CUBEMAP = 0x200, DDSCAPS2_VOLUME = 0x200000;

enum class Layout {
  Masks,  // up to 32 bits per texel, channels by bit mask
  Dxt1,
  Dxt3,
  Dxt5,
  RGBA32F,  // D3DFMT_A32B32G32R32F
  RGBA16F,  // D3DFMT_A16B16G16R16F
  R32F,
  R16F,
  RGBA16,  // D3DFMT_A16B16G16R16
};

struct Description {
  std::uint32_t width = 0, height = 0, depth = 1, levels = 1;
  Layout layout = Layout::Masks;
  std::uint32_t bitCount = 0;
  std::uint32_t masks[4] = {};  // R, G, B, A
  bool luminance = false;
  std::int32_t d3dFormat = D3DFMT_UNKNOWN;
  std::int32_t resourceType = D3DRTYPE_TEXTURE;
  bool hasAlpha = false, isFloat = false;
};

std::int32_t FormatFromMasks(std::uint32_t bits, const std::uint32_t m[4], bool luminance) {
  struct Known {
    std::uint32_t bits, r, g, b, a;
    std::int32_t fmt;
  };
  static constexpr Known known[] = {
      {32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u, D3DFMT_A8R8G8B8},
      {32, 0xFF0000, 0xFF00, 0xFF, 0, D3DFMT_X8R8G8B8},
      {32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000u, D3DFMT_A8B8G8R8},
      {32, 0xFF, 0xFF00, 0xFF0000, 0, D3DFMT_X8B8G8R8},
      {24, 0xFF0000, 0xFF00, 0xFF, 0, D3DFMT_R8G8B8},
      {16, 0xF800, 0x7E0, 0x1F, 0, D3DFMT_R5G6B5},
      {16, 0x7C00, 0x3E0, 0x1F, 0x8000, D3DFMT_A1R5G5B5},
      {16, 0x7C00, 0x3E0, 0x1F, 0, D3DFMT_X1R5G5B5},
      {16, 0xF00, 0xF0, 0xF, 0xF000, D3DFMT_A4R4G4B4},
  };
  if (luminance) return m[3] ? D3DFMT_A8L8 : D3DFMT_L8;
  if (bits == 8 && m[3] == 0xFF && !m[0] && !m[1] && !m[2]) return D3DFMT_A8;
  for (const Known& k : known)
    if (k.bits == bits && k.r == m[0] && k.g == m[1] && k.b == m[2] && k.a == m[3]) return k.fmt;
  return m[3] ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
}

std::uint32_t FullChain(std::uint32_t w, std::uint32_t h) {
  return static_cast<std::uint32_t>(std::bit_width(std::max(w, h)));
}

HRESULT_ Describe(std::span<const std::uint8_t> f, Description& d) {
  if (!IsDds(f) || f.size() < HeaderBytes || ReadU32(f, 4) != 124) return D3DXERR_INVALIDDATA;
  const std::uint32_t flags = ReadU32(f, 8);
  d.height = ReadU32(f, 12);
  d.width = ReadU32(f, 16);
  if (d.width == 0 || d.height == 0 || !SizeAllowed(d.width, d.height)) return D3DXERR_INVALIDDATA;
  const std::uint32_t caps2 = ReadU32(f, 112);
  if ((flags & DDSD_DEPTH) && (caps2 & DDSCAPS2_VOLUME)) {
    d.depth = std::max<std::uint32_t>(1, ReadU32(f, 24));
    d.resourceType = D3DRTYPE_VOLUMETEXTURE;
  } else if (caps2 & DDSCAPS2_CUBEMAP) {
    d.resourceType = D3DRTYPE_CUBETEXTURE;
  }
  const std::uint32_t fileLevels = (flags & DDSD_MIPMAPCOUNT) ? ReadU32(f, 28) : 1;
  d.levels = std::clamp<std::uint32_t>(fileLevels, 1, FullChain(d.width, d.height));
  // The lower levels of a volume are whole volumes of their own; only the first slice of the
  // top level is a picture.
  if (d.resourceType == D3DRTYPE_VOLUMETEXTURE) d.levels = 1;

  const std::uint32_t pfFlags = ReadU32(f, 80);
  const std::uint32_t fourCC = ReadU32(f, 84);
  if (pfFlags & DDPF_FOURCC) {
    switch (fourCC) {
      case FourCC('D', 'X', 'T', '1'):
        d.layout = Layout::Dxt1, d.d3dFormat = D3DFMT_DXT1, d.hasAlpha = true;
        break;
      case FourCC('D', 'X', 'T', '2'):
      case FourCC('D', 'X', 'T', '3'):
        d.layout = Layout::Dxt3, d.d3dFormat = static_cast<std::int32_t>(fourCC), d.hasAlpha = true;
        break;
      case FourCC('D', 'X', 'T', '4'):
      case FourCC('D', 'X', 'T', '5'):
        d.layout = Layout::Dxt5, d.d3dFormat = static_cast<std::int32_t>(fourCC), d.hasAlpha = true;
        break;
      case D3DFMT_A32B32G32R32F:
        d.layout = Layout::RGBA32F, d.d3dFormat = D3DFMT_A32B32G32R32F, d.hasAlpha = d.isFloat = true;
        break;
      case D3DFMT_A16B16G16R16F:
        d.layout = Layout::RGBA16F, d.d3dFormat = D3DFMT_A16B16G16R16F, d.hasAlpha = d.isFloat = true;
        break;
      case D3DFMT_R32F:
        d.layout = Layout::R32F, d.d3dFormat = D3DFMT_R32F, d.isFloat = true;
        break;
      case D3DFMT_R16F:
        d.layout = Layout::R16F, d.d3dFormat = D3DFMT_R16F, d.isFloat = true;
        break;
      case D3DFMT_A16B16G16R16:
        d.layout = Layout::RGBA16, d.d3dFormat = D3DFMT_A16B16G16R16, d.hasAlpha = true;
        break;
      default:
        return D3DXERR_INVALIDDATA;  // DX10 headers and formats the loader does not read
    }
    return D3D_OK;
  }
  if (!(pfFlags & (DDPF_RGB | DDPF_LUMINANCE | DDPF_ALPHA))) return D3DXERR_INVALIDDATA;
  d.layout = Layout::Masks;
  d.bitCount = ReadU32(f, 88);
  if (d.bitCount != 8 && d.bitCount != 16 && d.bitCount != 24 && d.bitCount != 32) return D3DXERR_INVALIDDATA;
  d.luminance = (pfFlags & DDPF_LUMINANCE) != 0;
  const bool alphaOnly = (pfFlags & DDPF_ALPHA) && !(pfFlags & (DDPF_RGB | DDPF_LUMINANCE));
  if (!alphaOnly) {
    d.masks[0] = ReadU32(f, 92);
    d.masks[1] = d.luminance ? 0 : ReadU32(f, 96);
    d.masks[2] = d.luminance ? 0 : ReadU32(f, 100);
  }
  if (pfFlags & (DDPF_ALPHAPIXELS | DDPF_ALPHA)) d.masks[3] = ReadU32(f, 104);
  const std::uint64_t limit = d.bitCount == 32 ? 0xFFFFFFFFull : (1ull << d.bitCount) - 1;
  for (std::uint32_t m : d.masks)
    if (m > limit) return D3DXERR_INVALIDDATA;
  d.hasAlpha = d.masks[3] != 0;
  d.d3dFormat = alphaOnly ? D3DFMT_A8 : FormatFromMasks(d.bitCount, d.masks, d.luminance);
  return D3D_OK;
}

std::uint64_t LevelBytes(const Description& d, std::uint32_t w, std::uint32_t h) {
  const std::uint64_t bw = (w + 3) / 4, bh = (h + 3) / 4;
  switch (d.layout) {
    case Layout::Dxt1:
      return bw * bh * 8;
    case Layout::Dxt3:
    case Layout::Dxt5:
      return bw * bh * 16;
    case Layout::RGBA32F:
      return std::uint64_t{w} * h * 16;
    case Layout::RGBA16F:
    case Layout::RGBA16:
      return std::uint64_t{w} * h * 8;
    case Layout::R32F:
      return std::uint64_t{w} * h * 4;
    case Layout::R16F:
      return std::uint64_t{w} * h * 2;
    case Layout::Masks:
      return std::uint64_t{w} * h * (d.bitCount / 8);
  }
  return 0;
}

// One channel by mask, scaled to 0..255.
struct MaskChannel {
  std::uint32_t mask = 0, shift = 0, max = 0;
  explicit MaskChannel(std::uint32_t m) : mask(m) {
    if (m) {
      shift = static_cast<std::uint32_t>(std::countr_zero(m));
      max = m >> shift;
    }
  }
  std::uint8_t Get(std::uint32_t texel, std::uint8_t absent) const {
    if (!mask) return absent;
    const std::uint64_t v = (texel & mask) >> shift;
    return static_cast<std::uint8_t>((v * 255 + max / 2) / max);
  }
};

void DecodeMasks(const Description& d, const std::uint8_t* src, Picture& p) {
  const MaskChannel r(d.masks[0]), g(d.masks[1]), b(d.masks[2]), a(d.masks[3]);
  const std::uint32_t bytes = d.bitCount / 8;
  std::uint8_t* out = p.Bytes();
  for (std::size_t i = 0, n = p.TexelCount(); i < n; ++i, src += bytes, out += 4) {
    std::uint32_t t = 0;
    for (std::uint32_t k = 0; k < bytes; ++k) t |= std::uint32_t{src[k]} << (8 * k);
    if (d.luminance) {
      out[0] = out[1] = out[2] = r.Get(t, 0);
    } else {
      out[0] = r.Get(t, 0), out[1] = g.Get(t, 0), out[2] = b.Get(t, 0);
    }
    out[3] = a.Get(t, 255);
  }
}

void DecodeBlocks(const Description& d, const std::uint8_t* src, Picture& p) {
  const std::uint32_t bw = (p.width + 3) / 4, bh = (p.height + 3) / 4;
  const std::uint32_t blockBytes = d.layout == Layout::Dxt1 ? 8 : 16;
  std::uint8_t rgba[64];
  for (std::uint32_t by = 0; by < bh; ++by) {
    for (std::uint32_t bx = 0; bx < bw; ++bx, src += blockBytes) {
      if (d.layout == Layout::Dxt1)
        DecodeDxt1Block(src, rgba);
      else if (d.layout == Layout::Dxt3)
        DecodeDxt3Block(src, rgba);
      else
        DecodeDxt5Block(src, rgba);
      for (std::uint32_t y = 0; y < 4 && by * 4 + y < p.height; ++y) {
        const std::uint32_t cols = std::min<std::uint32_t>(4, p.width - bx * 4);
        std::memcpy(p.Bytes() + (std::size_t{by * 4 + y} * p.width + bx * 4) * 4, rgba + y * 16, cols * 4);
      }
    }
  }
}

void DecodeFloats(const Description& d, const std::uint8_t* src, Picture& p) {
  float* out = p.Floats();
  const std::size_t n = p.TexelCount();
  for (std::size_t i = 0; i < n; ++i, out += 4) {
    switch (d.layout) {
      case Layout::RGBA32F:
        std::memcpy(out, src + i * 16, 16);
        break;
      case Layout::RGBA16F:
        for (int c = 0; c < 4; ++c) {
          std::uint16_t h;
          std::memcpy(&h, src + i * 8 + c * 2, 2);
          out[c] = HalfToFloat(h);
        }
        break;
      case Layout::R32F:
        std::memcpy(out, src + i * 4, 4);
        out[1] = out[2] = out[3] = 1.0f;
        break;
      case Layout::R16F: {
        std::uint16_t h;
        std::memcpy(&h, src + i * 2, 2);
        out[0] = HalfToFloat(h);
        out[1] = out[2] = out[3] = 1.0f;
        break;
      }
      case Layout::RGBA16:
        for (int c = 0; c < 4; ++c) {
          std::uint16_t h;
          std::memcpy(&h, src + i * 8 + c * 2, 2);
          out[c] = static_cast<float>(h) / 65535.0f;
        }
        break;
      default:
        break;
    }
  }
}

void Expand565(std::uint16_t c, std::uint8_t out[3]) {
  const std::uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
  out[0] = static_cast<std::uint8_t>(r << 3 | r >> 2);
  out[1] = static_cast<std::uint8_t>(g << 2 | g >> 4);
  out[2] = static_cast<std::uint8_t>(b << 3 | b >> 2);
}

// The colour half of every DXT block: two 5:6:5 end points and sixteen 2-bit indices.
void DecodeColourBlock(const std::uint8_t* block, std::uint8_t rgba[64], bool allowTransparent) {
  const std::uint16_t c0 = static_cast<std::uint16_t>(block[0] | block[1] << 8);
  const std::uint16_t c1 = static_cast<std::uint16_t>(block[2] | block[3] << 8);
  std::uint8_t pal[4][4];
  Expand565(c0, pal[0]);
  Expand565(c1, pal[1]);
  pal[0][3] = pal[1][3] = pal[2][3] = pal[3][3] = 255;
  if (c0 > c1 || !allowTransparent) {
    for (int k = 0; k < 3; ++k) {
      pal[2][k] = static_cast<std::uint8_t>((2 * pal[0][k] + pal[1][k] + 1) / 3);
      pal[3][k] = static_cast<std::uint8_t>((pal[0][k] + 2 * pal[1][k] + 1) / 3);
    }
  } else {
    for (int k = 0; k < 3; ++k) pal[2][k] = static_cast<std::uint8_t>((pal[0][k] + pal[1][k] + 1) / 2);
    pal[3][0] = pal[3][1] = pal[3][2] = pal[3][3] = 0;  // transparent black
  }
  const std::uint32_t bits = ReadU32({block, 8}, 4);
  for (int i = 0; i < 16; ++i) std::memcpy(rgba + i * 4, pal[(bits >> (2 * i)) & 3], 4);
}

}  // namespace

void DecodeDxt1Block(const std::uint8_t* block, std::uint8_t rgba[64]) {
  DecodeColourBlock(block, rgba, true);
}

void DecodeDxt3Block(const std::uint8_t* block, std::uint8_t rgba[64]) {
  DecodeColourBlock(block + 8, rgba, false);
  for (int i = 0; i < 16; ++i) {
    const std::uint8_t nibble = (block[i / 2] >> ((i & 1) * 4)) & 15;
    rgba[i * 4 + 3] = static_cast<std::uint8_t>(nibble * 17);
  }
}

void DecodeDxt5Block(const std::uint8_t* block, std::uint8_t rgba[64]) {
  DecodeColourBlock(block + 8, rgba, false);
  const std::uint32_t a0 = block[0], a1 = block[1];
  std::uint32_t pal[8] = {a0, a1};
  if (a0 > a1) {
    for (int k = 1; k <= 6; ++k) pal[k + 1] = ((7 - k) * a0 + k * a1 + 3) / 7;
  } else {
    for (int k = 1; k <= 4; ++k) pal[k + 1] = ((5 - k) * a0 + k * a1 + 2) / 5;
    pal[6] = 0, pal[7] = 255;
  }
  std::uint64_t bits = 0;
  for (int k = 0; k < 6; ++k) bits |= std::uint64_t{block[2 + k]} << (8 * k);
  for (int i = 0; i < 16; ++i) rgba[i * 4 + 3] = static_cast<std::uint8_t>(pal[(bits >> (3 * i)) & 7]);
}

float HalfToFloat(std::uint16_t h) {
  const std::uint32_t sign = (h >> 15) & 1, exp = (h >> 10) & 31, mant = h & 1023;
  float v;
  if (exp == 0)
    v = std::ldexp(static_cast<float>(mant), -24);
  else if (exp == 31)
    v = mant ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();
  else
    v = std::ldexp(static_cast<float>(mant + 1024), static_cast<int>(exp) - 25);
  return sign ? -v : v;
}

bool IsDds(std::span<const std::uint8_t> file) {
  return file.size() >= 4 && std::memcmp(file.data(), "DDS ", 4) == 0;
}

HRESULT_ ReadDdsInfo(std::span<const std::uint8_t> file, FileInfo& info) {
  Description d;
  if (HRESULT_ hr = Describe(file, d); hr < 0) return hr;
  info = {};
  info.image.Width = d.width;
  info.image.Height = d.height;
  info.image.Depth = d.depth;
  info.image.MipLevels = d.levels;
  info.image.Format = d.d3dFormat;
  info.image.ResourceType = d.resourceType;
  info.image.ImageFileFormat = D3DXIFF_DDS;
  info.hasAlpha = d.hasAlpha;
  info.isFloat = d.isFloat;
  return D3D_OK;
}

HRESULT_ DecodeDds(std::span<const std::uint8_t> file, DecodedImage& image) {
  Description d;
  if (HRESULT_ hr = Describe(file, d); hr < 0) return hr;
  if (HRESULT_ hr = ReadDdsInfo(file, image.info); hr < 0) return hr;
  image.levels.clear();
  std::uint64_t offset = HeaderBytes;
  for (std::uint32_t level = 0; level < d.levels; ++level) {
    const std::uint32_t w = std::max<std::uint32_t>(1, d.width >> level);
    const std::uint32_t h = std::max<std::uint32_t>(1, d.height >> level);
    const std::uint64_t bytes = LevelBytes(d, w, h);
    // A file cut short keeps the levels it holds whole; without the top level it is refused.
    if (offset > file.size() || file.size() - offset < bytes) break;
    Picture p;
    if (!AllocatePicture(p, w, h, d.isFloat)) return E_OUTOFMEMORY_;
    const std::uint8_t* src = file.data() + offset;
    switch (d.layout) {
      case Layout::Masks:
        DecodeMasks(d, src, p);
        break;
      case Layout::Dxt1:
      case Layout::Dxt3:
      case Layout::Dxt5:
        DecodeBlocks(d, src, p);
        break;
      default:
        DecodeFloats(d, src, p);
        break;
    }
    image.levels.push_back(std::move(p));
    offset += bytes;
  }
  if (image.levels.empty()) return D3DXERR_INVALIDDATA;
  image.info.image.MipLevels = static_cast<std::uint32_t>(image.levels.size());
  return D3D_OK;
}

}  // namespace quillon::image
