// The root object: what the OpenGL implementation offers, read once from a hidden window, and
// device creation on the program's window.
#include <SDL.h>
#include <sched.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "d3d/d3d_device.h"

namespace quillon::d3d {

namespace {

// Capability bits, as the published header defines them.
constexpr std::uint32_t kCaps2 = 0x20000u /*FULLSCREENGAMMA*/ | 0x10000000u /*CANMANAGERESOURCE*/ |
                                 0x20000000u /*DYNAMICTEXTURES*/ | 0x40000000u /*CANAUTOGENMIPMAP*/;
constexpr std::uint32_t kCaps3 = 0x20u | 0x100u | 0x200u;
constexpr std::uint32_t kIntervals = 0x1u | 0x2u | 0x4u | 0x8u | 0x80000000u;
constexpr std::uint32_t kDevCaps = 0x10u | 0x20u | 0x40u | 0x80u | 0x200u | 0x400u | 0x800u | 0x1000u |
                                   0x2000u | 0x8000u | 0x10000u | 0x20000u | 0x80000u | 0x100000u;
constexpr std::uint32_t kDevCapsHwRasterization = 0x80000u;
constexpr std::uint32_t kPrimitiveMisc = 0x2u | 0x10u | 0x20u | 0x40u | 0x80u | 0x100u | 0x200u | 0x400u |
                                         0x800u | 0x1000u | 0x4000u | 0x8000u | 0x10000u | 0x20000u |
                                         0x40000u | 0x80000u | 0x100000u;
constexpr std::uint32_t kRasterBase = 0x1u | 0x10u | 0x80u | 0x100u | 0x2000u | 0x8000u | 0x100000u |
                                      0x400000u | 0x1000000u | 0x2000000u | 0x4000000u | 0x8000000u;
constexpr std::uint32_t kRasterAnisotropy = 0x20000u;
constexpr std::uint32_t kBlendCaps = 0x3FFFu;
constexpr std::uint32_t kShadeCaps = 0x8u | 0x200u | 0x4000u | 0x80000u;
constexpr std::uint32_t kTextureCaps = 0x1u | 0x4u | 0x400u | 0x800u | 0x2000u | 0x4000u | 0x8000u | 0x10000u;
constexpr std::uint32_t kFilterPoint = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MAGFPOINT;
constexpr std::uint32_t kFilterLinear = D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MAGFLINEAR;
constexpr std::uint32_t kFilterMip = D3DPTFILTERCAPS_MIPFPOINT | D3DPTFILTERCAPS_MIPFLINEAR;
constexpr std::uint32_t kFilterAnisotropic = D3DPTFILTERCAPS_MINFANISOTROPIC | 0x04000000u;
constexpr std::uint32_t kAddressCaps = 0x1u | 0x2u | 0x4u | 0x8u | 0x10u;
constexpr std::uint32_t kAddressMirrorOnce = 0x20u;
constexpr std::uint32_t kLineCaps = 0x1u | 0x2u | 0x4u | 0x8u | 0x10u;
constexpr std::uint32_t kStencilCaps = 0x1FFu;
constexpr std::uint32_t kFvfCaps = 8u | 0x100000u;
constexpr std::uint32_t kTextureOpCaps = 0x03FFFFFFu;
constexpr std::uint32_t kVertexProcessing = 0x1u | 0x2u | 0x8u | 0x10u | 0x20u | 0x40u | 0x100u;
constexpr std::uint32_t kDevCaps2 = 0x1u | 0x40u;
constexpr std::uint32_t kDeclTypes = 0x3FFu;

GLint GetInt(GLenum e) {
  GLint v = 0;
  glGetIntegerv(e, &v);
  return v;
}

void SetContextAttributes() {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // Drawing goes to framebuffer objects; the window needs colour only.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
}

bool InitVideo() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  SetContextAttributes();
  return true;
}

// Draws one point whose colour a vertex program fetched from a 1x1 RGBA32F texture, and reads
// it back: the only sure way to know that vertex texture fetch of float textures really works.
bool VertexFloatFetchWorks() {
  if (GetInt(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS) < kVertexSamplers) return false;
  const char* vsText =
      "#version 330 core\nuniform sampler2D t;\nout vec4 c;\n"
      "void main() { c = textureLod(t, vec2(0.5), 0.0); gl_Position = vec4(0.0, 0.0, 0.0, 1.0); "
      "gl_PointSize = 1.0; }\n";
  const char* fsText = "#version 330 core\nin vec4 c;\nout vec4 o;\nvoid main() { o = c; }\n";
  GLuint vs = CompileStage(GL_VERTEX_SHADER, vsText);
  GLuint fs = CompileStage(GL_FRAGMENT_SHADER, fsText);
  bool ok = false;
  if (vs && fs) {
    GLuint prog = glCreateProgram();
    glAttachShader(prog, vs);
    glAttachShader(prog, fs);
    glLinkProgram(prog);
    GLint linked = 0;
    glGetProgramiv(prog, GL_LINK_STATUS, &linked);
    if (linked) {
      const float texel[4] = {0.25f, 0.5f, 0.75f, 1.0f};
      GLuint tex = 0, target = 0, fbo = 0, vao = 0;
      glGenTextures(1, &tex);
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, tex);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, 1, 1, 0, GL_RGBA, GL_FLOAT, texel);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
      glGenTextures(1, &target);
      glBindTexture(GL_TEXTURE_2D, target);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, 1, 1, 0, GL_RGBA, GL_FLOAT, nullptr);
      glBindTexture(GL_TEXTURE_2D, tex);
      glGenFramebuffers(1, &fbo);
      glBindFramebuffer(GL_FRAMEBUFFER, fbo);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
      if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        glViewport(0, 0, 1, 1);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glGenVertexArrays(1, &vao);
        glBindVertexArray(vao);
        glUseProgram(prog);
        glUniform1i(glGetUniformLocation(prog, "t"), 0);
        glDrawArrays(GL_POINTS, 0, 1);
        float back[4] = {0, 0, 0, 0};
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_FLOAT, back);
        ok = back[0] == texel[0] && back[1] == texel[1] && back[2] == texel[2] && back[3] == texel[3];
        glUseProgram(0);
        glBindVertexArray(0);
        glDeleteVertexArrays(1, &vao);
      }
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      glDeleteFramebuffers(1, &fbo);
      glDeleteTextures(1, &target);
      glDeleteTextures(1, &tex);
    }
    glDeleteProgram(prog);
  }
  if (vs) glDeleteShader(vs);
  if (fs) glDeleteShader(fs);
  return ok;
}

