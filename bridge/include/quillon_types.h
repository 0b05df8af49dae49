// Types and constants that cross the boundary between Korvel and Quillon.
// Structures are laid out as the published Direct3D 9, D3DX 9 and DirectSound 8
// structures are on 64-bit Windows (natural alignment, pointer-sized handles).
#pragma once

#include <cstddef>
#include <cstdint>

namespace quillon_abi_check {}

// A handle is the address of one of Quillon's objects; 0 means none.
using Handle = std::uintptr_t;
using HRESULT_ = std::int32_t;

// ---------------------------------------------------------------- result codes
constexpr HRESULT_ D3D_OK = 0;
constexpr HRESULT_ S_OK_ = 0;
constexpr HRESULT_ S_FALSE_ = 1;
constexpr HRESULT_ D3DERR_INVALIDCALL = static_cast<HRESULT_>(0x8876086Cu);
constexpr HRESULT_ D3DERR_NOTAVAILABLE = static_cast<HRESULT_>(0x8876089Au);
constexpr HRESULT_ D3DERR_OUTOFVIDEOMEMORY = static_cast<HRESULT_>(0x8876017Cu);
constexpr HRESULT_ D3DERR_DEVICELOST = static_cast<HRESULT_>(0x88760868u);
constexpr HRESULT_ D3DERR_NOTFOUND = static_cast<HRESULT_>(0x88760866u);
constexpr HRESULT_ D3DERR_WASSTILLDRAWING = static_cast<HRESULT_>(0x8876021Cu);
constexpr HRESULT_ E_OUTOFMEMORY_ = static_cast<HRESULT_>(0x8007000Eu);
constexpr HRESULT_ E_FAIL_ = static_cast<HRESULT_>(0x80004005u);
constexpr HRESULT_ E_INVALIDARG_ = static_cast<HRESULT_>(0x80070057u);
constexpr HRESULT_ D3DXERR_INVALIDDATA = static_cast<HRESULT_>(0x88760B59u);
constexpr HRESULT_ DSERR_INVALIDPARAM = static_cast<HRESULT_>(0x80070057u);
constexpr HRESULT_ DSERR_CONTROLUNAVAIL = static_cast<HRESULT_>(0x8878001Eu);
constexpr HRESULT_ DSERR_INVALIDCALL = static_cast<HRESULT_>(0x88780032u);
constexpr HRESULT_ DSERR_NODRIVER = static_cast<HRESULT_>(0x88780078u);
constexpr HRESULT_ DSERR_OUTOFMEMORY = static_cast<HRESULT_>(0x8007000Eu);
constexpr HRESULT_ DSERR_BUFFERLOST = static_cast<HRESULT_>(0x88780096u);

// ---------------------------------------------------------------- math records
struct D3DXVECTOR2 {
  float x, y;
};
struct D3DXVECTOR3 {
  float x, y, z;
};
struct D3DXVECTOR4 {
  float x, y, z, w;
};
struct D3DXQUATERNION {
  float x, y, z, w;
};
struct D3DXPLANE {
  float a, b, c, d;
};
struct D3DXCOLOR {
  float r, g, b, a;
};
using D3DCOLORVALUE = D3DXCOLOR;
using D3DVECTOR = D3DXVECTOR3;
struct D3DXMATRIX {
  float m[4][4];
};  // row-major, row vectors: translation in m[3]
using D3DMATRIX = D3DXMATRIX;

struct D3DVIEWPORT9 {
  std::uint32_t X, Y, Width, Height;
  float MinZ, MaxZ;
};
static_assert(sizeof(D3DVIEWPORT9) == 24);

// ---------------------------------------------------------------- Direct3D records
struct RECT_ {
  std::int32_t left, top, right, bottom;
};
static_assert(sizeof(RECT_) == 16);

struct D3DBOX {
  std::uint32_t Left, Top, Right, Bottom, Front, Back;
};
static_assert(sizeof(D3DBOX) == 24);

