// The D3DX rules applied to decoded pictures: texture size, mip chain, filters, colour key and the
// texel formats written.
#include <gtest/gtest.h>

#include <cstring>

#include "image/image_loader.h"

namespace qi = quillon::image;

namespace {

// A decoded 8-bit picture whose texel (x, y) is fill(x, y).
template <class Fill>
qi::DecodedImage Made(std::uint32_t w, std::uint32_t h, bool hasAlpha, Fill fill) {
  qi::DecodedImage image;
  image.info.image = {w,          h, 1, 1, hasAlpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8, D3DRTYPE_TEXTURE,
                      D3DXIFF_PNG};
  image.info.hasAlpha = hasAlpha;
  qi::Picture p;
  p.width = w, p.height = h;
  p.texels = qi::Buffer::Allocate(std::size_t{w} * h * 4);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::array<std::uint8_t, 4> t = fill(x, y);
      std::memcpy(p.Bytes() + (std::size_t{y} * w + x) * 4, t.data(), 4);
    }
  image.levels.push_back(std::move(p));
  return image;
}

qi::DecodedImage Pattern(std::uint32_t w, std::uint32_t h) {
  return Made(w, h, true, [](std::uint32_t x, std::uint32_t y) {
    return std::array<std::uint8_t, 4>{std::uint8_t(x * 7), std::uint8_t(y * 3), std::uint8_t(x ^ y),
                                       std::uint8_t(100 + x % 50)};
  });
}

qi::LoadParams Params(std::uint32_t w, std::uint32_t h, std::uint32_t mips, std::int32_t format,
                      std::uint32_t filter, std::uint32_t mipFilter = D3DX_FILTER_BOX) {
  qi::LoadParams p;
  p.width = w, p.height = h, p.mipLevels = mips, p.format = format, p.filter = filter,
  p.mipFilter = mipFilter;
  return p;
}

// A8R8G8B8 texel (x, y) of a level as R, G, B, A.
std::array<std::uint8_t, 4> Rgba(const qi::TextureLevels::Level& l, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* t = l.bytes.data() + (std::size_t{y} * l.width + x) * 4;
  return {t[2], t[1], t[0], t[3]};
}

struct SizeCase {
  std::uint32_t width, height;
  std::uint32_t expectWidth, expectHeight;
};

class TextureSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(TextureSize, FollowsTheRequestedSides) {
  const SizeCase& c = GetParam();
  auto image = Pattern(300, 200);
  qi::TextureLevels out;
  ASSERT_EQ(
      qi::BuildTextureLevels(image, Params(c.width, c.height, 1, D3DFMT_A8R8G8B8, D3DX_FILTER_LINEAR), out),
      D3D_OK);
  EXPECT_EQ(out.width, c.expectWidth);
  EXPECT_EQ(out.height, c.expectHeight);
  ASSERT_EQ(out.levels.size(), 1u);
  EXPECT_EQ(out.levels[0].bytes.size(), std::size_t{c.expectWidth} * c.expectHeight * 4);
}

INSTANTIATE_TEST_SUITE_P(Rules, TextureSize,
                         ::testing::Values(SizeCase{0, 0, 512, 256},  // from the file, powers of two
                                           SizeCase{D3DX_DEFAULT, D3DX_DEFAULT, 512, 256},
                                           SizeCase{D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2, 300,
                                                    200},  // the file's own
                                           SizeCase{D3DX_FROM_FILE, D3DX_FROM_FILE, 300, 200},
                                           SizeCase{64, 48, 64, 48},      // fixed, also not powers of two
                                           SizeCase{0, 100, 512, 100}));  // each side on its own

struct MipCase {
  std::uint32_t w, h, mipLevels, expectLevels;
};

class MipChain : public ::testing::TestWithParam<MipCase> {};

TEST_P(MipChain, HasTheRequestedLevelsHalvingToOne) {
  const MipCase& c = GetParam();
  auto image = Pattern(c.w, c.h);
  qi::TextureLevels out;
  ASSERT_EQ(
      qi::BuildTextureLevels(image, Params(c.w, c.h, c.mipLevels, D3DFMT_A8R8G8B8, D3DX_FILTER_NONE), out),
      D3D_OK);
  ASSERT_EQ(out.levels.size(), c.expectLevels);
  for (std::uint32_t i = 0; i < out.levels.size(); ++i) {
    EXPECT_EQ(out.levels[i].width, std::max<std::uint32_t>(1, c.w >> i));
    EXPECT_EQ(out.levels[i].height, std::max<std::uint32_t>(1, c.h >> i));
    EXPECT_EQ(out.levels[i].bytes.size(), std::size_t{out.levels[i].width} * out.levels[i].height * 4);
  }
}

