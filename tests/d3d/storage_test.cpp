// Where texture levels keep their texels: written whole they go straight to OpenGL, written in
// parts or locked they keep a copy in memory, and never written they read and sample as zeros.
// Every sequence is checked against a plain model of the level, both by reading the level back
// and by drawing it.
#include <algorithm>
#include <cstring>
#include <random>

#include "d3d/d3d_fixture.h"

namespace d3dtest {
namespace {

std::uint32_t Texel(int x, int y, int seed) {
  return 0xFF000000u | static_cast<std::uint32_t>((seed * 40 + x * 3) & 0xFF) << 16 |
         static_cast<std::uint32_t>((y * 5 + seed * 17) & 0xFF) << 8 |
         static_cast<std::uint32_t>((x ^ y ^ seed) & 0xFF);
}

// One write into a 64 x 48 A8R8G8B8 level: the whole level, a rectangle, or a block of the first
// `texels` texels.
struct Write {
  enum Kind { Whole, Rect, Prefix } kind;
  RECT_ rect{};
  int texels = 0;
};

struct Sequence {
  const char* name;
  std::vector<Write> writes;
  bool bindOnce;  // the texture stays set from before the first write, or is set again per draw
};

class Storage : public Device, public ::testing::WithParamInterface<Sequence> {
 protected:
  // Released here, so that a failed check does not leave the device held.
  void TearDown() override {
    if (surface) surf_Release(surface);
    if (texture) tex_Release(texture);
    surface = texture = 0;
    Device::TearDown();
  }

  // Drawn 1:1 over white, point sampled: each pixel shows one texel's colour.
  std::vector<std::uint32_t> Drawn(bool setAgain) {
    dev_Clear(dev, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFFFFFFu, 1.0f, 0);
    if (setAgain) {
      dev_SetTexture(dev, 0, 0);
      dev_SetTexture(dev, 0, texture);
    }
    UseTextured();
    EXPECT_EQ(D3D_OK, DrawList(PixelQuad(-0.5f, -0.5f, kWidth - 0.5f, kHeight - 0.5f)));
    return ReadBack();
  }

  void Expect(const std::vector<std::uint32_t>& model, Handle surface, bool setAgain,
              const std::string& when) {
    std::vector<std::uint32_t> read(model.size(), 0xABABABABu);
    ASSERT_EQ(1, surf_GetData(surface, nullptr, static_cast<std::uint32_t>(read.size() * 4), read.data()));
    for (std::size_t i = 0; i < model.size(); ++i)
      ASSERT_EQ(model[i], read[i]) << when << ": read texel " << i % kWidth << "," << i / kWidth;
    const auto drawn = Drawn(setAgain);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        ASSERT_EQ(model[static_cast<std::size_t>(y) * kWidth + x] & 0xFFFFFFu, At(drawn, x, y))
            << when << ": drawn texel " << x << "," << y;
  }

