// The image-file loader behind the D3DX_ exports: decoding by content (PNG, JPEG, BMP with RLE,
// TGA, DDS with DXT1/3/5 and its mip levels, Radiance HDR, and what stb_image reads besides), the
// D3DX rules for sizes, filters, mip chains, colour key and formats, and the upload into a texture
// through the library's own device exports.
//
// Everything below the exports works without a device, so the decoding and conversion can be
// tested and fuzzed on their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "quillon_types.h"

namespace quillon::image {

// Images larger than this per side, or with more texels than MaxTexels, are refused before any
// texel memory is allocated: a header can announce any size, and the largest picture the program
// ships is 2048 x 2048.
constexpr std::uint32_t MaxSide = 16384;
constexpr std::uint64_t MaxTexels = std::uint64_t{1} << 26;
// Files beyond this size are not read at all.
constexpr std::uint64_t MaxFileBytes = std::uint64_t{1} << 30;

// Uninitialised heap bytes (malloc/free), so that a decoder's own buffer can be adopted without a
// copy and large outputs are not zero-filled before being overwritten.
class Buffer {
 public:
  Buffer() = default;
  // Takes over memory from malloc (stb_image allocates that way).
  static Buffer Adopt(void* data, std::size_t size);
  // Null data when the allocation fails.
  static Buffer Allocate(std::size_t size);
  static Buffer Zeroed(std::size_t size);

  std::uint8_t* data() { return data_.get(); }
  const std::uint8_t* data() const { return data_.get(); }
  std::size_t size() const { return size_; }
  explicit operator bool() const { return data_ != nullptr; }
  // Gives the memory up to the caller (who frees it with free).
  void* Release() {
    size_ = 0;
    return data_.release();
  }

 private:
  struct Free {
    void operator()(std::uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<std::uint8_t, Free> data_;
  std::size_t size_ = 0;
};

// One picture with four channels R, G, B, A per texel, rows top first: 8-bit channels, or 32-bit
// floats (Radiance HDR, float DDS, 16-bit PNG).
struct Picture {
  std::uint32_t width = 0, height = 0;
  bool isFloat = false;
  Buffer texels;  // width * height * 4 bytes, or floats

