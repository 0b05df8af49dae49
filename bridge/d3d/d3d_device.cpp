#include "d3d/d3d_device.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace quillon::d3d {

namespace {

Device* g_current = nullptr;

std::uint32_t FloatBits(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}
// Bit-exact: a setter that writes the same bits changes nothing.
bool SameBits(const float* a, const float* b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (FloatBits(a[i]) != FloatBits(b[i])) return false;
  return true;
}

// Offsets into buffer objects travel as pointers in OpenGL.
const void* BufferOffset(std::uintptr_t offset) {
  return reinterpret_cast<const void*>(offset);  // NOLINT(performance-no-int-to-ptr)
}

Object* HandleObject(Handle h) {
  return reinterpret_cast<Object*>(h);  // NOLINT(performance-no-int-to-ptr)
}

float BitsFloat(std::uint32_t u) {
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

void ArgbToFloats(std::uint32_t c, float out[4]) {
  out[0] = static_cast<float>((c >> 16) & 0xFF) / 255.0f;
  out[1] = static_cast<float>((c >> 8) & 0xFF) / 255.0f;
  out[2] = static_cast<float>(c & 0xFF) / 255.0f;
  out[3] = static_cast<float>((c >> 24) & 0xFF) / 255.0f;
}

D3DMATRIX Identity() {
  D3DMATRIX m{};
  for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
  return m;
}

int SamplerSlot(std::uint32_t sampler) {
  if (sampler < kPixelSamplers) return static_cast<int>(sampler);
  if (sampler >= D3DVERTEXTEXTURESAMPLER0 && sampler <= D3DVERTEXTEXTURESAMPLER3)
    return kPixelSamplers + static_cast<int>(sampler - D3DVERTEXTEXTURESAMPLER0);
  return -1;
}

GLenum CompareFunc(std::uint32_t f) {
  switch (f) {
    case D3DCMP_NEVER:
      return GL_NEVER;
    case D3DCMP_LESS:
      return GL_LESS;
    case D3DCMP_EQUAL:
      return GL_EQUAL;
    case D3DCMP_LESSEQUAL:
      return GL_LEQUAL;
    case D3DCMP_GREATER:
      return GL_GREATER;
    case D3DCMP_NOTEQUAL:
      return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL:
      return GL_GEQUAL;
    default:
      return GL_ALWAYS;
  }
}

GLenum BlendFactor(std::uint32_t b) {
  switch (b) {
    case D3DBLEND_ZERO:
      return GL_ZERO;
    case D3DBLEND_ONE:
      return GL_ONE;
    case D3DBLEND_SRCCOLOR:
      return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR:
      return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA:
      return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA:
      return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA:
      return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA:
      return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR:
      return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR:
      return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT:
      return GL_SRC_ALPHA_SATURATE;
    case D3DBLEND_BLENDFACTOR:
      return GL_CONSTANT_COLOR;
    case D3DBLEND_INVBLENDFACTOR:
      return GL_ONE_MINUS_CONSTANT_COLOR;
    default:
      return GL_ONE;
  }
}

// BOTHSRCALPHA and BOTHINVSRCALPHA set the destination factor too.
void BlendPair(std::uint32_t src, std::uint32_t dst, GLenum* s, GLenum* d) {
  if (src == D3DBLEND_BOTHSRCALPHA) {
    *s = GL_SRC_ALPHA;
    *d = GL_ONE_MINUS_SRC_ALPHA;
  } else if (src == D3DBLEND_BOTHINVSRCALPHA) {
    *s = GL_ONE_MINUS_SRC_ALPHA;
    *d = GL_SRC_ALPHA;
  } else {
    *s = BlendFactor(src);
    *d = BlendFactor(dst);
  }
}

GLenum BlendEquation(std::uint32_t op) {
  switch (op) {
    case D3DBLENDOP_SUBTRACT:
      return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT:
      return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN:
      return GL_MIN;
    case D3DBLENDOP_MAX:
      return GL_MAX;
    default:
      return GL_FUNC_ADD;
  }
}

GLenum StencilOp(std::uint32_t op) {
  switch (op) {
    case D3DSTENCILOP_ZERO:
      return GL_ZERO;
    case D3DSTENCILOP_REPLACE:
      return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT:
      return GL_INCR;
    case D3DSTENCILOP_DECRSAT:
      return GL_DECR;
    case D3DSTENCILOP_INVERT:
      return GL_INVERT;
    case D3DSTENCILOP_INCR:
      return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR:
      return GL_DECR_WRAP;
    default:
      return GL_KEEP;
  }
}

GLint AddressMode(std::uint32_t a) {
  switch (a) {
    case D3DTADDRESS_MIRROR:
      return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP:
      return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER:
      return GL_CLAMP_TO_BORDER;
    case D3DTADDRESS_MIRRORONCE:
      return GL_MIRROR_CLAMP_TO_EDGE;
    default:
      return GL_REPEAT;
  }
}

bool PrimitiveMode(std::int32_t type, std::uint32_t count, GLenum* mode, std::uint32_t* vertices) {
  std::uint64_t n = 0;
  switch (type) {
    case D3DPT_POINTLIST:
      *mode = GL_POINTS;
      n = count;
      break;
    case D3DPT_LINELIST:
      *mode = GL_LINES;
      n = 2ull * count;
      break;
    case D3DPT_LINESTRIP:
      *mode = GL_LINE_STRIP;
      n = count + 1ull;
      break;
    case D3DPT_TRIANGLELIST:
      *mode = GL_TRIANGLES;
      n = 3ull * count;
      break;
    case D3DPT_TRIANGLESTRIP:
      *mode = GL_TRIANGLE_STRIP;
      n = count + 2ull;
      break;
    case D3DPT_TRIANGLEFAN:
      *mode = GL_TRIANGLE_FAN;
      n = count + 2ull;
      break;
    default:
      return false;
  }
  if (n > 0x7FFFFFFFull) return false;
  *vertices = static_cast<std::uint32_t>(n);
  return true;
}

struct AttribFormat {
  GLint size;
  GLenum type;
  GLboolean normalized;
  std::uint32_t bytes;
};

bool ElementFormat(std::uint8_t type, AttribFormat* f) {
  static const AttribFormat table[] = {
      {1, GL_FLOAT, GL_FALSE, 4},
      {2, GL_FLOAT, GL_FALSE, 8},
      {3, GL_FLOAT, GL_FALSE, 12},
      {4, GL_FLOAT, GL_FALSE, 16},
      {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 4},           // D3DCOLOR: B, G, R, A bytes
      {4, GL_UNSIGNED_BYTE, GL_FALSE, 4},                // UBYTE4
      {2, GL_SHORT, GL_FALSE, 4},                        // SHORT2
      {4, GL_SHORT, GL_FALSE, 8},                        // SHORT4
      {4, GL_UNSIGNED_BYTE, GL_TRUE, 4},                 // UBYTE4N
      {2, GL_SHORT, GL_TRUE, 4},                         // SHORT2N
      {4, GL_SHORT, GL_TRUE, 8},                         // SHORT4N
      {2, GL_UNSIGNED_SHORT, GL_TRUE, 4},                // USHORT2N
      {4, GL_UNSIGNED_SHORT, GL_TRUE, 8},                // USHORT4N
      {4, GL_UNSIGNED_INT_2_10_10_10_REV, GL_FALSE, 4},  // UDEC3
      {4, GL_INT_2_10_10_10_REV, GL_TRUE, 4},            // DEC3N
      {2, GL_HALF_FLOAT, GL_FALSE, 4},                   // FLOAT16_2
      {4, GL_HALF_FLOAT, GL_FALSE, 8},                   // FLOAT16_4
  };
  if (type > D3DDECLTYPE_FLOAT16_4) return false;
  *f = table[type];
  return true;
}

int EnvInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  if (!v || !*v) return fallback;
  char* end = nullptr;
  long n = std::strtol(v, &end, 10);
  if (end == v || n < 0 || n > 64) return fallback;
  return static_cast<int>(n);
}

}  // namespace

Device* Device::Current() { return g_current; }

Device::Device(Root* root, SDL_Window* window, SDL_GLContext context, const ProbeResult& probe)
    : Object(Kind::Device), root_(root), window_(window), context_(context), probe_(probe) {
  transforms_.assign(kTransforms, Identity());
}

Device::~Device() {
  MakeCurrent();
  if (vao_) glDeleteVertexArrays(1, &vao_);
  GLuint fbos[3] = {drawFbo_, readFbo_, resolveFbo_};
  glDeleteFramebuffers(3, fbos);
  glDeleteSamplers(kSamplerSlots, samplers_);
  GLuint buffers[2] = {upVertices_, upIndices_};
  glDeleteBuffers(2, buffers);
  SDL_GL_MakeCurrent(window_, nullptr);
  SDL_GL_DeleteContext(context_);
  if (g_current == this) g_current = nullptr;
}

void Device::MakeCurrent() {
  if (g_current == this && SDL_GL_GetCurrentContext() == context_) return;
  SDL_GL_MakeCurrent(window_, context_);
  g_current = this;
}

std::uint32_t Device::Release() {
  if (refs_ == 0) return 0;
  if (--refs_ > 0) return refs_;
  ++binds_;  // stay alive while the bound objects let go
  Shutdown();
  Unbind();
  return 0;
}

void Device::Shutdown() {
  MakeCurrent();
  for (auto& [key, p] : programs_)
    if (p.name) glDeleteProgram(p.name);
  programs_.clear();
  program_ = nullptr;
  currentProgram_ = 0;
  glUseProgram(0);
  for (auto*& t : targets_) {
    if (t) t->Unbind();
    t = nullptr;
  }
  if (depth_) depth_->Unbind();
  depth_ = nullptr;
  for (auto*& t : textures_) {
    if (t) t->Unbind();
    t = nullptr;
  }
  for (Stream& s : streams_) {
    if (s.buffer) s.buffer->Unbind();
    s = {};
  }
  if (indices_) indices_->Unbind();
  indices_ = nullptr;
  if (declaration_) declaration_->Unbind();
  declaration_ = nullptr;
  if (vs_) vs_->Unbind();
  if (ps_) ps_->Unbind();
  vs_ = ps_ = nullptr;
  if (backBuffer_) backBuffer_->Unbind();
  if (autoDepth_) autoDepth_->Unbind();
  backBuffer_ = autoDepth_ = nullptr;
}