// On two cores, llvmpipe's two rasterizer threads and the drawing thread share the cores badly: the
// picture waits on whichever of them the system let run last. With eight rasterizer threads on the
// same two cores free flight draws 25 to 35 % more frames a second on the coarsest detail and 7 %
// more on the others; from three cores up, more threads than cores gain nothing. A count the user
// set is left alone; other drivers do not read it.
void ChooseSoftwareRendererThreads() {
  if (std::getenv("LP_NUM_THREADS")) return;
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) != 2) return;
  setenv("LP_NUM_THREADS", "8", 0);
}

}  // namespace

void FillCaps(D3DCAPS9* c, bool vertexFloatFetch) {
  std::memset(c, 0, sizeof(*c));
  const bool aniso = epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
                     epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic");
  const bool mirrorOnce =
      epoxy_gl_version() >= 44 || epoxy_has_gl_extension("GL_ARB_texture_mirror_clamp_to_edge");
  c->DeviceType = D3DDEVTYPE_HAL;
  c->AdapterOrdinal = 0;
  c->Caps2 = kCaps2;
  c->Caps3 = kCaps3;
  c->PresentationIntervals = kIntervals;
  // A software renderer (Mesa's llvmpipe, softpipe or swrast) rasterizes on the processor: the
  // program reads that from D3DDEVCAPS_HWRASTERIZATION and draws less detail there.
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const bool software = renderer && (std::strstr(renderer, "llvmpipe") || std::strstr(renderer, "softpipe") ||
                                     std::strstr(renderer, "swrast"));
  c->DevCaps = software ? kDevCaps & ~kDevCapsHwRasterization : kDevCaps;
  c->PrimitiveMiscCaps = kPrimitiveMisc;
  c->RasterCaps = kRasterBase | (aniso ? kRasterAnisotropy : 0);
  c->ZCmpCaps = 0xFF;
  c->AlphaCmpCaps = 0xFF;
  c->SrcBlendCaps = kBlendCaps;
  c->DestBlendCaps = kBlendCaps;
  c->ShadeCaps = kShadeCaps;
  c->TextureCaps = kTextureCaps;
  const std::uint32_t filters = kFilterPoint | kFilterLinear | kFilterMip | (aniso ? kFilterAnisotropic : 0);
  c->TextureFilterCaps = filters;
  c->CubeTextureFilterCaps = filters;
  c->VolumeTextureFilterCaps = kFilterPoint | kFilterLinear | kFilterMip;
  c->TextureAddressCaps = kAddressCaps | (mirrorOnce ? kAddressMirrorOnce : 0);
  c->VolumeTextureAddressCaps = c->TextureAddressCaps;
  c->LineCaps = kLineCaps;
  const GLint maxTex = GetInt(GL_MAX_TEXTURE_SIZE);
  c->MaxTextureWidth = static_cast<std::uint32_t>(maxTex);
  c->MaxTextureHeight = static_cast<std::uint32_t>(maxTex);
  c->MaxVolumeExtent = static_cast<std::uint32_t>(GetInt(GL_MAX_3D_TEXTURE_SIZE));
  c->MaxTextureRepeat = 8192;
  c->MaxTextureAspectRatio = static_cast<std::uint32_t>(maxTex);
  float maxAniso = 1.0f;
  if (aniso) glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maxAniso);
  c->MaxAnisotropy = static_cast<std::uint32_t>(maxAniso);
  c->MaxVertexW = 1e10f;
  c->GuardBandLeft = -32768.0f;
  c->GuardBandTop = -32768.0f;
  c->GuardBandRight = 32768.0f;
  c->GuardBandBottom = 32768.0f;
  c->StencilCaps = kStencilCaps;
  c->FVFCaps = kFvfCaps;
  c->TextureOpCaps = kTextureOpCaps;
  c->MaxTextureBlendStages = kStages;
  c->MaxSimultaneousTextures = kStages;
  c->VertexProcessingCaps = kVertexProcessing;
  c->MaxActiveLights = 8;
  c->MaxUserClipPlanes = static_cast<std::uint32_t>(std::min(GetInt(GL_MAX_CLIP_DISTANCES), kClipPlanes));
  c->MaxVertexBlendMatrices = 4;
  c->MaxVertexBlendMatrixIndex = 0;
  float pointRange[2] = {1.0f, 1.0f};
  glGetFloatv(GL_POINT_SIZE_RANGE, pointRange);
  c->MaxPointSize = pointRange[1];
  c->MaxPrimitiveCount = 0x00FFFFFFu;
  c->MaxVertexIndex = 0x00FFFFFFu;
  c->MaxStreams = kStreams;
  c->MaxStreamStride = 2048;
  c->VertexShaderVersion = 0xFFFE0300u;
  c->MaxVertexShaderConst = 256;
  c->PixelShaderVersion = 0xFFFF0300u;
  c->PixelShader1xMaxValue = 65504.0f;
  c->DevCaps2 = kDevCaps2;
  c->MasterAdapterOrdinal = 0;
  c->AdapterOrdinalInGroup = 0;
  c->NumberOfAdaptersInGroup = 1;
  c->DeclTypes = kDeclTypes;
  c->NumSimultaneousRTs = static_cast<std::uint32_t>(std::min(GetInt(GL_MAX_DRAW_BUFFERS), kRenderTargets));
  c->StretchRectFilterCaps = kFilterPoint | kFilterLinear;
  c->VS20Caps = {1u, 24, 32, 4};
  c->PS20Caps = {0x1Fu, 24, 32, 4, 512};
  c->VertexTextureFilterCaps = vertexFloatFetch ? (kFilterPoint | kFilterLinear) : 0u;
  c->MaxVShaderInstructionsExecuted = 65535;
  c->MaxPShaderInstructionsExecuted = 65535;
  c->MaxVertexShader30InstructionSlots = 32768;
  c->MaxPixelShader30InstructionSlots = 32768;
}

