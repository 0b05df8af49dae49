// The device: one OpenGL context on the program's window, the Direct3D state kept as Direct3D
// defines it, and the translation of that state into OpenGL at draw time. State setters only
// record and mark; draws and clears turn the marked groups into OpenGL calls, and only where the
// OpenGL value really changes.
#pragma once

#include <SDL.h>

#include <array>
#include <map>

#include "d3d/d3d_objects.h"

namespace quillon::d3d {

constexpr int kPixelSamplers = 16;
constexpr int kVertexSamplers = 4;
constexpr int kSamplerSlots = kPixelSamplers + kVertexSamplers;  // units 0..15 pixel, 16..19 vertex
constexpr int kScratchUnit = kSamplerSlots;                      // uploads bind here
constexpr int kStreams = 16;
constexpr int kRenderTargets = 4;
constexpr int kRenderStates = 256;
constexpr int kSamplerStates = 14;
constexpr int kStages = 8;
constexpr int kStageStates = 33;
constexpr int kTransforms = 512;
constexpr int kClipPlanes = 6;

struct PairHash {
  std::size_t operator()(const std::pair<const void*, const void*>& p) const {
    return std::hash<const void*>()(p.first) * 31u ^ std::hash<const void*>()(p.second);
  }
};

struct LinkedProgram {
  GLuint name = 0;
  GLint vc = -1, pc = -1, vi = -1, pi = -1, vb = -1, pb = -1;
  GLint vcSize = 0, pcSize = 0, viSize = 0, piSize = 0, vbSize = 0, pbSize = 0;
  bool vcConsecutive = false, pcConsecutive = false;
  GLint posfix = -1, zfix = -1, frontsign = -1, alphatest = -1, clip = -1;
  std::uint64_t seenVc = 0, seenPc = 0, seenInts = 0, seenBools = 0;
  float posfixValue[2] = {0, 0};
  float frontValue = 0;
  float alphaValue[2] = {-1, -1};
  std::uint64_t seenClip = 0;
  bool zfixSet = false;
  const Shader* vs = nullptr;
  const Shader* ps = nullptr;
};

class Device final : public Object {
 public:
  Device(Root* root, SDL_Window* window, SDL_GLContext context, const ProbeResult& probe);
  ~Device() override;
  std::uint32_t Release() override;

  HRESULT_ Initialize(D3DPRESENT_PARAMETERS* pp);
  void MakeCurrent();

  // ---- the dev_ operations
  HRESULT_ TestCooperativeLevel() const { return D3D_OK; }
  HRESULT_ Reset(D3DPRESENT_PARAMETERS* pp);
  HRESULT_ BeginScene();
  HRESULT_ EndScene();
  HRESULT_ Present();
  HRESULT_ Clear(std::uint32_t flags, std::uint32_t color, float z, std::uint32_t stencil);