struct D3DPRESENT_PARAMETERS {
  std::uint32_t BackBufferWidth;
  std::uint32_t BackBufferHeight;
  std::int32_t BackBufferFormat;
  std::uint32_t BackBufferCount;
  std::int32_t MultiSampleType;
  std::uint32_t MultiSampleQuality;
  std::int32_t SwapEffect;
  void* hDeviceWindow;
  std::int32_t Windowed;
  std::int32_t EnableAutoDepthStencil;
  std::int32_t AutoDepthStencilFormat;
  std::uint32_t Flags;
  std::uint32_t FullScreen_RefreshRateInHz;
  std::uint32_t PresentationInterval;
};
static_assert(sizeof(D3DPRESENT_PARAMETERS) == 64);
static_assert(offsetof(D3DPRESENT_PARAMETERS, hDeviceWindow) == 32);
static_assert(offsetof(D3DPRESENT_PARAMETERS, PresentationInterval) == 60);

struct D3DSURFACE_DESC {
  std::int32_t Format;
  std::int32_t Type;
  std::uint32_t Usage;
  std::int32_t Pool;
  std::int32_t MultiSampleType;
  std::uint32_t MultiSampleQuality;
  std::uint32_t Width;
  std::uint32_t Height;
};
static_assert(sizeof(D3DSURFACE_DESC) == 32);

struct D3DVOLUME_DESC {
  std::int32_t Format;
  std::int32_t Type;
  std::uint32_t Usage;
  std::int32_t Pool;
  std::uint32_t Width;
  std::uint32_t Height;
  std::uint32_t Depth;
};
static_assert(sizeof(D3DVOLUME_DESC) == 28);

struct D3DMATERIAL9 {
  D3DCOLORVALUE Diffuse, Ambient, Specular, Emissive;
  float Power;
};
static_assert(sizeof(D3DMATERIAL9) == 68);

struct D3DLIGHT9 {
  std::int32_t Type;
  D3DCOLORVALUE Diffuse, Specular, Ambient;
  D3DVECTOR Position, Direction;
  float Range, Falloff, Attenuation0, Attenuation1, Attenuation2, Theta, Phi;
};
static_assert(sizeof(D3DLIGHT9) == 104);

struct D3DVERTEXELEMENT9 {
  std::uint16_t Stream;
  std::uint16_t Offset;
  std::uint8_t Type;
  std::uint8_t Method;
  std::uint8_t Usage;
  std::uint8_t UsageIndex;
};
static_assert(sizeof(D3DVERTEXELEMENT9) == 8);

struct D3DVSHADERCAPS2_0 {
  std::uint32_t Caps;
  std::int32_t DynamicFlowControlDepth, NumTemps, StaticFlowControlDepth;
};
struct D3DPSHADERCAPS2_0 {
  std::uint32_t Caps;
  std::int32_t DynamicFlowControlDepth, NumTemps, StaticFlowControlDepth, NumInstructionSlots;
};