const ProbeResult& Root::Probe() {
  if (probed_) return probe_;
  probed_ = true;
  // Before the OpenGL driver is loaded, which reads it once.
  ChooseSoftwareRendererThreads();
  if (!InitVideo()) return probe_;
  SetContextAttributes();
  SDL_GLContext previous = SDL_GL_GetCurrentContext();
  SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
  SDL_Window* window = SDL_CreateWindow("Quillon probe", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!window) return probe_;
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (context && epoxy_gl_version() >= 33) {
    GLint units = GetInt(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS);
    if (units > kScratchUnit) {
      FillCaps(&probe_.caps, VertexFloatFetchWorks());
      probe_.maxSamples = GetInt(GL_MAX_SAMPLES);
      probe_.ok = true;
    }
  }
  if (context) SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  if (previous) SDL_GL_MakeCurrent(previousWindow, previous);
  return probe_;
}

HRESULT_ Root::GetDeviceCaps(std::uint32_t adapter, std::int32_t type, D3DCAPS9* caps) {
  if (!caps || adapter != 0) return D3DERR_INVALIDCALL;
  if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
  const ProbeResult& p = Probe();
  if (!p.ok) return D3DERR_NOTAVAILABLE;
  *caps = p.caps;
  return D3D_OK;
}

HRESULT_ Root::CreateDevice(SDL_Window* focus, std::uint32_t flags, D3DPRESENT_PARAMETERS* pp, Handle* out) {
  if (!pp || !out) return D3DERR_INVALIDCALL;
  SDL_Window* window = pp->hDeviceWindow ? static_cast<SDL_Window*>(pp->hDeviceWindow) : focus;
  if (!window || !(SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL)) return D3DERR_INVALIDCALL;
  const ProbeResult& p = Probe();
  if (!p.ok) return D3DERR_NOTAVAILABLE;
  SetContextAttributes();
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (!context) {
    std::fprintf(stderr, "Quillon: no OpenGL 3.3 context on the window: %s\n", SDL_GetError());
    return D3DERR_NOTAVAILABLE;
  }
  auto* device = new (std::nothrow) Device(this, window, context, p);
  if (!device) {
    SDL_GL_DeleteContext(context);
    return E_OUTOFMEMORY_;
  }
  HRESULT_ hr = device->Initialize(pp);
  if (hr < 0) {
    device->Release();
    return hr;
  }
  (void)flags;
  *out = ToHandle(device);
  return D3D_OK;
}

}  // namespace quillon::d3d