INSTANTIATE_TEST_SUITE_P(Rules, MipChain,
                         ::testing::Values(MipCase{512, 256, 0, 10}, MipCase{512, 256, D3DX_DEFAULT, 10},
                                           MipCase{512, 256, 1, 1}, MipCase{512, 256, 3, 3},
                                           MipCase{512, 256, 40, 10},             // no more than the chain
                                           MipCase{512, 256, D3DX_FROM_FILE, 1},  // the file has one level
                                           MipCase{1, 1, 0, 1}, MipCase{300, 200, 0, 9}));

TEST(FilterNone, PadsWithTransparentBlack) {
  auto image = Pattern(300, 200);
  const auto original = Pattern(300, 200);
  qi::TextureLevels out;
  ASSERT_EQ(qi::BuildTextureLevels(image, Params(512, 512, 1, D3DFMT_A8R8G8B8, D3DX_FILTER_NONE), out),
            D3D_OK);
  const auto& level = out.levels[0];
  for (std::uint32_t y = 0; y < 512; y += 7)
    for (std::uint32_t x = 0; x < 512; x += 5) {
      const auto got = Rgba(level, x, y);
      if (x < 300 && y < 200) {
        const std::uint8_t* want = original.levels[0].Bytes() + (y * 300 + x) * 4;
        ASSERT_EQ(got, (std::array<std::uint8_t, 4>{want[0], want[1], want[2], want[3]})) << x << "," << y;
      } else {
        ASSERT_EQ(got, (std::array<std::uint8_t, 4>{0, 0, 0, 0})) << x << "," << y;
      }
    }
  EXPECT_EQ(Rgba(level, 299, 199)[3], original.levels[0].Bytes()[(199 * 300 + 299) * 4 + 3]);
  EXPECT_EQ(Rgba(level, 300, 0), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
}

TEST(FilterNone, CropsToTheTopLeft) {
  auto image = Pattern(300, 200);
  const auto original = Pattern(300, 200);
  qi::TextureLevels out;
  ASSERT_EQ(qi::BuildTextureLevels(image, Params(128, 64, 1, D3DFMT_A8R8G8B8, D3DX_FILTER_NONE), out),
            D3D_OK);
  for (std::uint32_t y = 0; y < 64; ++y)
    for (std::uint32_t x = 0; x < 128; ++x) {
      const std::uint8_t* want = original.levels[0].Bytes() + (y * 300 + x) * 4;
      ASSERT_EQ(Rgba(out.levels[0], x, y), (std::array<std::uint8_t, 4>{want[0], want[1], want[2], want[3]}));
    }
}

TEST(FilterPoint, DoublingRepeatsEveryTexel) {
  auto image = Pattern(8, 4);
  const auto original = Pattern(8, 4);
  qi::TextureLevels out;
  ASSERT_EQ(qi::BuildTextureLevels(image, Params(16, 8, 1, D3DFMT_A8R8G8B8, D3DX_FILTER_POINT), out), D3D_OK);
  for (std::uint32_t y = 0; y < 8; ++y)
    for (std::uint32_t x = 0; x < 16; ++x) {
      const std::uint8_t* want = original.levels[0].Bytes() + ((y / 2) * 8 + x / 2) * 4;
      ASSERT_EQ(Rgba(out.levels[0], x, y), (std::array<std::uint8_t, 4>{want[0], want[1], want[2], want[3]}));
    }
}

// A ramp resampled by LINEAR, TRIANGLE or BOX stays a ramp: monotonic, between its end values,
// and a flat picture stays exactly flat (alpha weighting must not darken it).
class Resampling : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(Resampling, KeepsRampsAndFlatPictures) {
  for (std::uint32_t width : {24u, 200u}) {
    auto copy = Made(64, 4, false, [](std::uint32_t x, std::uint32_t) {
      return std::array<std::uint8_t, 4>{std::uint8_t(x * 4), 10, 200, 255};
    });
    qi::TextureLevels out;
    ASSERT_EQ(qi::BuildTextureLevels(copy, Params(width, 4, 1, D3DFMT_A8R8G8B8, GetParam()), out), D3D_OK);
    int previous = -1;
    for (std::uint32_t x = 0; x < width; ++x) {
      const auto t = Rgba(out.levels[0], x, 1);
      ASSERT_GE(t[0], previous) << width << " " << x;
      ASSERT_LE(t[0], 252);
      ASSERT_EQ(t[1], 10);
      ASSERT_EQ(t[2], 200);
      ASSERT_EQ(t[3], 255);
      previous = t[0];
    }
    EXPECT_LT(Rgba(out.levels[0], 0, 1)[0], 24);
    EXPECT_GT(Rgba(out.levels[0], width - 1, 1)[0], 228);
  }
}

INSTANTIATE_TEST_SUITE_P(Rules, Resampling,
                         ::testing::Values(D3DX_FILTER_LINEAR, D3DX_FILTER_TRIANGLE, D3DX_FILTER_BOX,
                                           D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER));

TEST(MipFilter, BoxAveragesEachTwoByTwo) {
  // A 4 x 4 checker of 0 and 200: every 2 x 2 holds two of each, so level 1 is 100 everywhere.
  auto image = Made(4, 4, false, [](std::uint32_t x, std::uint32_t y) {
    const std::uint8_t v = ((x + y) & 1) ? 200 : 0;
    return std::array<std::uint8_t, 4>{v, v, v, 255};
  });
  qi::TextureLevels out;
  ASSERT_EQ(
      qi::BuildTextureLevels(image, Params(4, 4, 0, D3DFMT_A8R8G8B8, D3DX_FILTER_NONE, D3DX_FILTER_BOX), out),
      D3D_OK);
  ASSERT_EQ(out.levels.size(), 3u);
  for (std::uint32_t y = 0; y < 2; ++y)
    for (std::uint32_t x = 0; x < 2; ++x) {
      const auto t = Rgba(out.levels[1], x, y);
      EXPECT_NEAR(t[0], 100, 1);
      EXPECT_EQ(t[3], 255);
    }
  EXPECT_NEAR(Rgba(out.levels[2], 0, 0)[0], 100, 1);
}

TEST(ColorKey, MatchingTexelsBecomeTransparentBlack) {
  // Opaque magenta is the key; the same colour at another alpha is not.
  auto image = Made(4, 1, true, [](std::uint32_t x, std::uint32_t) {
    if (x == 0) return std::array<std::uint8_t, 4>{255, 0, 255, 255};
    if (x == 1) return std::array<std::uint8_t, 4>{255, 0, 255, 128};
    return std::array<std::uint8_t, 4>{1, 2, 3, 255};
  });
  auto params = Params(4, 1, 1, D3DFMT_A8R8G8B8, D3DX_FILTER_NONE);
  params.colorKey = 0xFFFF00FFu;
  qi::TextureLevels out;
  ASSERT_EQ(qi::BuildTextureLevels(image, params, out), D3D_OK);
  EXPECT_EQ(Rgba(out.levels[0], 0, 0), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
  EXPECT_EQ(Rgba(out.levels[0], 1, 0), (std::array<std::uint8_t, 4>{255, 0, 255, 128}));
  EXPECT_EQ(Rgba(out.levels[0], 2, 0), (std::array<std::uint8_t, 4>{1, 2, 3, 255}));
}

TEST(Formats, A8R8G8B8IsBlueGreenRedAlphaInMemory) {
  auto image = Made(1, 1, true, [](std::uint32_t, std::uint32_t) {
    return std::array<std::uint8_t, 4>{10, 20, 30, 40};
  });
  qi::TextureLevels out;
  ASSERT_EQ(qi::BuildTextureLevels(image, Params(1, 1, 1, D3DFMT_A8R8G8B8, D3DX_FILTER_NONE), out), D3D_OK);
  EXPECT_EQ(out.bytesPerTexel, 4u);
  EXPECT_EQ(std::vector<std::uint8_t>(out.levels[0].bytes.data(), out.levels[0].bytes.data() + 4),
            (std::vector<std::uint8_t>{30, 20, 10, 40}));
}

TEST(Formats, X8R8G8B8WritesAnOpaqueFourthByte) {
  auto image = Made(1, 1, true, [](std::uint32_t, std::uint32_t) {
    return std::array<std::uint8_t, 4>{10, 20, 30, 40};
  });
  qi::TextureLevels out;
  ASSERT_EQ(qi::BuildTextureLevels(image, Params(1, 1, 1, D3DFMT_X8R8G8B8, D3DX_FILTER_NONE), out), D3D_OK);
  EXPECT_EQ(std::vector<std::uint8_t>(out.levels[0].bytes.data(), out.levels[0].bytes.data() + 4),
            (std::vector<std::uint8_t>{30, 20, 10, 255}));
}

TEST(Formats, A32FAlphaIsTheByteOver255) {
  // Every alpha value once; the land heights depend on n / 255 exactly.
  auto image = Made(256, 1, true, [](std::uint32_t x, std::uint32_t) {
    return std::array<std::uint8_t, 4>{std::uint8_t(x), std::uint8_t(255 - x), 0, std::uint8_t(x)};
  });
  qi::TextureLevels out;
  ASSERT_EQ(qi::BuildTextureLevels(image, Params(256, 1, 1, D3DFMT_A32B32G32R32F, D3DX_FILTER_NONE), out),
            D3D_OK);
  EXPECT_EQ(out.bytesPerTexel, 16u);
  const auto* f = reinterpret_cast<const float*>(out.levels[0].bytes.data());
  for (int n = 0; n < 256; ++n) {
    ASSERT_EQ(f[n * 4 + 0], static_cast<float>(n) / 255.0f);
    ASSERT_EQ(f[n * 4 + 1], static_cast<float>(255 - n) / 255.0f);
    ASSERT_EQ(f[n * 4 + 3], static_cast<float>(n) / 255.0f);
  }
  EXPECT_EQ(f[255 * 4 + 3], 1.0f);
}

TEST(Formats, FloatPicturesKeepTheirValues) {
  qi::DecodedImage image;
  image.info.image = {2, 1, 1, 1, D3DFMT_A32B32G32R32F, D3DRTYPE_TEXTURE, D3DXIFF_HDR};
  image.info.isFloat = true;
  qi::Picture p;
  p.width = 2, p.height = 1, p.isFloat = true;
  p.texels = qi::Buffer::Allocate(32);
  const float values[8] = {3.5f, 0.25f, 17.0f, 1.0f, 0.0f, 1e-3f, 2.0f, 1.0f};
  std::memcpy(p.Floats(), values, 32);
  image.levels.push_back(std::move(p));
  qi::TextureLevels out;
  ASSERT_EQ(qi::BuildTextureLevels(image, Params(0, 0, 1, D3DFMT_UNKNOWN, D3DX_FILTER_NONE), out), D3D_OK);
  EXPECT_EQ(out.format, D3DFMT_A32B32G32R32F);
  std::uint8_t want[32];
  std::memcpy(want, values, 32);
  EXPECT_EQ(std::vector<std::uint8_t>(out.levels[0].bytes.data(),
                                      out.levels[0].bytes.data() + out.levels[0].bytes.size()),
            std::vector<std::uint8_t>(want, want + 32));
}

struct FromFileCase {
  bool hasAlpha, isFloat;
  std::int32_t expect;
};

class UnknownFormat : public ::testing::TestWithParam<FromFileCase> {};

TEST_P(UnknownFormat, TakesTheFilesFormat) {
  qi::FileInfo info;
  info.hasAlpha = GetParam().hasAlpha;
  info.isFloat = GetParam().isFloat;
  EXPECT_EQ(qi::WritableFormat(D3DFMT_UNKNOWN, info), GetParam().expect);
  EXPECT_EQ(qi::WritableFormat(D3DFMT_FROM_FILE, info), GetParam().expect);
}

INSTANTIATE_TEST_SUITE_P(Rules, UnknownFormat,
                         ::testing::Values(FromFileCase{true, false, D3DFMT_A8R8G8B8},
                                           FromFileCase{false, false, D3DFMT_X8R8G8B8},
                                           FromFileCase{false, true, D3DFMT_A32B32G32R32F}));

TEST(Filters, KindsPastBoxAreRefused) {
  auto image = Pattern(4, 4);
  qi::TextureLevels out;
  EXPECT_EQ(qi::BuildTextureLevels(image, Params(0, 0, 0, D3DFMT_A8R8G8B8, 6), out), D3DERR_INVALIDCALL);
  EXPECT_EQ(qi::BuildTextureLevels(image, Params(0, 0, 0, D3DFMT_A8R8G8B8, D3DX_FILTER_BOX, 9), out),
            D3DERR_INVALIDCALL);
}

TEST(Sizes, HugeRequestedTexturesAreRefused) {
  auto image = Pattern(4, 4);
  qi::TextureLevels out;
  EXPECT_LT(qi::BuildTextureLevels(image, Params(100000, 100000, 1, D3DFMT_A8R8G8B8, D3DX_FILTER_NONE), out),
            0);
  EXPECT_TRUE(out.levels.empty());
}

}  // namespace