struct D3DCAPS9 {
  std::int32_t DeviceType;
  std::uint32_t AdapterOrdinal;
  std::uint32_t Caps, Caps2, Caps3, PresentationIntervals, CursorCaps, DevCaps;
  std::uint32_t PrimitiveMiscCaps, RasterCaps, ZCmpCaps, SrcBlendCaps, DestBlendCaps, AlphaCmpCaps;
  std::uint32_t ShadeCaps, TextureCaps, TextureFilterCaps, CubeTextureFilterCaps, VolumeTextureFilterCaps;
  std::uint32_t TextureAddressCaps, VolumeTextureAddressCaps, LineCaps;
  std::uint32_t MaxTextureWidth, MaxTextureHeight, MaxVolumeExtent, MaxTextureRepeat;
  std::uint32_t MaxTextureAspectRatio, MaxAnisotropy;
  float MaxVertexW, GuardBandLeft, GuardBandTop, GuardBandRight, GuardBandBottom, ExtentsAdjust;
  std::uint32_t StencilCaps, FVFCaps, TextureOpCaps, MaxTextureBlendStages, MaxSimultaneousTextures;
  std::uint32_t VertexProcessingCaps, MaxActiveLights, MaxUserClipPlanes, MaxVertexBlendMatrices;
  std::uint32_t MaxVertexBlendMatrixIndex;
  float MaxPointSize;
  std::uint32_t MaxPrimitiveCount, MaxVertexIndex, MaxStreams, MaxStreamStride;
  std::uint32_t VertexShaderVersion, MaxVertexShaderConst, PixelShaderVersion;
  float PixelShader1xMaxValue;
  std::uint32_t DevCaps2;
  float MaxNpatchTessellationLevel;
  std::uint32_t Reserved5;
  std::uint32_t MasterAdapterOrdinal, AdapterOrdinalInGroup, NumberOfAdaptersInGroup;
  std::uint32_t DeclTypes, NumSimultaneousRTs, StretchRectFilterCaps;
  D3DVSHADERCAPS2_0 VS20Caps;
  D3DPSHADERCAPS2_0 PS20Caps;
  std::uint32_t VertexTextureFilterCaps;
  std::uint32_t MaxVShaderInstructionsExecuted, MaxPShaderInstructionsExecuted;
  std::uint32_t MaxVertexShader30InstructionSlots, MaxPixelShader30InstructionSlots;
};
static_assert(sizeof(D3DCAPS9) == 304);
static_assert(offsetof(D3DCAPS9, VertexShaderVersion) == 196);
static_assert(offsetof(D3DCAPS9, VertexTextureFilterCaps) == 284);

struct D3DXIMAGE_INFO {
  std::uint32_t Width, Height, Depth, MipLevels;
  std::int32_t Format;
  std::int32_t ResourceType;
  std::int32_t ImageFileFormat;
};
static_assert(sizeof(D3DXIMAGE_INFO) == 28);

struct PALETTEENTRY_ {
  std::uint8_t peRed, peGreen, peBlue, peFlags;
};

// ---------------------------------------------------------------- DirectSound records
#pragma pack(push, 1)
struct WAVEFORMATEX_ {
  std::uint16_t wFormatTag;
  std::uint16_t nChannels;
  std::uint32_t nSamplesPerSec;
  std::uint32_t nAvgBytesPerSec;
  std::uint16_t nBlockAlign;
  std::uint16_t wBitsPerSample;
  std::uint16_t cbSize;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX_) == 18);

struct GUID_ {
  std::uint32_t Data1;
  std::uint16_t Data2, Data3;
  std::uint8_t Data4[8];
};

struct DSBUFFERDESC_ {
  std::uint32_t dwSize;
  std::uint32_t dwFlags;
  std::uint32_t dwBufferBytes;
  std::uint32_t dwReserved;
  WAVEFORMATEX_* lpwfxFormat;
  GUID_ guid3DAlgorithm;
};
static_assert(sizeof(DSBUFFERDESC_) == 40);

// ---------------------------------------------------------------- Direct3D constants
enum : std::int32_t {
  D3DFMT_UNKNOWN = 0,
  D3DFMT_R8G8B8 = 20,
  D3DFMT_A8R8G8B8 = 21,
  D3DFMT_X8R8G8B8 = 22,
  D3DFMT_R5G6B5 = 23,
  D3DFMT_X1R5G5B5 = 24,
  D3DFMT_A1R5G5B5 = 25,
  D3DFMT_A4R4G4B4 = 26,
  D3DFMT_A8 = 28,
  D3DFMT_A8B8G8R8 = 32,
  D3DFMT_X8B8G8R8 = 33,
  D3DFMT_A16B16G16R16 = 36,
  D3DFMT_L8 = 50,
  D3DFMT_A8L8 = 51,
  D3DFMT_D16 = 80,
  D3DFMT_D24S8 = 75,
  D3DFMT_D24X8 = 77,
  D3DFMT_D32 = 71,
  D3DFMT_INDEX16 = 101,
  D3DFMT_INDEX32 = 102,
  D3DFMT_R16F = 111,
  D3DFMT_A16B16G16R16F = 113,
  D3DFMT_R32F = 114,
  D3DFMT_A32B32G32R32F = 116,
  D3DFMT_DXT1 = 0x31545844,
  D3DFMT_DXT3 = 0x33545844,
  D3DFMT_DXT5 = 0x35545844,
};