  HRESULT_ CreateTexture(std::uint32_t w, std::uint32_t h, std::uint32_t levels, std::uint32_t usage,
                         std::int32_t format, std::int32_t pool, Handle* out);
  HRESULT_ CreateVolumeTexture(std::uint32_t w, std::uint32_t h, std::uint32_t d, std::uint32_t levels,
                               std::uint32_t usage, std::int32_t format, std::int32_t pool, Handle* out);
  HRESULT_ CreateVertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf, std::int32_t pool,
                              Handle* out);
  HRESULT_ CreateIndexBuffer(std::uint32_t length, std::uint32_t usage, std::int32_t format,
                             std::int32_t pool, Handle* out);
  HRESULT_ CreateDepthStencilSurface(std::uint32_t w, std::uint32_t h, std::int32_t format, std::int32_t ms,
                                     std::uint32_t quality, std::int32_t discard, Handle* out);
  HRESULT_ CreateOffscreenPlainSurface(std::uint32_t w, std::uint32_t h, std::int32_t format,
                                       std::int32_t pool, Handle* out);
  HRESULT_ CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, Handle* out);
  HRESULT_ CreateShader(Kind kind, const std::uint32_t* tokens, Handle* out);

  HRESULT_ GetRenderTarget(std::uint32_t index, Handle* out);
  HRESULT_ SetRenderTarget(std::uint32_t index, Surface* surface);
  HRESULT_ GetDepthStencilSurface(Handle* out);
  HRESULT_ SetDepthStencilSurface(Surface* surface);
  HRESULT_ GetRenderTargetData(Surface* source, Surface* destination);

  HRESULT_ SetTransform(std::int32_t state, const D3DMATRIX* m);
  HRESULT_ GetTransform(std::int32_t state, D3DMATRIX* m) const;
  HRESULT_ MultiplyTransform(std::int32_t state, const D3DMATRIX* m);
  HRESULT_ SetMaterial(const D3DMATERIAL9* material);
  HRESULT_ SetLight(std::uint32_t index, const D3DLIGHT9* light);
  HRESULT_ LightEnable(std::uint32_t index, std::int32_t enable);
  HRESULT_ SetClipPlane(std::uint32_t index, const float* plane);
  HRESULT_ SetRenderState(std::int32_t state, std::uint32_t value);
  HRESULT_ GetRenderState(std::int32_t state, std::uint32_t* value) const;
  HRESULT_ SetTexture(std::uint32_t stage, Handle texture);
  HRESULT_ SetTextureStageState(std::uint32_t stage, std::int32_t type, std::uint32_t value);
  HRESULT_ GetTextureStageState(std::uint32_t stage, std::int32_t type, std::uint32_t* value) const;
  HRESULT_ SetSamplerState(std::uint32_t sampler, std::int32_t type, std::uint32_t value);
  HRESULT_ GetSamplerState(std::uint32_t sampler, std::int32_t type, std::uint32_t* value) const;
  HRESULT_ SetFVF(std::uint32_t fvf);
  HRESULT_ SetVertexDeclaration(Declaration* declaration);
  HRESULT_ SetVertexShader(Shader* shader);
  HRESULT_ SetPixelShader(Shader* shader);
  HRESULT_ SetConstantF(bool vertex, std::uint32_t start, const float* data, std::uint32_t count);
  HRESULT_ SetConstantI(bool vertex, std::uint32_t start, const std::int32_t* data, std::uint32_t count);
  HRESULT_ SetConstantB(bool vertex, std::uint32_t start, const std::int32_t* data, std::uint32_t count);
  HRESULT_ SetStreamSource(std::uint32_t stream, VertexBuffer* buffer, std::uint32_t offset,
                           std::uint32_t stride);
  HRESULT_ SetIndices(IndexBuffer* buffer);
  HRESULT_ DrawPrimitive(std::int32_t type, std::uint32_t start, std::uint32_t count);
  HRESULT_ DrawIndexedPrimitive(std::int32_t type, std::int32_t baseVertex, std::uint32_t minIndex,
                                std::uint32_t numVertices, std::uint32_t startIndex, std::uint32_t count);
  HRESULT_ DrawPrimitiveUP(std::int32_t type, std::uint32_t count, const void* vertices,
                           std::uint32_t stride);
  HRESULT_ DrawIndexedPrimitiveUP(std::int32_t type, std::uint32_t minIndex, std::uint32_t numVertices,
                                  std::uint32_t count, const void* indices, std::int32_t indexFormat,
                                  const void* vertices, std::uint32_t stride);

  // ---- services for the resources
  void BindForUpload(GLenum target, GLuint name);  // on the scratch unit
  void ForgetTexture(GLuint name);                 // a texture is being deleted
  void ForgetShader(const Shader* shader);
  void ForgetSurface(const Surface* surface);
  bool hasAnisotropy() const { return anisotropyExt_; }
  bool hasS3tc() const { return s3tc_; }
  static Device* Current();

 private:
  struct Stream {
    VertexBuffer* buffer = nullptr;
    std::uint32_t offset = 0, stride = 0;
  };
  struct SamplerGl {
    GLint minFilter = -1, magFilter = -1, wrapS = -1, wrapT = -1, wrapR = -1;
    float lodBias = 1e30f, minLod = 1e30f, anisotropy = -1;
    std::uint32_t border = 0x12345678u;
    bool borderSet = false;
  };
  struct LightSlot {
    D3DLIGHT9 light{};
    bool enabled = false;
  };

  void ResetStates();
  bool CreateImplicitSurfaces(const D3DPRESENT_PARAMETERS& pp);
  void ApplySwapInterval();
  void Shutdown();
  bool FlushFramebuffer();
  void FlushRenderStates();
  void FlushSamplers();
  HRESULT_ PrepareDraw(bool userPointer, GLuint upBuffer, std::uint32_t upStride);
  bool UseProgram();
  void UploadUniforms(LinkedProgram& p);
  HRESULT_ SetupVertexInput(bool userPointer, GLuint upBuffer, std::uint32_t upStride);
  // Program variants: the pixel program's alpha test, the vertex program's clip planes, and flat
  // colour varyings in both for the flat shade mode.
  enum : int { kVariantAlpha = 1, kVariantClip = 2, kVariantFlat = 4 };
  LinkedProgram* Link(Shader* vs, Shader* ps, int variant);
  std::uint32_t StreamUpload(GLuint buffer, std::uint32_t* cursor, std::uint32_t capacity, const void* data,
                             std::uint32_t bytes, std::uint32_t align, GLenum target);
  void BindDrawFramebuffer(GLuint fbo);
  void BindReadFramebuffer(GLuint fbo);
  void AttachColor(GLenum target, int slot, Surface* s, bool single);
  void RestoreMasksAfterClear();
  void SetEnable(GLenum cap, int index, bool on);
  void SetColorMask(int target, std::uint32_t mask);

  Root* root_;
  SDL_Window* window_;
  SDL_GLContext context_;
  ProbeResult probe_;
  D3DPRESENT_PARAMETERS pp_{};
  bool clipControl_ = false, anisotropyExt_ = false, s3tc_ = false;
  GLint maxSamples_ = 0;
  std::uint32_t anisotropyCap_ = 16;  // QUILLON_ANISOTROPY; 1 on software renderers
  // Software renderers (QUILLON_SPLIT_DRAWS): large triangle lists go in flushed parts.
  bool splitLargeDraws_ = false;
  static constexpr std::uint32_t kLargeDrawIndices = 3 * 40000;
  static constexpr std::uint32_t kDrawChunkIndices = 3 * 80000;
  std::uint32_t samples_ = 0;
  int swapInterval_ = 1;
  bool inScene_ = false;

  // Direct3D state.
  std::array<std::uint32_t, kRenderStates> rs_{};
  std::array<std::array<std::uint32_t, kSamplerStates>, kSamplerSlots> ss_{};
  std::array<std::array<std::uint32_t, kStageStates>, kStages> tss_{};
  std::vector<D3DMATRIX> transforms_;
  D3DMATERIAL9 material_{};
  std::map<std::uint32_t, LightSlot> lights_;
  float clipPlanes_[kClipPlanes][4] = {};
  std::uint64_t clipStamp_ = 1;
  std::uint32_t fvf_ = 0;

  Surface* backBuffer_ = nullptr;
  Surface* autoDepth_ = nullptr;
  Surface* targets_[kRenderTargets] = {};
  Surface* depth_ = nullptr;
  Object* textures_[kSamplerSlots] = {};
  Stream streams_[kStreams];
  IndexBuffer* indices_ = nullptr;
  Declaration* declaration_ = nullptr;
  Shader* vs_ = nullptr;
  Shader* ps_ = nullptr;

  // Shader constants, each register stamped with the change that last wrote it.
  float vc_[256][4] = {}, pc_[224][4] = {};
  std::int32_t vi_[16][4] = {}, pi_[16][4] = {}, vb_[16] = {}, pb_[16] = {};
  std::uint64_t vcStamp_[256] = {}, pcStamp_[224] = {};
  std::uint64_t constCounter_ = 1, vcLatest_ = 0, pcLatest_ = 0, intsLatest_ = 0, boolsLatest_ = 0;

  // What has changed since the last draw.
  enum : std::uint32_t {
    kDirtyDepth = 1,
    kDirtyCull = 2,
    kDirtyBlend = 4,
    kDirtyColorMask = 8,
    kDirtyScissor = 16,
    kDirtyFill = 32,
    kDirtyStencil = 64,
    kDirtyBias = 128,
    kDirtyClip = 256,
    kDirtyMultisample = 512,
    kDirtyAll = 0xFFFFFFFFu
  };
  std::uint32_t dirty_ = kDirtyAll;
  std::uint32_t samplerDirty_ = 0xFFFFFFFFu;
  bool fboDirty_ = true, programDirty_ = true, inputDirty_ = true;

  // OpenGL objects and the OpenGL state as last set.
  GLuint vao_ = 0, drawFbo_ = 0, readFbo_ = 0, resolveFbo_ = 0;
  GLuint samplers_[kSamplerSlots] = {};
  SamplerGl samplerGl_[kSamplerSlots];
  GLuint upVertices_ = 0, upIndices_ = 0;
  std::uint32_t upVertexCursor_ = 0, upIndexCursor_ = 0, upVertexCapacity_ = 0, upIndexCapacity_ = 0;
  GLuint boundDrawFbo_ = 0xFFFFFFFFu, boundReadFbo_ = 0xFFFFFFFFu;
  GLuint presentAttached_ = 0;  // the colour buffer attached to readFbo_ for presenting
  int directResolve_ = -1;      // a multisampled flipped blit to the window: -1 untried, 0 refused, 1 works
  GLenum unitTarget_[kSamplerSlots + 1] = {};
  GLuint unitName_[kSamplerSlots + 1] = {};
  int activeUnit_ = -1;
  struct Attachment {
    GLenum kind = 0;  // GL_TEXTURE_2D or GL_RENDERBUFFER, 0 none
    GLuint name = 0;
    GLint level = 0;
  };
  Attachment colorAttached_[kRenderTargets];
  Attachment depthAttached_;
  // What each depth-stencil renderbuffer's stencil holds: one value everywhere (0..255), or -1
  // once a draw with the stencil test on may have changed it. A buffer not listed has not been
  // drawn into with the stencil test nor cleared yet, so its contents are undefined. A depth-only
  // clear of a buffer whose stencil is one known value clears the stencil to that value too: the
  // same result, and renderers clear both in one pass instead of keeping one part of each word.
  std::map<GLuint, int> knownStencil_;
  std::uint32_t targetWidth_ = 0, targetHeight_ = 0;
  GLuint currentProgram_ = 0;
  LinkedProgram* program_ = nullptr;
  std::uint32_t vertexLimit_ = 0;  // vertices every used stream can supply
  GLuint elementBound_ = 0xFFFFFFFFu;
  GLuint arrayBound_ = 0xFFFFFFFFu;
  bool inputUp_ = false;  // the attributes read the user-pointer stream
  std::uint32_t inputUpStride_ = 0;
  std::uint32_t enabledAttribs_ = 0;
  std::unordered_map<std::pair<const void*, const void*>, LinkedProgram, PairHash> programs_;
  struct GlCache {
    int depthTest = -1, depthMask = -1, cull = -1, blend = -1, scissor = -1, stencil = -1;
    int offsetFill = -1, multisample = -1;
    GLenum depthFunc = 0, cullFace = 0, polygonMode = 0;
    GLenum blendSrc = 0, blendDst = 0, blendSrcA = 0, blendDstA = 0, blendEq = 0, blendEqA = 0;
    std::uint32_t blendColor = 0x12345678u;
    std::uint32_t colorMask[kRenderTargets] = {99, 99, 99, 99};
    GLenum stencilFunc[2] = {0, 0};
    GLint stencilRef[2] = {-1, -1};
    GLuint stencilMask[2] = {0, 0};
    GLenum stencilOps[2][3] = {};
    GLuint stencilWrite = 0x12345678u;
    float offsetFactor = 1e30f, offsetUnits = 1e30f;
    std::uint32_t clipEnabled = 0xFFFFFFFFu;
    std::uint32_t scissorW = 0, scissorH = 0;
  } gl_;
};

}  // namespace quillon::d3d