HRESULT_ Device::Initialize(D3DPRESENT_PARAMETERS* pp) {
  MakeCurrent();
  if (epoxy_gl_version() < 33) return D3DERR_NOTAVAILABLE;
  clipControl_ = epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control");
  if (clipControl_) glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
  anisotropyExt_ = epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
                   epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic");
  s3tc_ = epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
  {
    // A software renderer filters anisotropically per pixel at many times the cost of a trilinear
    // read; there the samplers stay trilinear unless QUILLON_ANISOTROPY asks for more.
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const bool software = renderer && (std::strstr(renderer, "llvmpipe") || std::strstr(renderer, "softpipe") ||
                                       std::strstr(renderer, "swrast"));
    anisotropyCap_ = static_cast<std::uint32_t>(EnvInt("QUILLON_ANISOTROPY", software ? 1 : 16));
    if (anisotropyCap_ < 1) anisotropyCap_ = 1;
    splitLargeDraws_ = EnvInt("QUILLON_SPLIT_DRAWS", software ? 1 : 0) != 0;
  }
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples_);
  glGenVertexArrays(1, &vao_);
  glBindVertexArray(vao_);
  glGenFramebuffers(1, &drawFbo_);
  glGenFramebuffers(1, &readFbo_);
  glGenFramebuffers(1, &resolveFbo_);
  glGenSamplers(kSamplerSlots, samplers_);
  for (int i = 0; i < kSamplerSlots; ++i) glBindSampler(static_cast<GLuint>(i), samplers_[i]);
  upVertexCapacity_ = 4u << 20;
  upIndexCapacity_ = 1u << 20;
  glGenBuffers(1, &upVertices_);
  glBindBuffer(GL_ARRAY_BUFFER, upVertices_);
  arrayBound_ = upVertices_;
  glBufferData(GL_ARRAY_BUFFER, upVertexCapacity_, nullptr, GL_STREAM_DRAW);
  glGenBuffers(1, &upIndices_);
  glBindBuffer(GL_COPY_WRITE_BUFFER, upIndices_);
  glBufferData(GL_COPY_WRITE_BUFFER, upIndexCapacity_, nullptr, GL_STREAM_DRAW);
  glEnable(GL_PROGRAM_POINT_SIZE);
  glFrontFace(GL_CCW);  // the y flip of the vertex programs makes Direct3D's clockwise OpenGL's front
  // Direct3D's flat shading takes a triangle's colours from its first vertex.
  glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
  glDisable(GL_DITHER);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (!CreateImplicitSurfaces(*pp)) return D3DERR_INVALIDCALL;
  pp_ = *pp;
  ResetStates();
  ApplySwapInterval();
  if (glGetError() == GL_OUT_OF_MEMORY) return D3DERR_OUTOFVIDEOMEMORY;
  return D3D_OK;
}

bool Device::CreateImplicitSurfaces(const D3DPRESENT_PARAMETERS& in) {
  D3DPRESENT_PARAMETERS& pp = const_cast<D3DPRESENT_PARAMETERS&>(in);
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  if (w <= 0 || h <= 0) SDL_GetWindowSize(window_, &w, &h);
  if (pp.BackBufferWidth == 0) pp.BackBufferWidth = static_cast<std::uint32_t>(std::max(w, 1));
  if (pp.BackBufferHeight == 0) pp.BackBufferHeight = static_cast<std::uint32_t>(std::max(h, 1));
  if (pp.BackBufferFormat == D3DFMT_UNKNOWN) pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  if (pp.BackBufferCount == 0) pp.BackBufferCount = 1;
  const FormatInfo* color = FindFormat(pp.BackBufferFormat);
  if (!color || !color->colorRenderable || color->compressed) return false;
  const GLint maxTex = static_cast<GLint>(probe_.caps.MaxTextureWidth);
  if (pp.BackBufferWidth > static_cast<std::uint32_t>(maxTex) ||
      pp.BackBufferHeight > static_cast<std::uint32_t>(maxTex))
    return false;
  int samples = pp.MultiSampleType >= 2 && pp.MultiSampleType <= 16    ? pp.MultiSampleType
                : pp.MultiSampleType == 1 && pp.MultiSampleQuality > 0 ? 4
                                                                       : 0;
  samples = EnvInt("QUILLON_MSAA", samples);
  if (samples < 2) samples = 0;
  if (samples > maxSamples_) samples = maxSamples_ >= 2 ? maxSamples_ : 0;
  samples_ = static_cast<std::uint32_t>(samples);
  const std::uint32_t interval = pp.PresentationInterval;
  swapInterval_ = interval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0
                  : interval == 2                           ? 2
                  : interval == 4                           ? 3
                  : interval == 8                           ? 4
                                                            : 1;
  swapInterval_ = EnvInt("QUILLON_VSYNC", swapInterval_);

  if (backBuffer_) {
    if (!backBuffer_->AllocateRenderbuffer(pp.BackBufferWidth, pp.BackBufferHeight, samples_)) return false;
  } else {
    backBuffer_ = new (std::nothrow) Surface(this, color, pp.BackBufferWidth, pp.BackBufferHeight,
                                             D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, samples_);
    if (!backBuffer_) return false;
    backBuffer_->MakeInternal();
  }
  if (samples_ > 1) backBuffer_->SingleSampleTwin();
  if (autoDepth_) {
    autoDepth_->Unbind();
    autoDepth_ = nullptr;
  }
  if (pp.EnableAutoDepthStencil) {
    const FormatInfo* depth = FindFormat(pp.AutoDepthStencilFormat);
    if (!depth || !depth->depth) return false;
    autoDepth_ = new (std::nothrow) Surface(this, depth, pp.BackBufferWidth, pp.BackBufferHeight,
                                            D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, samples_);
    if (!autoDepth_) return false;
    autoDepth_->MakeInternal();
  }
  colorAttached_[0] = {};
  depthAttached_ = {};
  presentAttached_ = 0;
  return true;
}

void Device::ApplySwapInterval() {
  if (SDL_GL_SetSwapInterval(swapInterval_) != 0 && swapInterval_ > 1) SDL_GL_SetSwapInterval(1);
}