enum : std::int32_t { D3DPOOL_DEFAULT = 0, D3DPOOL_MANAGED = 1, D3DPOOL_SYSTEMMEM = 2, D3DPOOL_SCRATCH = 3 };
enum : std::int32_t {
  D3DRTYPE_SURFACE = 1,
  D3DRTYPE_VOLUME = 2,
  D3DRTYPE_TEXTURE = 3,
  D3DRTYPE_VOLUMETEXTURE = 4,
  D3DRTYPE_CUBETEXTURE = 5,
  D3DRTYPE_VERTEXBUFFER = 6,
  D3DRTYPE_INDEXBUFFER = 7
};
enum : std::uint32_t {
  D3DUSAGE_RENDERTARGET = 0x1,
  D3DUSAGE_DEPTHSTENCIL = 0x2,
  D3DUSAGE_WRITEONLY = 0x8,
  D3DUSAGE_DYNAMIC = 0x200,
  D3DUSAGE_AUTOGENMIPMAP = 0x400
};
enum : std::int32_t { D3DDEVTYPE_HAL = 1, D3DDEVTYPE_REF = 2, D3DDEVTYPE_SW = 3 };
enum : std::uint32_t {
  D3DCREATE_FPU_PRESERVE = 0x2,
  D3DCREATE_MULTITHREADED = 0x4,
  D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20,
  D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x40,
  D3DCREATE_MIXED_VERTEXPROCESSING = 0x80
};
enum : std::uint32_t { D3DCLEAR_TARGET = 1, D3DCLEAR_ZBUFFER = 2, D3DCLEAR_STENCIL = 4 };
enum : std::int32_t { D3DSWAPEFFECT_DISCARD = 1, D3DSWAPEFFECT_FLIP = 2, D3DSWAPEFFECT_COPY = 3 };
enum : std::uint32_t {
  D3DPRESENT_INTERVAL_DEFAULT = 0,
  D3DPRESENT_INTERVAL_ONE = 1,
  D3DPRESENT_INTERVAL_IMMEDIATE = 0x80000000u
};
enum : std::int32_t { D3DMULTISAMPLE_NONE = 0, D3DMULTISAMPLE_4_SAMPLES = 4 };
constexpr std::uint32_t D3DPTFILTERCAPS_MAGFPOINT = 0x01000000u;
constexpr std::uint32_t D3DPTFILTERCAPS_MAGFLINEAR = 0x02000000u;
constexpr std::uint32_t D3DPTFILTERCAPS_MINFPOINT = 0x00000100u;
constexpr std::uint32_t D3DPTFILTERCAPS_MINFLINEAR = 0x00000200u;
constexpr std::uint32_t D3DPTFILTERCAPS_MINFANISOTROPIC = 0x00000400u;
constexpr std::uint32_t D3DPTFILTERCAPS_MIPFPOINT = 0x00010000u;
constexpr std::uint32_t D3DPTFILTERCAPS_MIPFLINEAR = 0x00020000u;

enum : std::int32_t {
  D3DPT_POINTLIST = 1,
  D3DPT_LINELIST = 2,
  D3DPT_LINESTRIP = 3,
  D3DPT_TRIANGLELIST = 4,
  D3DPT_TRIANGLESTRIP = 5,
  D3DPT_TRIANGLEFAN = 6
};

