// DDS files written by hand: the file's own mip levels are used, the block formats decode to their
// documented colours, and the pixel formats by mask and by number are read.
#include <gtest/gtest.h>

#include <cstring>

#include "image/image_formats.h"
#include "image/image_test_support.h"

namespace qi = quillon::image;
using imagetest::Bytes;
using imagetest::DdsHeader;

namespace {

constexpr std::uint32_t DDPF_ALPHAPIXELS = 0x1, DDPF_FOURCC = 0x4, DDPF_RGB = 0x40, DDPF_LUMINANCE = 0x20000;

std::uint32_t Cc(const char* s) {
  return std::uint32_t(std::uint8_t(s[0])) | std::uint32_t(std::uint8_t(s[1])) << 8 |
         std::uint32_t(std::uint8_t(s[2])) << 16 | std::uint32_t(std::uint8_t(s[3])) << 24;
}

// A 4 x 4 A8R8G8B8 file with three levels of solid colours no filter would make from each other:
// red, then green, then blue.
Bytes ThreeLevelFile(int levelsWritten = 3) {
  Bytes d = DdsHeader(4, 4, 3, DDPF_RGB | DDPF_ALPHAPIXELS, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u);
  const std::uint32_t colours[3] = {0xFFFF0000u, 0xFF00FF00u, 0x800000FFu};
  for (int level = 0; level < levelsWritten; ++level) {
    const int side = 4 >> level;
    for (int i = 0; i < side * side; ++i) d.u32(colours[level]);
  }
  return d;
}

std::array<std::uint8_t, 4> Rgba(const qi::TextureLevels::Level& l, std::size_t i) {
  const std::uint8_t* t = l.bytes.data() + i * 4;
  return {t[2], t[1], t[0], t[3]};
}

TEST(DdsMipLevels, AreTakenFromTheFile) {
  qi::TextureLevels out;
  qi::LoadParams params;  // every default: full chain, BOX mip filter
  qi::FileInfo info;
  ASSERT_EQ(qi::BuildTextureLevels(ThreeLevelFile().data, params, out, &info), D3D_OK);
  EXPECT_EQ(info.image.MipLevels, 3u);
  EXPECT_EQ(info.image.Format, D3DFMT_A8R8G8B8);
  EXPECT_EQ(info.image.ImageFileFormat, D3DXIFF_DDS);
  ASSERT_EQ(out.levels.size(), 3u);
  EXPECT_EQ(out.format, D3DFMT_A8R8G8B8);
  for (std::size_t i = 0; i < 16; ++i)
    EXPECT_EQ(Rgba(out.levels[0], i), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
  for (std::size_t i = 0; i < 4; ++i)
    EXPECT_EQ(Rgba(out.levels[1], i), (std::array<std::uint8_t, 4>{0, 255, 0, 255}));
  EXPECT_EQ(Rgba(out.levels[2], 0), (std::array<std::uint8_t, 4>{0, 0, 255, 128}));
}

TEST(DdsMipLevels, MissingLevelsAreBuiltFromTheLastOneInTheFile) {
  // The header announces three levels, the file holds two: the third comes from the green one.
  qi::TextureLevels out;
  qi::FileInfo info;
  ASSERT_EQ(qi::BuildTextureLevels(ThreeLevelFile(2).data, qi::LoadParams{}, out, &info), D3D_OK);
  EXPECT_EQ(info.image.MipLevels, 2u);
  ASSERT_EQ(out.levels.size(), 3u);
  EXPECT_EQ(Rgba(out.levels[2], 0), (std::array<std::uint8_t, 4>{0, 255, 0, 255}));
}

TEST(DdsMipLevels, WithoutTheTopLevelTheFileIsRefused) {
  Bytes d = ThreeLevelFile(0);
  d.zeros(60);  // less than the 64 bytes of the top level
  qi::DecodedImage image;
  EXPECT_EQ(qi::DecodeImage(d.data, image), D3DXERR_INVALIDDATA);
}

TEST(DdsMipLevels, AnAbsurdCountStopsAtTheFullChain) {
  Bytes d = DdsHeader(4, 4, 1000000, DDPF_RGB, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0);
  for (int i = 0; i < 16 + 4 + 1; ++i) d.u32(0x00102030);
  qi::DecodedImage image;
  ASSERT_EQ(qi::DecodeImage(d.data, image), D3D_OK);
  EXPECT_EQ(image.levels.size(), 3u);
  EXPECT_FALSE(image.info.hasAlpha);
  EXPECT_EQ(image.info.image.Format, D3DFMT_X8R8G8B8);
  EXPECT_EQ(image.levels[0].Bytes()[3], 255);  // no alpha in the file: opaque
}

TEST(DxtBlocks, Dxt1FourColourAndThreeColourModes) {
  // c0 = pure red, c1 = pure blue; indices 0, 1, 2, 3 along the first row.
  const std::uint8_t four[8] = {0x00, 0xF8, 0x1F, 0x00, 0b11100100, 0, 0, 0};
  std::uint8_t rgba[64];
  qi::DecodeDxt1Block(four, rgba);
  EXPECT_EQ(std::vector<std::uint8_t>(rgba, rgba + 16),
            (std::vector<std::uint8_t>{255, 0, 0, 255, 0, 0, 255, 255, 170, 0, 85, 255, 85, 0, 170, 255}));
  // c0 <= c1: the third colour is the mean and index 3 is transparent black.
  const std::uint8_t three[8] = {0x1F, 0x00, 0x00, 0xF8, 0b11100100, 0, 0, 0};
  qi::DecodeDxt1Block(three, rgba);
  EXPECT_EQ(std::vector<std::uint8_t>(rgba + 8, rgba + 16),
            (std::vector<std::uint8_t>{128, 0, 128, 255, 0, 0, 0, 0}));
}

TEST(DxtBlocks, Dxt3AlphaIsFourBitsExpanded) {
  std::uint8_t block[16] = {0x10, 0xF0};  // alphas 0, 1, 0, 15 for the first four texels
  block[8] = 0xFF, block[9] = 0xFF;       // c0 white
  std::uint8_t rgba[64];
  qi::DecodeDxt3Block(block, rgba);
  EXPECT_EQ(rgba[3], 0);
  EXPECT_EQ(rgba[7], 17);
  EXPECT_EQ(rgba[11], 0);
  EXPECT_EQ(rgba[15], 255);
  EXPECT_EQ(rgba[0], 255);
}

TEST(DxtBlocks, Dxt5AlphaInterpolatesInBothModes) {
  // a0 = 255 > a1 = 0: eight steps; the first texels take indices 0, 1, 2, 7.
  std::uint8_t block[16] = {255, 0, 136, 14};
  std::uint8_t rgba[64];
  qi::DecodeDxt5Block(block, rgba);
  EXPECT_EQ(rgba[3], 255);
  EXPECT_EQ(rgba[7], 0);
  EXPECT_EQ(rgba[11], (6 * 255 + 3) / 7);  // 219
  EXPECT_EQ(rgba[15], (1 * 255 + 3) / 7);  // 36
  // a0 = 0 <= a1 = 200: six steps, index 6 is 0 and index 7 is 255; indices 6, 7, 1, 2.
  std::uint8_t block2[16] = {0, 200, 126, 4};
  qi::DecodeDxt5Block(block2, rgba);
  EXPECT_EQ(rgba[3], 0);
  EXPECT_EQ(rgba[7], 255);
  EXPECT_EQ(rgba[11], 200);
  EXPECT_EQ(rgba[15], (200 + 2) / 5);  // 40
}

struct MaskCase {
  const char* name;
  std::uint32_t pfFlags, bits, r, g, b, a;
  std::uint32_t texel;
  std::array<std::uint8_t, 4> expect;
  std::int32_t format;
};

class DdsMasks : public ::testing::TestWithParam<MaskCase> {};

TEST_P(DdsMasks, ChannelsAreScaledToEightBits) {
  const MaskCase& c = GetParam();
  Bytes d = DdsHeader(1, 1, 1, c.pfFlags, 0, c.bits, c.r, c.g, c.b, c.a);
  for (std::uint32_t k = 0; k < c.bits / 8; ++k) d.u8((c.texel >> (8 * k)) & 255);
  qi::DecodedImage image;
  ASSERT_EQ(qi::DecodeImage(d.data, image), D3D_OK);
  const std::uint8_t* t = image.levels[0].Bytes();
  EXPECT_EQ((std::array<std::uint8_t, 4>{t[0], t[1], t[2], t[3]}), c.expect);
  EXPECT_EQ(image.info.image.Format, c.format);
}

INSTANTIATE_TEST_SUITE_P(
    Dds, DdsMasks,
    ::testing::Values(
        MaskCase{"r5g6b5", DDPF_RGB, 16, 0xF800, 0x7E0, 0x1F, 0, 0xF81F, {255, 0, 255, 255}, D3DFMT_R5G6B5},
        MaskCase{"a1r5g5b5",
                 DDPF_RGB | DDPF_ALPHAPIXELS,
                 16,
                 0x7C00,
                 0x3E0,
                 0x1F,
                 0x8000,
                 0x801F,
                 {0, 0, 255, 255},
                 D3DFMT_A1R5G5B5},
        MaskCase{"a4r4g4b4",
                 DDPF_RGB | DDPF_ALPHAPIXELS,
                 16,
                 0xF00,
                 0xF0,
                 0xF,
                 0xF000,
                 0x8F08,
                 {255, 0, 136, 136},
                 D3DFMT_A4R4G4B4},
        MaskCase{"r8g8b8",
                 DDPF_RGB,
                 24,
                 0xFF0000,
                 0xFF00,
                 0xFF,
                 0,
                 0x102030,
                 {0x10, 0x20, 0x30, 255},
                 D3DFMT_R8G8B8},
        MaskCase{"a8b8g8r8",
                 DDPF_RGB | DDPF_ALPHAPIXELS,
                 32,
                 0xFF,
                 0xFF00,
                 0xFF0000,
                 0xFF000000u,
                 0x40302010,
                 {0x10, 0x20, 0x30, 0x40},
                 D3DFMT_A8B8G8R8},
        MaskCase{"l8", DDPF_LUMINANCE, 8, 0xFF, 0, 0, 0, 0x7F, {0x7F, 0x7F, 0x7F, 255}, D3DFMT_L8}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DdsFloats, A32FTexelsKeepTheirValues) {
  Bytes d = DdsHeader(1, 1, 1, DDPF_FOURCC, D3DFMT_A32B32G32R32F, 0, 0, 0, 0, 0);
  const float v[4] = {2.5f, -1.0f, 0.125f, 0.75f};
  std::uint8_t raw[16];
  std::memcpy(raw, v, 16);
  d.data.insert(d.data.end(), raw, raw + 16);
  qi::TextureLevels out;
  qi::FileInfo info;
  qi::LoadParams params;
  params.format = D3DFMT_UNKNOWN;
  ASSERT_EQ(qi::BuildTextureLevels(d.data, params, out, &info), D3D_OK);
  EXPECT_EQ(out.format, D3DFMT_A32B32G32R32F);
  EXPECT_EQ(std::vector<std::uint8_t>(out.levels[0].bytes.data(),
                                      out.levels[0].bytes.data() + out.levels[0].bytes.size()),
            std::vector<std::uint8_t>(raw, raw + 16));
}

TEST(DdsFloats, HalfFloatsWiden) {
  EXPECT_EQ(qi::HalfToFloat(0x3C00), 1.0f);
  EXPECT_EQ(qi::HalfToFloat(0xC000), -2.0f);
  EXPECT_EQ(qi::HalfToFloat(0x0001), 5.9604645e-8f);
  EXPECT_EQ(qi::HalfToFloat(0x7BFF), 65504.0f);
}

TEST(DdsHeaders, UnknownFourCCAndDx10AreRefused) {
  for (const char* cc : {"DX10", "ATI2", "XXXX"}) {
    Bytes d = DdsHeader(4, 4, 1, DDPF_FOURCC, Cc(cc), 0, 0, 0, 0, 0);
    d.zeros(256);
    qi::DecodedImage image;
    EXPECT_EQ(qi::DecodeImage(d.data, image), D3DXERR_INVALIDDATA) << cc;
  }
}

}  // namespace
