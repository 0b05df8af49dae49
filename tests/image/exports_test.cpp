// The D3DX_ exports as Korvel calls them: wide paths, the out location, the image information and
// the upload into the device (here a stand-in that records what it is given).
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "image/fake_device.h"
#include "image/image_loader.h"
#include "image/image_test_support.h"
#include "quillon.h"

namespace qi = quillon::image;
using namespace imagetest;

namespace {

constexpr Handle SomeDevice = 0x1000;

std::u16string Wide(const std::string& utf8) {
  std::u16string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    char32_t cp = c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (extra) cp = c & (0x3F >> extra);
    ++i;
    for (int k = 0; k < extra; ++k, ++i) cp = cp << 6 | (static_cast<unsigned char>(utf8[i]) & 0x3F);
    if (cp >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

class ImageExports : public ::testing::Test {
 protected:
  void SetUp() override { Fake().Reset(); }
  // A 300 x 200 RGBA PNG.
  std::string Png(const std::string& name, bool alpha = true) {
    const auto file = dir / name;
    EXPECT_TRUE(Convert("-size 300x200 -depth 8 rgba:" + RawRgba(dir, "in", Gradient(300, 200)) +
                        (alpha ? " PNG32:" : " -alpha off PNG24:") + file.string()));
    return file.string();
  }
  TempDir dir;
};

TEST_F(ImageExports, NotAnImageLeavesTheOutLocationAlone) {
  const auto file = dir / "land.lemsa";
  WriteFile(file, {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e', '\n'});
  Handle out = 0;
  const HRESULT_ hr = D3DX_CreateTextureFromFileEx(SomeDevice, Wide(file.string()).c_str(), 0, 0, 0, 0,
                                                   D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_LINEAR,
                                                   D3DX_FILTER_LINEAR, 0, nullptr, nullptr, &out);
  EXPECT_EQ(hr, D3DXERR_INVALIDDATA);
  EXPECT_EQ(out, 0u);
  EXPECT_EQ(Fake().texture.levels, 0u) << "no texture is created for a file that is not an image";
}

TEST_F(ImageExports, MissingFileIsANegativeResult) {
  Handle out = 0;
  EXPECT_LT(D3DX_CreateTextureFromFile(SomeDevice, Wide((dir / "snow.lemsa").string()).c_str(), &out), 0);
  EXPECT_EQ(out, 0u);
  D3DXIMAGE_INFO info{};
  EXPECT_LT(D3DX_GetImageInfoFromFile(Wide((dir / "snow.lemsa").string()).c_str(), &info), 0);
  EXPECT_LT(D3DX_CreateTextureFromFile(SomeDevice, Wide(dir.path().string()).c_str(), &out), 0) << "a folder";
  EXPECT_EQ(out, 0u);
}

TEST_F(ImageExports, UploadsEveryLevelAsOneTightBlock) {
  const std::string png = Png("ground.lemsa");
  Handle out = 0;
  D3DXIMAGE_INFO info{};
  PALETTEENTRY_ palette[256] = {};
  palette[7].peRed = 99;
  ASSERT_EQ(D3DX_CreateTextureFromFileEx(SomeDevice, Wide(png).c_str(), 0, 0, 0, 0, D3DFMT_A8R8G8B8,
                                         D3DPOOL_MANAGED, D3DX_FILTER_LINEAR, D3DX_FILTER_LINEAR, 0, &info,
                                         palette, &out),
            D3D_OK);
  const FakeTexture& t = Fake().texture;
  EXPECT_EQ(out, reinterpret_cast<Handle>(&t));
  EXPECT_EQ(t.width, 512u);
  EXPECT_EQ(t.height, 256u);
  EXPECT_EQ(t.levels, 10u);
  EXPECT_EQ(t.format, D3DFMT_A8R8G8B8);
  EXPECT_EQ(t.pool, D3DPOOL_MANAGED);
  EXPECT_EQ(t.usage, 0u);
  for (std::uint32_t i = 0; i < t.levels; ++i) {
    const std::size_t w = std::max(1u, 512u >> i), h = std::max(1u, 256u >> i);
    EXPECT_EQ(t.levelBytes[i].size(), w * h * 4) << i;
  }
  EXPECT_EQ(Fake().surfaceReleases, 10) << "every surface taken is released";
  EXPECT_EQ(t.references, 1u) << "the caller owns the one reference";
  // The file's own description, not the texture's.
  EXPECT_EQ(info.Width, 300u);
  EXPECT_EQ(info.Height, 200u);
  EXPECT_EQ(info.Depth, 1u);
  EXPECT_EQ(info.MipLevels, 1u);
  EXPECT_EQ(info.Format, D3DFMT_A8R8G8B8);
  EXPECT_EQ(info.ResourceType, D3DRTYPE_TEXTURE);
  EXPECT_EQ(info.ImageFileFormat, D3DXIFF_PNG);
  EXPECT_EQ(palette[7].peRed, 99) << "the palette is left alone";
}

TEST_F(ImageExports, CreateTextureFromFileUsesTheDefaults) {
  const std::string png = Png("sun.lemsa", false);
  Handle out = 0;
  ASSERT_EQ(D3DX_CreateTextureFromFile(SomeDevice, Wide(png).c_str(), &out), D3D_OK);
  const FakeTexture& t = Fake().texture;
  EXPECT_EQ(t.width, 512u);
  EXPECT_EQ(t.height, 256u);
  EXPECT_EQ(t.levels, 10u);
  EXPECT_EQ(t.format, D3DFMT_X8R8G8B8);  // from the file: no alpha
  EXPECT_EQ(t.pool, D3DPOOL_MANAGED);
}

TEST_F(ImageExports, ARefusedTextureLeavesTheOutLocationAlone) {
  const std::string png = Png("fog.lemsa");
  Fake().refuseCreate = true;
  Handle out = 0;
  EXPECT_EQ(D3DX_CreateTextureFromFile(SomeDevice, Wide(png).c_str(), &out), D3DERR_INVALIDCALL);
  EXPECT_EQ(out, 0u);
}

TEST_F(ImageExports, ImageInformationFromTheHeader) {
  const std::string png = Png("map.lemsa", false);
  D3DXIMAGE_INFO info{};
  ASSERT_EQ(D3DX_GetImageInfoFromFile(Wide(png).c_str(), &info), D3D_OK);
  EXPECT_EQ(info.Width, 300u);
  EXPECT_EQ(info.Height, 200u);
  EXPECT_EQ(info.Format, D3DFMT_R8G8B8);
  EXPECT_EQ(info.ImageFileFormat, D3DXIFF_PNG);
}

// A key whose red and blue differ: only the texel of exactly that colour (and alpha) is keyed, not
// its red/blue mirror nor its neighbours, seen in the bytes the device receives (B, G, R, A).
TEST_F(ImageExports, ColourKeyMatchesRedGreenAndBlueEachInItsPlace) {
  struct Texel {
    std::uint8_t r, g, b;
    bool keyed;
  };
  const Texel texels[] = {
      {0x10, 0x20, 0x30, true},  {0x30, 0x20, 0x10, false}, {0x10, 0x21, 0x30, false},
      {0x11, 0x20, 0x30, false}, {0x10, 0x20, 0x31, false}, {0x20, 0x10, 0x30, false},
  };
  constexpr std::uint32_t n = std::size(texels);
  // A 6 x 1 BMP of 24 bits: stored B, G, R, each row padded to 4 bytes.
  const std::uint32_t row = (n * 3 + 3) & ~3u;
  Bytes b;
  b.text("BM").u32(54 + row).u32(0).u32(54);
  b.u32(40).u32(n).u32(1).u16(1).u16(24).u32(0).u32(row).u32(2835).u32(2835).u32(0).u32(0);
  for (const Texel& t : texels) b.u8(t.b).u8(t.g).u8(t.r);
  b.zeros(row - n * 3);
  const auto file = dir / "keyed.lemsa";
  WriteFile(file, b.data);

  for (const std::uint32_t key : {0xFF102030u, 0x80102030u}) {
    SCOPED_TRACE(key);
    Fake().Reset();
    Handle out = 0;
    ASSERT_EQ(D3DX_CreateTextureFromFileEx(SomeDevice, Wide(file.string()).c_str(), n, 1, 1, 0,
                                           D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_NONE,
                                           D3DX_FILTER_NONE, key, nullptr, nullptr, &out),
              D3D_OK);
    const FakeTexture& t = Fake().texture;
    ASSERT_EQ(t.levelBytes.size(), 1u);
    ASSERT_EQ(t.levelBytes[0].size(), n * 4);
    for (std::uint32_t i = 0; i < n; ++i) {
      const std::uint8_t* got = t.levelBytes[0].data() + i * 4;
      const std::vector<std::uint8_t> bgra(got, got + 4);
      // The file is opaque: a key with another alpha keys nothing.
      const bool keyed = texels[i].keyed && (key >> 24) == 0xFF;
      const std::vector<std::uint8_t> want =
          keyed ? std::vector<std::uint8_t>{0, 0, 0, 0}
                : std::vector<std::uint8_t>{texels[i].b, texels[i].g, texels[i].r, 0xFF};
      EXPECT_EQ(bgra, want) << "texel " << i;
    }
  }
}

TEST_F(ImageExports, NullArgumentsAreRefused) {
  const std::string png = Png("check.lemsa");
  Handle out = 0;
  EXPECT_EQ(D3DX_CreateTextureFromFile(0, Wide(png).c_str(), &out), D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DX_CreateTextureFromFile(SomeDevice, nullptr, &out), D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DX_CreateTextureFromFile(SomeDevice, Wide(png).c_str(), nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DX_GetImageInfoFromFile(Wide(png).c_str(), nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(out, 0u);
}

TEST_F(ImageExports, PathsBeyondTheBasicPlaneAndOutsideAscii) {
  // Arabic letters and a character that needs a surrogate pair.
  const std::string name = "\xd8\xb5\xd9\x88\xd8\xb1\xd8\xa9-\xf0\x9f\x9b\xa9.lemsa";
  const std::string png = Png(name);
  const std::u16string wide = Wide(png);
  ASSERT_NE(wide.find(char16_t(0xD83D)), std::u16string::npos);
  Handle out = 0;
  EXPECT_EQ(D3DX_CreateTextureFromFile(SomeDevice, wide.c_str(), &out), D3D_OK);
  EXPECT_NE(out, 0u);
}

TEST(WidePaths, ConvertToUtf8) {
  std::string utf8;
  const char16_t pair[] = {u'a', 0xD83D, 0xDEE9, u'/', 0x0635, 0};
  ASSERT_TRUE(qi::Utf16ToUtf8(pair, qi::MaxPathUnits, utf8));
  EXPECT_EQ(utf8, "a\xf0\x9f\x9b\xa9/\xd8\xb5");
  // A lone surrogate becomes the replacement character.
  const char16_t lone[] = {0xDC00, u'x', 0xD800, 0};
  ASSERT_TRUE(qi::Utf16ToUtf8(lone, qi::MaxPathUnits, utf8));
  EXPECT_EQ(utf8, "\xef\xbf\xbdx\xef\xbf\xbd");
}

TEST(WidePaths, WithoutATerminatorWithinTheBoundTheyAreRefused) {
  const std::u16string endless(qi::MaxPathUnits, u'a');  // its terminator lies past the bound
  std::string utf8;
  EXPECT_FALSE(qi::Utf16ToUtf8(endless.data(), qi::MaxPathUnits, utf8));
  Handle out = 0;
  EXPECT_EQ(D3DX_CreateTextureFromFile(SomeDevice, endless.data(), &out), D3DERR_INVALIDCALL);
}

// ---------------------------------------------------------------- decoding ahead

struct LoadCase {
  const char* name;
  std::uint32_t width, height, mipLevels;
  std::int32_t format;
  std::uint32_t filter, mipFilter;
};

// What a load gives: the texture's shape and every level's bytes.
struct Loaded {
  HRESULT_ result = E_FAIL_;
  std::uint32_t width = 0, height = 0, levels = 0;
  std::int32_t format = 0;
  std::vector<std::vector<std::uint8_t>> bytes;
  D3DXIMAGE_INFO info{};
};

Loaded Load(const std::string& file, const LoadCase& c) {
  Fake().Reset();
  Loaded l;
  Handle out = 0;
  l.result = D3DX_CreateTextureFromFileEx(SomeDevice, Wide(file).c_str(), c.width, c.height, c.mipLevels, 0,
                                          c.format, D3DPOOL_MANAGED, c.filter, c.mipFilter, 0, &l.info,
                                          nullptr, &out);
  if (l.result >= 0) {
    const FakeTexture& t = Fake().texture;
    l.width = t.width, l.height = t.height, l.levels = t.levels, l.format = t.format, l.bytes = t.levelBytes;
    EXPECT_EQ(t.references, 1u) << c.name << ": the caller owns the one reference";
  }
  return l;
}

HRESULT_ Prefetch(const std::string& file, const LoadCase& c) {
  return D3DX_PrefetchTextureFromFileEx(Wide(file).c_str(), c.width, c.height, c.mipLevels, c.format,
                                        c.filter, c.mipFilter, 0);
}

const LoadCase LoadCases[] = {
    {"full chain, linear", 0, 0, 0, D3DFMT_A8R8G8B8, D3DX_FILTER_LINEAR, D3DX_FILTER_LINEAR},
    {"fixed size, one level", 64, 64, 1, D3DFMT_A8R8G8B8, D3DX_FILTER_NONE, D3DX_FILTER_NONE},
    {"the file's size, box", D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2, 3, D3DFMT_X8R8G8B8, D3DX_FILTER_BOX,
     D3DX_FILTER_BOX},
    {"the file's format, as floats", 0, 0, 2, D3DFMT_A32B32G32R32F, D3DX_FILTER_TRIANGLE, D3DX_FILTER_BOX},
    {"the file's format", 0, 0, 1, D3DFMT_UNKNOWN, D3DX_FILTER_POINT, D3DX_FILTER_POINT},
    {"the file's levels", D3DX_FROM_FILE, D3DX_FROM_FILE, D3DX_FROM_FILE, D3DFMT_A8R8G8B8, D3DX_FILTER_LINEAR,
     D3DX_FILTER_LINEAR},
};

TEST_F(ImageExports, APrefetchedLoadGivesWhatAPlainLoadGives) {
  int n = 0;
  for (const LoadCase& c : LoadCases) {
    const std::string png = Png("case" + std::to_string(n++) + ".lemsa");
    const Loaded plain = Load(png, c);
    ASSERT_EQ(plain.result, D3D_OK) << c.name;
    ASSERT_EQ(Prefetch(png, c), D3D_OK) << c.name;
    const Loaded ahead = Load(png, c);
    ASSERT_EQ(ahead.result, D3D_OK) << c.name;
    EXPECT_EQ(ahead.width, plain.width) << c.name;
    EXPECT_EQ(ahead.height, plain.height) << c.name;
    EXPECT_EQ(ahead.levels, plain.levels) << c.name;
    EXPECT_EQ(ahead.format, plain.format) << c.name;
    EXPECT_TRUE(ahead.bytes == plain.bytes) << c.name << ": the texels differ";
    EXPECT_EQ(std::memcmp(&ahead.info, &plain.info, sizeof(D3DXIMAGE_INFO)), 0) << c.name;
  }
}

TEST_F(ImageExports, ALoadWithOtherParametersThanPrefetchedGetsItsOwn) {
  const std::string png = Png("ground.lemsa");
  ASSERT_EQ(Prefetch(png, LoadCases[1]), D3D_OK);  // 64 x 64, one level
  const Loaded l = Load(png, LoadCases[0]);
  ASSERT_EQ(l.result, D3D_OK);
  EXPECT_EQ(l.width, 512u);
  EXPECT_EQ(l.height, 256u);
  EXPECT_EQ(l.levels, 10u);
  // What was prepared for the other parameters is gone: the next load of those decodes again and
  // still gets them right.
  const Loaded again = Load(png, LoadCases[1]);
  ASSERT_EQ(again.result, D3D_OK);
  EXPECT_EQ(again.width, 64u);
  EXPECT_EQ(again.levels, 1u);
}

TEST_F(ImageExports, AFileChangedAfterItsPrefetchIsLoadedAsItIsNow) {
  struct Change {
    const char* name;
    bool sameSize;
  };
  for (const Change& change : {Change{"resized", false}, Change{"rewritten", true}}) {
    const auto file = dir / (std::string(change.name) + ".lemsa");
    ASSERT_TRUE(Convert("-size 300x200 -depth 8 rgba:" + RawRgba(dir, "a", Gradient(300, 200)) +
                        " PNG32:" + file.string()));
    ASSERT_EQ(Prefetch(file.string(), LoadCases[2]), D3D_OK);
    // Give the background thread time to read the first file (whether it has or not, the load
    // below must see the second).
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto before = std::filesystem::last_write_time(file);
    const int w = change.sameSize ? 300 : 100, h = change.sameSize ? 200 : 50;
    const auto stripes = Stripes(w, h, false);
    const std::string temp = (dir / "new.png").string();
    ASSERT_TRUE(Convert("-size " + std::to_string(w) + "x" + std::to_string(h) +
                        " -depth 8 rgba:" + RawRgba(dir, "b", stripes) + " PNG32:" + temp));
    WriteFile(file, ReadFile(temp));  // in place: the same inode
    std::filesystem::last_write_time(file, before + std::chrono::seconds(5));
    const Loaded l = Load(file.string(), LoadCases[2]);
    ASSERT_EQ(l.result, D3D_OK) << change.name;
    ASSERT_EQ(l.width, static_cast<std::uint32_t>(w)) << change.name;
    ASSERT_EQ(l.height, static_cast<std::uint32_t>(h)) << change.name;
    // Texel (0, 0) is the stripes' first colour (X8R8G8B8: blue, green, red, 255).
    ASSERT_FALSE(l.bytes[0].empty());
    EXPECT_EQ(l.bytes[0][0], stripes[2]) << change.name;
    EXPECT_EQ(l.bytes[0][1], stripes[1]) << change.name;
    EXPECT_EQ(l.bytes[0][2], stripes[0]) << change.name;
  }
}

TEST_F(ImageExports, PrefetchedFilesThatCannotBeLoadedGiveTheirOwnErrors) {
  const auto broken = dir / "broken.lemsa";
  WriteFile(broken, {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
  const std::string png = Png("whole.lemsa");
  auto bytes = ReadFile(png);
  bytes.resize(bytes.size() / 2);
  const auto truncated = dir / "truncated.lemsa";
  WriteFile(truncated, bytes);
  struct Case {
    std::string file;
    HRESULT_ expect;
  };
  for (const Case& c :
       {Case{(dir / "missing.lemsa").string(), D3DERR_NOTFOUND}, Case{broken.string(), D3DXERR_INVALIDDATA},
        Case{truncated.string(), D3DXERR_INVALIDDATA}}) {
    ASSERT_EQ(Prefetch(c.file, LoadCases[0]), D3D_OK) << c.file;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const Loaded l = Load(c.file, LoadCases[0]);
    EXPECT_EQ(l.result, c.expect) << c.file;
    EXPECT_EQ(Fake().texture.references, 0u) << c.file << ": no texture is left behind";
  }
  EXPECT_EQ(D3DX_PrefetchTextureFromFileEx(nullptr, 0, 0, 0, 0, 0, 0, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DX_PrefetchTextureFromFileEx(u"", 0, 0, 0, 0, 0, 0, 0), D3DERR_INVALIDCALL);
}

TEST_F(ImageExports, NoMoreThanTheLimitOfFilesWaitsAtATime) {
  const std::string png = Png("tiny.lemsa");
  for (std::size_t i = 0; i < qi::MaxPrefetchedFiles; ++i) {
    const auto copy = dir / ("tiny" + std::to_string(i) + ".lemsa");
    std::filesystem::copy_file(png, copy);
    ASSERT_EQ(Prefetch(copy.string(), LoadCases[1]), D3D_OK) << i;
  }
  EXPECT_EQ(Prefetch(png, LoadCases[1]), E_OUTOFMEMORY_) << "one past the limit";
  EXPECT_EQ(Prefetch((dir / "tiny0.lemsa").string(), LoadCases[1]), D3D_OK) << "a file already waiting";
  ASSERT_EQ(Load((dir / "tiny0.lemsa").string(), LoadCases[1]).result, D3D_OK);
  EXPECT_EQ(Prefetch(png, LoadCases[1]), D3D_OK) << "a file taken makes room";
}

// A texture made while the pixels were decoded is filled when it has their shape, and let go
// otherwise.
TEST_F(ImageExports, ATextureMadeAheadIsFilledOnlyWhenItsShapeFits) {
  qi::FittedLevels levels;
  {
    qi::DecodedImage image;
    ASSERT_EQ(qi::DecodeImage(ReadFile(Png("made.lemsa")), image), D3D_OK);
    ASSERT_EQ(
        qi::FitTextureLevels(
            image, qi::LoadParams{64, 32, 2, D3DFMT_A8R8G8B8, D3DX_FILTER_BOX, D3DX_FILTER_BOX, 0}, levels),
        D3D_OK);
  }
  FakeTexture made{64, 32, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, {{}, {}}, 1};
  Handle out = 0;
  ASSERT_EQ(qi::UploadTexture(SomeDevice, levels, 0, D3DPOOL_MANAGED, &out,
                              {reinterpret_cast<Handle>(&made), {64, 32, 2, D3DFMT_A8R8G8B8}}),
            D3D_OK);
  EXPECT_EQ(out, reinterpret_cast<Handle>(&made));
  EXPECT_EQ(made.references, 1u);
  EXPECT_EQ(made.levelBytes[0].size(), 64u * 32 * 4);
  EXPECT_EQ(made.levelBytes[1].size(), 32u * 16 * 4);

  FakeTexture other{64, 32, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, {{}}, 1};
  Fake().Reset();
  out = 0;
  ASSERT_EQ(qi::UploadTexture(SomeDevice, levels, 0, D3DPOOL_MANAGED, &out,
                              {reinterpret_cast<Handle>(&other), {64, 32, 1, D3DFMT_A8R8G8B8}}),
            D3D_OK);
  EXPECT_EQ(other.references, 0u) << "the texture of the wrong shape is released";
  EXPECT_EQ(out, reinterpret_cast<Handle>(&Fake().texture));
  EXPECT_EQ(Fake().texture.levels, 2u);
}

// The shape known from the header before decoding is the shape of what decoding then gives, for
// each kind of file and the parameters that depend on the file.
TEST_F(ImageExports, TheShapeFromTheHeaderIsTheShapeOfTheDecodedLevels) {
  const auto rgba = RawRgba(dir, "in", Gradient(300, 200));
  const std::string files[] = {Png("shape.png"), Png("shape24.png", false)};
  std::vector<std::string> all(std::begin(files), std::end(files));
  for (const char* kind : {"BMP3:", "JPG:", "TGA:"}) {
    const auto file = dir / (std::string("shape.") + std::string(kind, std::strlen(kind) - 1));
    ASSERT_TRUE(Convert("-size 300x200 -depth 8 rgba:" + rgba + " " + kind + file.string()));
    all.push_back(file.string());
  }
  for (const std::string& file : all) {
    const auto bytes = ReadFile(file);
    for (const LoadCase& c : LoadCases) {
      const qi::LoadParams params{c.width, c.height, c.mipLevels, c.format, c.filter, c.mipFilter, 0};
      qi::FileInfo header;
      ASSERT_EQ(qi::ReadImageInfo(bytes, header), D3D_OK) << file;
      qi::TextureShape shape;
      ASSERT_EQ(qi::ShapeTexture(header.image.Width, header.image.Height, header.image.MipLevels, header,
                                 params, shape),
                D3D_OK);
      qi::DecodedImage image;
      ASSERT_EQ(qi::DecodeImage(bytes, image), D3D_OK) << file;
      qi::FittedLevels levels;
      ASSERT_EQ(qi::FitTextureLevels(image, params, levels), D3D_OK) << file;
      const qi::TextureShape fitted{levels.width, levels.height,
                                    static_cast<std::uint32_t>(levels.levels.size()), levels.format};
      EXPECT_EQ(shape, fitted) << file << ", " << c.name;
    }
  }
}

}  // namespace
