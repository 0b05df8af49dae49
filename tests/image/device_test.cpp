// The loader on the real device, driven the way Korvel drives it: textures made from files are read
// back level by level, the shared texture set loads from a program folder, and the land heights
// come back through GetSurfaceLevel and GetData.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "base/frame_state.h"
#include "base/paths.h"
#include "device/bridge.h"
#include "device/d3d9.h"
#include "image/image_test_support.h"
#include "world/D3DX9.h"
#include "world/modTex.h"

using namespace imagetest;

namespace {

class RealDevice : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ql::SetLibraryPath(QUILLON_LIBRARY);
    ASSERT_EQ(0, SDL_InitSubSystem(SDL_INIT_VIDEO)) << SDL_GetError();
    window = SDL_CreateWindow("image test", 0, 0, 64, 48, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    direct3d = new Direct3D9(CreateDirect3D());
    ASSERT_TRUE(*direct3d) << "no OpenGL 3.3 implementation";
    D3DPRESENT_PARAMETERS pp{};
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Windowed = 1;
    pp.EnableAutoDepthStencil = 1;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    Device = direct3d->CreateDevice(window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp);
    ASSERT_TRUE(Device) << "the device was refused";
  }
  static void TearDownTestSuite() {
    ReleaseTextures();
    Device.Release();
    delete direct3d;
    direct3d = nullptr;
    if (window) SDL_DestroyWindow(window);
    window = nullptr;
  }

  // The texels of one level, read back through the surface.
  static std::vector<std::uint8_t> ReadLevel(const Direct3DTexture9& t, std::uint32_t level,
                                             std::uint32_t bytesPerTexel) {
    const D3DSURFACE_DESC desc = t.GetLevelDesc(level);
    std::vector<std::uint8_t> bytes(std::size_t{desc.Width} * desc.Height * bytesPerTexel);
    const Direct3DSurface9 surface = t.GetSurfaceLevel(level);
    EXPECT_TRUE(surface.GetData(nullptr, static_cast<std::uint32_t>(bytes.size()), bytes.data()));
    return bytes;
  }

  void SetUp() override { SetProgramFolder(dir.path()); }

  TempDir dir;
  static SDL_Window* window;
  static Direct3D9* direct3d;
};
SDL_Window* RealDevice::window = nullptr;
Direct3D9* RealDevice::direct3d = nullptr;

std::string MakePng(const TempDir& dir, const std::string& name, const std::vector<std::uint8_t>& rgba, int w,
                    int h) {
  const auto file = dir / name;
  EXPECT_TRUE(Convert("-size " + std::to_string(w) + "x" + std::to_string(h) +
                      " -depth 8 rgba:" + RawRgba(dir, name + "-raw", rgba) + " PNG32:" + file.string()));
  return file.string();
}

TEST_F(RealDevice, SizeRuleAndTheFullChain) {
  const std::string png = MakePng(dir, "ground.png", Gradient(300, 200), 300, 200);
  Handle out = 0;
  const std::u16string wide = ToUtf16(png);
  ASSERT_EQ(ql::D3DX_CreateTextureFromFileEx(Device.Ptr(), wide.c_str(), 0, 0, 0, 0, D3DFMT_A8R8G8B8,
                                             D3DPOOL_MANAGED, D3DX_FILTER_LINEAR, D3DX_FILTER_LINEAR, 0,
                                             nullptr, nullptr, &out),
            D3D_OK);
  Direct3DTexture9 texture(out);
  const D3DSURFACE_DESC top = texture.GetLevelDesc(0);
  EXPECT_EQ(top.Width, 512u);
  EXPECT_EQ(top.Height, 256u);
  EXPECT_EQ(top.Format, D3DFMT_A8R8G8B8);
  const D3DSURFACE_DESC last = texture.GetLevelDesc(9);
  EXPECT_EQ(last.Width, 1u);
  EXPECT_EQ(last.Height, 1u);
  // The smallest level is the mean of the picture: red and green at half, alpha 155 (each channel
  // on its own, not weighted by alpha).
  const auto texel = ReadLevel(texture, 9, 4);
  EXPECT_NEAR(texel[2], 128, 6);
  EXPECT_NEAR(texel[1], 128, 6);
  EXPECT_NEAR(texel[3], 155, 6);
}

TEST_F(RealDevice, FilterNonePadsWithTransparentBlack) {
  const auto picture = Gradient(300, 200);
  MakePng(dir, "map.png", picture, 300, 200);
  Direct3DTexture9 texture = LoadTexture(Device, "\\map.png", 512, 512, 1, 0, D3DFMT_A8R8G8B8,
                                         D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_FILTER_NONE, 0);
  ASSERT_TRUE(texture);
  const auto bytes = ReadLevel(texture, 0, 4);
  auto at = [&](int x, int y) { return bytes.data() + (std::size_t(y) * 512 + x) * 4; };
  for (int y : {0, 57, 199})
    for (int x : {0, 123, 299}) {
      const std::uint8_t* want = picture.data() + (std::size_t(y) * 300 + x) * 4;
      EXPECT_EQ(at(x, y)[2], want[0]);
      EXPECT_EQ(at(x, y)[1], want[1]);
      EXPECT_EQ(at(x, y)[0], want[2]);
      EXPECT_EQ(at(x, y)[3], want[3]);
    }
  for (auto [x, y] : {std::pair{300, 0}, std::pair{511, 511}, std::pair{0, 200}})
    EXPECT_EQ(std::memcmp(at(x, y), "\0\0\0\0", 4), 0) << x << "," << y;
}

