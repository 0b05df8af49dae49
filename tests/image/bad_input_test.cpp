// Bad input never crashes and never takes memory in proportion to what a header claims: files of
// every format cut short and with bytes changed, and headers announcing 100,000 x 100,000 texels.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <random>

#include "image/image_loader.h"
#include "image/image_test_support.h"

namespace qi = quillon::image;
using namespace imagetest;

// The largest single request to the allocator, watched by wrapping malloc and friends (the
// executable's definitions are the ones every library in the process calls). Sanitizer builds
// bring their own allocator and skip the check.
#if defined(__SANITIZE_ADDRESS__)
#define IMAGE_TEST_WATCHES_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define IMAGE_TEST_WATCHES_ALLOCATIONS 0
#endif
#endif
#ifndef IMAGE_TEST_WATCHES_ALLOCATIONS
#define IMAGE_TEST_WATCHES_ALLOCATIONS 1
#endif

namespace {
std::atomic<std::size_t> largestRequest{0};
[[maybe_unused]] void Note(std::size_t n) {  // unused where the sanitizer owns malloc
  std::size_t seen = largestRequest.load(std::memory_order_relaxed);
  while (n > seen && !largestRequest.compare_exchange_weak(seen, n)) {
  }
}
}  // namespace

#if IMAGE_TEST_WATCHES_ALLOCATIONS
extern "C" {
// glibc's own allocator, under the names it exports.
// NOLINTBEGIN(bugprone-reserved-identifier)
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void __libc_free(void*);
// NOLINTEND(bugprone-reserved-identifier)
void* malloc(std::size_t n) {
  Note(n);
  return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t size) {
  Note(n * size);
  return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t n) {
  Note(n);
  return __libc_realloc(p, n);
}
void free(void* p) { __libc_free(p); }
}
#endif

namespace {

// One small file of each format, from the independent encoder and by hand.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> SampleFiles() {
  TempDir dir;
  const std::string input = "-size 19x13 -depth 8 rgba:" + RawRgba(dir, "in", Gradient(19, 13));
  const std::string palette = "-size 19x13 -depth 8 rgba:" + RawRgba(dir, "pal", Stripes(19, 13, false));
  const std::pair<const char*, std::string> outputs[] = {
      {"png", input + " PNG32:"},
      {"png_palette", palette + " PNG8:"},
      {"png_16bit", input + " PNG64:"},
      {"jpeg", input + " -alpha off JPG:"},
      {"jpeg_progressive", input + " -alpha off -interlace Plane JPG:"},
      {"bmp", input + " BMP:"},
      {"bmp_rle8", palette + " -type Palette -compress RLE BMP3:"},
      {"tga", input + " TGA:"},
      {"tga_rle", input + " -compress RLE TGA:"},
      {"dds", input + " -define dds:compression=none DDS:"},
      {"dds_dxt1", input + " -define dds:compression=dxt1 DDS:"},
      {"dds_dxt5", input + " -define dds:compression=dxt5 DDS:"},
      {"hdr", input + " -alpha off HDR:"},
      {"gif", palette + " GIF:"},
      {"psd", input + " PSD:"},
      {"ppm", input + " -alpha off PPM:"},
  };
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
  for (const auto& [name, command] : outputs) {
    const auto file = dir / name;
    if (!Convert(command + file.string())) ADD_FAILURE() << "convert failed for " << name;
    files.emplace_back(name, ReadFile(file));
  }
  return files;
}

// Whatever the result, a decoded picture matches what its header says.
void DecodeSafely(const std::vector<std::uint8_t>& bytes, const std::string& what) {
  qi::DecodedImage image;
  if (qi::DecodeImage(bytes, image) < 0) return;
  ASSERT_FALSE(image.levels.empty()) << what;
  const qi::Picture& p = image.levels[0];
  ASSERT_EQ(p.width, image.info.image.Width) << what;
  ASSERT_EQ(p.height, image.info.image.Height) << what;
  ASSERT_EQ(p.texels.size(), p.TexelCount() * (p.isFloat ? 16 : 4)) << what;
  qi::TextureLevels levels;
  qi::LoadParams params;
  params.format = D3DFMT_A8R8G8B8;
  ASSERT_EQ(qi::BuildTextureLevels(image, params, levels), D3D_OK) << what;
}

