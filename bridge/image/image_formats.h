// The readers of our own, for what stb_image does not read or does not read safely: DDS
// (uncompressed and DXT1/3/5 with their mip levels), run-length encoded BMP and Radiance HDR.
#pragma once

#include <cstdint>
#include <span>

#include "bridge/image/image_loader.h"

namespace quillon::image {

// Little-endian reads that never leave the span (0 past its end).
inline std::uint32_t ReadU32(std::span<const std::uint8_t> b, std::size_t at) {
  if (at > b.size() || b.size() - at < 4) return 0;
  return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
         std::uint32_t{b[at + 3]} << 24;
}
inline std::uint16_t ReadU16(std::span<const std::uint8_t> b, std::size_t at) {
  if (at > b.size() || b.size() - at < 2) return 0;
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// A picture of the given size with room for its texels, or false when the size is refused or
// the memory is not there.
bool AllocatePicture(Picture& p, std::uint32_t width, std::uint32_t height, bool isFloat);
bool SizeAllowed(std::uint64_t width, std::uint64_t height);

bool IsDds(std::span<const std::uint8_t> file);
HRESULT_ ReadDdsInfo(std::span<const std::uint8_t> file, FileInfo& info);
HRESULT_ DecodeDds(std::span<const std::uint8_t> file, DecodedImage& image);

// BMP files with BI_RLE8 or BI_RLE4 compression.
bool IsRleBmp(std::span<const std::uint8_t> file);
HRESULT_ ReadRleBmpInfo(std::span<const std::uint8_t> file, FileInfo& info);
HRESULT_ DecodeRleBmp(std::span<const std::uint8_t> file, DecodedImage& image);

// Radiance HDR (RGBE, flat or run-length encoded rows).
bool IsHdr(std::span<const std::uint8_t> file);
HRESULT_ ReadHdrInfo(std::span<const std::uint8_t> file, FileInfo& info);
HRESULT_ DecodeHdr(std::span<const std::uint8_t> file, DecodedImage& image);

// Block decoders, one 4 x 4 block into 16 RGBA texels.
void DecodeDxt1Block(const std::uint8_t* block, std::uint8_t rgba[64]);
void DecodeDxt3Block(const std::uint8_t* block, std::uint8_t rgba[64]);
void DecodeDxt5Block(const std::uint8_t* block, std::uint8_t rgba[64]);

float HalfToFloat(std::uint16_t h);

}  // namespace quillon::image