TEST_F(RealDevice, NotAnImageGivesNoTexture) {
  const auto file = dir / "fog.lemsa";
  WriteFile(file, {'G', 'I', 'F', '8', '9', 'a', 0});
  Handle out = 0;
  const std::u16string wide = ToUtf16(file.string());
  EXPECT_LT(ql::D3DX_CreateTextureFromFileEx(Device.Ptr(), wide.c_str(), 0, 0, 0, 0, D3DFMT_A8R8G8B8,
                                             D3DPOOL_MANAGED, D3DX_FILTER_BOX, D3DX_FILTER_LINEAR, 0, nullptr,
                                             nullptr, &out),
            0);
  EXPECT_EQ(out, 0u);
  EXPECT_FALSE(LoadTexture(Device, "\\fog.lemsa", 0, 0, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                           D3DX_FILTER_BOX, D3DX_FILTER_LINEAR, 0));
}

// A program folder with the eleven shared images; the land carries its heights in alpha.
class TextureSet : public RealDevice {
 protected:
  void SetUp() override {
    RealDevice::SetUp();
    std::filesystem::create_directories(dir / "data");
    const auto small = Gradient(40, 24);
    for (const char* name :
         {"ground", "grass", "detail", "snow", "fog", "airport", "tarm", "check", "checkT", "check2"})
      MakePng(dir, std::string("data/") + name + ".lemsa", small, 40, 24);
    land.resize(std::size_t{2048} * 2048 * 4);
    for (std::size_t z = 0; z < 2048; ++z)
      for (std::size_t x = 0; x < 2048; ++x) {
        std::uint8_t* t = land.data() + (z * 2048 + x) * 4;
        t[0] = 90, t[1] = 120, t[2] = 60;
        t[3] = static_cast<std::uint8_t>((x * 3 + z * 7) % 256);  // not symmetric in x and z
      }
    MakePng(dir, "data/land.lemsa", land, 2048, 2048);
  }
  std::vector<std::uint8_t> land;
};

TEST_F(TextureSet, AMissingSnowLeavesOnlyTexSnowEmpty) {
  std::filesystem::remove(dir / "data/snow.lemsa");
  LoadTextures();
  EXPECT_FALSE(texSnow);
  for (const Direct3DTexture9* t : {&texGround, &texGrass, &texDetail, &texLand, &texFog, &texAirport,
                                    &texTarm, &texCheck, &texCheckT, &texCheck2})
    EXPECT_TRUE(*t);
  const D3DSURFACE_DESC ground = texGround.GetLevelDesc(0);
  EXPECT_EQ(ground.Width, 64u);
  EXPECT_EQ(ground.Height, 32u);
  EXPECT_EQ(ground.Format, D3DFMT_A8R8G8B8);
  EXPECT_EQ(texGround.GetLevelDesc(6).Width, 1u) << "a full chain";
  const D3DSURFACE_DESC landDesc = texLand.GetLevelDesc(0);
  EXPECT_EQ(landDesc.Width, 2048u);
  EXPECT_EQ(landDesc.Height, 2048u);
  EXPECT_EQ(landDesc.Format, D3DFMT_A32B32G32R32F);

  ReleaseTextures();
  for (const Direct3DTexture9* t : {&texGround, &texGrass, &texDetail, &texSnow, &texLand, &texFog,
                                    &texAirport, &texTarm, &texCheck, &texCheckT, &texCheck2})
    EXPECT_FALSE(*t);
}

TEST_F(TextureSet, HeightsAreFiftyTimesTheLandsAlpha) {
  LoadTextures();
  std::vector<float> heights;
  ASSERT_TRUE(FillHeightsFromLandTexture(texLand, heights));
  ASSERT_EQ(heights.size(), std::size_t{2048} * 2048);
  for (std::size_t z = 0; z < 2048; z += 3)
    for (std::size_t x = 0; x < 2048; x += 5) {
      const float alpha = static_cast<float>(land[(z * 2048 + x) * 4 + 3]) / 255.0f;
      ASSERT_EQ(heights[x + z * 2048], 50.0f * alpha) << x << "," << z;
    }
  ReleaseTextures();
  EXPECT_FALSE(FillHeightsFromLandTexture(texLand, heights)) << "no texture, no heights";
}

TEST_F(TextureSet, ATextureOfAnotherSizeIsNotReadAsTheLand) {
  LoadTextures();
  std::vector<float> heights;
  EXPECT_FALSE(FillHeightsFromLandTexture(texGround, heights));
  ReleaseTextures();
}

}  // namespace