TEST(BadInput, TruncatedFilesOfEveryFormat) {
  for (const auto& [name, bytes] : SampleFiles()) {
    ASSERT_GT(bytes.size(), 40u) << name;
    for (std::size_t length = 0; length < bytes.size(); length += (length < 160 ? 1 : 37)) {
      const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
      DecodeSafely(cut, name + " cut to " + std::to_string(length));
      // Too short for any header: refused, not guessed.
      if (length < 8) {
        qi::DecodedImage image;
        EXPECT_LT(qi::DecodeImage(cut, image), 0) << name << " " << length;
      }
    }
  }
}

TEST(BadInput, CorruptedFilesOfEveryFormat) {
  std::mt19937 random(1234);
  for (const auto& [name, bytes] : SampleFiles()) {
    for (int round = 0; round < 300; ++round) {
      std::vector<std::uint8_t> changed = bytes;
      const int changes = 1 + static_cast<int>(random() % 8);
      for (int k = 0; k < changes; ++k) {
        // Mostly in the header, where the sizes and offsets live.
        const std::size_t at = (random() % 2) ? random() % std::min<std::size_t>(changed.size(), 160)
                                              : random() % changed.size();
        changed[at] = static_cast<std::uint8_t>(random());
      }
      DecodeSafely(changed, name + " round " + std::to_string(round));
    }
  }
}

// Headers that announce 100,000 x 100,000 texels (40 GB as RGBA), each otherwise well formed.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> GiantHeaders() {
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
  const std::uint32_t n = 100000;
  {
    Bytes b;
    b.text("\x89PNG\r\n\x1a\n").u32(0x0D000000).text("IHDR");
    b.u8(n >> 24)
        .u8((n >> 16) & 255)
        .u8((n >> 8) & 255)
        .u8(n & 255)
        .u8(n >> 24)
        .u8((n >> 16) & 255)
        .u8((n >> 8) & 255)
        .u8(n & 255);
    b.u8(8).u8(6).u8(0).u8(0).u8(0).u32(0).zeros(64);
    files.emplace_back("png", b.data);
  }
  {
    Bytes b;
    b.text("BM")
        .u32(0)
        .u32(0)
        .u32(54)
        .u32(40)
        .u32(n)
        .u32(n)
        .u16(1)
        .u16(32)
        .u32(0)
        .u32(0)
        .u32(0)
        .u32(0)
        .u32(0)
        .u32(0)
        .zeros(64);
    files.emplace_back("bmp", b.data);
    Bytes r;
    r.text("BM")
        .u32(0)
        .u32(0)
        .u32(54)
        .u32(40)
        .u32(n)
        .u32(n)
        .u16(1)
        .u16(8)
        .u32(1)
        .u32(0)
        .u32(0)
        .u32(0)
        .u32(0)
        .u32(0)
        .zeros(64);
    files.emplace_back("bmp_rle", r.data);
  }
  {
    Bytes b;  // TGA's sides are 16-bit: 65535 x 65535
    b.u8(0).u8(0).u8(2).zeros(5).u16(0).u16(0).u16(65535).u16(65535).u8(32).u8(0x28).zeros(64);
    files.emplace_back("tga", b.data);
  }
  {
    Bytes b = DdsHeader(n, n, 1, 0x41, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u);
    b.zeros(64);
    files.emplace_back("dds", b.data);
  }
  {
    Bytes b;
    b.text("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 100000 +X 100000\n").zeros(64);
    files.emplace_back("hdr", b.data);
  }
  {
    Bytes b;  // JPEG's sides are 16-bit too
    b.u8(0xFF).u8(0xD8).u8(0xFF).u8(0xC0).u8(0).u8(17).u8(8).u8(0xFF).u8(0xFF).u8(0xFF).u8(0xFF).u8(3);
    for (int c = 1; c <= 3; ++c) b.u8(c).u8(0x11).u8(0);
    b.zeros(64);
    files.emplace_back("jpeg", b.data);
  }
  {
    Bytes b;
    b.text("P6\n100000 100000\n255\n").zeros(64);
    files.emplace_back("ppm", b.data);
  }
  return files;
}