// Render states used by the program and supported by the device.
enum : std::int32_t {
  D3DRS_ZENABLE = 7,
  D3DRS_FILLMODE = 8,
  D3DRS_SHADEMODE = 9,
  D3DRS_ZWRITEENABLE = 14,
  D3DRS_ALPHATESTENABLE = 15,
  D3DRS_SRCBLEND = 19,
  D3DRS_DESTBLEND = 20,
  D3DRS_CULLMODE = 22,
  D3DRS_ZFUNC = 23,
  D3DRS_ALPHAREF = 24,
  D3DRS_ALPHAFUNC = 25,
  D3DRS_DITHERENABLE = 26,
  D3DRS_ALPHABLENDENABLE = 27,
  D3DRS_FOGENABLE = 28,
  D3DRS_STENCILENABLE = 52,
  D3DRS_STENCILFAIL = 53,
  D3DRS_STENCILZFAIL = 54,
  D3DRS_STENCILPASS = 55,
  D3DRS_STENCILFUNC = 56,
  D3DRS_STENCILREF = 57,
  D3DRS_STENCILMASK = 58,
  D3DRS_STENCILWRITEMASK = 59,
  D3DRS_TEXTUREFACTOR = 60,
  D3DRS_CLIPPING = 136,
  D3DRS_LIGHTING = 137,
  D3DRS_CLIPPLANEENABLE = 152,
  D3DRS_MULTISAMPLEANTIALIAS = 161,
  D3DRS_MULTISAMPLEMASK = 162,
  D3DRS_COLORWRITEENABLE = 168,
  D3DRS_BLENDOP = 171,
  D3DRS_SCISSORTESTENABLE = 174,
  D3DRS_SLOPESCALEDEPTHBIAS = 175,
  D3DRS_TWOSIDEDSTENCILMODE = 185,
  D3DRS_CCW_STENCILFAIL = 186,
  D3DRS_CCW_STENCILZFAIL = 187,
  D3DRS_CCW_STENCILPASS = 188,
  D3DRS_CCW_STENCILFUNC = 189,
  D3DRS_COLORWRITEENABLE1 = 190,
  D3DRS_COLORWRITEENABLE2 = 191,
  D3DRS_COLORWRITEENABLE3 = 192,
  D3DRS_BLENDFACTOR = 193,
  D3DRS_SRGBWRITEENABLE = 194,
  D3DRS_DEPTHBIAS = 195,
  D3DRS_SEPARATEALPHABLENDENABLE = 206,
  D3DRS_SRCBLENDALPHA = 207,
  D3DRS_DESTBLENDALPHA = 208,
  D3DRS_BLENDOPALPHA = 209
};
enum : std::uint32_t { D3DZB_FALSE = 0, D3DZB_TRUE = 1 };
enum : std::uint32_t { D3DFILL_POINT = 1, D3DFILL_WIREFRAME = 2, D3DFILL_SOLID = 3 };
enum : std::uint32_t { D3DSHADE_FLAT = 1, D3DSHADE_GOURAUD = 2, D3DSHADE_PHONG = 3 };
enum : std::uint32_t { D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3 };
enum : std::uint32_t {
  D3DCMP_NEVER = 1,
  D3DCMP_LESS = 2,
  D3DCMP_EQUAL = 3,
  D3DCMP_LESSEQUAL = 4,
  D3DCMP_GREATER = 5,
  D3DCMP_NOTEQUAL = 6,
  D3DCMP_GREATEREQUAL = 7,
  D3DCMP_ALWAYS = 8
};
enum : std::uint32_t {
  D3DBLEND_ZERO = 1,
  D3DBLEND_ONE = 2,
  D3DBLEND_SRCCOLOR = 3,
  D3DBLEND_INVSRCCOLOR = 4,
  D3DBLEND_SRCALPHA = 5,
  D3DBLEND_INVSRCALPHA = 6,
  D3DBLEND_DESTALPHA = 7,
  D3DBLEND_INVDESTALPHA = 8,
  D3DBLEND_DESTCOLOR = 9,
  D3DBLEND_INVDESTCOLOR = 10,
  D3DBLEND_SRCALPHASAT = 11,
  D3DBLEND_BOTHSRCALPHA = 12,
  D3DBLEND_BOTHINVSRCALPHA = 13,
  D3DBLEND_BLENDFACTOR = 14,
  D3DBLEND_INVBLENDFACTOR = 15
};
enum : std::uint32_t {
  D3DBLENDOP_ADD = 1,
  D3DBLENDOP_SUBTRACT = 2,
  D3DBLENDOP_REVSUBTRACT = 3,
  D3DBLENDOP_MIN = 4,
  D3DBLENDOP_MAX = 5
};
enum : std::uint32_t {
  D3DSTENCILOP_KEEP = 1,
  D3DSTENCILOP_ZERO = 2,
  D3DSTENCILOP_REPLACE = 3,
  D3DSTENCILOP_INCRSAT = 4,
  D3DSTENCILOP_DECRSAT = 5,
  D3DSTENCILOP_INVERT = 6,
  D3DSTENCILOP_INCR = 7,
  D3DSTENCILOP_DECR = 8
};

