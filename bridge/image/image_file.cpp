// From a wide path to a filled texture: the path as UTF-8, the file read whole, the levels built,
// and the texture created and filled through the library's own device exports, so this part
// depends on the device only through its published functions.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "bridge/image/image_loader.h"
#include "quillon.h"

namespace quillon::image {

bool Utf16ToUtf8(const char16_t* path, std::size_t maxUnits, std::string& utf8) {
  utf8.clear();
  if (!path) return false;
  std::size_t length = 0;
  while (length < maxUnits && path[length] != 0) ++length;
  if (length == maxUnits) return false;
  auto put = [&](char32_t cp) {
    if (cp < 0x80) {
      utf8.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      utf8.push_back(static_cast<char>(0xC0 | cp >> 6));
      utf8.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      utf8.push_back(static_cast<char>(0xE0 | cp >> 12));
      utf8.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      utf8.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      utf8.push_back(static_cast<char>(0xF0 | cp >> 18));
      utf8.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      utf8.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      utf8.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  };
  for (std::size_t i = 0; i < length; ++i) {
    const char16_t u = path[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < length && path[i + 1] >= 0xDC00 && path[i + 1] <= 0xDFFF) {
      put(0x10000 + ((char32_t{u} - 0xD800) << 10) + (char32_t{path[i + 1]} - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      put(0xFFFD);
    } else {
      put(u);
    }
  }
  return true;
}

namespace {

FileStamp StampOf(const struct stat& st) {
  return FileStamp{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                   static_cast<std::int64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtim.tv_sec),
                   static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
}

}  // namespace

bool ReadFileStamp(const std::string& path, FileStamp& stamp) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  stamp = StampOf(st);
  return true;
}

HRESULT_ ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, FileStamp* stamp) {
  bytes.clear();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return D3DERR_NOTFOUND;
  HRESULT_ hr = D3D_OK;
  if (stamp) {
    struct stat st {};
    *stamp = ::fstat(fileno(f), &st) == 0 ? StampOf(st) : FileStamp{};
  }
  if (std::fseek(f, 0, SEEK_END) != 0) hr = D3DXERR_INVALIDDATA;
  const long size = hr < 0 ? -1 : std::ftell(f);
  if (size < 0 || static_cast<std::uint64_t>(size) > MaxFileBytes || std::fseek(f, 0, SEEK_SET) != 0) {
    hr = D3DXERR_INVALIDDATA;  // also directories, which open but do not seek
  } else {
    bytes.resize(static_cast<std::size_t>(size));
    if (size > 0 && std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) hr = D3DXERR_INVALIDDATA;
  }
  std::fclose(f);
  if (hr < 0) bytes.clear();
  return hr;
}

namespace {

// Textures up to this size go over a level at a time; larger ones in bands of converted rows that
// stay in the cache on their way to the texture, so no full-size copy is made.
constexpr std::size_t WholeLevelBytes = std::size_t{4} << 20;
constexpr std::size_t BandBytes = std::size_t{256} << 10;

bool WriteLevel(Handle surface, const Picture& picture, std::int32_t format, std::uint32_t bytesPerTexel,
                Buffer& band) {
  const std::size_t rowBytes = std::size_t{picture.width} * bytesPerTexel;
  const std::size_t levelBytes = rowBytes * picture.height;
  if (SameLayout(picture, format))
    return surf_SetData(surface, nullptr, static_cast<std::uint32_t>(levelBytes), picture.Bytes()) == 1;
  if (levelBytes <= band.size()) {
    ConvertRows(picture, format, 0, picture.height, band.data());
    return surf_SetData(surface, nullptr, static_cast<std::uint32_t>(levelBytes), band.data()) == 1;
  }
  const auto rows = static_cast<std::uint32_t>(std::max<std::size_t>(1, band.size() / rowBytes));
  for (std::uint32_t y = 0; y < picture.height; y += rows) {
    const std::uint32_t count = std::min(rows, picture.height - y);
    ConvertRows(picture, format, y, count, band.data());
    const RECT_ r{0, static_cast<std::int32_t>(y), static_cast<std::int32_t>(picture.width),
                  static_cast<std::int32_t>(y + count)};
    if (surf_SetData(surface, &r, static_cast<std::uint32_t>(rowBytes * count), band.data()) != 1)
      return false;
  }
  return true;
}

}  // namespace

HRESULT_ CreateShapedTexture(Handle device, const TextureShape& shape, std::uint32_t usage, std::int32_t pool,
                             Handle* out) {
  Handle texture = 0;
  const HRESULT_ created =
      dev_CreateTexture(device, shape.width, shape.height, shape.levels, usage, shape.format, pool, &texture);
  if (created < 0 || !texture) return created < 0 ? created : D3DERR_INVALIDCALL;
  *out = texture;
  return D3D_OK;
}

HRESULT_ UploadTexture(Handle device, const FittedLevels& levels, std::uint32_t usage, std::int32_t pool,
                       Handle* out, MadeTexture made) {
  const TextureShape shape{levels.width, levels.height, static_cast<std::uint32_t>(levels.levels.size()),
                           levels.format};
  Handle texture = 0;
  if (made.texture) {
    if (made.shape == shape)
      texture = made.texture;
    else
      tex_Release(made.texture);
  }
  if (levels.levels.empty() || levels.bytesPerTexel == 0) {
    if (texture) tex_Release(texture);
    return D3DERR_INVALIDCALL;
  }
  // Room for the top level when it is small, else for one band, and always for one row.
  const std::size_t topBytes = levels.levels.front().TexelCount() * levels.bytesPerTexel;
  const std::size_t rowBytes = std::size_t{levels.levels.front().width} * levels.bytesPerTexel;
  Buffer band = Buffer::Allocate(std::max(topBytes <= WholeLevelBytes ? topBytes : BandBytes, rowBytes));
  if (!band) {
    if (texture) tex_Release(texture);
    return E_OUTOFMEMORY_;
  }
  if (!texture) {
    if (HRESULT_ hr = CreateShapedTexture(device, shape, usage, pool, &texture); hr < 0) return hr;
  }
  for (std::uint32_t i = 0; i < levels.levels.size(); ++i) {
    Handle surface = 0;
    const HRESULT_ got = tex_GetSurfaceLevel(texture, i, &surface);
    bool written = false;
    if (got >= 0 && surface) {
      written = WriteLevel(surface, levels.levels[i], levels.format, levels.bytesPerTexel, band);
      surf_Release(surface);
    }
    if (!written) {
      tex_Release(texture);
      return got < 0 ? got : D3DERR_INVALIDCALL;
    }
  }
  *out = texture;
  return D3D_OK;
}

namespace {

HRESULT_ Utf8Path(const char16_t* path, std::string& utf8) {
  if (!Utf16ToUtf8(path, MaxPathUnits, utf8) || utf8.empty()) return D3DERR_INVALIDCALL;
  return D3D_OK;
}

HRESULT_ ReadPathFile(const char16_t* path, std::vector<std::uint8_t>& bytes) {
  std::string utf8;
  if (HRESULT_ hr = Utf8Path(path, utf8); hr < 0) return hr;
  return ReadWholeFile(utf8, bytes);
}

}  // namespace

HRESULT_ CreateTextureFromFileEx(Handle device, const char16_t* path, const LoadParams& params,
                                 std::uint32_t usage, std::int32_t pool, D3DXIMAGE_INFO* info, Handle* out) {
  if (!device || !path || !out) return D3DERR_INVALIDCALL;
  std::string utf8;
  if (HRESULT_ hr = Utf8Path(path, utf8); hr < 0) return hr;
  FittedLevels levels;
  D3DXIMAGE_INFO fileInfo{};
  // While a large file is still being decoded in the background, its texture is created: making
  // the storage of a big texture takes a software renderer about as long as filling it.
  MadeTexture made;
  const auto createMeanwhile = [&](const TextureShape& shape) {
    if (CreateShapedTexture(device, shape, usage, pool, &made.texture) >= 0) made.shape = shape;
  };
  if (!TakePrefetchedTexture(utf8, params, levels, fileInfo, createMeanwhile)) {
    if (made.texture) tex_Release(made.texture);
    made = {};
    DecodedImage image;
    {
      std::vector<std::uint8_t> bytes;  // not kept while the texture is filled
      if (HRESULT_ hr = ReadWholeFile(utf8, bytes); hr < 0) return hr;
      if (HRESULT_ hr = DecodeImage(bytes, image); hr < 0) return hr;
    }
    if (HRESULT_ hr = FitTextureLevels(image, params, levels); hr < 0) return hr;
    fileInfo = image.info.image;
  }
  if (HRESULT_ hr = UploadTexture(device, levels, usage, pool, out, made); hr < 0) return hr;
  if (info) *info = fileInfo;
  return D3D_OK;
}

HRESULT_ GetImageInfoFromFile(const char16_t* path, D3DXIMAGE_INFO* info) {
  if (!path || !info) return D3DERR_INVALIDCALL;
  std::vector<std::uint8_t> bytes;
  if (HRESULT_ hr = ReadPathFile(path, bytes); hr < 0) return hr;
  FileInfo fileInfo;
  if (HRESULT_ hr = ReadImageInfo(bytes, fileInfo); hr < 0) return hr;
  *info = fileInfo.image;
  return D3D_OK;
}

HRESULT_ PrefetchTextureFromFileEx(const char16_t* path, const LoadParams& params) {
  if (!path) return D3DERR_INVALIDCALL;
  std::string utf8;
  if (HRESULT_ hr = Utf8Path(path, utf8); hr < 0) return hr;
  return PrefetchTexture(utf8, params);
}

}  // namespace quillon::image