  std::uint8_t* Bytes() { return texels.data(); }
  const std::uint8_t* Bytes() const { return texels.data(); }
  float* Floats() { return reinterpret_cast<float*>(texels.data()); }
  const float* Floats() const { return reinterpret_cast<const float*>(texels.data()); }
  std::size_t TexelCount() const { return std::size_t{width} * height; }
};

// What the file says about itself, as D3DXIMAGE_INFO reports it, and what the texture needs.
struct FileInfo {
  D3DXIMAGE_INFO image{};              // size of the top level, depth, the file's mip levels, formats
  bool hasAlpha = false;               // the file carries alpha (or DXT1 transparency)
  bool isFloat = false;                // texel values are not limited to 0..1
  std::int32_t TextureFormat() const;  // what D3DFMT_UNKNOWN becomes
};

struct DecodedImage {
  FileInfo info;
  std::vector<Picture> levels;  // the top level, then the file's own lower levels (DDS)
};

// The header only: format, size, mip levels. D3DXERR_INVALIDDATA for anything that is not a
// readable image or whose size is refused.
HRESULT_ ReadImageInfo(std::span<const std::uint8_t> file, FileInfo& info);
// The whole image. Never reads outside the span; truncated files are refused.
HRESULT_ DecodeImage(std::span<const std::uint8_t> file, DecodedImage& image);

// The nine numbers of D3DXCreateTextureFromFileEx that shape the texels.
struct LoadParams {
  std::uint32_t width = D3DX_DEFAULT, height = D3DX_DEFAULT, mipLevels = D3DX_DEFAULT;
  std::int32_t format = D3DFMT_UNKNOWN;
  std::uint32_t filter = D3DX_DEFAULT, mipFilter = D3DX_DEFAULT;
  std::uint32_t colorKey = 0;
};

// The texels of every level of the texture to create, in the texture's format, rows packed
// without gaps (row pitch = width x bytes per texel).
struct TextureLevels {
  std::uint32_t width = 0, height = 0;
  std::int32_t format = D3DFMT_UNKNOWN;
  std::uint32_t bytesPerTexel = 0;
  struct Level {
    std::uint32_t width = 0, height = 0;
    Buffer bytes;
  };
  std::vector<Level> levels;
};

// The levels fitted to the texture's size but not yet in its format (RGBA bytes or floats), so
// that the texels can be converted a band at a time while the texture is filled, never all at once.
struct FittedLevels {
  std::uint32_t width = 0, height = 0;
  std::int32_t format = D3DFMT_UNKNOWN;
  std::uint32_t bytesPerTexel = 0;
  std::vector<Picture> levels;
};

// Bytes per texel of the formats the loader writes; 0 for a format it does not write.
std::uint32_t BytesPerTexel(std::int32_t format);
// The format the loader writes when asked for `requested` (formats it cannot write become
// A8R8G8B8, the closest general one).
std::int32_t WritableFormat(std::int32_t requested, const FileInfo& info);

// The size, level count and format of the texture that the D3DX rules give for a file of the given
// size and levels: what FitTextureLevels makes, known before the texels are decoded.
struct TextureShape {
  std::uint32_t width = 0, height = 0, levels = 0;
  std::int32_t format = D3DFMT_UNKNOWN;
  bool operator==(const TextureShape&) const = default;
};
HRESULT_ ShapeTexture(std::uint32_t fileWidth, std::uint32_t fileHeight, std::uint32_t fileLevels,
                      const FileInfo& info, const LoadParams& params, TextureShape& out);

// Applies the D3DX rules to a decoded image: size, mip chain, filters, colour key, format.
HRESULT_ BuildTextureLevels(DecodedImage& image, const LoadParams& params, TextureLevels& out);
// The same rules but the conversion into the texture's format. Takes the decoded pictures over.
HRESULT_ FitTextureLevels(DecodedImage& image, const LoadParams& params, FittedLevels& out);
// Rows [first, first + count) of a fitted picture in the given writable format, packed.
void ConvertRows(const Picture& picture, std::int32_t format, std::uint32_t first, std::uint32_t count,
                 std::uint8_t* out);
// True when the picture's own bytes already are the format's texels.
bool SameLayout(const Picture& picture, std::int32_t format);
// Decode and build in one.
HRESULT_ BuildTextureLevels(std::span<const std::uint8_t> file, const LoadParams& params, TextureLevels& out,
                            FileInfo* info);

// A texture of the shape (dev_CreateTexture); *out is written only on success.
HRESULT_ CreateShapedTexture(Handle device, const TextureShape& shape, std::uint32_t usage, std::int32_t pool,
                             Handle* out);
// made, when not 0, is a texture already created for these levels (see TakePrefetchedTexture): it is
// filled instead of a new one when its shape is theirs, and released otherwise.
struct MadeTexture {
  Handle texture = 0;
  TextureShape shape;
};
// Creates a texture on the device (dev_CreateTexture) and fills its levels (tex_GetSurfaceLevel,
// surf_SetData), each level converted and written a band of rows at a time (small levels in one
// block), so no full-size copy in the texture's format is ever made. *out is written only on
// success.
HRESULT_ UploadTexture(Handle device, const FittedLevels& levels, std::uint32_t usage, std::int32_t pool,
                       Handle* out, MadeTexture made = {});

// Paths: the NUL-terminated UTF-16 of the wide D3DX functions, read at most maxUnits units.
// False when there is no terminator within the bound. Unpaired surrogates become U+FFFD.
bool Utf16ToUtf8(const char16_t* path, std::size_t maxUnits, std::string& utf8);
constexpr std::size_t MaxPathUnits = 32768;

// Which file a path named when it was read: a file replaced or rewritten since differs in one of
// these.
struct FileStamp {
  std::uint64_t device = 0, inode = 0;
  std::int64_t size = -1, modifiedSeconds = 0, modifiedNanoseconds = 0;
  bool operator==(const FileStamp&) const = default;
};
// The stamp of the file a path names now; false when it cannot be read.
bool ReadFileStamp(const std::string& path, FileStamp& stamp);

// The whole file. D3DERR_NOTFOUND when it cannot be opened, D3DXERR_INVALIDDATA when it cannot be
// read or is larger than MaxFileBytes. stamp, when given, receives the stamp of the file read.
HRESULT_ ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, FileStamp* stamp = nullptr);

// Decoding ahead (image_prefetch.cpp): PrefetchTexture queues a file to be read, decoded and fitted
// with the given parameters on a background thread; TakePrefetchedTexture hands the fitted levels
// and the file's information over (waiting for them while they are being prepared) when the file
// was queued with the same parameters, prepared without error and is unchanged since, and
// otherwise returns false, leaving the work to the caller. When it has to wait and the texture's
// shape is known from the file's header, it calls whileWaiting with it first, so that the caller
// can create the texture meanwhile. At most MaxPrefetchedFiles files wait at a time, and prepared
// pixels beyond MaxPrefetchedBytes are not kept.
constexpr std::size_t MaxPrefetchedFiles = 64;
constexpr std::size_t MaxPrefetchedBytes = std::size_t{512} << 20;
HRESULT_ PrefetchTexture(const std::string& path, const LoadParams& params);
bool TakePrefetchedTexture(const std::string& path, const LoadParams& params, FittedLevels& levels,
                           D3DXIMAGE_INFO& info,
                           const std::function<void(const TextureShape&)>& whileWaiting = nullptr);

// The bodies of the three exports, with every C++ exception caught by the callers.
HRESULT_ CreateTextureFromFileEx(Handle device, const char16_t* path, const LoadParams& params,
                                 std::uint32_t usage, std::int32_t pool, D3DXIMAGE_INFO* info, Handle* out);
HRESULT_ GetImageInfoFromFile(const char16_t* path, D3DXIMAGE_INFO* info);
HRESULT_ PrefetchTextureFromFileEx(const char16_t* path, const LoadParams& params);

}  // namespace quillon::image