// Sampler states.
enum : std::int32_t {
  D3DSAMP_ADDRESSU = 1,
  D3DSAMP_ADDRESSV = 2,
  D3DSAMP_ADDRESSW = 3,
  D3DSAMP_BORDERCOLOR = 4,
  D3DSAMP_MAGFILTER = 5,
  D3DSAMP_MINFILTER = 6,
  D3DSAMP_MIPFILTER = 7,
  D3DSAMP_MIPMAPLODBIAS = 8,
  D3DSAMP_MAXMIPLEVEL = 9,
  D3DSAMP_MAXANISOTROPY = 10,
  D3DSAMP_SRGBTEXTURE = 11
};
enum : std::uint32_t {
  D3DTADDRESS_WRAP = 1,
  D3DTADDRESS_MIRROR = 2,
  D3DTADDRESS_CLAMP = 3,
  D3DTADDRESS_BORDER = 4,
  D3DTADDRESS_MIRRORONCE = 5
};
enum : std::uint32_t { D3DTEXF_NONE = 0, D3DTEXF_POINT = 1, D3DTEXF_LINEAR = 2, D3DTEXF_ANISOTROPIC = 3 };
constexpr std::uint32_t D3DDMAPSAMPLER = 256;
constexpr std::uint32_t D3DVERTEXTEXTURESAMPLER0 = 257;
constexpr std::uint32_t D3DVERTEXTEXTURESAMPLER1 = 258;
constexpr std::uint32_t D3DVERTEXTEXTURESAMPLER2 = 259;
constexpr std::uint32_t D3DVERTEXTEXTURESAMPLER3 = 260;

// Vertex declarations.
enum : std::uint8_t {
  D3DDECLTYPE_FLOAT1 = 0,
  D3DDECLTYPE_FLOAT2 = 1,
  D3DDECLTYPE_FLOAT3 = 2,
  D3DDECLTYPE_FLOAT4 = 3,
  D3DDECLTYPE_D3DCOLOR = 4,
  D3DDECLTYPE_UBYTE4 = 5,
  D3DDECLTYPE_SHORT2 = 6,
  D3DDECLTYPE_SHORT4 = 7,
  D3DDECLTYPE_UBYTE4N = 8,
  D3DDECLTYPE_SHORT2N = 9,
  D3DDECLTYPE_SHORT4N = 10,
  D3DDECLTYPE_USHORT2N = 11,
  D3DDECLTYPE_USHORT4N = 12,
  D3DDECLTYPE_UDEC3 = 13,
  D3DDECLTYPE_DEC3N = 14,
  D3DDECLTYPE_FLOAT16_2 = 15,
  D3DDECLTYPE_FLOAT16_4 = 16,
  D3DDECLTYPE_UNUSED = 17
};
enum : std::uint8_t { D3DDECLMETHOD_DEFAULT = 0 };
enum : std::uint8_t {
  D3DDECLUSAGE_POSITION = 0,
  D3DDECLUSAGE_BLENDWEIGHT = 1,
  D3DDECLUSAGE_BLENDINDICES = 2,
  D3DDECLUSAGE_NORMAL = 3,
  D3DDECLUSAGE_PSIZE = 4,
  D3DDECLUSAGE_TEXCOORD = 5,
  D3DDECLUSAGE_TANGENT = 6,
  D3DDECLUSAGE_BINORMAL = 7,
  D3DDECLUSAGE_TESSFACTOR = 8,
  D3DDECLUSAGE_POSITIONT = 9,
  D3DDECLUSAGE_COLOR = 10,
  D3DDECLUSAGE_FOG = 11,
  D3DDECLUSAGE_DEPTH = 12,
  D3DDECLUSAGE_SAMPLE = 13
};

