// Recognising an image file by its first bytes and decoding it into RGBA pictures. DDS, RLE BMP
// and Radiance HDR go to our own readers, everything else to stb_image, whose header reader runs
// first so that the size is refused before any texel memory is taken.
#include <stb_image.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "bridge/image/image_formats.h"

namespace quillon::image {

Buffer Buffer::Adopt(void* data, std::size_t size) {
  Buffer b;
  b.data_.reset(static_cast<std::uint8_t*>(data));
  b.size_ = data ? size : 0;
  return b;
}

Buffer Buffer::Allocate(std::size_t size) {
  // Plain pages: where a virtual machine hands freed memory back to its host, fresh huge pages
  // come back cold and cost several times what 4 KiB pages cost to touch.
  return Adopt(std::malloc(size ? size : 1), size);
}

Buffer Buffer::Zeroed(std::size_t size) { return Adopt(std::calloc(size ? size : 1, 1), size); }

bool SizeAllowed(std::uint64_t width, std::uint64_t height) {
  return width > 0 && height > 0 && width <= MaxSide && height <= MaxSide && width * height <= MaxTexels;
}

bool AllocatePicture(Picture& p, std::uint32_t width, std::uint32_t height, bool isFloat) {
  if (!SizeAllowed(width, height)) return false;
  p.width = width;
  p.height = height;
  p.isFloat = isFloat;
  p.texels = Buffer::Allocate(std::size_t{width} * height * 4 * (isFloat ? sizeof(float) : 1));
  return static_cast<bool>(p.texels);
}

std::int32_t FileInfo::TextureFormat() const {
  if (isFloat) return D3DFMT_A32B32G32R32F;
  return hasAlpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
}

namespace {

bool StartsWith(std::span<const std::uint8_t> f, const char* magic, std::size_t n) {
  return f.size() >= n && std::memcmp(f.data(), magic, n) == 0;
}

// The D3DX file-format code from the first bytes. Formats without a code of their own (GIF, PSD,
// Softimage PIC) report D3DXIFF_DIB; anything else stb_image accepts is TGA, the one format
// without a signature.
std::int32_t FileFormatOf(std::span<const std::uint8_t> f) {
  if (StartsWith(f, "\x89PNG", 4)) return D3DXIFF_PNG;
  if (StartsWith(f, "\xFF\xD8\xFF", 3)) return D3DXIFF_JPG;
  if (StartsWith(f, "BM", 2)) return D3DXIFF_BMP;
  if (StartsWith(f, "#?RADIANCE", 10) || StartsWith(f, "#?RGBE", 6)) return D3DXIFF_HDR;
  if (StartsWith(f, "P5", 2) || StartsWith(f, "P6", 2)) return D3DXIFF_PPM;
  if (StartsWith(f, "GIF8", 4) || StartsWith(f, "8BPS", 4) || StartsWith(f, "\x53\x80\xF6\x34", 4))
    return D3DXIFF_DIB;
  return D3DXIFF_TGA;
}

struct StbHeader {
  int width = 0, height = 0, channels = 0;
  bool is16 = false, isHdr = false;
};

// stb_image 2.27 writes past its Huffman size table when a JPEG's table declares more than 256 codes
// (the counts of its 16 lengths are summed unchecked). Every DHT segment of the file, also those
// between the scans of a progressive picture, is checked here before the decoder sees it.
bool JpegHuffmanTablesFit(std::span<const std::uint8_t> f) {
  const std::size_t n = f.size();
  // The decoder takes any run of 0xFF fill bytes before a marker, the first one too.
  std::size_t pos = 0;
  if (n < 4 || f[0] != 0xFF) return true;  // not a JPEG: nothing to check
  while (pos < n && f[pos] == 0xFF) ++pos;
  if (pos >= n || f[pos] != 0xD8) return true;
  ++pos;
  bool progressive = false;
  bool defined[2][4] = {};  // DC and AC tables 0-3 defined so far
  while (pos + 1 < n) {
    if (f[pos] != 0xFF) {
      ++pos;  // entropy-coded data of a scan
      continue;
    }
    std::size_t m = pos + 1;
    while (m < n && f[m] == 0xFF) ++m;  // fill bytes
    if (m >= n) break;
    const std::uint8_t marker = f[m];
    pos = m + 1;
    if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
    if (marker == 0xD9) break;                                                             // end of image
    if (pos + 2 > n) break;  // cut short: the decoder refuses it
    const std::size_t length = (std::size_t(f[pos]) << 8) | f[pos + 1];
    if (length < 2) return false;
    const std::size_t end = pos + length;
    if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) progressive = marker == 0xC2;
    if (marker == 0xC4) {
      std::size_t t = pos + 2;
      while (t < end && t < n) {
        if (t + 17 > n || t + 17 > end) return false;
        std::size_t codes = 0;
        for (int i = 1; i <= 16; ++i) codes += f[t + i];
        if (codes > 256) return false;
        if ((f[t] >> 4) <= 1 && (f[t] & 15) <= 3) defined[f[t] >> 4][f[t] & 15] = true;
        t += 17 + codes;
      }
    }
    if (marker == 0xDA && pos + 3 <= n) {
      // A scan decodes with the tables its components name (the DC ones in a progressive scan of
      // the first coefficient, the AC ones in the others), and stb decodes with a table never
      // defined as it finds its memory, reading past the table's symbols.
      const std::size_t components = f[pos + 2];
      const std::size_t spectralStart = pos + 3 + 2 * components;
      if (spectralStart >= n) break;
      const bool dcScan = !progressive || f[spectralStart] == 0;
      const bool acScan = !progressive || f[spectralStart] != 0;
      for (std::size_t c = 0; c < components; ++c) {
        const std::uint8_t tables = f[pos + 4 + 2 * c];
        if (dcScan && (tables >> 4) <= 3 && !defined[0][tables >> 4]) return false;
        if (acScan && (tables & 15) <= 3 && !defined[1][tables & 15]) return false;
      }
    }
    pos = end;
  }
  return true;
}

// stb_image 2.27 reads the numbers of a PGM/PPM header into an int without a limit, so a long run
// of digits overflows it. The header is walked here as stb walks it (one byte after the magic, then
// blanks and '#' comments before each number) and a number of more than eight digits is refused;
// no accepted side or maximum value comes near that.
bool PnmHeaderNumbersFit(std::span<const std::uint8_t> f) {
  if (f.size() < 2 || f[0] != 'P' || (f[1] != '5' && f[1] != '6')) return true;
  const auto blank = [](std::uint8_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  std::size_t pos = 3;  // stb takes the byte after the magic unseen, whatever it is
  for (int number = 0; number < 3; ++number) {
    for (;;) {
      while (pos < f.size() && blank(f[pos - 1])) ++pos;
      if (pos >= f.size() || f[pos - 1] != '#') break;
      while (pos < f.size() && f[pos - 1] != '\n' && f[pos - 1] != '\r') ++pos;
    }
    int digits = 0;
    while (pos < f.size() && f[pos - 1] >= '0' && f[pos - 1] <= '9') {
      if (++digits > 8) return false;
      ++pos;
    }
  }
  return true;
}

HRESULT_ ReadStbHeader(std::span<const std::uint8_t> f, StbHeader& h) {
  // Both before stb reads even the header.
  if (!JpegHuffmanTablesFit(f) || !PnmHeaderNumbersFit(f)) return D3DXERR_INVALIDDATA;
  if (f.empty() || f.size() > static_cast<std::size_t>(INT_MAX)) return D3DXERR_INVALIDDATA;
  const auto* data = reinterpret_cast<const stbi_uc*>(f.data());
  const int len = static_cast<int>(f.size());
  if (!stbi_info_from_memory(data, len, &h.width, &h.height, &h.channels)) return D3DXERR_INVALIDDATA;
  if (h.width <= 0 || h.height <= 0 ||
      !SizeAllowed(static_cast<std::uint64_t>(h.width), static_cast<std::uint64_t>(h.height)))
    return D3DXERR_INVALIDDATA;
  h.isHdr = stbi_is_hdr_from_memory(data, len) != 0;
  h.is16 = !h.isHdr && stbi_is_16_bit_from_memory(data, len) != 0;
  return D3D_OK;
}

void FillStbInfo(std::span<const std::uint8_t> f, const StbHeader& h, FileInfo& info) {
  info = {};
  info.image.Width = static_cast<std::uint32_t>(h.width);
  info.image.Height = static_cast<std::uint32_t>(h.height);
  info.image.Depth = 1;
  info.image.MipLevels = 1;
  info.image.ResourceType = D3DRTYPE_TEXTURE;
  info.image.ImageFileFormat = FileFormatOf(f);
  info.hasAlpha = h.channels == 2 || h.channels == 4;
  info.isFloat = h.isHdr;
  if (h.isHdr)
    info.image.Format = D3DFMT_A32B32G32R32F;
  else if (h.is16)
    info.image.Format = D3DFMT_A16B16G16R16;
  else if (h.channels == 1)
    info.image.Format = D3DFMT_L8;
  else if (h.channels == 2)
    info.image.Format = D3DFMT_A8L8;
  else if (h.channels == 3)
    info.image.Format = D3DFMT_R8G8B8;
  else
    info.image.Format = D3DFMT_A8R8G8B8;
}

// Grey, grey and alpha, RGB or RGBA samples to RGBA. Grey stands for all three colours; a missing
// alpha is opaque.
template <class Sample, class Out, class Scale>
void ExpandToRgba(const Sample* in, int channels, std::size_t texels, Out* out, Out opaque, Scale scale) {
  for (std::size_t i = 0; i < texels; ++i, in += channels, out += 4) {
    switch (channels) {
      case 1:
        out[0] = out[1] = out[2] = scale(in[0]), out[3] = opaque;
        break;
      case 2:
        out[0] = out[1] = out[2] = scale(in[0]), out[3] = scale(in[1]);
        break;
      case 3:
        out[0] = scale(in[0]), out[1] = scale(in[1]), out[2] = scale(in[2]), out[3] = opaque;
        break;
      default:
        out[0] = scale(in[0]), out[1] = scale(in[1]), out[2] = scale(in[2]), out[3] = scale(in[3]);
        break;
    }
  }
}

HRESULT_ DecodeStb(std::span<const std::uint8_t> f, DecodedImage& image) {
  StbHeader h;
  if (HRESULT_ hr = ReadStbHeader(f, h); hr < 0) return hr;
  FillStbInfo(f, h, image.info);
  const auto* data = reinterpret_cast<const stbi_uc*>(f.data());
  const int len = static_cast<int>(f.size());
  int w = 0, hgt = 0, channels = 0;
  // Samples come in the file's own channel count: stb_image's own channel conversion of 16-bit
  // PNM data gets the buffer size wrong, so the expansion to RGBA is done here.
  const bool wide = h.is16 && image.info.image.ImageFileFormat == D3DXIFF_PNG;
  void* samples = wide ? static_cast<void*>(stbi_load_16_from_memory(data, len, &w, &hgt, &channels, 0))
                       : static_cast<void*>(stbi_load_from_memory(data, len, &w, &hgt, &channels, 0));
  if (!samples) return D3DXERR_INVALIDDATA;
  Buffer owner = Buffer::Adopt(samples, 0);
  // The decoder's own size must be the one the header promised (it is what was checked).
  if (w != h.width || hgt != h.height || channels < 1 || channels > 4) return D3DXERR_INVALIDDATA;
  const std::size_t texels = std::size_t(w) * hgt;
  Picture p;
  if (wide) {
    if (!AllocatePicture(p, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(hgt), true))
      return E_OUTOFMEMORY_;
    ExpandToRgba(static_cast<const stbi_us*>(samples), channels, texels, p.Floats(), 1.0f,
                 [](stbi_us v) { return static_cast<float>(v) / 65535.0f; });
  } else if (channels == 4) {
    p.width = static_cast<std::uint32_t>(w), p.height = static_cast<std::uint32_t>(hgt);
    p.texels = Buffer::Adopt(owner.Release(), texels * 4);  // already RGBA: taken over as it is
  } else {
    if (!AllocatePicture(p, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(hgt), false))
      return E_OUTOFMEMORY_;
    ExpandToRgba(static_cast<const stbi_uc*>(samples), channels, texels, p.Bytes(), std::uint8_t{255},
                 [](stbi_uc v) { return v; });
  }
  image.info.hasAlpha = channels == 2 || channels == 4;
  image.levels.clear();
  image.levels.push_back(std::move(p));
  return D3D_OK;
}

}  // namespace

HRESULT_ ReadImageInfo(std::span<const std::uint8_t> file, FileInfo& info) {
  if (IsDds(file)) return ReadDdsInfo(file, info);
  if (IsRleBmp(file)) return ReadRleBmpInfo(file, info);
  if (IsHdr(file)) return ReadHdrInfo(file, info);
  StbHeader h;
  if (HRESULT_ hr = ReadStbHeader(file, h); hr < 0) return hr;
  FillStbInfo(file, h, info);
  return D3D_OK;
}

HRESULT_ DecodeImage(std::span<const std::uint8_t> file, DecodedImage& image) {
  image = {};
  if (IsDds(file)) return DecodeDds(file, image);
  if (IsRleBmp(file)) return DecodeRleBmp(file, image);
  if (IsHdr(file)) return DecodeHdr(file, image);
  return DecodeStb(file, image);
}

}  // namespace quillon::image
