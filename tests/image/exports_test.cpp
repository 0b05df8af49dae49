// The D3DX_ exports as Korvel calls them: wide paths, the out location, the image information and
// the upload into the device (here a stand-in that records what it is given).
#include <gtest/gtest.h>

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
  const HRESULT_ hr = D3DX_CreateTextureFromFileEx(SomeDevice, Wide(file.string()).c_str(), 0, 0, 0, 0, D3DFMT_A8R8G8B8,
                                                   D3DPOOL_MANAGED, D3DX_FILTER_LINEAR, D3DX_FILTER_LINEAR, 0, nullptr,
                                                   nullptr, &out);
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
  ASSERT_EQ(D3DX_CreateTextureFromFileEx(SomeDevice, Wide(png).c_str(), 0, 0, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                         D3DX_FILTER_LINEAR, D3DX_FILTER_LINEAR, 0, &info, palette, &out),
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

}  // namespace