// Flexible vertex format bits (kept as state only; drawing always uses declarations).
enum : std::uint32_t {
  D3DFVF_XYZ = 0x002,
  D3DFVF_XYZRHW = 0x004,
  D3DFVF_XYZW = 0x4002,
  D3DFVF_NORMAL = 0x010,
  D3DFVF_DIFFUSE = 0x040,
  D3DFVF_SPECULAR = 0x080,
  D3DFVF_TEX1 = 0x100
};

enum : std::uint32_t { D3DLOCK_READONLY = 0x10, D3DLOCK_DISCARD = 0x2000, D3DLOCK_NOOVERWRITE = 0x1000 };

// Transform states.
enum : std::int32_t { D3DTS_VIEW = 2, D3DTS_PROJECTION = 3, D3DTS_TEXTURE0 = 16, D3DTS_WORLD = 256 };

// ---------------------------------------------------------------- D3DX constants
constexpr std::uint32_t D3DX_DEFAULT = 0xFFFFFFFFu;
constexpr std::uint32_t D3DX_DEFAULT_NONPOW2 = 0xFFFFFFFEu;
constexpr std::uint32_t D3DX_FROM_FILE = 0xFFFFFFFDu;
constexpr std::int32_t D3DFMT_FROM_FILE = static_cast<std::int32_t>(0xFFFFFFFDu);
enum : std::uint32_t {
  D3DX_FILTER_NONE = 1,
  D3DX_FILTER_POINT = 2,
  D3DX_FILTER_LINEAR = 3,
  D3DX_FILTER_TRIANGLE = 4,
  D3DX_FILTER_BOX = 5,
  D3DX_FILTER_MIRROR_U = 0x10000,
  D3DX_FILTER_MIRROR_V = 0x20000,
  D3DX_FILTER_MIRROR_W = 0x40000,
  D3DX_FILTER_DITHER = 0x80000,
  D3DX_FILTER_SRGB_IN = 0x200000,
  D3DX_FILTER_SRGB_OUT = 0x400000
};
enum : std::int32_t {
  D3DXIFF_BMP = 0,
  D3DXIFF_JPG = 1,
  D3DXIFF_TGA = 2,
  D3DXIFF_PNG = 3,
  D3DXIFF_DDS = 4,
  D3DXIFF_PPM = 5,
  D3DXIFF_DIB = 6,
  D3DXIFF_HDR = 7,
  D3DXIFF_PFM = 8
};

// ---------------------------------------------------------------- DirectSound constants
enum : std::uint32_t { DSSCL_NORMAL = 1, DSSCL_PRIORITY = 2, DSSCL_EXCLUSIVE = 3, DSSCL_WRITEPRIMARY = 4 };
enum : std::uint32_t {
  DSBCAPS_PRIMARYBUFFER = 0x1,
  DSBCAPS_STATIC = 0x2,
  DSBCAPS_LOCHARDWARE = 0x4,
  DSBCAPS_LOCSOFTWARE = 0x8,
  DSBCAPS_CTRL3D = 0x10,
  DSBCAPS_CTRLFREQUENCY = 0x20,
  DSBCAPS_CTRLPAN = 0x40,
  DSBCAPS_CTRLVOLUME = 0x80,
  DSBCAPS_CTRLPOSITIONNOTIFY = 0x100,
  DSBCAPS_GLOBALFOCUS = 0x8000,
  DSBCAPS_GETCURRENTPOSITION2 = 0x10000
};
enum : std::uint32_t { DSBPLAY_LOOPING = 1 };
constexpr std::int32_t DSBVOLUME_MIN = -10000;
constexpr std::int32_t DSBVOLUME_MAX = 0;
constexpr std::int32_t DSBPAN_LEFT = -10000;
constexpr std::int32_t DSBPAN_RIGHT = 10000;
constexpr std::uint32_t DSBFREQUENCY_ORIGINAL = 0;
constexpr std::uint32_t DSBFREQUENCY_MIN = 100;
constexpr std::uint32_t DSBFREQUENCY_MAX = 200000;