  Handle texture = 0, surface = 0;
};

TEST_P(Storage, ReadsAndDrawsWhatWasWritten) {
  const Sequence& sequence = GetParam();
  // A texture of the same size filled and released first, so that fresh storage is likely to hold
  // its bytes rather than zeros: a level never written must not show them.
  Handle before = 0, beforeLevel = 0;
  ASSERT_EQ(D3D_OK, dev_CreateTexture(dev, kWidth, kHeight, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &before));
  ASSERT_EQ(D3D_OK, tex_GetSurfaceLevel(before, 0, &beforeLevel));
  const std::vector<std::uint32_t> white(static_cast<std::size_t>(kWidth) * kHeight, 0xFFFFFFFFu);
  ASSERT_EQ(1,
            surf_SetData(beforeLevel, nullptr, static_cast<std::uint32_t>(white.size() * 4), white.data()));
  surf_Release(beforeLevel);
  tex_Release(before);
  ASSERT_EQ(D3D_OK,
            dev_CreateTexture(dev, kWidth, kHeight, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture));
  ASSERT_EQ(D3D_OK, tex_GetSurfaceLevel(texture, 0, &surface));
  if (sequence.bindOnce) {
    ASSERT_EQ(D3D_OK, dev_SetTexture(dev, 0, texture));
  }
  std::vector<std::uint32_t> model(static_cast<std::size_t>(kWidth) * kHeight, 0);
  int seed = 1;
  for (const Write& w : sequence.writes) {
    std::vector<std::uint32_t> bytes;
    if (w.kind == Write::Whole) {
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
          bytes.push_back(model[static_cast<std::size_t>(y) * kWidth + x] = Texel(x, y, seed));
      ASSERT_EQ(1,
                surf_SetData(surface, nullptr, static_cast<std::uint32_t>(bytes.size() * 4), bytes.data()));
    } else if (w.kind == Write::Rect) {
      for (int y = w.rect.top; y < w.rect.bottom; ++y)
        for (int x = w.rect.left; x < w.rect.right; ++x)
          bytes.push_back(model[static_cast<std::size_t>(y) * kWidth + x] = Texel(x, y, seed));
      ASSERT_EQ(1, surf_SetData(surface, &w.rect, 0, bytes.data()));
    } else {
      for (int i = 0; i < w.texels; ++i) bytes.push_back(model[i] = Texel(i % kWidth, i / kWidth, seed));
      ASSERT_EQ(1,
                surf_SetData(surface, nullptr, static_cast<std::uint32_t>(bytes.size() * 4), bytes.data()));
    }
    Expect(model, surface, !sequence.bindOnce, "after write " + std::to_string(seed));
    ++seed;
  }
  Expect(model, surface, !sequence.bindOnce, "at the end");
}

RECT_ Rows(int top, int bottom) { return {0, top, kWidth, bottom}; }

INSTANTIATE_TEST_SUITE_P(
    Sequences, Storage,
    ::testing::Values(
        Sequence{"NeverWritten", {}, false}, Sequence{"NeverWrittenWhileSet", {}, true},
        Sequence{"Whole", {{Write::Whole}}, false},
        Sequence{"BandsFromTheTop",
                 {{Write::Rect, Rows(0, 16)}, {Write::Rect, Rows(16, 32)}, {Write::Rect, Rows(32, 48)}},
                 false},
        Sequence{"BandsFromTheTopWhileSet", {{Write::Rect, Rows(0, 16)}, {Write::Rect, Rows(16, 48)}}, true},
        Sequence{"BandsWithAGap",
                 {{Write::Rect, Rows(0, 16)}, {Write::Rect, Rows(32, 48)}, {Write::Rect, Rows(16, 20)}},
                 false},
        Sequence{"RectangleInTheMiddle", {{Write::Rect, {5, 7, 20, 30}}}, false},
        Sequence{
            "BandThatIsNotFullWidth", {{Write::Rect, {0, 0, 63, 16}}, {Write::Rect, Rows(16, 32)}}, false},
        Sequence{"PrefixOfAFreshLevel", {{Write::Prefix, {}, 100}}, false},
        Sequence{"WholeThenRectangleThenPrefix",
                 {{Write::Whole}, {Write::Rect, {10, 10, 30, 20}}, {Write::Prefix, {}, 3 * kWidth + 2}},
                 false},
        Sequence{"RectangleThenWhole",
                 {{Write::Rect, {1, 2, 9, 12}}, {Write::Whole}, {Write::Rect, Rows(40, 48)}},
                 true}),
    [](const ::testing::TestParamInfo<Sequence>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- every format
struct FormatCase {
  const char* name;
  std::int32_t format;
  std::uint32_t bytesPerTexel;  // per 4 x 4 block for the compressed ones
  bool compressed;
  enum Values { Any, Halves, Floats } values;
  std::int32_t pool;
};

class FormatStorage : public Device, public ::testing::WithParamInterface<FormatCase> {
 protected:
  void TearDown() override {
    for (Handle h : {level1, level0}) {
      if (h) surf_Release(h);
    }
    if (t) tex_Release(t);
    level0 = level1 = t = 0;
    Device::TearDown();
  }
  Handle t = 0, level0 = 0, level1 = 0;
};

// Bytes that every format must give back exactly: halves and floats finite and normal, so no
// implementation may quieten or flush them.
std::vector<std::uint8_t> Pattern(std::size_t n, FormatCase::Values values, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> bytes(n);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  for (std::size_t i = 0; values == FormatCase::Halves && i + 2 <= n; i += 2) {
    std::uint16_t h;
    std::memcpy(&h, &bytes[i], 2);
    h = static_cast<std::uint16_t>((h & 0xBFFF) | 0x0400);
    std::memcpy(&bytes[i], &h, 2);
  }
  for (std::size_t i = 0; values == FormatCase::Floats && i + 4 <= n; i += 4) {
    std::uint32_t f;
    std::memcpy(&f, &bytes[i], 4);
    f = (f & 0xBFFFFFFFu) | 0x00800000u;
    std::memcpy(&bytes[i], &f, 4);
  }
  return bytes;
}

TEST_P(FormatStorage, LevelsGiveBackTheirBytes) {
  const FormatCase& c = GetParam();
  constexpr int w = 12, h = 8;
  ASSERT_EQ(D3D_OK, dev_CreateTexture(dev, w, h, 2, 0, c.format, c.pool, &t));
  ASSERT_EQ(D3D_OK, tex_GetSurfaceLevel(t, 0, &level0));
  ASSERT_EQ(D3D_OK, tex_GetSurfaceLevel(t, 1, &level1));
  const std::size_t pitch = c.compressed ? (w / 4) * c.bytesPerTexel : w * c.bytesPerTexel;
  const std::size_t rows = c.compressed ? h / 4 : h;
  const std::size_t pitch1 = c.compressed ? 2 * c.bytesPerTexel : (w / 2) * c.bytesPerTexel;
  const std::size_t rows1 = c.compressed ? 1 : h / 2;

  // Never written: zeros, even over bytes that were there.
  std::vector<std::uint8_t> read(pitch1 * rows1, 0xAB);
  ASSERT_EQ(1, surf_GetData(level1, nullptr, static_cast<std::uint32_t>(read.size()), read.data()));
  EXPECT_EQ(std::vector<std::uint8_t>(read.size(), 0), read);

  std::vector<std::uint8_t> model = Pattern(pitch * rows, c.values, 1);
  ASSERT_EQ(1, surf_SetData(level0, nullptr, static_cast<std::uint32_t>(model.size()), model.data()));
  read.assign(model.size(), 0xAB);
  ASSERT_EQ(1, surf_GetData(level0, nullptr, static_cast<std::uint32_t>(read.size()), read.data()));
  ASSERT_EQ(model, read) << "the whole level";

  if (!c.compressed) {
    // A rectangle read, a pixel read (through a lock) and a rectangle written over the level.
    const RECT_ part{4, 2, 8, 5};
    std::vector<std::uint8_t> rect(4 * 3 * c.bytesPerTexel, 0xAB);
    ASSERT_EQ(1, surf_GetData(level0, &part, 0, rect.data()));
    for (int y = 0; y < 3; ++y)
      ASSERT_EQ(0, std::memcmp(rect.data() + y * 4 * c.bytesPerTexel,
                               model.data() + (2 + y) * pitch + 4 * c.bytesPerTexel, 4 * c.bytesPerTexel))
          << "rectangle row " << y;
    std::vector<std::uint8_t> pixel(c.bytesPerTexel, 0xAB);
    ASSERT_EQ(1, surf_GetPixel(level0, 11, 7, c.bytesPerTexel, pixel.data()));
    EXPECT_EQ(0, std::memcmp(pixel.data(), model.data() + 7 * pitch + 11 * c.bytesPerTexel, c.bytesPerTexel));

    const RECT_ over{0, 4, 4, 8};
    const std::vector<std::uint8_t> in = Pattern(4 * 4 * c.bytesPerTexel, c.values, 2);
    ASSERT_EQ(1, surf_SetData(level0, &over, 0, in.data()));
    for (int y = 0; y < 4; ++y)
      std::memcpy(model.data() + (4 + y) * pitch, in.data() + y * 4 * c.bytesPerTexel, 4 * c.bytesPerTexel);
    read.assign(model.size(), 0xAB);
    ASSERT_EQ(1, surf_GetData(level0, nullptr, static_cast<std::uint32_t>(read.size()), read.data()));
    ASSERT_EQ(model, read) << "after the rectangle";
  }

  // Written whole again after all that, and the second level on its own.
  model = Pattern(pitch * rows, c.values, 3);
  ASSERT_EQ(1, surf_SetData(level0, nullptr, static_cast<std::uint32_t>(model.size()), model.data()));
  const std::vector<std::uint8_t> model1 = Pattern(pitch1 * rows1, c.values, 4);
  ASSERT_EQ(1, surf_SetData(level1, nullptr, static_cast<std::uint32_t>(model1.size()), model1.data()));
  read.assign(model.size(), 0xAB);
  ASSERT_EQ(1, surf_GetData(level0, nullptr, static_cast<std::uint32_t>(read.size()), read.data()));
  EXPECT_EQ(model, read) << "written whole again";
  read.assign(model1.size(), 0xAB);
  ASSERT_EQ(1, surf_GetData(level1, nullptr, static_cast<std::uint32_t>(read.size()), read.data()));
  EXPECT_EQ(model1, read) << "the second level";
}

INSTANTIATE_TEST_SUITE_P(
    Formats, FormatStorage,
    ::testing::Values(
        FormatCase{"A8R8G8B8", D3DFMT_A8R8G8B8, 4, false, FormatCase::Any, D3DPOOL_MANAGED},
        FormatCase{"X8R8G8B8KeepsItsFourthByte", D3DFMT_X8R8G8B8, 4, false, FormatCase::Any, D3DPOOL_MANAGED},
        FormatCase{"A8B8G8R8", D3DFMT_A8B8G8R8, 4, false, FormatCase::Any, D3DPOOL_MANAGED},
        FormatCase{"R5G6B5", D3DFMT_R5G6B5, 2, false, FormatCase::Any, D3DPOOL_MANAGED},
        FormatCase{"X1R5G5B5KeepsItsTopBit", D3DFMT_X1R5G5B5, 2, false, FormatCase::Any, D3DPOOL_MANAGED},
        FormatCase{"A1R5G5B5", D3DFMT_A1R5G5B5, 2, false, FormatCase::Any, D3DPOOL_MANAGED},
        FormatCase{"A4R4G4B4", D3DFMT_A4R4G4B4, 2, false, FormatCase::Any, D3DPOOL_MANAGED},
        FormatCase{"A8", D3DFMT_A8, 1, false, FormatCase::Any, D3DPOOL_MANAGED},
        FormatCase{"L8", D3DFMT_L8, 1, false, FormatCase::Any, D3DPOOL_MANAGED},
        FormatCase{"A8L8", D3DFMT_A8L8, 2, false, FormatCase::Any, D3DPOOL_MANAGED},
        FormatCase{"A16B16G16R16", D3DFMT_A16B16G16R16, 8, false, FormatCase::Any, D3DPOOL_MANAGED},
        FormatCase{"R16F", D3DFMT_R16F, 2, false, FormatCase::Halves, D3DPOOL_MANAGED},
        FormatCase{"A16B16G16R16F", D3DFMT_A16B16G16R16F, 8, false, FormatCase::Halves, D3DPOOL_MANAGED},
        FormatCase{"R32F", D3DFMT_R32F, 4, false, FormatCase::Floats, D3DPOOL_MANAGED},
        FormatCase{"A32B32G32R32F", D3DFMT_A32B32G32R32F, 16, false, FormatCase::Floats, D3DPOOL_MANAGED},
        FormatCase{"DXT1", D3DFMT_DXT1, 8, true, FormatCase::Any, D3DPOOL_MANAGED},
        FormatCase{"DXT5", D3DFMT_DXT5, 16, true, FormatCase::Any, D3DPOOL_MANAGED},
        FormatCase{"SystemMemoryA8R8G8B8", D3DFMT_A8R8G8B8, 4, false, FormatCase::Any, D3DPOOL_SYSTEMMEM},
        FormatCase{"SystemMemoryA32B32G32R32F", D3DFMT_A32B32G32R32F, 16, false, FormatCase::Floats,
                   D3DPOOL_SYSTEMMEM}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- automatic mip levels
class AutomaticMips : public Device {
 protected:
  void TearDown() override {
    if (s) surf_Release(s);
    if (t) tex_Release(t);
    s = t = 0;
    Device::TearDown();
  }
  Handle t = 0, s = 0;
};

// Level 0 written in bands is whole only after the last one; the lower levels must then be made
// from it before the texture is drawn small.
TEST_F(AutomaticMips, LowerLevelsFollowALevelWrittenInBands) {
  ASSERT_EQ(D3D_OK,
            dev_CreateTexture(dev, 64, 64, 0, D3DUSAGE_AUTOGENMIPMAP, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t));
  ASSERT_EQ(D3D_OK, tex_GetSurfaceLevel(t, 0, &s));
  const std::vector<std::uint32_t> band(64 * 16, 0xFF20C040u);
  for (int top = 0; top < 64; top += 16) {
    const RECT_ r{0, top, 64, top + 16};
    ASSERT_EQ(1, surf_SetData(s, &r, 0, band.data()));
  }
  dev_Clear(dev, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFFFFFFu, 1.0f, 0);
  ASSERT_EQ(D3D_OK, dev_SetTexture(dev, 0, t));
  dev_SetSamplerState(dev, 0, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
  UseTextured();
  // 64 texels over 8 pixels: level 3.
  ASSERT_EQ(D3D_OK, DrawList(PixelQuad(0, 0, 8, 8)));
  const auto p = ReadBack();
  EXPECT_EQ(0x20C040u, At(p, 4, 4));
}

}  // namespace
}  // namespace d3dtest