void Device::ResetStates() {
  rs_.fill(0);
  auto set = [&](int s, std::uint32_t v) { rs_[static_cast<std::size_t>(s)] = v; };
  set(D3DRS_ZENABLE, pp_.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE);
  set(D3DRS_FILLMODE, D3DFILL_SOLID);
  set(D3DRS_SHADEMODE, 2);
  set(D3DRS_ZWRITEENABLE, 1);
  set(16, 1);  // LASTPIXEL
  set(D3DRS_SRCBLEND, D3DBLEND_ONE);
  set(D3DRS_DESTBLEND, D3DBLEND_ZERO);
  set(D3DRS_CULLMODE, D3DCULL_CCW);
  set(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  set(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS);
  set(37, FloatBits(1.0f));  // FOGEND
  set(38, FloatBits(1.0f));  // FOGDENSITY
  set(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
  set(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
  set(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
  set(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
  set(D3DRS_STENCILMASK, 0xFFFFFFFFu);
  set(D3DRS_STENCILWRITEMASK, 0xFFFFFFFFu);
  set(D3DRS_TEXTUREFACTOR, 0xFFFFFFFFu);
  set(D3DRS_CLIPPING, 1);
  set(D3DRS_LIGHTING, 1);
  set(141, 1);                // COLORVERTEX
  set(142, 1);                // LOCALVIEWER
  set(145, 1);                // DIFFUSEMATERIALSOURCE = COLOR1
  set(146, 2);                // SPECULARMATERIALSOURCE = COLOR2
  set(154, FloatBits(1.0f));  // POINTSIZE
  set(155, FloatBits(1.0f));  // POINTSIZE_MIN
  set(158, FloatBits(1.0f));  // POINTSCALE_A
  set(D3DRS_MULTISAMPLEANTIALIAS, 1);
  set(D3DRS_MULTISAMPLEMASK, 0xFFFFFFFFu);
  set(166, FloatBits(probe_.caps.MaxPointSize > 0 ? probe_.caps.MaxPointSize : 64.0f));  // POINTSIZE_MAX
  set(D3DRS_COLORWRITEENABLE, 0xF);
  set(D3DRS_BLENDOP, D3DBLENDOP_ADD);
  set(172, 3);                // POSITIONDEGREE = CUBIC
  set(173, 1);                // NORMALDEGREE = LINEAR
  set(178, FloatBits(1.0f));  // MINTESSELLATIONLEVEL
  set(179, FloatBits(1.0f));  // MAXTESSELLATIONLEVEL
  set(182, FloatBits(1.0f));  // ADAPTIVETESS_Z
  set(D3DRS_CCW_STENCILFAIL, D3DSTENCILOP_KEEP);
  set(D3DRS_CCW_STENCILZFAIL, D3DSTENCILOP_KEEP);
  set(D3DRS_CCW_STENCILPASS, D3DSTENCILOP_KEEP);
  set(D3DRS_CCW_STENCILFUNC, D3DCMP_ALWAYS);
  set(D3DRS_COLORWRITEENABLE1, 0xF);
  set(D3DRS_COLORWRITEENABLE2, 0xF);
  set(D3DRS_COLORWRITEENABLE3, 0xF);
  set(D3DRS_BLENDFACTOR, 0xFFFFFFFFu);
  set(D3DRS_SRCBLENDALPHA, D3DBLEND_ONE);
  set(D3DRS_DESTBLENDALPHA, D3DBLEND_ZERO);
  set(D3DRS_BLENDOPALPHA, D3DBLENDOP_ADD);

  for (auto& s : ss_) {
    s.fill(0);
    s[D3DSAMP_ADDRESSU] = s[D3DSAMP_ADDRESSV] = s[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
    s[D3DSAMP_MAGFILTER] = s[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
    s[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
    s[D3DSAMP_MAXANISOTROPY] = 1;
  }
  for (int stage = 0; stage < kStages; ++stage) {
    auto& t = tss_[static_cast<std::size_t>(stage)];
    t.fill(0);
    t[1] = stage == 0 ? 4u : 1u;  // COLOROP: MODULATE on stage 0, DISABLE after
    t[2] = 2;                     // COLORARG1 = TEXTURE
    t[3] = 1;                     // COLORARG2 = CURRENT
    t[4] = stage == 0 ? 2u : 1u;  // ALPHAOP: SELECTARG1 on stage 0, DISABLE after
    t[5] = 2;
    t[6] = 1;
    t[11] = static_cast<std::uint32_t>(stage);  // TEXCOORDINDEX
    t[26] = t[27] = t[28] = 1;                  // COLORARG0, ALPHAARG0, RESULTARG = CURRENT
  }
  transforms_.assign(kTransforms, Identity());
  material_ = {};
  lights_.clear();
  std::memset(clipPlanes_, 0, sizeof(clipPlanes_));
  ++clipStamp_;
  fvf_ = 0;

  // Bindings back to a fresh device's.
  for (int i = 0; i < kSamplerSlots; ++i)
    SetTexture(
        i < kPixelSamplers ? static_cast<std::uint32_t>(i) : D3DVERTEXTEXTURESAMPLER0 + (i - kPixelSamplers),
        0);
  for (std::uint32_t s = 0; s < kStreams; ++s) SetStreamSource(s, nullptr, 0, 0);
  SetIndices(nullptr);
  SetVertexDeclaration(nullptr);
  SetVertexShader(nullptr);
  SetPixelShader(nullptr);
  for (std::uint32_t i = 1; i < kRenderTargets; ++i) SetRenderTarget(i, nullptr);
  if (targets_[0] != backBuffer_) {
    backBuffer_->Bind();
    if (targets_[0]) targets_[0]->Unbind();
    targets_[0] = backBuffer_;
  }
  if (depth_ != autoDepth_) {
    if (autoDepth_) autoDepth_->Bind();
    if (depth_) depth_->Unbind();
    depth_ = autoDepth_;
  }
  dirty_ = kDirtyAll;
  samplerDirty_ = 0xFFFFFFFFu;
  fboDirty_ = programDirty_ = inputDirty_ = true;
  inScene_ = false;
}

HRESULT_ Device::Reset(D3DPRESENT_PARAMETERS* pp) {
  if (!pp) return D3DERR_INVALIDCALL;
  MakeCurrent();
  D3DPRESENT_PARAMETERS copy = *pp;
  // The window may have changed size: a zero size means the client area again.
  if (!CreateImplicitSurfaces(copy)) return D3DERR_INVALIDCALL;
  *pp = copy;
  pp_ = copy;
  ResetStates();
  ApplySwapInterval();
  return D3D_OK;
}

HRESULT_ Device::BeginScene() {
  if (inScene_) return D3DERR_INVALIDCALL;
  inScene_ = true;
  return D3D_OK;
}

HRESULT_ Device::EndScene() {
  if (!inScene_) return D3DERR_INVALIDCALL;
  inScene_ = false;
  return D3D_OK;
}

void Device::BindDrawFramebuffer(GLuint fbo) {
  if (boundDrawFbo_ == fbo) return;
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
  boundDrawFbo_ = fbo;
}

void Device::BindReadFramebuffer(GLuint fbo) {
  if (boundReadFbo_ == fbo) return;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
  boundReadFbo_ = fbo;
}

void Device::SetEnable(GLenum cap, int index, bool on) {
  (void)index;
  if (on)
    glEnable(cap);
  else
    glDisable(cap);
}

void Device::SetColorMask(int target, std::uint32_t mask) {
  if (gl_.colorMask[target] == mask) return;
  glColorMaski(static_cast<GLuint>(target), (mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0,
               (mask & 8) != 0);
  gl_.colorMask[target] = mask;
}

// Blits and clears work on whole buffers: no scissor, every channel written.
void Device::RestoreMasksAfterClear() {
  for (int i = 0; i < kRenderTargets; ++i) SetColorMask(i, 0xF);
  if (gl_.scissor != 0) {
    glDisable(GL_SCISSOR_TEST);
    gl_.scissor = 0;
  }
  dirty_ |= kDirtyColorMask | kDirtyScissor | kDirtyDepth | kDirtyStencil;
}

HRESULT_ Device::Present() {
  MakeCurrent();
  if (!backBuffer_) return D3DERR_INVALIDCALL;
  RestoreMasksAfterClear();
  const GLint w = static_cast<GLint>(backBuffer_->width()), h = static_cast<GLint>(backBuffer_->height());
  BindReadFramebuffer(readFbo_);
  const GLuint colour = backBuffer_->renderbuffer();
  if (presentAttached_ != colour) {
    glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    presentAttached_ = colour;
  }
  int dw = 0, dh = 0;
  SDL_GL_GetDrawableSize(window_, &dw, &dh);
  if (dw <= 0 || dh <= 0) {
    dw = w;
    dh = h;
  }
  const bool sameSize = dw == w && dh == h;
  // Render-target rows are top-first; the window's are bottom-first. A multisampled back buffer
  // of the window's size is resolved and flipped in one blit where OpenGL takes it (each pass over
  // the picture costs a software renderer a full-screen draw); otherwise it is resolved first.
  bool presented = false;
  if (backBuffer_->samples() > 1 && sameSize && directResolve_ != 0) {
    if (directResolve_ < 0)
      while (glGetError() != GL_NO_ERROR) {
      }
    BindDrawFramebuffer(0);
    glBlitFramebuffer(0, 0, w, h, 0, dh, dw, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    if (directResolve_ < 0) directResolve_ = glGetError() == GL_NO_ERROR ? 1 : 0;
    presented = directResolve_ == 1;
  }
  if (!presented) {
    if (backBuffer_->samples() > 1) {
      BindDrawFramebuffer(resolveFbo_);
      glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                backBuffer_->SingleSampleTwin());
      glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
      BindReadFramebuffer(resolveFbo_);
    }
    BindDrawFramebuffer(0);
    glBlitFramebuffer(0, 0, w, h, 0, dh, dw, 0, GL_COLOR_BUFFER_BIT, sameSize ? GL_NEAREST : GL_LINEAR);
  }
  SDL_GL_SwapWindow(window_);
  return D3D_OK;
}

void Device::AttachColor(GLenum target, int slot, Surface* s, bool single) {
  Attachment a;
  if (s) {
    if (s->container()) {
      a = {GL_TEXTURE_2D, s->container()->name(), static_cast<GLint>(s->level())};
    } else {
      a = {GL_RENDERBUFFER, single ? s->SingleSampleTwin() : s->renderbuffer(), 0};
    }
  }
  Attachment& have = colorAttached_[slot];
  if (target == GL_DRAW_FRAMEBUFFER && have.kind == a.kind && have.name == a.name && have.level == a.level)
    return;
  const GLenum point = GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(slot);
  if (a.kind == GL_TEXTURE_2D)
    glFramebufferTexture2D(target, point, GL_TEXTURE_2D, a.name, a.level);
  else if (a.kind == GL_RENDERBUFFER)
    glFramebufferRenderbuffer(target, point, GL_RENDERBUFFER, a.name);
  else
    glFramebufferRenderbuffer(target, point, GL_RENDERBUFFER, 0);
  if (target == GL_DRAW_FRAMEBUFFER) have = a;
}

bool Device::FlushFramebuffer() {
  BindDrawFramebuffer(drawFbo_);
  if (!fboDirty_) return true;
  Surface* rt0 = targets_[0];
  if (!rt0) return false;
  if (splitLargeDraws_ && colorAttached_[0].kind == GL_TEXTURE_2D) {
    // Leaving a texture target on a software renderer: what was drawn into it is finished now,
    // while little else is queued. A texture still being drawn when a later draw samples it makes
    // that draw wait for everything queued before it, a whole sky and more.
    bool leaving = false;
    for (int i = 0; i < kRenderTargets && !leaving; ++i) {
      const Surface* s = targets_[i];
      const Attachment& have = colorAttached_[i];
      leaving = have.kind == GL_TEXTURE_2D &&
                !(s && s->container() && s->container()->name() == have.name && static_cast<GLint>(s->level()) == have.level);
    }
    if (leaving) glFinish();
  }
  for (int i = 0; i < kRenderTargets; ++i) AttachColor(GL_DRAW_FRAMEBUFFER, i, targets_[i], false);
  const std::uint32_t colorSamples = rt0->samples() > 1 ? rt0->samples() : 1;
  Attachment d;
  bool stencil = false;
  if (depth_) {
    const std::uint32_t depthSamples = depth_->samples() > 1 ? depth_->samples() : 1;
    GLuint rbo = 0;
    if (depthSamples == colorSamples)
      rbo = depth_->renderbuffer();
    else if (colorSamples == 1)
      rbo = depth_->SingleSampleTwin();  // a multisampled depth buffer serving a plain target
    if (rbo) d = {GL_RENDERBUFFER, rbo, 0};
    stencil = depth_->format()->stencil;
  }
  if (d.name != depthAttached_.name || d.kind != depthAttached_.kind || d.level != depthAttached_.level) {
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    if (d.name) {
      glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER,
                                stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                d.name);
    }
    depthAttached_ = d;
  }
  GLenum buffers[kRenderTargets];
  for (int i = 0; i < kRenderTargets; ++i)
    buffers[i] = targets_[i] ? GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i) : GL_NONE;
  glDrawBuffers(kRenderTargets, buffers);
  targetWidth_ = rt0->width();
  targetHeight_ = rt0->height();
  glViewport(0, 0, static_cast<GLsizei>(targetWidth_), static_cast<GLsizei>(targetHeight_));
  glScissor(0, 0, static_cast<GLsizei>(targetWidth_), static_cast<GLsizei>(targetHeight_));
  const GLenum status = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    std::fprintf(stderr, "Quillon: the render target cannot be drawn into (framebuffer status 0x%x)\n",
                 status);
    return false;
  }
  dirty_ |= kDirtyDepth | kDirtyStencil;
  fboDirty_ = false;
  return true;
}

HRESULT_ Device::Clear(std::uint32_t flags, std::uint32_t color, float z, std::uint32_t stencil) {
  MakeCurrent();
  if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !depth_) return D3DERR_INVALIDCALL;
  if ((flags & D3DCLEAR_STENCIL) && !depth_->format()->stencil) return D3DERR_INVALIDCALL;
  if (!FlushFramebuffer()) return D3DERR_INVALIDCALL;
  GLbitfield bits = 0;
  RestoreMasksAfterClear();
  if (flags & D3DCLEAR_TARGET) {
    float c[4];
    ArgbToFloats(color, c);
    glClearColor(c[0], c[1], c[2], c[3]);
    bits |= GL_COLOR_BUFFER_BIT;
  }
  if (flags & D3DCLEAR_ZBUFFER) {
    if (gl_.depthMask != 1) {
      glDepthMask(GL_TRUE);
      gl_.depthMask = 1;
    }
    glClearDepth(std::min(1.0f, std::max(0.0f, z)));
    bits |= GL_DEPTH_BUFFER_BIT;
  }
  int stencilValue = -1;
  if (flags & D3DCLEAR_STENCIL) {
    stencilValue = static_cast<int>(stencil & 0xFF);
  } else if ((flags & D3DCLEAR_ZBUFFER) && depth_->format()->stencil && depthAttached_.name) {
    const auto known = knownStencil_.find(depthAttached_.name);
    stencilValue = known == knownStencil_.end() ? 0 : known->second;
  }
  if (stencilValue >= 0 && depthAttached_.name) {
    if (gl_.stencilWrite != 0xFFu) {
      glStencilMask(0xFF);
      gl_.stencilWrite = 0xFF;
    }
    glClearStencil(stencilValue);
    bits |= GL_STENCIL_BUFFER_BIT;
    knownStencil_[depthAttached_.name] = stencilValue;
  }
  if (bits) glClear(bits);
  return D3D_OK;
}

// ---------------------------------------------------------------- creation
HRESULT_ Device::CreateTexture(std::uint32_t w, std::uint32_t h, std::uint32_t levels, std::uint32_t usage,
                               std::int32_t format, std::int32_t pool, Handle* out) {
  if (!out) return D3DERR_INVALIDCALL;
  const FormatInfo* f = FindFormat(format);
  if (!f || f->depth) return D3DERR_INVALIDCALL;
  if (w == 0 || h == 0 || w > probe_.caps.MaxTextureWidth || h > probe_.caps.MaxTextureHeight)
    return D3DERR_INVALIDCALL;
  if (pool < D3DPOOL_DEFAULT || pool > D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
  if ((usage & D3DUSAGE_RENDERTARGET) && (pool != D3DPOOL_DEFAULT || !f->colorRenderable))
    return D3DERR_INVALIDCALL;
  if ((usage & D3DUSAGE_DEPTHSTENCIL)) return D3DERR_INVALIDCALL;
  if (f->compressed && !s3tc_) return D3DERR_NOTAVAILABLE;
  auto* t = new (std::nothrow) Texture(this, f, w, h, levels, usage, pool);
  if (!t) return E_OUTOFMEMORY_;
  if (!t->Create()) {
    t->Release();
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  *out = ToHandle(t);
  return D3D_OK;
}

HRESULT_ Device::CreateVolumeTexture(std::uint32_t w, std::uint32_t h, std::uint32_t d, std::uint32_t levels,
                                     std::uint32_t usage, std::int32_t format, std::int32_t pool,
                                     Handle* out) {
  if (!out) return D3DERR_INVALIDCALL;
  const FormatInfo* f = FindFormat(format);
  if (!f || f->depth || f->compressed || (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)))
    return D3DERR_INVALIDCALL;
  const std::uint32_t maxExtent = probe_.caps.MaxVolumeExtent;
  if (w == 0 || h == 0 || d == 0 || w > maxExtent || h > maxExtent || d > maxExtent)
    return D3DERR_INVALIDCALL;
  if (pool < D3DPOOL_DEFAULT || pool > D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
  auto* t = new (std::nothrow) VolumeTexture(this, f, w, h, d, levels, usage, pool);
  if (!t) return E_OUTOFMEMORY_;
  if (!t->Create()) {
    t->Release();
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  *out = ToHandle(t);
  return D3D_OK;
}

HRESULT_ Device::CreateVertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf,
                                    std::int32_t pool, Handle* out) {
  if (!out || length == 0 || pool < D3DPOOL_DEFAULT || pool > D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
  auto* b = new (std::nothrow) VertexBuffer(this, length, usage, fvf, pool);
  if (!b) return E_OUTOFMEMORY_;
  if (!b->Create()) {
    b->Release();
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  *out = ToHandle(b);
  return D3D_OK;
}

HRESULT_ Device::CreateIndexBuffer(std::uint32_t length, std::uint32_t usage, std::int32_t format,
                                   std::int32_t pool, Handle* out) {
  if (!out || length == 0 || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32) ||
      pool < D3DPOOL_DEFAULT || pool > D3DPOOL_SCRATCH)
    return D3DERR_INVALIDCALL;
  auto* b = new (std::nothrow) IndexBuffer(this, length, usage, format, pool);
  if (!b) return E_OUTOFMEMORY_;
  if (!b->Create()) {
    b->Release();
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  *out = ToHandle(b);
  return D3D_OK;
}

HRESULT_ Device::CreateDepthStencilSurface(std::uint32_t w, std::uint32_t h, std::int32_t format,
                                           std::int32_t ms, std::uint32_t quality, std::int32_t discard,
                                           Handle* out) {
  if (!out) return D3DERR_INVALIDCALL;
  const FormatInfo* f = FindFormat(format);
  if (!f || !f->depth || w == 0 || h == 0 || w > probe_.caps.MaxTextureWidth ||
      h > probe_.caps.MaxTextureHeight)
    return D3DERR_INVALIDCALL;
  std::uint32_t samples =
      ms >= 2 && ms <= 16 ? static_cast<std::uint32_t>(ms) : (ms == 1 && quality > 0 ? 4u : 0u);
  if (samples > static_cast<std::uint32_t>(maxSamples_)) return D3DERR_NOTAVAILABLE;
  (void)discard;
  auto* s = new (std::nothrow) Surface(this, f, w, h, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, samples);
  if (!s) return E_OUTOFMEMORY_;
  if (!s->renderbuffer()) {
    s->Release();
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  *out = ToHandle(s);
  return D3D_OK;
}

HRESULT_ Device::CreateOffscreenPlainSurface(std::uint32_t w, std::uint32_t h, std::int32_t format,
                                             std::int32_t pool, Handle* out) {
  if (!out) return D3DERR_INVALIDCALL;
  const FormatInfo* f = FindFormat(format);
  if (!f || f->depth || w == 0 || h == 0 || w > 16384 || h > 16384 || pool == D3DPOOL_MANAGED || pool < 0 ||
      pool > D3DPOOL_SCRATCH)
    return D3DERR_INVALIDCALL;
  auto* s = new (std::nothrow) Surface(this, f, w, h, 0, pool, 0);
  if (!s) return E_OUTOFMEMORY_;
  *out = ToHandle(s);
  return D3D_OK;
}

HRESULT_ Device::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, Handle* out) {
  if (!out || !elements) return D3DERR_INVALIDCALL;
  std::vector<D3DVERTEXELEMENT9> list;
  bool ended = false;
  // Bounded: a list without its end element is refused, never read past the bound.
  for (std::size_t i = 0; i < kMaxDeclElements; ++i) {
    const D3DVERTEXELEMENT9& e = elements[i];
    if (e.Stream == 0xFF) {
      ended = true;
      break;
    }
    AttribFormat f{};
    if (e.Stream >= kStreams || !ElementFormat(e.Type, &f) || e.Usage > D3DDECLUSAGE_SAMPLE || e.Method > 6)
      return D3DERR_INVALIDCALL;
    for (const D3DVERTEXELEMENT9& other : list)
      if (other.Usage == e.Usage && other.UsageIndex == e.UsageIndex) return D3DERR_INVALIDCALL;
    list.push_back(e);
  }
  if (!ended) return D3DERR_INVALIDCALL;
  auto* d = new (std::nothrow) Declaration(this, std::move(list));
  if (!d) return E_OUTOFMEMORY_;
  *out = ToHandle(d);
  return D3D_OK;
}

HRESULT_ Device::CreateShader(Kind kind, const std::uint32_t* tokens, Handle* out) {
  if (!out || !tokens) return D3DERR_INVALIDCALL;
  shader::Program program;
  std::string error;
  // The stream carries no length; the reader stops at the end token.
  if (!shader::Translate(tokens, std::size_t{1} << 20, &program, &error)) {
    std::fprintf(stderr, "Quillon: shader refused: %s\n", error.c_str());
    return D3DERR_INVALIDCALL;
  }
  const bool vertex = kind == Kind::VertexShader;
  if ((program.stage == shader::Stage::Vertex) != vertex) {
    std::fprintf(stderr, "Quillon: shader refused: a %s program given as a %s shader\n",
                 vertex ? "pixel" : "vertex", vertex ? "vertex" : "pixel");
    return D3DERR_INVALIDCALL;
  }
  MakeCurrent();
  GLuint compiled = CompileStage(vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER, program.glsl);
  if (!compiled) return D3DERR_INVALIDCALL;
  auto* s = new (std::nothrow) Shader(kind, this, std::move(program), compiled);
  if (!s) {
    glDeleteShader(compiled);
    return E_OUTOFMEMORY_;
  }
  *out = ToHandle(s);
  return D3D_OK;
}

// ---------------------------------------------------------------- targets
HRESULT_ Device::GetRenderTarget(std::uint32_t index, Handle* out) {
  if (!out || index >= kRenderTargets) return D3DERR_INVALIDCALL;
  if (!targets_[index]) return D3DERR_NOTFOUND;
  targets_[index]->AddRef();
  *out = ToHandle(targets_[index]);
  return D3D_OK;
}

HRESULT_ Device::SetRenderTarget(std::uint32_t index, Surface* s) {
  if (index >= kRenderTargets || (index == 0 && !s)) return D3DERR_INVALIDCALL;
  if (s && !s->isRenderTarget()) return D3DERR_INVALIDCALL;
  if (targets_[index] == s) return D3D_OK;
  if (s) s->Bind();
  if (targets_[index]) targets_[index]->Unbind();
  targets_[index] = s;
  fboDirty_ = true;
  return D3D_OK;
}

HRESULT_ Device::GetDepthStencilSurface(Handle* out) {
  if (!out) return D3DERR_INVALIDCALL;
  if (!depth_) return D3DERR_NOTFOUND;
  depth_->AddRef();
  *out = ToHandle(depth_);
  return D3D_OK;
}

HRESULT_ Device::SetDepthStencilSurface(Surface* s) {
  if (s && !s->isDepthStencil()) return D3DERR_INVALIDCALL;
  if (depth_ == s) return D3D_OK;
  if (s) s->Bind();
  if (depth_) depth_->Unbind();
  depth_ = s;
  fboDirty_ = true;
  return D3D_OK;
}

HRESULT_ Device::GetRenderTargetData(Surface* src, Surface* dst) {
  if (!src || !dst || !src->isRenderTarget() || dst->isRenderTarget() || dst->isDepthStencil())
    return D3DERR_INVALIDCALL;
  // Formats of one memory layout (X8R8G8B8 and A8R8G8B8) copy into each other.
  const FormatInfo* sf = src->format();
  const FormatInfo* df = dst->format();
  if (src->width() != dst->width() || src->height() != dst->height() ||
      (sf != df &&
       (sf->format != df->format || sf->type != df->type || sf->bytesPerPixel != df->bytesPerPixel)))
    return D3DERR_INVALIDCALL;
  std::uint8_t* memory = dst->memory();
  if (!memory || src->format()->compressed) return D3DERR_INVALIDCALL;
  MakeCurrent();
  RestoreMasksAfterClear();
  BindReadFramebuffer(readFbo_);
  presentAttached_ = 0;
  if (src->container()) {
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, src->container()->name(),
                           static_cast<GLint>(src->level()));
  } else {
    glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              src->renderbuffer());
  }
  const GLint w = static_cast<GLint>(src->width()), h = static_cast<GLint>(src->height());
  if (src->samples() > 1) {
    BindDrawFramebuffer(resolveFbo_);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              src->SingleSampleTwin());
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    BindReadFramebuffer(resolveFbo_);
  }
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  // Both sides keep rows top-first, so the rows come over in order.
  glReadPixels(0, 0, w, h, src->format()->format, src->format()->type, memory);
  BindReadFramebuffer(readFbo_);
  glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
  return glGetError() == GL_NO_ERROR ? D3D_OK : D3DERR_INVALIDCALL;
}

// ---------------------------------------------------------------- fixed-function state, kept
HRESULT_ Device::SetTransform(std::int32_t state, const D3DMATRIX* m) {
  if (!m || state < 0 || state >= kTransforms) return D3DERR_INVALIDCALL;
  transforms_[static_cast<std::size_t>(state)] = *m;
  return D3D_OK;
}

HRESULT_ Device::GetTransform(std::int32_t state, D3DMATRIX* m) const {
  if (!m || state < 0 || state >= kTransforms) return D3DERR_INVALIDCALL;
  *m = transforms_[static_cast<std::size_t>(state)];
  return D3D_OK;
}

HRESULT_ Device::MultiplyTransform(std::int32_t state, const D3DMATRIX* m) {
  if (!m || state < 0 || state >= kTransforms) return D3DERR_INVALIDCALL;
  const D3DMATRIX cur = transforms_[static_cast<std::size_t>(state)];
  D3DMATRIX r{};
  // The given matrix first, then the current one.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += m->m[i][k] * cur.m[k][j];
      r.m[i][j] = s;
    }
  transforms_[static_cast<std::size_t>(state)] = r;
  return D3D_OK;
}

HRESULT_ Device::SetMaterial(const D3DMATERIAL9* material) {
  if (!material) return D3DERR_INVALIDCALL;
  material_ = *material;
  return D3D_OK;
}

HRESULT_ Device::SetLight(std::uint32_t index, const D3DLIGHT9* light) {
  if (!light || light->Type < 1 || light->Type > 3) return D3DERR_INVALIDCALL;
  lights_[index].light = *light;
  return D3D_OK;
}

HRESULT_ Device::LightEnable(std::uint32_t index, std::int32_t enable) {
  auto it = lights_.find(index);
  if (it == lights_.end()) {
    // Enabling a light never set gives Direct3D's default: a white directional light along +z.
    LightSlot slot;
    slot.light.Type = 3;
    slot.light.Diffuse = {1, 1, 1, 0};
    slot.light.Direction = {0, 0, 1};
    it = lights_.emplace(index, slot).first;
  }
  it->second.enabled = enable != 0;
  return D3D_OK;
}

HRESULT_ Device::SetClipPlane(std::uint32_t index, const float* plane) {
  if (!plane || index >= kClipPlanes) return D3DERR_INVALIDCALL;
  if (SameBits(clipPlanes_[index], plane, 4)) return D3D_OK;
  std::memcpy(clipPlanes_[index], plane, sizeof(float) * 4);
  ++clipStamp_;
  return D3D_OK;
}

HRESULT_ Device::SetRenderState(std::int32_t state, std::uint32_t value) {
  if (state < 0 || state >= kRenderStates) return D3DERR_INVALIDCALL;
  std::uint32_t& slot = rs_[static_cast<std::size_t>(state)];
  if (slot == value) return D3D_OK;
  slot = value;
  switch (state) {
    case D3DRS_ZENABLE:
    case D3DRS_ZWRITEENABLE:
    case D3DRS_ZFUNC:
      dirty_ |= kDirtyDepth;
      break;
    case D3DRS_CULLMODE:
      dirty_ |= kDirtyCull;
      break;
    case D3DRS_ALPHABLENDENABLE:
    case D3DRS_SRCBLEND:
    case D3DRS_DESTBLEND:
    case D3DRS_BLENDOP:
    case D3DRS_BLENDFACTOR:
    case D3DRS_SEPARATEALPHABLENDENABLE:
    case D3DRS_SRCBLENDALPHA:
    case D3DRS_DESTBLENDALPHA:
    case D3DRS_BLENDOPALPHA:
      dirty_ |= kDirtyBlend;
      break;
    case D3DRS_COLORWRITEENABLE:
    case D3DRS_COLORWRITEENABLE1:
    case D3DRS_COLORWRITEENABLE2:
    case D3DRS_COLORWRITEENABLE3:
      dirty_ |= kDirtyColorMask;
      break;
    case D3DRS_SCISSORTESTENABLE:
      dirty_ |= kDirtyScissor;
      break;
    case D3DRS_FILLMODE:
      dirty_ |= kDirtyFill;
      break;
    case D3DRS_STENCILENABLE:
    case D3DRS_STENCILFAIL:
    case D3DRS_STENCILZFAIL:
    case D3DRS_STENCILPASS:
    case D3DRS_STENCILFUNC:
    case D3DRS_STENCILREF:
    case D3DRS_STENCILMASK:
    case D3DRS_STENCILWRITEMASK:
    case D3DRS_TWOSIDEDSTENCILMODE:
    case D3DRS_CCW_STENCILFAIL:
    case D3DRS_CCW_STENCILZFAIL:
    case D3DRS_CCW_STENCILPASS:
    case D3DRS_CCW_STENCILFUNC:
      dirty_ |= kDirtyStencil;
      break;
    case D3DRS_DEPTHBIAS:
    case D3DRS_SLOPESCALEDEPTHBIAS:
      dirty_ |= kDirtyBias;
      break;
    case D3DRS_CLIPPLANEENABLE:
      dirty_ |= kDirtyClip;
      ++clipStamp_;
      programDirty_ = true;
      break;
    case D3DRS_ALPHATESTENABLE:
    case D3DRS_SHADEMODE:
      programDirty_ = true;
      break;
    case D3DRS_MULTISAMPLEANTIALIAS:
      dirty_ |= kDirtyMultisample;
      break;
    default:
      break;  // kept only, or read at draw time (the alpha test)
  }
  return D3D_OK;
}

HRESULT_ Device::GetRenderState(std::int32_t state, std::uint32_t* value) const {
  if (!value || state < 0 || state >= kRenderStates) return D3DERR_INVALIDCALL;
  *value = rs_[static_cast<std::size_t>(state)];
  return D3D_OK;
}

HRESULT_ Device::SetTextureStageState(std::uint32_t stage, std::int32_t type, std::uint32_t value) {
  if (stage >= kStages || type < 1 || type >= kStageStates) return D3DERR_INVALIDCALL;
  tss_[stage][static_cast<std::size_t>(type)] = value;
  return D3D_OK;
}

HRESULT_ Device::GetTextureStageState(std::uint32_t stage, std::int32_t type, std::uint32_t* value) const {
  if (!value || stage >= kStages || type < 1 || type >= kStageStates) return D3DERR_INVALIDCALL;
  *value = tss_[stage][static_cast<std::size_t>(type)];
  return D3D_OK;
}

HRESULT_ Device::SetSamplerState(std::uint32_t sampler, std::int32_t type, std::uint32_t value) {
  const int slot = SamplerSlot(sampler);
  if (slot < 0 || type < 1 || type >= kSamplerStates) return D3DERR_INVALIDCALL;
  std::uint32_t& v = ss_[static_cast<std::size_t>(slot)][static_cast<std::size_t>(type)];
  if (v == value) return D3D_OK;
  v = value;
  samplerDirty_ |= 1u << slot;
  return D3D_OK;
}

HRESULT_ Device::GetSamplerState(std::uint32_t sampler, std::int32_t type, std::uint32_t* value) const {
  const int slot = SamplerSlot(sampler);
  if (!value || slot < 0 || type < 1 || type >= kSamplerStates) return D3DERR_INVALIDCALL;
  *value = ss_[static_cast<std::size_t>(slot)][static_cast<std::size_t>(type)];
  return D3D_OK;
}

HRESULT_ Device::SetFVF(std::uint32_t fvf) {
  fvf_ = fvf;
  return D3D_OK;
}

// ---------------------------------------------------------------- bindings
void Device::BindForUpload(GLenum target, GLuint name) {
  const int unit = kScratchUnit;
  if (activeUnit_ != unit) {
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    activeUnit_ = unit;
  }
  if (unitTarget_[unit] && unitTarget_[unit] != target) glBindTexture(unitTarget_[unit], 0);
  glBindTexture(target, name);
  unitTarget_[unit] = target;
  unitName_[unit] = name;
}

void Device::ForgetTexture(GLuint name) {
  for (int u = 0; u <= kSamplerSlots; ++u)
    if (unitName_[u] == name) {
      unitName_[u] = 0;
      unitTarget_[u] = 0;
    }
  for (Attachment& a : colorAttached_)
    if (a.kind == GL_TEXTURE_2D && a.name == name) {
      a = {};
      fboDirty_ = true;
    }
}

void Device::ForgetSurface(const Surface* s) {
  for (Attachment& a : colorAttached_)
    if (a.kind == GL_RENDERBUFFER) {
      a = {};
      fboDirty_ = true;
    }
  if (depthAttached_.name) {
    depthAttached_ = {};
    fboDirty_ = true;
  }
  (void)s;
}

void Device::ForgetShader(const Shader* shader) {
  for (auto it = programs_.begin(); it != programs_.end();) {
    if (it->second.vs == shader || it->second.ps == shader) {
      if (program_ == &it->second) {
        program_ = nullptr;
        programDirty_ = true;
      }
      if (it->second.name) {
        MakeCurrent();
        if (currentProgram_ == it->second.name) {
          glUseProgram(0);
          currentProgram_ = 0;
        }
        glDeleteProgram(it->second.name);
      }
      it = programs_.erase(it);
    } else {
      ++it;
    }
  }
}

HRESULT_ Device::SetTexture(std::uint32_t stage, Handle handle) {
  const int slot = SamplerSlot(stage);
  if (slot < 0) return D3DERR_INVALIDCALL;
  auto* o = HandleObject(handle);
  if (o && o->kind() != Kind::Texture && o->kind() != Kind::VolumeTexture) return D3DERR_INVALIDCALL;
  if (o && o->kind() == Kind::Texture) static_cast<Texture*>(o)->PrepareForSampling();
  if (textures_[slot] == o) return D3D_OK;
  GLenum target = 0;
  GLuint name = 0;
  if (o) {
    if (o->kind() == Kind::Texture) {
      target = GL_TEXTURE_2D;
      name = static_cast<Texture*>(o)->name();
    } else {
      target = GL_TEXTURE_3D;
      name = static_cast<VolumeTexture*>(o)->name();
    }
    o->Bind();
  }
  if (textures_[slot]) textures_[slot]->Unbind();
  textures_[slot] = o;
  MakeCurrent();
  if (unitTarget_[slot] == target && unitName_[slot] == name) return D3D_OK;
  if (activeUnit_ != slot) {
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(slot));
    activeUnit_ = slot;
  }
  if (unitTarget_[slot] && (unitTarget_[slot] != target || !name)) glBindTexture(unitTarget_[slot], 0);
  if (target && name) glBindTexture(target, name);
  unitTarget_[slot] = name ? target : 0;
  unitName_[slot] = name;
  return D3D_OK;
}

HRESULT_ Device::SetVertexDeclaration(Declaration* d) {
  if (declaration_ == d) return D3D_OK;
  if (d) d->Bind();
  if (declaration_) declaration_->Unbind();
  declaration_ = d;
  inputDirty_ = true;
  return D3D_OK;
}

HRESULT_ Device::SetVertexShader(Shader* s) {
  if (vs_ == s) return D3D_OK;
  if (s) s->Bind();
  if (vs_) vs_->Unbind();
  vs_ = s;
  programDirty_ = inputDirty_ = true;
  return D3D_OK;
}

HRESULT_ Device::SetPixelShader(Shader* s) {
  if (ps_ == s) return D3D_OK;
  if (s) s->Bind();
  if (ps_) ps_->Unbind();
  ps_ = s;
  programDirty_ = true;
  return D3D_OK;
}

HRESULT_ Device::SetConstantF(bool vertex, std::uint32_t start, const float* data, std::uint32_t count) {
  const std::uint32_t limit = vertex ? 256 : 224;
  if (!data || start > limit || count > limit - start) return D3DERR_INVALIDCALL;
  float(*regs)[4] = vertex ? vc_ : pc_;
  std::uint64_t* stamps = vertex ? vcStamp_ : pcStamp_;
  bool changed = false;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (SameBits(regs[start + i], data + 4 * i, 4)) continue;
    if (!changed) {
      ++constCounter_;
      changed = true;
    }
    std::memcpy(regs[start + i], data + 4 * i, 16);
    stamps[start + i] = constCounter_;
  }
  if (changed) (vertex ? vcLatest_ : pcLatest_) = constCounter_;
  return D3D_OK;
}

HRESULT_ Device::SetConstantI(bool vertex, std::uint32_t start, const std::int32_t* data,
                              std::uint32_t count) {
  if (!data || start > 16 || count > 16 - start) return D3DERR_INVALIDCALL;
  std::int32_t(*regs)[4] = vertex ? vi_ : pi_;
  if (std::memcmp(regs[start], data, 16u * count) == 0) return D3D_OK;
  std::memcpy(regs[start], data, 16u * count);
  intsLatest_ = ++constCounter_;
  return D3D_OK;
}

HRESULT_ Device::SetConstantB(bool vertex, std::uint32_t start, const std::int32_t* data,
                              std::uint32_t count) {
  if (!data || start > 16 || count > 16 - start) return D3DERR_INVALIDCALL;
  std::int32_t* regs = vertex ? vb_ : pb_;
  bool changed = false;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::int32_t v = data[i] ? 1 : 0;
    if (regs[start + i] != v) {
      regs[start + i] = v;
      changed = true;
    }
  }
  if (changed) boolsLatest_ = ++constCounter_;
  return D3D_OK;
}

HRESULT_ Device::SetStreamSource(std::uint32_t stream, VertexBuffer* buffer, std::uint32_t offset,
                                 std::uint32_t stride) {
  if (stream >= kStreams) return D3DERR_INVALIDCALL;
  Stream& s = streams_[stream];
  if (s.buffer == buffer && s.offset == offset && s.stride == stride) return D3D_OK;
  if (buffer) buffer->Bind();
  if (s.buffer) s.buffer->Unbind();
  s = {buffer, offset, stride};
  inputDirty_ = true;
  return D3D_OK;
}

HRESULT_ Device::SetIndices(IndexBuffer* buffer) {
  if (indices_ == buffer) return D3D_OK;
  if (buffer) buffer->Bind();
  if (indices_) indices_->Unbind();
  indices_ = buffer;
  return D3D_OK;
}

// ---------------------------------------------------------------- drawing
LinkedProgram* Device::Link(Shader* vs, Shader* ps, int variant) {
  LinkedProgram& p = programs_[{vs, reinterpret_cast<const char*>(ps) + variant}];
  p.vs = vs;
  p.ps = ps;
  const bool clip = (variant & kVariantClip) != 0;
  const bool flat = (variant & kVariantFlat) != 0;
  std::string vsText = shader::VertexSourceFor(vs->program(), ps->program());
  if (clip) vsText = VertexSourceWithClipPlanes(vsText);
  if (flat) vsText = shader::WithFlatColours(vsText);
  GLuint vsObject = vs->compiled(clip);
  bool own = false;
  if (vsText != vs->source(clip)) {
    vsObject = CompileStage(GL_VERTEX_SHADER, vsText);
    own = true;
    if (!vsObject) return &p;
  }
  const int alpha = variant & kVariantAlpha;
  GLuint psObject = ps->compiled(alpha);
  bool ownPs = false;
  if (flat) {
    // Interpolation qualifiers must agree between the stages, so the pixel side is made flat too.
    const std::string psText = shader::WithFlatColours(ps->source(alpha));
    if (psText != ps->source(alpha)) {
      psObject = CompileStage(GL_FRAGMENT_SHADER, psText);
      ownPs = true;
      if (!psObject) {
        if (own) glDeleteShader(vsObject);
        return &p;
      }
    }
  }
  GLuint prog = glCreateProgram();
  glAttachShader(prog, vsObject);
  glAttachShader(prog, psObject);
  glLinkProgram(prog);
  glDetachShader(prog, vsObject);
  glDetachShader(prog, psObject);
  if (own) glDeleteShader(vsObject);
  if (ownPs) glDeleteShader(psObject);
  GLint ok = 0;
  glGetProgramiv(prog, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[512] = {};
    glGetProgramInfoLog(prog, sizeof(log) - 1, nullptr, log);
    for (char& c : log)
      if (c == '\n') c = ' ';
    std::fprintf(stderr, "Quillon: the vertex and pixel programs do not link: %s\n", log);
    glDeleteProgram(prog);
    return &p;
  }
  p.name = prog;
  GLint count = 0;
  glGetProgramiv(prog, GL_ACTIVE_UNIFORMS, &count);
  for (GLint i = 0; i < count; ++i) {
    char name[64];
    GLint size = 0;
    GLenum type = 0;
    glGetActiveUniform(prog, static_cast<GLuint>(i), sizeof(name), nullptr, &size, &type, name);
    auto is = [&](const char* base) {
      return std::strcmp(name, base) == 0 || (std::strncmp(name, base, std::strlen(base)) == 0 &&
                                              std::strcmp(name + std::strlen(base), "[0]") == 0);
    };
    if (is("vc"))
      p.vcSize = size;
    else if (is("pc"))
      p.pcSize = size;
    else if (is("vi"))
      p.viSize = size;
    else if (is("pi"))
      p.piSize = size;
    else if (is("vb"))
      p.vbSize = size;
    else if (is("pb"))
      p.pbSize = size;
  }
  p.vc = glGetUniformLocation(prog, "vc");
  p.pc = glGetUniformLocation(prog, "pc");
  p.vi = glGetUniformLocation(prog, "vi");
  p.pi = glGetUniformLocation(prog, "pi");
  p.vb = glGetUniformLocation(prog, "vb");
  p.pb = glGetUniformLocation(prog, "pb");
  auto consecutive = [&](GLint base, GLint size, const char* name) {
    if (base < 0 || size < 2) return true;
    char element[32];
    std::snprintf(element, sizeof(element), "%s[%d]", name, size - 1);
    return glGetUniformLocation(prog, element) == base + size - 1;
  };
  p.vcConsecutive = consecutive(p.vc, p.vcSize, "vc");
  p.pcConsecutive = consecutive(p.pc, p.pcSize, "pc");
  p.posfix = glGetUniformLocation(prog, "q_posfix");
  p.zfix = glGetUniformLocation(prog, "q_zfix");
  p.frontsign = glGetUniformLocation(prog, "q_frontsign");
  p.alphatest = glGetUniformLocation(prog, "q_alphatest");
  p.clip = glGetUniformLocation(prog, "q_clip");
  glUseProgram(prog);
  currentProgram_ = prog;
  char sampler[16];
  for (const shader::SamplerUse& s : ps->program().samplers) {
    std::snprintf(sampler, sizeof(sampler), "ps_s%d", s.reg);
    const GLint loc = glGetUniformLocation(prog, sampler);
    if (loc >= 0 && s.reg >= 0 && s.reg < kPixelSamplers) glUniform1i(loc, s.reg);
  }
  for (const shader::SamplerUse& s : vs->program().samplers) {
    std::snprintf(sampler, sizeof(sampler), "vs_s%d", s.reg);
    const GLint loc = glGetUniformLocation(prog, sampler);
    if (loc >= 0 && s.reg >= 0 && s.reg < kVertexSamplers) glUniform1i(loc, kPixelSamplers + s.reg);
  }
  if (p.zfix >= 0) glUniform2f(p.zfix, clipControl_ ? 1.0f : 2.0f, clipControl_ ? 0.0f : -1.0f);
  return &p;
}

bool Device::UseProgram() {
  if (!programDirty_) return program_ && program_->name;
  if (!vs_ || !ps_) return false;
  const int variant = (rs_[D3DRS_ALPHATESTENABLE] ? kVariantAlpha : 0) |
                      ((rs_[D3DRS_CLIPPLANEENABLE] & 0x3F) ? kVariantClip : 0) |
                      (rs_[D3DRS_SHADEMODE] == D3DSHADE_FLAT ? kVariantFlat : 0);
  auto it = programs_.find({vs_, reinterpret_cast<const char*>(ps_) + variant});
  program_ = it != programs_.end() ? &it->second : Link(vs_, ps_, variant);
  programDirty_ = false;
  if (!program_->name) return false;
  if (currentProgram_ != program_->name) {
    glUseProgram(program_->name);
    currentProgram_ = program_->name;
  }
  return true;
}

void Device::UploadUniforms(LinkedProgram& p) {
  auto upload = [](GLint loc, GLint size, bool consecutive, std::uint64_t* seen, std::uint64_t latest,
                   const std::uint64_t* stamps, const float(*regs)[4]) {
    if (*seen >= latest) return;
    if (loc >= 0) {
      GLint lo = -1, hi = -1;
      for (GLint i = 0; i < size; ++i)
        if (stamps[i] > *seen) {
          if (lo < 0) lo = i;
          hi = i;
        }
      if (lo >= 0) {
        if (consecutive)
          glUniform4fv(loc + lo, hi - lo + 1, regs[lo]);
        else
          glUniform4fv(loc, hi + 1, regs[0]);
      }
    }
    *seen = latest;
  };
  upload(p.vc, p.vcSize, p.vcConsecutive, &p.seenVc, vcLatest_, vcStamp_, vc_);
  upload(p.pc, p.pcSize, p.pcConsecutive, &p.seenPc, pcLatest_, pcStamp_, pc_);
  if (p.seenInts < intsLatest_) {
    if (p.vi >= 0) glUniform4iv(p.vi, std::min(p.viSize, 16), vi_[0]);
    if (p.pi >= 0) glUniform4iv(p.pi, std::min(p.piSize, 16), pi_[0]);
    p.seenInts = intsLatest_;
  }
  if (p.seenBools < boolsLatest_) {
    if (p.vb >= 0) glUniform1iv(p.vb, std::min(p.vbSize, 16), vb_);
    if (p.pb >= 0) glUniform1iv(p.pb, std::min(p.pbSize, 16), pb_);
    p.seenBools = boolsLatest_;
  }
  const float fx = 1.0f / static_cast<float>(targetWidth_ ? targetWidth_ : 1);
  const float fy = 1.0f / static_cast<float>(targetHeight_ ? targetHeight_ : 1);
  if (p.posfix >= 0 && (p.posfixValue[0] != fx || p.posfixValue[1] != fy)) {
    glUniform4f(p.posfix, fx, fy, 0.0f, 0.0f);
    p.posfixValue[0] = fx;
    p.posfixValue[1] = fy;
  }
  // Direct3D counts clockwise as front, unless clockwise faces are the ones culled.
  const float front = rs_[D3DRS_CULLMODE] == D3DCULL_CW ? -1.0f : 1.0f;
  if (p.frontsign >= 0 && p.frontValue != front) {
    glUniform1f(p.frontsign, front);
    p.frontValue = front;
  }
  if (p.alphatest >= 0) {
    const bool on = rs_[D3DRS_ALPHATESTENABLE] != 0;
    const float func =
        on ? static_cast<float>(rs_[D3DRS_ALPHAFUNC] >= 1 && rs_[D3DRS_ALPHAFUNC] <= 8 ? rs_[D3DRS_ALPHAFUNC]
                                                                                       : 8u)
           : 8.0f;
    const float ref = on ? static_cast<float>(rs_[D3DRS_ALPHAREF] & 0xFF) : 0.0f;
    if (p.alphaValue[0] != func || p.alphaValue[1] != ref) {
      glUniform2f(p.alphatest, func, ref);
      p.alphaValue[0] = func;
      p.alphaValue[1] = ref;
    }
  }
  if (p.clip >= 0 && p.seenClip != clipStamp_) {
    // A disabled plane goes over as w >= 0, which keeps every vertex in front of the eye: some
    // implementations clip with every distance the program writes, enabled or not.
    float planes[kClipPlanes][4];
    const std::uint32_t enabled = rs_[D3DRS_CLIPPLANEENABLE];
    for (int i = 0; i < kClipPlanes; ++i) {
      static const float keep[4] = {0, 0, 0, 1};
      std::memcpy(planes[i], (enabled >> i) & 1 ? clipPlanes_[i] : keep, sizeof(planes[i]));
    }
    glUniform4fv(p.clip, kClipPlanes, planes[0]);
    p.seenClip = clipStamp_;
  }
}

void Device::FlushRenderStates() {
  if (!dirty_) return;
  const std::uint32_t d = dirty_;
  dirty_ = 0;
  auto enable = [](int* cache, GLenum cap, bool on) {
    if (*cache == static_cast<int>(on)) return;
    if (on)
      glEnable(cap);
    else
      glDisable(cap);
    *cache = on;
  };
  if (d & kDirtyDepth) {
    const bool test = rs_[D3DRS_ZENABLE] != 0 && depth_ != nullptr;
    enable(&gl_.depthTest, GL_DEPTH_TEST, test);
    const GLenum func = CompareFunc(rs_[D3DRS_ZFUNC]);
    if (test && gl_.depthFunc != func) {
      glDepthFunc(func);
      gl_.depthFunc = func;
    }
    const int mask = rs_[D3DRS_ZWRITEENABLE] != 0 ? 1 : 0;
    if (gl_.depthMask != mask) {
      glDepthMask(mask ? GL_TRUE : GL_FALSE);
      gl_.depthMask = mask;
    }
  }
  if (d & kDirtyCull) {
    const std::uint32_t c = rs_[D3DRS_CULLMODE];
    enable(&gl_.cull, GL_CULL_FACE, c == D3DCULL_CW || c == D3DCULL_CCW);
    const GLenum face = c == D3DCULL_CW ? GL_FRONT : GL_BACK;
    if ((c == D3DCULL_CW || c == D3DCULL_CCW) && gl_.cullFace != face) {
      glCullFace(face);
      gl_.cullFace = face;
    }
  }
  if (d & kDirtyBlend) {
    const bool on = rs_[D3DRS_ALPHABLENDENABLE] != 0;
    enable(&gl_.blend, GL_BLEND, on);
    if (on) {
      GLenum s, t, sa, ta;
      BlendPair(rs_[D3DRS_SRCBLEND], rs_[D3DRS_DESTBLEND], &s, &t);
      if (rs_[D3DRS_SEPARATEALPHABLENDENABLE])
        BlendPair(rs_[D3DRS_SRCBLENDALPHA], rs_[D3DRS_DESTBLENDALPHA], &sa, &ta);
      else {
        sa = s;
        ta = t;
      }
      if (gl_.blendSrc != s || gl_.blendDst != t || gl_.blendSrcA != sa || gl_.blendDstA != ta) {
        glBlendFuncSeparate(s, t, sa, ta);
        gl_.blendSrc = s;
        gl_.blendDst = t;
        gl_.blendSrcA = sa;
        gl_.blendDstA = ta;
      }
      const GLenum eq = BlendEquation(rs_[D3DRS_BLENDOP]);
      const GLenum eqA = rs_[D3DRS_SEPARATEALPHABLENDENABLE] ? BlendEquation(rs_[D3DRS_BLENDOPALPHA]) : eq;
      if (gl_.blendEq != eq || gl_.blendEqA != eqA) {
        glBlendEquationSeparate(eq, eqA);
        gl_.blendEq = eq;
        gl_.blendEqA = eqA;
      }
      const std::uint32_t factor = rs_[D3DRS_BLENDFACTOR];
      if (gl_.blendColor != factor) {
        float c[4];
        ArgbToFloats(factor, c);
        glBlendColor(c[0], c[1], c[2], c[3]);
        gl_.blendColor = factor;
      }
    }
  }
  if (d & kDirtyColorMask) {
    SetColorMask(0, rs_[D3DRS_COLORWRITEENABLE] & 0xF);
    SetColorMask(1, rs_[D3DRS_COLORWRITEENABLE1] & 0xF);
    SetColorMask(2, rs_[D3DRS_COLORWRITEENABLE2] & 0xF);
    SetColorMask(3, rs_[D3DRS_COLORWRITEENABLE3] & 0xF);
  }
  if (d & kDirtyScissor) enable(&gl_.scissor, GL_SCISSOR_TEST, rs_[D3DRS_SCISSORTESTENABLE] != 0);
  if (d & kDirtyFill) {
    const std::uint32_t f = rs_[D3DRS_FILLMODE];
    const GLenum mode = f == D3DFILL_POINT ? GL_POINT : f == D3DFILL_WIREFRAME ? GL_LINE : GL_FILL;
    if (gl_.polygonMode != mode) {
      glPolygonMode(GL_FRONT_AND_BACK, mode);
      gl_.polygonMode = mode;
    }
  }
  if (d & kDirtyStencil) {
    const bool on = rs_[D3DRS_STENCILENABLE] != 0 && depth_ && depth_->format()->stencil;
    enable(&gl_.stencil, GL_STENCIL_TEST, on);
    const bool twoSided = rs_[D3DRS_TWOSIDEDSTENCILMODE] != 0;
    const GLuint ref = rs_[D3DRS_STENCILREF] & 0xFF, mask = rs_[D3DRS_STENCILMASK] & 0xFF;
    for (int face = 0; face < 2; ++face) {
      // Face 0 is OpenGL's front, Direct3D's clockwise; face 1 the counter-clockwise one.
      const bool ccw = face == 1 && twoSided;
      const GLenum func = CompareFunc(rs_[ccw ? D3DRS_CCW_STENCILFUNC : D3DRS_STENCILFUNC]);
      const GLenum ops[3] = {StencilOp(rs_[ccw ? D3DRS_CCW_STENCILFAIL : D3DRS_STENCILFAIL]),
                             StencilOp(rs_[ccw ? D3DRS_CCW_STENCILZFAIL : D3DRS_STENCILZFAIL]),
                             StencilOp(rs_[ccw ? D3DRS_CCW_STENCILPASS : D3DRS_STENCILPASS])};
      const GLenum glFace = face == 0 ? GL_FRONT : GL_BACK;
      if (gl_.stencilFunc[face] != func || gl_.stencilRef[face] != static_cast<GLint>(ref) ||
          gl_.stencilMask[face] != mask) {
        glStencilFuncSeparate(glFace, func, static_cast<GLint>(ref), mask);
        gl_.stencilFunc[face] = func;
        gl_.stencilRef[face] = static_cast<GLint>(ref);
        gl_.stencilMask[face] = mask;
      }
      if (std::memcmp(gl_.stencilOps[face], ops, sizeof(ops)) != 0) {
        glStencilOpSeparate(glFace, ops[0], ops[1], ops[2]);
        std::memcpy(gl_.stencilOps[face], ops, sizeof(ops));
      }
    }
    const GLuint write = rs_[D3DRS_STENCILWRITEMASK] & 0xFF;
    if (gl_.stencilWrite != write) {
      glStencilMask(write);
      gl_.stencilWrite = write;
    }
  }
  if (d & kDirtyBias) {
    const float slope = BitsFloat(rs_[D3DRS_SLOPESCALEDEPTHBIAS]);
    // Direct3D's bias is in depth units; OpenGL's in steps of the 24-bit buffer.
    const float units = BitsFloat(rs_[D3DRS_DEPTHBIAS]) * 16777215.0f;
    const bool on = slope != 0.0f || units != 0.0f;
    enable(&gl_.offsetFill, GL_POLYGON_OFFSET_FILL, on);
    if (on && (gl_.offsetFactor != slope || gl_.offsetUnits != units)) {
      glPolygonOffset(slope, units);
      gl_.offsetFactor = slope;
      gl_.offsetUnits = units;
    }
  }
  if (d & kDirtyClip) {
    const std::uint32_t bits = rs_[D3DRS_CLIPPLANEENABLE] & 0x3F;
    if (gl_.clipEnabled != bits) {
      for (int i = 0; i < kClipPlanes; ++i)
        if (((gl_.clipEnabled >> i) & 1) != ((bits >> i) & 1) || gl_.clipEnabled == 0xFFFFFFFFu)
          SetEnable(GL_CLIP_DISTANCE0 + static_cast<GLenum>(i), i, ((bits >> i) & 1) != 0);
      gl_.clipEnabled = bits;
    }
  }
  if (d & kDirtyMultisample) enable(&gl_.multisample, GL_MULTISAMPLE, rs_[D3DRS_MULTISAMPLEANTIALIAS] != 0);
}

void Device::FlushSamplers() {
  if (!samplerDirty_) return;
  for (int slot = 0; slot < kSamplerSlots; ++slot) {
    if (!(samplerDirty_ & (1u << slot))) continue;
    const auto& s = ss_[static_cast<std::size_t>(slot)];
    SamplerGl& g = samplerGl_[slot];
    const GLuint so = samplers_[slot];
    const std::uint32_t minF = s[D3DSAMP_MINFILTER], magF = s[D3DSAMP_MAGFILTER], mipF = s[D3DSAMP_MIPFILTER];
    const bool minLinear =
        minF == D3DTEXF_LINEAR || minF == D3DTEXF_ANISOTROPIC || minF > D3DTEXF_ANISOTROPIC;
    GLint minGl = minLinear ? GL_LINEAR : GL_NEAREST;
    if (mipF == D3DTEXF_POINT) minGl = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    if (mipF >= D3DTEXF_LINEAR) minGl = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    const GLint magGl = (magF == D3DTEXF_POINT || magF == D3DTEXF_NONE) ? GL_NEAREST : GL_LINEAR;
    if (g.minFilter != minGl) glSamplerParameteri(so, GL_TEXTURE_MIN_FILTER, g.minFilter = minGl);
    if (g.magFilter != magGl) glSamplerParameteri(so, GL_TEXTURE_MAG_FILTER, g.magFilter = magGl);
    const GLint ws = AddressMode(s[D3DSAMP_ADDRESSU]), wt = AddressMode(s[D3DSAMP_ADDRESSV]),
                wr = AddressMode(s[D3DSAMP_ADDRESSW]);
    if (g.wrapS != ws) glSamplerParameteri(so, GL_TEXTURE_WRAP_S, g.wrapS = ws);
    if (g.wrapT != wt) glSamplerParameteri(so, GL_TEXTURE_WRAP_T, g.wrapT = wt);
    if (g.wrapR != wr) glSamplerParameteri(so, GL_TEXTURE_WRAP_R, g.wrapR = wr);
    if (!g.borderSet || g.border != s[D3DSAMP_BORDERCOLOR]) {
      float c[4];
      ArgbToFloats(s[D3DSAMP_BORDERCOLOR], c);
      glSamplerParameterfv(so, GL_TEXTURE_BORDER_COLOR, c);
      g.border = s[D3DSAMP_BORDERCOLOR];
      g.borderSet = true;
    }
    const float bias = BitsFloat(s[D3DSAMP_MIPMAPLODBIAS]);
    if (g.lodBias != bias && std::isfinite(bias))
      glSamplerParameterf(so, GL_TEXTURE_LOD_BIAS, g.lodBias = bias);
    const float minLod = static_cast<float>(s[D3DSAMP_MAXMIPLEVEL]);
    if (g.minLod != minLod) glSamplerParameterf(so, GL_TEXTURE_MIN_LOD, g.minLod = minLod);
    if (anisotropyExt_) {
      float a = 1.0f;
      if (minF == D3DTEXF_ANISOTROPIC || magF == D3DTEXF_ANISOTROPIC)
        a = static_cast<float>(
            std::max(1u, std::min({s[D3DSAMP_MAXANISOTROPY], std::max(1u, probe_.caps.MaxAnisotropy), anisotropyCap_})));
      if (g.anisotropy != a) glSamplerParameterf(so, GL_TEXTURE_MAX_ANISOTROPY_EXT, g.anisotropy = a);
    }
  }
  samplerDirty_ = 0;
}

HRESULT_ Device::SetupVertexInput(bool userPointer, GLuint upBuffer, std::uint32_t upStride) {
  if (!inputDirty_ && inputUp_ == userPointer && (!userPointer || inputUpStride_ == upStride))
    return vertexLimit_ == 0 && !userPointer ? D3DERR_INVALIDCALL : D3D_OK;
  inputDirty_ = false;
  inputUp_ = userPointer;
  inputUpStride_ = upStride;
  vertexLimit_ = 0xFFFFFFFFu;
  std::uint32_t wanted = 0;
  GLuint bound = 0xFFFFFFFFu;
  for (const shader::VertexInput& in : vs_->program().inputs) {
    if (in.reg < 0 || in.reg >= 16) continue;
    const D3DVERTEXELEMENT9* e = nullptr;
    for (const D3DVERTEXELEMENT9& el : declaration_->elements())
      if (el.Usage == in.usage && el.UsageIndex == in.usageIndex) {
        e = &el;
        break;
      }
    if (!e) continue;  // an input the declaration does not feed reads OpenGL's (0, 0, 0, 1)
    AttribFormat f{};
    ElementFormat(e->Type, &f);
    GLuint buffer;
    std::uint32_t offset, stride;
    if (userPointer) {
      if (e->Stream != 0 || e->Offset + f.bytes > upStride) {
        inputDirty_ = true;
        vertexLimit_ = 0;
        return D3DERR_INVALIDCALL;
      }
      buffer = upBuffer;
      offset = 0;
      stride = upStride;
    } else {
      const Stream& s = streams_[e->Stream];
      if (!s.buffer || !s.buffer->name()) {
        vertexLimit_ = 0;
        return D3DERR_INVALIDCALL;
      }
      buffer = s.buffer->name();
      offset = s.offset;
      stride = s.stride;
      const std::uint64_t start = static_cast<std::uint64_t>(offset) + e->Offset;
      const std::uint64_t size = s.buffer->length();
      std::uint32_t limit;
      if (start + f.bytes > size)
        limit = 0;
      else if (stride == 0)
        limit = 0xFFFFFFFFu;
      else
        limit = static_cast<std::uint32_t>(
            std::min<std::uint64_t>((size - start - f.bytes) / stride + 1, 0xFFFFFFFFu));
      vertexLimit_ = std::min(vertexLimit_, limit);
    }
    if (bound != buffer) {
      if (arrayBound_ != buffer) glBindBuffer(GL_ARRAY_BUFFER, buffer);
      arrayBound_ = bound = buffer;
    }
    glVertexAttribPointer(static_cast<GLuint>(in.reg), f.size, f.type, f.normalized,
                          static_cast<GLsizei>(stride),
                          BufferOffset(static_cast<std::uintptr_t>(offset) + e->Offset));
    wanted |= 1u << in.reg;
  }
  const std::uint32_t change = wanted ^ enabledAttribs_;
  for (GLuint i = 0; i < 16; ++i) {
    if (!(change & (1u << i))) continue;
    if (wanted & (1u << i))
      glEnableVertexAttribArray(i);
    else
      glDisableVertexAttribArray(i);
  }
  enabledAttribs_ = wanted;
  if (!userPointer && vertexLimit_ == 0) return D3DERR_INVALIDCALL;
  return D3D_OK;
}

HRESULT_ Device::PrepareDraw(bool userPointer, GLuint upBuffer, std::uint32_t upStride) {
  if (!vs_ || !ps_ || !declaration_) return D3DERR_INVALIDCALL;
  MakeCurrent();
  if (!FlushFramebuffer()) return D3DERR_INVALIDCALL;
  if (!UseProgram()) return D3DERR_INVALIDCALL;
  UploadUniforms(*program_);
  FlushRenderStates();
  FlushSamplers();
  if (gl_.stencil != 0 && depthAttached_.name) knownStencil_[depthAttached_.name] = -1;
  return SetupVertexInput(userPointer, upBuffer, upStride);
}

std::uint32_t Device::StreamUpload(GLuint buffer, std::uint32_t* cursor, std::uint32_t capacity,
                                   const void* data, std::uint32_t bytes, std::uint32_t align,
                                   GLenum target) {
  std::uint64_t at = (static_cast<std::uint64_t>(*cursor) + align - 1) / align * align;
  if (target != GL_ARRAY_BUFFER || arrayBound_ != buffer) glBindBuffer(target, buffer);
  if (target == GL_ARRAY_BUFFER) arrayBound_ = buffer;
  if (at + bytes > capacity) {
    // A fresh store: the draws still reading the old one keep it, nothing waits.
    glBufferData(target, capacity, nullptr, GL_STREAM_DRAW);
    at = 0;
  }
  void* p = glMapBufferRange(target, static_cast<GLintptr>(at), bytes,
                             GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
  if (p) {
    std::memcpy(p, data, bytes);
    glUnmapBuffer(target);
  } else {
    glBufferSubData(target, static_cast<GLintptr>(at), bytes, data);
  }
  *cursor = static_cast<std::uint32_t>(at + bytes);
  return static_cast<std::uint32_t>(at);
}

HRESULT_ Device::DrawPrimitive(std::int32_t type, std::uint32_t start, std::uint32_t count) {
  GLenum mode;
  std::uint32_t n;
  if (!PrimitiveMode(type, count, &mode, &n)) return D3DERR_INVALIDCALL;
  const HRESULT_ hr = PrepareDraw(false, 0, 0);
  if (hr < 0) return hr;
  if (n == 0) return D3D_OK;
  if (static_cast<std::uint64_t>(start) + n > vertexLimit_) return D3DERR_INVALIDCALL;
  glDrawArrays(mode, static_cast<GLint>(start), static_cast<GLsizei>(n));
  return D3D_OK;
}

HRESULT_ Device::DrawIndexedPrimitive(std::int32_t type, std::int32_t baseVertex, std::uint32_t minIndex,
                                      std::uint32_t numVertices, std::uint32_t startIndex,
                                      std::uint32_t count) {
  (void)minIndex;
  (void)numVertices;
  GLenum mode;
  std::uint32_t n;
  if (!PrimitiveMode(type, count, &mode, &n)) return D3DERR_INVALIDCALL;
  if (!indices_ || !indices_->name()) return D3DERR_INVALIDCALL;
  if (static_cast<std::uint64_t>(startIndex) + n > indices_->indexCount()) return D3DERR_INVALIDCALL;
  const HRESULT_ hr = PrepareDraw(false, 0, 0);
  if (hr < 0) return hr;
  if (n == 0) return D3D_OK;
  // Every index is checked against what the streams hold; the copy of the indices makes it cheap.
  std::uint32_t lo, hi;
  indices_->IndexRange(startIndex, n, &lo, &hi);
  const std::int64_t first = static_cast<std::int64_t>(baseVertex) + lo;
  const std::int64_t last = static_cast<std::int64_t>(baseVertex) + hi;
  if (first < 0 || last >= static_cast<std::int64_t>(vertexLimit_)) return D3DERR_INVALIDCALL;
  if (elementBound_ != indices_->name()) {
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_->name());
    elementBound_ = indices_->name();
  }
  const std::uint32_t size = indices_->indexSize();
  const GLenum indexType = size == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
  if (splitLargeDraws_ && mode == GL_TRIANGLES && n >= kLargeDrawIndices) {
    // A software renderer shades what it has binned only once the commands are flushed, and it
    // bins on this thread. A large list is therefore sent in parts, each flushed, so that its
    // threads shade what came before while this one sets up the next part. The triangles and
    // their order are the same.
    glFlush();
    for (std::uint32_t at = 0; at < n; at += kDrawChunkIndices) {
      const std::uint32_t part = std::min(kDrawChunkIndices, n - at);
      glDrawElementsBaseVertex(mode, static_cast<GLsizei>(part), indexType,
                               BufferOffset((static_cast<std::uintptr_t>(startIndex) + at) * size), baseVertex);
      glFlush();
    }
    return D3D_OK;
  }
  glDrawElementsBaseVertex(mode, static_cast<GLsizei>(n), indexType,
                           BufferOffset(static_cast<std::uintptr_t>(startIndex) * size), baseVertex);
  return D3D_OK;
}

HRESULT_ Device::DrawPrimitiveUP(std::int32_t type, std::uint32_t count, const void* vertices,
                                 std::uint32_t stride) {
  GLenum mode;
  std::uint32_t n;
  if (!PrimitiveMode(type, count, &mode, &n) || !vertices || stride == 0) return D3DERR_INVALIDCALL;
  const std::uint64_t bytes = static_cast<std::uint64_t>(n) * stride;
  if (bytes > 0x7FFFFFFFull) return D3DERR_INVALIDCALL;
  MakeCurrent();
  if (bytes > upVertexCapacity_) {
    upVertexCapacity_ = static_cast<std::uint32_t>(std::max<std::uint64_t>(bytes, 2ull * upVertexCapacity_));
    glBindBuffer(GL_ARRAY_BUFFER, upVertices_);
    arrayBound_ = upVertices_;
    glBufferData(GL_ARRAY_BUFFER, upVertexCapacity_, nullptr, GL_STREAM_DRAW);
    upVertexCursor_ = 0;
  }
  // The stream from the caller replaces stream 0, which Direct3D leaves unset afterwards.
  SetStreamSource(0, nullptr, 0, 0);
  const HRESULT_ hr = PrepareDraw(true, upVertices_, stride);
  if (hr < 0) return hr;
  if (n == 0) return D3D_OK;
  const std::uint32_t at = StreamUpload(upVertices_, &upVertexCursor_, upVertexCapacity_, vertices,
                                        static_cast<std::uint32_t>(bytes), stride, GL_ARRAY_BUFFER);
  glDrawArrays(mode, static_cast<GLint>(at / stride), static_cast<GLsizei>(n));
  return D3D_OK;
}

HRESULT_ Device::DrawIndexedPrimitiveUP(std::int32_t type, std::uint32_t minIndex, std::uint32_t numVertices,
                                        std::uint32_t count, const void* indices, std::int32_t indexFormat,
                                        const void* vertices, std::uint32_t stride) {
  GLenum mode;
  std::uint32_t n;
  if (!PrimitiveMode(type, count, &mode, &n) || !indices || !vertices || stride == 0)
    return D3DERR_INVALIDCALL;
  if (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32) return D3DERR_INVALIDCALL;
  const std::uint32_t size = indexFormat == D3DFMT_INDEX32 ? 4 : 2;
  const std::uint64_t vertexBytes = static_cast<std::uint64_t>(numVertices) * stride;
  const std::uint64_t indexBytes = static_cast<std::uint64_t>(n) * size;
  if (vertexBytes > 0x7FFFFFFFull || indexBytes > 0x7FFFFFFFull) return D3DERR_INVALIDCALL;
  // Indices outside the vertices the caller declared are refused before anything is read.
  const auto* ip = static_cast<const std::uint8_t*>(indices);
  for (std::uint32_t i = 0; i < n; ++i) {
    std::uint32_t v;
    if (size == 4) {
      std::memcpy(&v, ip + static_cast<std::size_t>(i) * 4, 4);
    } else {
      std::uint16_t s;
      std::memcpy(&s, ip + static_cast<std::size_t>(i) * 2, 2);
      v = s;
    }
    if (v < minIndex || v - minIndex >= numVertices) return D3DERR_INVALIDCALL;
  }
  MakeCurrent();
  if (vertexBytes > upVertexCapacity_) {
    upVertexCapacity_ =
        static_cast<std::uint32_t>(std::max<std::uint64_t>(vertexBytes, 2ull * upVertexCapacity_));
    glBindBuffer(GL_ARRAY_BUFFER, upVertices_);
    arrayBound_ = upVertices_;
    glBufferData(GL_ARRAY_BUFFER, upVertexCapacity_, nullptr, GL_STREAM_DRAW);
    upVertexCursor_ = 0;
  }
  if (indexBytes > upIndexCapacity_) {
    upIndexCapacity_ =
        static_cast<std::uint32_t>(std::max<std::uint64_t>(indexBytes, 2ull * upIndexCapacity_));
    glBindBuffer(GL_COPY_WRITE_BUFFER, upIndices_);
    glBufferData(GL_COPY_WRITE_BUFFER, upIndexCapacity_, nullptr, GL_STREAM_DRAW);
    upIndexCursor_ = 0;
  }
  SetStreamSource(0, nullptr, 0, 0);
  SetIndices(nullptr);
  const HRESULT_ hr = PrepareDraw(true, upVertices_, stride);
  if (hr < 0) return hr;
  if (n == 0) return D3D_OK;
  const auto* vp = static_cast<const std::uint8_t*>(vertices) + static_cast<std::size_t>(minIndex) * stride;
  const std::uint32_t vAt = StreamUpload(upVertices_, &upVertexCursor_, upVertexCapacity_, vp,
                                         static_cast<std::uint32_t>(vertexBytes), stride, GL_ARRAY_BUFFER);
  const std::uint32_t iAt = StreamUpload(upIndices_, &upIndexCursor_, upIndexCapacity_, indices,
                                         static_cast<std::uint32_t>(indexBytes), size, GL_COPY_WRITE_BUFFER);
  if (elementBound_ != upIndices_) {
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, upIndices_);
    elementBound_ = upIndices_;
  }
  const GLint base = static_cast<GLint>(vAt / stride) - static_cast<GLint>(minIndex);
  glDrawElementsBaseVertex(mode, static_cast<GLsizei>(n), size == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                           BufferOffset(iAt), base);
  return D3D_OK;
}

}  // namespace quillon::d3d