TEST(BadInput, GiantHeadersAreRefusedBeforeAllocating) {
  for (const auto& [name, bytes] : GiantHeaders()) {
    largestRequest = 0;
    qi::FileInfo info;
    EXPECT_EQ(qi::ReadImageInfo(bytes, info), D3DXERR_INVALIDDATA) << name;
    qi::DecodedImage image;
    EXPECT_EQ(qi::DecodeImage(bytes, image), D3DXERR_INVALIDDATA) << name;
#if IMAGE_TEST_WATCHES_ALLOCATIONS
    // Nothing near the announced size, nor even the loader's own limit's worth.
    EXPECT_LT(largestRequest.load(), std::size_t{16} << 20) << name;
#endif
  }
}

// A JPEG Huffman table whose sixteen counts add up to more than 256 codes, after a start marker
// with and without 0xFF fill bytes before it (the decoder reads both as the start).
TEST(BadInput, JpegHuffmanTableOfMoreThan256Codes) {
  for (const int fill : {0, 1, 3}) {
    std::vector<std::uint8_t> bytes(fill, 0xFF);
    const std::uint8_t start[] = {0xFF, 0xD8, 0xFF, 0xC4, 0x00, 0x13, 0x00};
    bytes.insert(bytes.end(), std::begin(start), std::end(start));
    bytes.insert(bytes.end(), 16, 0x20);  // 16 x 32 = 512 codes
    bytes.insert(bytes.end(), 600, 0x01);
    const std::uint8_t end[] = {0xFF, 0xD9};
    bytes.insert(bytes.end(), std::begin(end), std::end(end));
    qi::FileInfo info;
    qi::DecodedImage image;
    EXPECT_EQ(qi::ReadImageInfo(bytes, info), D3DXERR_INVALIDDATA) << fill << " fill bytes";
    EXPECT_EQ(qi::DecodeImage(bytes, image), D3DXERR_INVALIDDATA) << fill << " fill bytes";
  }
}

// PGM/PPM headers whose numbers run longer than an int holds, beside ones that must still read.
TEST(BadInput, PnmHeaderNumbersBeyondAnInt) {
  const std::string pixels(6, '\x40');
  const struct {
    const char* header;
    bool decodes;
  } cases[] = {
      {"P6\n2 1\n255\n", true},
      {"P6\n# made by hand\n2 1\n255\n", true},
      {"P6 00000002 1 255\n", true},
      {"P6\n66666666666666666666 1\n255\n", false},
      {"P6\n2 99999999999999999999\n255\n", false},
      {"P6\n2 1\n25555555555555555555\n", false},
      {"P6\n# a comment first\n2147483648 1\n255\n", false},
      {"P5666666666666666666666666666666666666666\n \x19\x64", false},
  };
  for (const auto& c : cases) {
    const std::string text = std::string(c.header) + pixels;
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    qi::FileInfo info;
    qi::DecodedImage image;
    const HRESULT_ expected = c.decodes ? D3D_OK : D3DXERR_INVALIDDATA;
    EXPECT_EQ(qi::ReadImageInfo(bytes, info), expected) << c.header;
    EXPECT_EQ(qi::DecodeImage(bytes, image), expected) << c.header;
    if (c.decodes) {
      ASSERT_FALSE(image.levels.empty()) << c.header;
      EXPECT_EQ(image.levels[0].width, 2u);
      EXPECT_EQ(image.levels[0].height, 1u);
    }
  }
}

TEST(BadInput, NotAnImage) {
  const std::string text = "This is a mission briefing, not a picture.\n";
  const std::vector<std::uint8_t> bytes(text.begin(), text.end());
  qi::DecodedImage image;
  EXPECT_EQ(qi::DecodeImage(bytes, image), D3DXERR_INVALIDDATA);
  EXPECT_EQ(qi::DecodeImage({}, image), D3DXERR_INVALIDDATA);
}

}  // namespace
