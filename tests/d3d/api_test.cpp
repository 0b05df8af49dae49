// The exports' contracts: reference counts, out locations, data copies, refusals of bad input,
// state kept and defaults.
#include <cstdlib>

#include "d3d/d3d_fixture.h"

namespace d3dtest {
namespace {

class Api : public Device {};

TEST(Root, CreateReturnsTheHandleAndCapsShowVertexTextureFetch) {
  // No window exists in this test: the capabilities come from the library's own probe.
  Handle out = 0xDEAD;
  Handle d3d = d3d_Create(&out);
  ASSERT_NE(0u, d3d);
  EXPECT_EQ(d3d, out);
  D3DCAPS9 caps{};
  ASSERT_EQ(D3D_OK, d3d_GetDeviceCaps(d3d, 0, D3DDEVTYPE_HAL, &caps));
  EXPECT_NE(0u, caps.VertexTextureFilterCaps & D3DPTFILTERCAPS_MAGFPOINT);
  EXPECT_EQ(0xFFFE0300u, caps.VertexShaderVersion);
  EXPECT_EQ(0xFFFF0300u, caps.PixelShaderVersion);
  EXPECT_GE(caps.MaxTextureWidth, 2048u);
  EXPECT_NE(0u, caps.SrcBlendCaps & 0x2000u);  // BLENDFACTOR
  EXPECT_NE(D3D_OK, d3d_GetDeviceCaps(d3d, 1, D3DDEVTYPE_HAL, &caps));
  EXPECT_EQ(0u, d3d_Release(d3d));
}

TEST(Root, ReleaseOfZeroReturnsZeroInEveryFamily) {
  EXPECT_EQ(0u, d3d_Release(0));
  EXPECT_EQ(0u, dev_Release(0));
  EXPECT_EQ(0u, tex_Release(0));
  EXPECT_EQ(0u, surf_Release(0));
  EXPECT_EQ(0u, vb_Release(0));
  EXPECT_EQ(0u, ib_Release(0));
  EXPECT_EQ(0u, vol_Release(0));
  EXPECT_EQ(0u, vtex_Release(0));
  EXPECT_EQ(0u, decl_Release(0));
  EXPECT_EQ(0u, vs_Release(0));
  EXPECT_EQ(0u, ps_Release(0));
}

TEST(Root, DeviceCreationWithoutAWindowIsRefusedAndLeavesTheOutLocation) {
  Handle d3d = d3d_Create(nullptr);
  ASSERT_NE(0u, d3d);
  D3DPRESENT_PARAMETERS pp{};
  pp.Windowed = 1;
  Handle out = 0x1234;
  EXPECT_LT(d3d_CreateDevice(d3d, nullptr, 0, &pp, &out), 0);
  EXPECT_EQ(0x1234u, out);
  d3d_Release(d3d);
}

TEST(RootDeathTest, CreateWithoutADisplayReturnsZeroAndStoresZero) {
  // In a fresh process (the death-test style re-runs the binary) with no display to open.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        setenv("SDL_VIDEODRIVER", "x11", 1);
        Handle out = 0x77;
        const Handle h = d3d_Create(&out);
        std::exit(h == 0 && out == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(Api, BackBufferTakesTheWindowSizeAndTheParametersAreFilledIn) {
  EXPECT_EQ(static_cast<std::uint32_t>(kWidth), pp.BackBufferWidth);
  EXPECT_EQ(static_cast<std::uint32_t>(kHeight), pp.BackBufferHeight);
  D3DSURFACE_DESC desc{};
  ASSERT_EQ(D3D_OK, surf_GetDesc(backBuffer, &desc));
  EXPECT_EQ(static_cast<std::uint32_t>(kWidth), desc.Width);
  EXPECT_EQ(D3DUSAGE_RENDERTARGET, desc.Usage);
  Handle ds = 0;
  ASSERT_EQ(D3D_OK, dev_GetDepthStencilSurface(dev, &ds));
  ASSERT_EQ(D3D_OK, surf_GetDesc(ds, &desc));
  EXPECT_EQ(D3DFMT_D24S8, desc.Format);
  EXPECT_EQ(static_cast<std::uint32_t>(kHeight), desc.Height);
  surf_Release(ds);
  EXPECT_EQ(D3D_OK, dev_TestCooperativeLevel(dev));
}

TEST_F(Api, SurfaceOfATextureKeepsTheTextureAlive) {
  Handle t = 0, s = 0, s2 = 0;
  ASSERT_EQ(D3D_OK, dev_CreateTexture(dev, 8, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t));
  ASSERT_EQ(D3D_OK, tex_GetSurfaceLevel(t, 1, &s));
  ASSERT_EQ(D3D_OK, tex_GetSurfaceLevel(t, 1, &s2));
  EXPECT_EQ(s, s2);
  EXPECT_EQ(2u, tex_Release(t));  // two surface references still hold it
  D3DSURFACE_DESC desc{};
  ASSERT_EQ(D3D_OK, surf_GetDesc(s, &desc));
  EXPECT_EQ(4u, desc.Width);
  EXPECT_EQ(1u, surf_Release(s2));
  EXPECT_EQ(0u, surf_Release(s));
}

TEST_F(Api, TextureBoundToTheDeviceOutlivesItsLastHandle) {
  Handle t = 0;
  ASSERT_EQ(D3D_OK, dev_CreateTexture(dev, 4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t));
  ASSERT_EQ(D3D_OK, dev_SetTexture(dev, 0, t));
  EXPECT_EQ(0u, tex_Release(t));
  // Still bound: unbinding it now must not touch freed memory.
  EXPECT_EQ(D3D_OK, dev_SetTexture(dev, 0, 0));
}

struct FailingCreate {
  const char* name;
  HRESULT_ (*create)(Handle dev, Handle* out);
};

class RefusedCreation : public Device, public ::testing::WithParamInterface<FailingCreate> {};

TEST_P(RefusedCreation, ClearsTheOutLocation) {
  Handle out = 0xABCDu;
  EXPECT_LT(GetParam().create(dev, &out), 0);
  EXPECT_EQ(0u, out);
}

const D3DVERTEXELEMENT9* UnterminatedDeclaration() {
  // 64 valid, distinct elements and no end element: the bound, not the terminator, stops the scan.
  static D3DVERTEXELEMENT9 list[80];
  for (int i = 0; i < 80; ++i)
    list[i] = {0, static_cast<std::uint16_t>(4 * i),     D3DDECLTYPE_FLOAT1,
               0, static_cast<std::uint8_t>(i / 16 + 1), static_cast<std::uint8_t>(i % 16)};
  return list;
}

const std::uint32_t kGarbageShader[] = {0x12345678u, 0xFFFFFFFFu, 0x0000FFFFu};
const std::uint32_t kPixelAsVertex[] = {0xFFFF0300u, 0x0000FFFFu};

INSTANTIATE_TEST_SUITE_P(
    Exports, RefusedCreation,
    ::testing::Values(
        FailingCreate{
            "texture_format",
            [](Handle d, Handle* o) { return dev_CreateTexture(d, 4, 4, 1, 0, 12345, D3DPOOL_MANAGED, o); }},
        FailingCreate{"texture_size",
                      [](Handle d, Handle* o) {
                        return dev_CreateTexture(d, 0, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, o);
                      }},
        FailingCreate{"managed_render_target",
                      [](Handle d, Handle* o) {
                        return dev_CreateTexture(d, 4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                                 D3DPOOL_MANAGED, o);
                      }},
        FailingCreate{"volume",
                      [](Handle d, Handle* o) {
                        return dev_CreateVolumeTexture(d, 4, 4, 0, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, o);
                      }},
        FailingCreate{
            "vertex_buffer",
            [](Handle d, Handle* o) { return dev_CreateVertexBuffer(d, 0, 0, 0, D3DPOOL_MANAGED, o); }},
        FailingCreate{"index_buffer",
                      [](Handle d, Handle* o) {
                        return dev_CreateIndexBuffer(d, 64, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, o);
                      }},
        FailingCreate{"depth_stencil",
                      [](Handle d, Handle* o) {
                        return dev_CreateDepthStencilSurface(d, 4, 4, D3DFMT_A8R8G8B8, 0, 0, 0, o);
                      }},
        FailingCreate{"offscreen",
                      [](Handle d, Handle* o) {
                        return dev_CreateOffscreenPlainSurface(d, 4, 4, D3DFMT_D24S8, D3DPOOL_SYSTEMMEM, o);
                      }},
        FailingCreate{
            "declaration_unterminated",
            [](Handle d, Handle* o) { return dev_CreateVertexDeclaration(d, UnterminatedDeclaration(), o); }},
        FailingCreate{"shader_garbage",
                      [](Handle d, Handle* o) { return dev_CreateVertexShader(d, kGarbageShader, o); }},
        FailingCreate{"pixel_as_vertex",
                      [](Handle d, Handle* o) { return dev_CreateVertexShader(d, kPixelAsVertex, o); }}),
    [](const ::testing::TestParamInfo<FailingCreate>& i) { return std::string(i.param.name); });

TEST_F(Api, GettersLeaveTheOutLocationWhenThereIsNothingToGet) {
  ASSERT_EQ(D3D_OK, dev_SetDepthStencilSurface(dev, 0));
  Handle out = 0x5555u;
  EXPECT_LT(dev_GetDepthStencilSurface(dev, &out), 0);
  EXPECT_EQ(0x5555u, out);
  EXPECT_LT(dev_GetRenderTarget(dev, 2, &out), 0);
  EXPECT_EQ(0x5555u, out);
  Handle t = 0;
  ASSERT_EQ(D3D_OK, dev_CreateTexture(dev, 4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t));
  EXPECT_LT(tex_GetSurfaceLevel(t, 5, &out), 0);
  EXPECT_EQ(0x5555u, out);
  tex_Release(t);
}

TEST_F(Api, BeginSceneGivesASuccessFlag) {
  EXPECT_EQ(1, dev_BeginScene(dev));
  EXPECT_EQ(0, dev_BeginScene(dev));  // already in a scene
  EXPECT_EQ(D3D_OK, dev_EndScene(dev));
  EXPECT_LT(dev_EndScene(dev), 0);
  EXPECT_EQ(D3D_OK, dev_Present(dev));
}

// The surface copy of the published example: a 16x8 rectangle on a 256-wide 32-bit surface.
TEST_F(Api, SurfaceRectangleCopyUsesRowPitchAndPackedCallerRows) {
  Handle s = 0;
  ASSERT_EQ(D3D_OK, dev_CreateOffscreenPlainSurface(dev, 256, 16, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &s));
  std::vector<std::uint8_t> rows(8 * 64);
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<std::uint8_t>(i * 7 + 1);
  const RECT_ r{0, 0, 16, 8};
  ASSERT_EQ(1, surf_SetData(s, &r, 0, rows.data()));
  std::vector<std::uint8_t> whole(256 * 16 * 4, 0xEE);
  ASSERT_EQ(1, surf_GetData(s, nullptr, static_cast<std::uint32_t>(whole.size()), whole.data()));
  for (int row = 0; row < 8; ++row) {
    ASSERT_EQ(0, std::memcmp(whole.data() + row * 1024, rows.data() + row * 64, 64)) << row;
    EXPECT_EQ(0, whole[row * 1024 + 64]);  // beyond the rectangle untouched
  }
  // Read back through a rectangle at an offset: packed rows again.
  const RECT_ r2{1, 2, 3, 4};
  std::uint8_t two[16] = {};
  ASSERT_EQ(1, surf_GetData(s, &r2, 0, two));
  EXPECT_EQ(0, std::memcmp(two, whole.data() + 2 * 1024 + 4, 8));
  EXPECT_EQ(0, std::memcmp(two + 8, whole.data() + 3 * 1024 + 4, 8));
  // A zero-height rectangle locks, copies nothing and succeeds; one outside the surface is refused.
  const RECT_ empty{0, 3, 16, 3};
  EXPECT_EQ(1, surf_SetData(s, &empty, 0, rows.data()));
  const RECT_ outside{250, 0, 260, 4};
  EXPECT_EQ(0, surf_SetData(s, &outside, 0, rows.data()));
  // A block copy larger than the surface stops at its end.
  std::vector<std::uint8_t> big(whole.size() + 4096, 1);
  EXPECT_EQ(1, surf_SetData(s, nullptr, static_cast<std::uint32_t>(big.size()), big.data()));
  std::uint32_t pixel = 0;
  EXPECT_EQ(1, surf_GetPixel(s, 255, 15, 4, &pixel));
  EXPECT_EQ(0x01010101u, pixel);
  EXPECT_EQ(0, surf_GetPixel(s, 256, 0, 4, &pixel));
  surf_Release(s);
}

TEST_F(Api, TextureLevelsHaveTightRowPitch) {
  Handle t = 0, s = 0;
  ASSERT_EQ(D3D_OK, dev_CreateTexture(dev, 6, 4, 2, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &t));
  ASSERT_EQ(D3D_OK, tex_GetSurfaceLevel(t, 0, &s));
  // Bytes per pixel come from pitch / width: a 2-wide rectangle of R5G6B5 moves 4 bytes a row.
  const std::uint16_t in[4] = {0x1111, 0x2222, 0x3333, 0x4444};
  const RECT_ r{4, 1, 6, 3};
  ASSERT_EQ(1, surf_SetData(s, &r, 0, in));
  std::uint16_t whole[24] = {};
  ASSERT_EQ(1, surf_GetData(s, nullptr, sizeof whole, whole));
  EXPECT_EQ(0x1111, whole[1 * 6 + 4]);
  EXPECT_EQ(0x2222, whole[1 * 6 + 5]);
  EXPECT_EQ(0x3333, whole[2 * 6 + 4]);
  EXPECT_EQ(0x4444, whole[2 * 6 + 5]);
  surf_Release(s);
  D3DSURFACE_DESC desc{};
  ASSERT_EQ(D3D_OK, tex_GetLevelDesc(t, 1, &desc));
  EXPECT_EQ(3u, desc.Width);
  EXPECT_EQ(2u, desc.Height);
  EXPECT_LT(tex_GetLevelDesc(t, 2, &desc), 0);
  tex_Release(t);
}

TEST_F(Api, RenderTargetsAreNotLockable) {
  Handle t = 0, s = 0;
  ASSERT_EQ(D3D_OK,
            dev_CreateTexture(dev, 8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_R5G6B5, D3DPOOL_DEFAULT, &t));
  ASSERT_EQ(D3D_OK, tex_GetSurfaceLevel(t, 0, &s));
  std::uint8_t bytes[128] = {};
  EXPECT_EQ(0, surf_SetData(s, nullptr, sizeof bytes, bytes));
  EXPECT_EQ(0, surf_GetData(backBuffer, nullptr, sizeof bytes, bytes));
  surf_Release(s);
  tex_Release(t);
}

TEST_F(Api, BufferCopies) {
  Handle vb = 0;
  ASSERT_EQ(D3D_OK, dev_CreateVertexBuffer(dev, 64, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &vb));
  std::uint8_t in[16], out[16] = {};
  for (int i = 0; i < 16; ++i) in[i] = static_cast<std::uint8_t>(100 + i);
  EXPECT_EQ(1, vb_SetData(vb, 8, 16, in, 0));
  EXPECT_EQ(1, vb_GetData(vb, 8, 16, out, D3DLOCK_READONLY));
  EXPECT_EQ(0, std::memcmp(in, out, 16));
  EXPECT_EQ(1, vb_SetData(vb, 0, 0, nullptr, 0));  // zero bytes: the whole buffer is locked
  EXPECT_EQ(0, vb_SetData(vb, 60, 8, in, 0));      // beyond the end: the lock is refused
  EXPECT_EQ(0, vb_SetData(vb, 65, 0, in, 0));
  Handle ib = 0;
  ASSERT_EQ(D3D_OK, dev_CreateIndexBuffer(dev, 12, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib));
  const std::uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
  std::uint16_t back[6] = {};
  EXPECT_EQ(1, ib_SetData(ib, 0, 12, idx, 0));
  EXPECT_EQ(1, ib_GetData(ib, 0, 12, back, 0));
  EXPECT_EQ(0, std::memcmp(idx, back, 12));
  EXPECT_EQ(0, ib_GetData(ib, 4, 12, back, 0));
  vb_Release(vb);
  ib_Release(ib);
}

TEST_F(Api, VolumeBoxCopyStacksSlicesOfPackedRows) {
  Handle vt = 0, vol = 0;
  ASSERT_EQ(D3D_OK, dev_CreateVolumeTexture(dev, 8, 4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &vt));
  ASSERT_EQ(D3D_OK, vtex_GetVolumeLevel(vt, 0, &vol));
  std::vector<std::uint8_t> block(3 * 2 * 16);
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i + 1);
  const D3DBOX box{2, 1, 6, 3, 1, 4};  // 4 wide, 2 rows, 3 slices
  ASSERT_EQ(1, vol_SetData(vol, &box, 0, block.data()));
  std::vector<std::uint8_t> whole(8 * 4 * 4 * 4);
  ASSERT_EQ(1, vol_GetData(vol, nullptr, static_cast<std::uint32_t>(whole.size()), whole.data()));
  for (int s = 0; s < 3; ++s)
    for (int r = 0; r < 2; ++r) {
      const std::size_t at = (1 + s) * 128 + (1 + r) * 32 + 2 * 4;
      ASSERT_EQ(0, std::memcmp(whole.data() + at, block.data() + 32 * s + 16 * r, 16)) << s << "," << r;
    }
  EXPECT_EQ(0, whole[0]);
  const D3DBOX outside{0, 0, 9, 1, 0, 1};
  EXPECT_EQ(0, vol_SetData(vol, &outside, 0, block.data()));
  EXPECT_EQ(1u, vol_Release(vol));
  EXPECT_EQ(0u, vtex_Release(vt));
}

TEST_F(Api, DrawingNeedsBothShadersAndAnInRangeIndex) {
  struct V {
    float x, y, z, w, u, v;
  } verts[3] = {{-1, 1, 0.5f, 1, 0, 0}, {1, 1, 0.5f, 1, 0, 0}, {0, -1, 0.5f, 1, 0, 0}};
  UsePositionTexcoord();
  EXPECT_EQ(D3DERR_INVALIDCALL, dev_DrawPrimitiveUp(dev, D3DPT_TRIANGLELIST, 1, verts, sizeof(V)));
  UseFlatColour();
  dev_SetPixelShader(dev, 0);
  EXPECT_EQ(D3DERR_INVALIDCALL, dev_DrawPrimitiveUp(dev, D3DPT_TRIANGLELIST, 1, verts, sizeof(V)));
  UseFlatColour();
  EXPECT_EQ(D3D_OK, dev_DrawPrimitiveUp(dev, D3DPT_TRIANGLELIST, 1, verts, sizeof(V)));

  Handle vb = 0, ib = 0;
  ASSERT_EQ(D3D_OK, dev_CreateVertexBuffer(dev, sizeof verts, 0, 0, D3DPOOL_MANAGED, &vb));
  vb_SetData(vb, 0, sizeof verts, verts, 0);
  const std::uint32_t idx[3] = {0, 1, 7};  // 7 lies beyond the three vertices
  ASSERT_EQ(D3D_OK, dev_CreateIndexBuffer(dev, sizeof idx, 0, D3DFMT_INDEX32, D3DPOOL_MANAGED, &ib));
  ib_SetData(ib, 0, sizeof idx, idx, 0);
  dev_SetStreamSource(dev, 0, vb, 0, sizeof(V));
  dev_SetIndices(dev, ib);
  EXPECT_EQ(D3DERR_INVALIDCALL, dev_DrawIndexedPrimitive(dev, D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1));
  const std::uint32_t good[3] = {0, 1, 2};
  ib_SetData(ib, 0, sizeof good, good, 0);
  EXPECT_EQ(D3D_OK, dev_DrawIndexedPrimitive(dev, D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1));
  EXPECT_EQ(D3DERR_INVALIDCALL,
            dev_DrawIndexedPrimitive(dev, D3DPT_TRIANGLELIST, 1, 0, 3, 0, 1));  // base moves past
  EXPECT_EQ(D3DERR_INVALIDCALL,
            dev_DrawIndexedPrimitive(dev, D3DPT_TRIANGLELIST, 0, 0, 3, 1, 1));  // past the indices
  EXPECT_EQ(D3DERR_INVALIDCALL, dev_DrawPrimitive(dev, D3DPT_TRIANGLELIST, 1, 1));
  EXPECT_EQ(D3DERR_INVALIDCALL, dev_DrawPrimitive(dev, 99, 0, 1));
  // A buffer of two triangles, checked again whenever its contents change: both within the
  // vertices, then the second reaching past them (the first may still be drawn on its own, the
  // second and both may not), then within again; a base below zero is refused.
  Handle two = 0;
  const std::uint32_t both[6] = {0, 1, 2, 2, 1, 0};
  ASSERT_EQ(D3D_OK, dev_CreateIndexBuffer(dev, sizeof both, 0, D3DFMT_INDEX32, D3DPOOL_MANAGED, &two));
  ib_SetData(two, 0, sizeof both, both, 0);
  dev_SetIndices(dev, two);
  EXPECT_EQ(D3D_OK, dev_DrawIndexedPrimitive(dev, D3DPT_TRIANGLELIST, 0, 0, 3, 0, 2));
  const std::uint32_t beyond[3] = {2, 1, 9};
  ib_SetData(two, 12, sizeof beyond, beyond, 0);
  EXPECT_EQ(D3D_OK, dev_DrawIndexedPrimitive(dev, D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1));
  EXPECT_EQ(D3DERR_INVALIDCALL, dev_DrawIndexedPrimitive(dev, D3DPT_TRIANGLELIST, 0, 0, 3, 3, 1));
  EXPECT_EQ(D3DERR_INVALIDCALL, dev_DrawIndexedPrimitive(dev, D3DPT_TRIANGLELIST, 0, 0, 3, 0, 2));
  const std::uint32_t within[3] = {2, 1, 0};
  ib_SetData(two, 12, sizeof within, within, 0);
  EXPECT_EQ(D3D_OK, dev_DrawIndexedPrimitive(dev, D3DPT_TRIANGLELIST, 0, 0, 3, 3, 1));
  EXPECT_EQ(D3D_OK, dev_DrawIndexedPrimitive(dev, D3DPT_TRIANGLELIST, 0, 0, 3, 0, 2));
  EXPECT_EQ(D3DERR_INVALIDCALL, dev_DrawIndexedPrimitive(dev, D3DPT_TRIANGLELIST, -1, 0, 3, 0, 2));
  dev_SetIndices(dev, ib);
  ib_Release(two);
  const std::uint16_t upIdx[3] = {0, 1, 5};
  EXPECT_EQ(D3DERR_INVALIDCALL, dev_DrawIndexedPrimitiveUp(dev, D3DPT_TRIANGLELIST, 0, 3, 1, upIdx,
                                                           D3DFMT_INDEX16, verts, sizeof(V)));
  dev_SetStreamSource(dev, 0, 0, 0, 0);
  dev_SetIndices(dev, 0);
  vb_Release(vb);
  ib_Release(ib);
}

TEST_F(Api, StatesStartAtTheirDefaultsAndAreKept) {
  struct Default {
    std::int32_t state;
    std::uint32_t value;
  };
  const Default defaults[] = {
      {D3DRS_ZENABLE, D3DZB_TRUE},      {D3DRS_ZFUNC, D3DCMP_LESSEQUAL}, {D3DRS_CULLMODE, D3DCULL_CCW},
      {D3DRS_ZWRITEENABLE, 1},          {D3DRS_SRCBLEND, D3DBLEND_ONE},  {D3DRS_DESTBLEND, D3DBLEND_ZERO},
      {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS}, {D3DRS_COLORWRITEENABLE, 0xF},   {D3DRS_BLENDFACTOR, 0xFFFFFFFFu},
      {D3DRS_STENCILMASK, 0xFFFFFFFFu}, {D3DRS_FILLMODE, D3DFILL_SOLID}, {D3DRS_LIGHTING, 1},
  };
  for (const Default& d : defaults) {
    std::uint32_t v = 0x99;
    ASSERT_EQ(D3D_OK, dev_GetRenderState(dev, d.state, &v));
    EXPECT_EQ(d.value, v) << d.state;
  }
  std::uint32_t v = 0;
  dev_GetSamplerState(dev, 0, D3DSAMP_ADDRESSU, &v);
  EXPECT_EQ(D3DTADDRESS_WRAP, v);
  dev_GetSamplerState(dev, D3DVERTEXTEXTURESAMPLER3, D3DSAMP_MINFILTER, &v);
  EXPECT_EQ(D3DTEXF_POINT, v);
  dev_GetSamplerState(dev, 5, D3DSAMP_MIPFILTER, &v);
  EXPECT_EQ(D3DTEXF_NONE, v);
  EXPECT_LT(dev_SetSamplerState(dev, 16, D3DSAMP_MINFILTER, 1), 0);
  EXPECT_LT(dev_SetSamplerState(dev, 261, D3DSAMP_MINFILTER, 1), 0);
  dev_SetSamplerState(dev, 258, D3DSAMP_MAXANISOTROPY, 4);
  dev_GetSamplerState(dev, 258, D3DSAMP_MAXANISOTROPY, &v);
  EXPECT_EQ(4u, v);
  dev_GetTextureStageState(dev, 0, 1, &v);
  EXPECT_EQ(4u, v);  // COLOROP MODULATE on stage 0
  dev_GetTextureStageState(dev, 3, 11, &v);
  EXPECT_EQ(3u, v);  // TEXCOORDINDEX is the stage
  dev_SetTextureStageState(dev, 2, 1, 7);
  dev_GetTextureStageState(dev, 2, 1, &v);
  EXPECT_EQ(7u, v);
}

TEST_F(Api, TransformsAreKeptAndMultipliedWithTheGivenMatrixFirst) {
  D3DMATRIX id{}, m{}, got{};
  for (int i = 0; i < 4; ++i) id.m[i][i] = 1;
  ASSERT_EQ(D3D_OK, dev_GetTransform(dev, D3DTS_WORLD, &got));
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(got.m[r][c], id.m[r][c]) << r << c;
  D3DMATRIX translate = id, scale = id;
  translate.m[3][0] = 5;
  scale.m[0][0] = 2;
  dev_SetTransform(dev, D3DTS_VIEW, &translate);
  dev_MultiplyTransform(dev, D3DTS_VIEW, &scale);  // scale first, then translate: x' = 2x + 5
  dev_GetTransform(dev, D3DTS_VIEW, &m);
  EXPECT_FLOAT_EQ(2.0f, m.m[0][0]);
  EXPECT_FLOAT_EQ(5.0f, m.m[3][0]);
  EXPECT_LT(dev_SetTransform(dev, 600, &id), 0);
  D3DMATERIAL9 mat{};
  EXPECT_EQ(D3D_OK, dev_SetMaterial(dev, &mat));
  D3DLIGHT9 light{};
  light.Type = 3;
  EXPECT_EQ(D3D_OK, dev_SetLight(dev, 0, &light));
  EXPECT_EQ(D3D_OK, dev_LightEnable(dev, 0, 1));
  EXPECT_EQ(D3D_OK, dev_LightEnable(dev, 9, 1));
  EXPECT_EQ(D3D_OK, dev_SetFVF(dev, D3DFVF_XYZ | D3DFVF_DIFFUSE));
}

TEST_F(Api, ResetKeepsTheHandlesAndRestoresTheDefaults) {
  dev_SetRenderState(dev, D3DRS_CULLMODE, D3DCULL_NONE);
  D3DPRESENT_PARAMETERS again{};
  again.Windowed = 1;
  again.EnableAutoDepthStencil = 1;
  again.AutoDepthStencilFormat = D3DFMT_D24S8;
  ASSERT_EQ(D3D_OK, dev_Reset(dev, &again));
  std::uint32_t v = 0;
  dev_GetRenderState(dev, D3DRS_CULLMODE, &v);
  EXPECT_EQ(D3DCULL_CCW, v);
  EXPECT_EQ(D3D_OK, dev_Clear(dev, D3DCLEAR_TARGET, 0xFF102030u, 1.0f, 0));
  auto p = ReadBack();
  EXPECT_EQ(0x102030u, At(p, 3, 3));
}

TEST(Multisampling, EnvironmentOverridesTheSampleCount) {
  struct Case {
    const char* env;
    std::int32_t requested, expected;
  };
  const Case cases[] = {{nullptr, 4, 4}, {"0", 4, 0}, {"2", 0, 2}};
  ASSERT_EQ(0, SDL_InitSubSystem(SDL_INIT_VIDEO));
  for (const Case& c : cases) {
    if (c.env)
      setenv("QUILLON_MSAA", c.env, 1);
    else
      unsetenv("QUILLON_MSAA");
    Handle d3d = d3d_Create(nullptr);
    SDL_Window* w = SDL_CreateWindow("msaa", 0, 0, 32, 32, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    D3DPRESENT_PARAMETERS pp{};
    pp.Windowed = 1;
    pp.MultiSampleType = c.requested;
    pp.EnableAutoDepthStencil = 1;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    Handle dev = 0, bb = 0, sys = 0;
    ASSERT_EQ(D3D_OK, d3d_CreateDevice(d3d, w, 0, &pp, &dev));
    dev_GetRenderTarget(dev, 0, &bb);
    D3DSURFACE_DESC desc{};
    surf_GetDesc(bb, &desc);
    EXPECT_EQ(c.expected, desc.MultiSampleType) << (c.env ? c.env : "unset");
    // A multisampled back buffer is resolved when read, and drawing with the plain shadow-size
    // target and the automatic depth buffer still works.
    dev_Clear(dev, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF00FF00u, 1.0f, 0);
    dev_CreateOffscreenPlainSurface(dev, 32, 32, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &sys);
    ASSERT_EQ(D3D_OK, dev_GetRenderTargetData(dev, bb, sys));
    std::uint32_t px = 0;
    surf_GetPixel(sys, 5, 5, 4, &px);
    EXPECT_EQ(0x00FF00u, px & 0xFFFFFFu);
    Handle rt = 0, rts = 0;
    ASSERT_EQ(D3D_OK,
              dev_CreateTexture(dev, 16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_R5G6B5, D3DPOOL_DEFAULT, &rt));
    tex_GetSurfaceLevel(rt, 0, &rts);
    ASSERT_EQ(D3D_OK, dev_SetRenderTarget(dev, 0, rts));
    EXPECT_EQ(D3D_OK, dev_Clear(dev, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFFFFFFu, 1.0f, 0));
    EXPECT_EQ(D3D_OK, dev_Present(dev));
    surf_Release(rts);
    tex_Release(rt);
    surf_Release(sys);
    surf_Release(bb);
    EXPECT_EQ(0u, dev_Release(dev));
    SDL_DestroyWindow(w);
    d3d_Release(d3d);
  }
  unsetenv("QUILLON_MSAA");
}

}  // namespace
}  // namespace d3dtest
