// The device's life: creation on the program's window, the probe of what the driver offers, the
// implicit surfaces and shutdown, and the creation of resources, declarations and shaders. The
// rest of the device is in files by job: d3d_state.cpp (the Direct3D state, its setters, getters
// and reset), d3d_flush.cpp (that state turned into OpenGL, through a cache of OpenGL's own),
// d3d_program.cpp (linking and uniforms), d3d_draw.cpp (vertex input and draws) and
// d3d_present.cpp (scenes, clears, read-back and present).
#include "d3d/d3d_device.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "d3d/d3d_device_internal.h"

namespace quillon::d3d {

namespace {

Device* g_current = nullptr;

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
    const bool software = renderer && (std::strstr(renderer, "llvmpipe") ||
                                       std::strstr(renderer, "softpipe") || std::strstr(renderer, "swrast"));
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
  auto* b = new (std::nothrow) VertexBuffer(this, length, usage, pool);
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

}  // namespace quillon::d3d
