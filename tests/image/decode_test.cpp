// One picture written by an independent encoder (ImageMagick) in every format the loader reads
// decodes to the same texels, within what the format loses.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>

#include "image/image_loader.h"
#include "image/image_test_support.h"

namespace qi = quillon::image;
using namespace imagetest;

namespace {

constexpr int W = 37, H = 23;  // odd sizes, so no row is a whole number of words or blocks

enum class Source { Gradient, GradientOpaque, Stripes, Stripes64, StripesTransparent, Grey, Checker };

std::vector<std::uint8_t> Picture(Source s, int w = W, int h = H) {
  switch (s) {
    case Source::Gradient:
      return Gradient(w, h);
    case Source::GradientOpaque:
      return Opaque(Gradient(w, h));
    case Source::Stripes:
      return Stripes(w, h, false);
    case Source::Stripes64:
      return Stripes(w, h, false, 64);
    case Source::StripesTransparent:
      return Stripes(w, h, true);
    case Source::Grey:
      return GreyRamp(w, h);
    case Source::Checker:
      return Checker(w, h);
  }
  return {};
}

struct FormatCase {
  const char* name;
  Source source;
  const char* output;       // convert's options and output format
  std::int32_t fileFormat;  // D3DXIFF_*
  bool hasAlpha;
  int maxError;  // per channel, 0..255
  double maxMeanError;
  // A header field that shows the encoder wrote the variant meant (offset, value of a byte or
  // 16-bit word), or offset -1.
  int checkOffset = -1;
  int checkValue = 0;
  int checkBytes = 1;
};

// JPEG: 4:2:0 chroma and quantisation at quality 95 stay within a few levels on a smooth
// picture; 5:6:5 loses the low three bits of red and blue (one step is 8.2 levels); DXT keeps two
// 5:6:5 end points per 4 x 4 block and four points on the line between them. GIF and PSD decode
// with an alpha channel always (stb_image reports four channels for them). TGA files say top-left explicitly:
// this ImageMagick labels its rows bottom-left in the order it stores them top first.
const FormatCase Formats[] = {
    {"png_rgba", Source::Gradient, "PNG32:", D3DXIFF_PNG, true, 0, 0, 25, 6},
    {"png_rgb", Source::GradientOpaque, "-alpha off PNG24:", D3DXIFF_PNG, false, 0, 0, 25, 2},
    {"png_palette", Source::Stripes, "PNG8:", D3DXIFF_PNG, false, 0, 0, 25, 3},
    {"png_palette_transparency", Source::StripesTransparent, "PNG8:", D3DXIFF_PNG, true, 0, 0, 25, 3},
    {"png_grey", Source::Grey, "-type Grayscale PNG:", D3DXIFF_PNG, false, 0, 0, 25, 0},
    {"png_16bit", Source::Gradient, "PNG64:", D3DXIFF_PNG, true, 0, 0, 24, 16},
    {"jpeg_baseline", Source::GradientOpaque, "-quality 95 JPG:", D3DXIFF_JPG, false, 12, 2.0},
    {"jpeg_progressive", Source::GradientOpaque, "-quality 95 -interlace Plane JPG:", D3DXIFF_JPG, false, 12,
     2.0},
    {"jpeg_grey", Source::Grey, "-type Grayscale -quality 95 JPG:", D3DXIFF_JPG, false, 6, 1.5},
    {"bmp_1bit", Source::Checker, "-type Bilevel BMP3:", D3DXIFF_BMP, false, 0, 0, 28, 1, 2},
    {"bmp_4bit_palette", Source::Stripes, "-type Palette BMP3:", D3DXIFF_BMP, false, 0, 0, 28, 4, 2},
    {"bmp_8bit_palette", Source::Stripes64, "-type Palette BMP3:", D3DXIFF_BMP, false, 0, 0, 28, 8, 2},
    {"bmp_8bit_rle", Source::Stripes, "-type Palette -compress RLE BMP3:", D3DXIFF_BMP, false, 0, 0, 30, 1,
     2},
    {"bmp_16bit_565", Source::GradientOpaque, "-alpha off -define bmp:subtype=RGB565 BMP:", D3DXIFF_BMP,
     false, 8, 4.0, 28, 16, 2},
    {"bmp_24bit", Source::GradientOpaque, "-alpha off BMP3:", D3DXIFF_BMP, false, 0, 0, 28, 24, 2},
    {"bmp_32bit_alpha", Source::Gradient, "BMP:", D3DXIFF_BMP, true, 0, 0, 28, 32, 2},
    {"tga_rgba", Source::Gradient, "-orient TopLeft TGA:", D3DXIFF_TGA, true, 0, 0, 17, 0x28},
    {"tga_rgb", Source::GradientOpaque, "-alpha off -orient TopLeft TGA:", D3DXIFF_TGA, false, 0, 0, 17,
     0x20},
    {"tga_rle_rgba", Source::Gradient, "-compress RLE -orient TopLeft TGA:", D3DXIFF_TGA, true, 0, 0, 2, 10},
    {"dds_uncompressed", Source::Gradient, "-define dds:compression=none DDS:", D3DXIFF_DDS, true, 0, 0},
    {"dds_dxt1", Source::GradientOpaque, "-define dds:compression=dxt1 DDS:", D3DXIFF_DDS, true, 20, 4.0, 87,
     '1'},
    {"dds_dxt5", Source::Gradient, "-define dds:compression=dxt5 DDS:", D3DXIFF_DDS, true, 20, 4.0, 87, '5'},
    {"gif", Source::Stripes, "GIF:", D3DXIFF_DIB, true, 0, 0},
    {"ppm", Source::GradientOpaque, "-alpha off PPM:", D3DXIFF_PPM, false, 0, 0, 1, '6'},
    {"pgm", Source::Grey, "PGM:", D3DXIFF_PPM, false, 0, 0, 1, '5'},
    {"psd", Source::GradientOpaque, "-alpha off PSD:", D3DXIFF_DIB, true, 0, 0},
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class DecodesEveryFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(DecodesEveryFormat, SameTexelsWithinTheFormatsLoss) {
  const FormatCase& c = GetParam();
  TempDir dir;
  const auto reference = Picture(c.source);
  const bool grey = c.source == Source::Grey || c.source == Source::Checker;
  const std::string input = grey ? "-size 37x23 -depth 8 gray:" + RawGrey(dir, "in", reference)
                                 : "-size 37x23 -depth 8 rgba:" + RawRgba(dir, "in", reference);
  const auto file = dir / "picture.lemsa";  // the name says nothing about the format
  ASSERT_TRUE(Convert(input + " " + c.output + file.string())) << c.output;
  const auto bytes = ReadFile(file);
  if (c.checkOffset >= 0) {
    ASSERT_GT(bytes.size(), static_cast<std::size_t>(c.checkOffset + c.checkBytes));
    int value = bytes[c.checkOffset];
    if (c.checkBytes == 2) value |= bytes[c.checkOffset + 1] << 8;
    ASSERT_EQ(value, c.checkValue) << "the encoder did not write the variant under test";
  }

  qi::DecodedImage image;
  ASSERT_EQ(qi::DecodeImage(bytes, image), D3D_OK);
  ASSERT_FALSE(image.levels.empty());
  const qi::Picture& p = image.levels[0];
  ASSERT_EQ(p.width, static_cast<std::uint32_t>(W));
  ASSERT_EQ(p.height, static_cast<std::uint32_t>(H));
  EXPECT_EQ(image.info.image.Width, static_cast<std::uint32_t>(W));
  EXPECT_EQ(image.info.image.Height, static_cast<std::uint32_t>(H));
  EXPECT_EQ(image.info.image.ImageFileFormat, c.fileFormat);
  EXPECT_EQ(image.info.image.ResourceType, D3DRTYPE_TEXTURE);
  EXPECT_EQ(image.info.hasAlpha, c.hasAlpha);

  int worst = 0;
  double total = 0;
  for (std::size_t i = 0; i < p.TexelCount(); ++i) {
    for (int k = 0; k < 4; ++k) {
      const int want = reference[i * 4 + k];
      // Colour under full transparency is not part of the picture.
      if (k < 3 && reference[i * 4 + 3] == 0) continue;
      const int got =
          p.isFloat ? static_cast<int>(std::lround(p.Floats()[i * 4 + k] * 255.0f)) : p.Bytes()[i * 4 + k];
      worst = std::max(worst, std::abs(got - want));
      total += std::abs(got - want);
    }
  }
  EXPECT_LE(worst, c.maxError);
  EXPECT_LE(total / (p.TexelCount() * 4.0), c.maxMeanError + 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Formats, DecodesEveryFormat, ::testing::ValuesIn(Formats),
                         [](const auto& info) { return std::string(info.param.name); });

// Radiance HDR keeps linear floats with an exponent shared by the texel's channels and 8-bit
// mantissas, the largest at least 128: each channel within one mantissa step, largest / 128.
TEST(DecodesRadianceHdr, FloatsWithinTheSharedExponentsStep) {
  TempDir dir;
  const auto reference = Opaque(Gradient(W, H));
  const auto file = dir / "sky.lemsa";
  ASSERT_TRUE(Convert("-size 37x23 -depth 8 rgba:" + RawRgba(dir, "in", reference) +
                      " -alpha off -set colorspace RGB HDR:" + file.string()));
  qi::DecodedImage image;
  ASSERT_EQ(qi::DecodeImage(ReadFile(file), image), D3D_OK);
  const qi::Picture& p = image.levels[0];
  ASSERT_TRUE(p.isFloat);
  EXPECT_TRUE(image.info.isFloat);
  EXPECT_EQ(image.info.image.ImageFileFormat, D3DXIFF_HDR);
  EXPECT_EQ(image.info.image.Format, D3DFMT_A32B32G32R32F);
  for (std::size_t i = 0; i < p.TexelCount(); ++i) {
    const float* t = p.Floats() + i * 4;
    const float largest =
        std::max({reference[i * 4] / 255.0f, reference[i * 4 + 1] / 255.0f, reference[i * 4 + 2] / 255.0f});
    for (int k = 0; k < 3; ++k)
      ASSERT_NEAR(t[k], reference[i * 4 + k] / 255.0f, largest / 128.0f + 1e-6f) << i;
    ASSERT_EQ(t[3], 1.0f);
  }
}

// ImageMagick writes the whole chain into a DXT5 file of power-of-two size; the loader reads all
// of it, each level close to the picture at that size.
TEST(DecodesDdsMipLevels, TheEncodersChainIsRead) {
  TempDir dir;
  const auto reference = Opaque(Gradient(32, 16));
  const auto file = dir / "chain.lemsa";
  ASSERT_TRUE(Convert("-size 32x16 -depth 8 rgba:" + RawRgba(dir, "in", reference) +
                      " -define dds:compression=dxt5 -define dds:mipmaps=5 DDS:" + file.string()));
  qi::DecodedImage image;
  ASSERT_EQ(qi::DecodeImage(ReadFile(file), image), D3D_OK);
  ASSERT_EQ(image.levels.size(), 6u);
  EXPECT_EQ(image.info.image.MipLevels, 6u);
  EXPECT_EQ(image.info.image.Format, D3DFMT_DXT5);
  for (std::size_t level = 0; level < image.levels.size(); ++level) {
    EXPECT_EQ(image.levels[level].width, std::max<std::uint32_t>(1, 32u >> level));
    EXPECT_EQ(image.levels[level].height, std::max<std::uint32_t>(1, 16u >> level));
  }
  // The 1 x 1 level is the mean of the picture (red and green 127.5, opaque).
  const std::uint8_t* last = image.levels.back().Bytes();
  EXPECT_NEAR(last[0], 128, 12);
  EXPECT_NEAR(last[1], 128, 12);
  EXPECT_EQ(last[3], 255);
}

}  // namespace

namespace {

// A 4 x 2 BI_RLE4 file by hand (ImageMagick writes 8-bit runs only): the bottom row is a run of
// indices 1, 2, 1, 2; the top row is the literal 3, 4, 5, 6.
imagetest::Bytes Rle4File() {
  imagetest::Bytes b;
  b.text("BM").u32(0).u32(0).u32(14 + 40 + 64);
  b.u32(40).u32(4).u32(2).u16(1).u16(4).u32(2).u32(0).u32(0).u32(0).u32(16).u32(0);
  for (unsigned i = 0; i < 16; ++i) b.u8(i * 30 % 256).u8(i * 20).u8(i * 10).u8(0);  // B, G, R, 0
  b.u8(4).u8(0x12).u8(0).u8(0);                                                      // run, end of line
  b.u8(0).u8(4).u8(0x34).u8(0x56).u8(0).u8(1);                                       // literal, end of bitmap
  return b;
}

TEST(DecodesRleBmp, FourBitRunsAndLiterals) {
  qi::DecodedImage image;
  ASSERT_EQ(qi::DecodeImage(Rle4File().data, image), D3D_OK);
  const qi::Picture& p = image.levels[0];
  ASSERT_EQ(p.width, 4u);
  ASSERT_EQ(p.height, 2u);
  const unsigned topRow[4] = {3, 4, 5, 6}, bottomRow[4] = {1, 2, 1, 2};
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(p.Bytes()[x * 4], topRow[x] * 10) << x;      // red
    EXPECT_EQ(p.Bytes()[x * 4 + 1], topRow[x] * 20) << x;  // green
    EXPECT_EQ(p.Bytes()[(4 + x) * 4], bottomRow[x] * 10) << x;
    EXPECT_EQ(p.Bytes()[(4 + x) * 4 + 3], 255);
  }
  EXPECT_EQ(image.info.image.ImageFileFormat, D3DXIFF_BMP);
}

// Literal runs whose bytes are odd in number are padded to 16 bits in the file; the codes after
// the pad must be read from the next even byte. Each row below has one, followed by a run.
struct RleCase {
  const char* name;
  unsigned bits, width;
  std::vector<std::uint8_t> codes;          // bottom row first
  std::vector<std::vector<unsigned>> rows;  // expected palette indices, top row first
};

// Palette entry i: red 10 i + 5, green 200 - 10 i, blue 3 i + 1, so red and blue differ.
imagetest::Bytes RleFile(const RleCase& c) {
  const unsigned entries = 1u << c.bits;
  imagetest::Bytes b;
  b.text("BM").u32(0).u32(0).u32(14 + 40 + entries * 4);
  b.u32(40).u32(c.width).u32(static_cast<std::uint32_t>(c.rows.size())).u16(1).u16(c.bits);
  b.u32(c.bits == 8 ? 1 : 2)
      .u32(static_cast<std::uint32_t>(c.codes.size()))
      .u32(0)
      .u32(0)
      .u32(entries)
      .u32(0);
  for (unsigned i = 0; i < entries; ++i)
    b.u8((3 * i + 1) & 255).u8((200 - 10 * i) & 255).u8((10 * i + 5) & 255).u8(0);
  for (std::uint8_t code : c.codes) b.u8(code);
  return b;
}

void PrintTo(const RleCase& c, std::ostream* os) { *os << c.name; }

class RleLiterals : public ::testing::TestWithParam<RleCase> {};

TEST_P(RleLiterals, OddLengthLiteralsArePaddedToAWord) {
  const RleCase& c = GetParam();
  qi::DecodedImage image;
  ASSERT_EQ(qi::DecodeImage(RleFile(c).data, image), D3D_OK);
  const qi::Picture& p = image.levels[0];
  ASSERT_EQ(p.width, c.width);
  ASSERT_EQ(p.height, c.rows.size());
  for (std::size_t y = 0; y < c.rows.size(); ++y)
    for (std::size_t x = 0; x < c.width; ++x) {
      const unsigned i = c.rows[y][x];
      const std::uint8_t* t = p.Bytes() + (y * c.width + x) * 4;
      EXPECT_EQ(t[0], 10 * i + 5) << "red at " << x << ", " << y;
      EXPECT_EQ(t[1], 200 - 10 * i) << "green at " << x << ", " << y;
      EXPECT_EQ(t[2], 3 * i + 1) << "blue at " << x << ", " << y;
      EXPECT_EQ(t[3], 255);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, RleLiterals,
    ::testing::Values(
        // RLE8: literals of 3 and 5 bytes, each followed by its pad byte and a run.
        RleCase{"rle8",
                8,
                5,
                {0, 3, 1, 2, 3, 0, 2, 4, 0, 0,   // 1 2 3 | pad | 4 4 | end of line
                 0, 5, 5, 6, 7, 8, 9, 0, 0, 1},  // 5 6 7 8 9 | pad | end of bitmap
                {{5, 6, 7, 8, 9}, {1, 2, 3, 4, 4}}},
        // RLE4: literals of 5 and 6 texels take 3 bytes each, then a pad byte and a run.
        RleCase{"rle4",
                4,
                8,
                {0, 5, 0x12, 0x34, 0x50, 0, 3, 0x67, 0, 0,   // 1 2 3 4 5 | pad | 6 7 6 | end of line
                 0, 6, 0x89, 0xAB, 0xCD, 0, 2, 0xEF, 0, 1},  // 8 9 10 11 12 13 | pad | 14 15 | end
                {{8, 9, 10, 11, 12, 13, 14, 15}, {1, 2, 3, 4, 5, 6, 7, 6}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DecodesRleBmp, DeltasSkipTexelsThatKeepEntryZero) {
  imagetest::Bytes b;
  b.text("BM").u32(0).u32(0).u32(14 + 40 + 8);
  b.u32(40).u32(3).u32(2).u16(1).u16(8).u32(1).u32(0).u32(0).u32(0).u32(2).u32(0);
  b.u32(0x00112233).u32(0x00AABBCC);
  b.u8(0).u8(2).u8(2).u8(1);  // move 2 right, 1 up: to the last texel of the top row
  b.u8(1).u8(1).u8(0).u8(1);  // one texel of entry 1, end of bitmap
  qi::DecodedImage image;
  ASSERT_EQ(qi::DecodeImage(b.data, image), D3D_OK);
  const std::uint8_t* t = image.levels[0].Bytes();
  EXPECT_EQ(t[2 * 4], 0xAA);  // top row, x = 2: entry 1 (red 0xAA)
  EXPECT_EQ(t[0], 0x11);      // everything else entry 0
  EXPECT_EQ(t[5 * 4], 0x11);
}

}  // namespace
