// Direct3D 9 objects implemented over OpenGL 3.3 core.
//
// Every object is reference counted twice: `refs_` counts the references that handles hold (the
// count Release returns), `binds_` counts the device's own uses (a bound texture, the current
// render target, a resource keeping its device). An object goes away when both reach zero, so a
// handle released while its object is still bound never leaves the device holding a dangling
// pointer.
#pragma once

#include <epoxy/gl.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "quillon_types.h"
#include "shader/translator.h"

struct SDL_Window;

namespace quillon::d3d {

class Device;

enum class Kind : std::uint8_t {
  Root,
  Device,
  Texture,
  VolumeTexture,
  Surface,
  Volume,
  VertexBuffer,
  IndexBuffer,
  Declaration,
  VertexShader,
  PixelShader
};

class Object {
 public:
  explicit Object(Kind kind) : kind_(kind) {}
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() = default;

  Kind kind() const { return kind_; }
  virtual std::uint32_t AddRef() { return ++refs_; }
  virtual std::uint32_t Release();
  virtual void Bind() { ++binds_; }
  virtual void Unbind();
  // The device's own surfaces (back buffer, automatic depth-stencil) start without a handle
  // reference and held by the device.
  void MakeInternal() {
    refs_ = 0;
    ++binds_;
  }

 protected:
  std::uint32_t refs_ = 1;
  std::uint32_t binds_ = 0;

 private:
  Kind kind_;
};

// Handles are object addresses; the kind check turns a handle of the wrong family into a refusal.
template <class T>
T* FromHandle(Handle h, Kind kind) {
  auto* o = reinterpret_cast<Object*>(h);  // NOLINT(performance-no-int-to-ptr): handles are addresses
  if (!o || o->kind() != kind) return nullptr;
  return static_cast<T*>(o);
}
inline Handle ToHandle(Object* o) { return reinterpret_cast<Handle>(o); }

// ---------------------------------------------------------------- formats
struct FormatInfo {
  std::int32_t d3d;
  std::uint32_t bytesPerPixel;  // per block for compressed formats
  GLenum internalFormat, format, type;
  GLint swizzle[4];
  bool compressed;
  bool depth;
  bool stencil;
  bool colorRenderable;
};
const FormatInfo* FindFormat(std::int32_t d3dFormat);
// Row pitch and byte size of one level (tight rows; compressed formats in 4x4 blocks).
std::uint32_t RowPitch(const FormatInfo& f, std::uint32_t width);
std::uint32_t RowCount(const FormatInfo& f, std::uint32_t height);

// ---------------------------------------------------------------- root
struct ProbeResult {
  bool ok = false;
  D3DCAPS9 caps{};
  GLint maxSamples = 0;
};

class Root final : public Object {
 public:
  Root() : Object(Kind::Root) {}
  const ProbeResult& Probe();  // reads the OpenGL implementation once
  HRESULT_ GetDeviceCaps(std::uint32_t adapter, std::int32_t type, D3DCAPS9* caps);
  HRESULT_ CreateDevice(SDL_Window* focus, std::uint32_t flags, D3DPRESENT_PARAMETERS* pp, Handle* out);

 private:
  bool probed_ = false;
  ProbeResult probe_;
};

// Fills caps from the current context. vertexFloatFetch says whether the vertex texture fetch of
// a 32-bit float texture was seen to work.
void FillCaps(D3DCAPS9* caps, bool vertexFloatFetch);

// ---------------------------------------------------------------- resources
class Resource : public Object {
 public:
  Resource(Kind kind, Device* device);
  ~Resource() override;
  Device* device() const { return device_; }

 protected:
  Device* device_;
};

class Texture;
class VolumeTexture;

// A 2D surface: a level of a texture, a render-target or depth-stencil renderbuffer, or a block
// of system memory. Surfaces of a texture share their texture's reference count.
class Surface final : public Resource {
 public:
  // A level of a texture.
  Surface(Device* device, Texture* container, std::uint32_t level);
  // A standalone surface: renderbuffer (render target, depth-stencil) or system memory.
  Surface(Device* device, const FormatInfo* format, std::uint32_t width, std::uint32_t height,
          std::uint32_t usage, std::int32_t pool, std::uint32_t samples);
  ~Surface() override;

  std::uint32_t AddRef() override;
  std::uint32_t Release() override;
  void Bind() override;
  void Unbind() override;

  HRESULT_ GetDesc(D3DSURFACE_DESC* desc) const;
  // available, when given, receives the bytes from *bits to the end of the surface's memory.
  HRESULT_ LockRect(std::uint32_t* pitch, std::uint8_t** bits, const RECT_* rect, std::uint32_t flags,
                    std::size_t* available = nullptr);
  HRESULT_ UnlockRect();
  // The bytes of surf_SetData (in) or surf_GetData (out): without a rectangle one block in the
  // surface's own layout from its start, never past its end; with one, its rows packed. 1 on
  // success, 0 when the surface cannot be read or written there.
  std::int32_t CopyData(const RECT_* rect, std::uint32_t byteCount, std::uint8_t* out,
                        const std::uint8_t* in);
  // (Re)allocates the renderbuffer storage of an implicit surface.
  bool AllocateRenderbuffer(std::uint32_t width, std::uint32_t height, std::uint32_t samples);

  Texture* container() const { return container_; }
  std::uint32_t level() const { return level_; }
  const FormatInfo* format() const { return format_; }
  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  std::uint32_t usage() const { return usage_; }
  std::int32_t pool() const { return pool_; }
  std::uint32_t samples() const { return samples_; }
  bool isRenderTarget() const { return (usage_ & D3DUSAGE_RENDERTARGET) != 0; }
  bool isDepthStencil() const { return (usage_ & D3DUSAGE_DEPTHSTENCIL) != 0; }
  GLuint renderbuffer() const { return rbo_; }
  // A single-sampled twin of a multisampled surface: the resolve target of a colour buffer, or a
  // depth buffer for single-sampled targets drawn with a multisampled depth-stencil surface.
  GLuint SingleSampleTwin();
  std::uint8_t* memory();  // system-memory bytes (tight rows), or null

 private:
  Texture* container_ = nullptr;
  std::uint32_t level_ = 0;
  const FormatInfo* format_;
  std::uint32_t width_, height_, usage_;
  std::int32_t pool_;
  std::uint32_t samples_ = 0;
  GLuint rbo_ = 0, twin_ = 0;
  std::vector<std::uint8_t> memory_;
  bool locked_ = false;
};

// A texture's levels live where they were last written. Writing a whole level sends the caller's
// bytes straight to OpenGL and keeps no copy; locking a level (or writing part of one while a copy
// exists) keeps a copy in memory, read back from OpenGL when needed. Until a level is written it
// reads as zeros, and OpenGL receives those zeros only if the texture is sampled first, so a
// texture that is created and then filled never sends or stores its texels twice. Compressed and
// system-memory textures always keep their copy.
class Texture final : public Resource {
 public:
  Texture(Device* device, const FormatInfo* format, std::uint32_t width, std::uint32_t height,
          std::uint32_t levels, std::uint32_t usage, std::int32_t pool);
  ~Texture() override;
  bool Create();  // false when OpenGL refused the storage

  HRESULT_ GetLevelDesc(std::uint32_t level, D3DSURFACE_DESC* desc) const;
  HRESULT_ GetSurfaceLevel(std::uint32_t level, Handle* out);
  void GenerateMipSubLevels();
  HRESULT_ LockRect(std::uint32_t level, std::uint32_t* pitch, std::uint8_t** bits, const RECT_* rect,
                    std::uint32_t flags, std::size_t* available = nullptr);
  HRESULT_ UnlockRect(std::uint32_t level);
  std::int32_t CopyData(std::uint32_t level, const RECT_* rect, std::uint32_t byteCount, std::uint8_t* out,
                        const std::uint8_t* in);
  // Before the texture is sampled: levels never written get their zeros in OpenGL, levels changed
  // only in memory are sent. Cheap when there is nothing to do.
  void PrepareForSampling() {
    if (incomplete_) CompleteAll();
  }

  GLuint name() const { return name_; }
  const FormatInfo* format() const { return format_; }
  std::uint32_t levels() const { return levels_; }
  std::uint32_t usage() const { return usage_; }
  std::int32_t pool() const { return pool_; }
  std::uint32_t LevelWidth(std::uint32_t level) const { return std::max(1u, width_ >> level); }
  std::uint32_t LevelHeight(std::uint32_t level) const { return std::max(1u, height_ >> level); }
  // The level's memory copy (made when missing), or null for unlockable textures or without memory.
  std::uint8_t* LevelMemory(std::uint32_t level);
  void UploadLevel(std::uint32_t level);  // the level's memory copy into OpenGL

 private:
  struct LockState {
    bool locked = false;
    bool readOnly = false;
    RECT_ rect{};
  };
  struct FreeBytes {
    void operator()(std::uint8_t* p) const { std::free(p); }
  };
  struct Level {
    // When present, the level's contents.
    std::unique_ptr<std::uint8_t, FreeBytes> memory;
    // Without memory: OpenGL holds the rows above this one (whole width); the rest are zeros.
    std::uint32_t glRows = 0;
    // With memory: OpenGL has not been sent it since the copy was made from zeros.
    bool glBehind = false;
  };
  std::size_t LevelBytes(std::uint32_t level) const;
  bool GlWhole(std::uint32_t level) const;
  bool Materialize(std::uint32_t level);
  void CompleteLevel(std::uint32_t level);
  void CompleteAll();
  void SendFromMemory(std::uint32_t level, const RECT_& rect);
  void SendRows(std::uint32_t level, const RECT_& rect, const std::uint8_t* rows, std::uint32_t rowTexels);
  void SendWhole(std::uint32_t level, const std::uint8_t* bytes);
  void ReadWhole(std::uint32_t level, std::uint8_t* bytes);
  // Rows of a rectangle straight from OpenGL, packed; false where OpenGL cannot read a part of a
  // level (before 4.5 without GL_ARB_get_texture_sub_image).
  bool ReadRect(std::uint32_t level, const RECT_& rect, std::size_t byteCount, std::uint8_t* rows);
  void AfterWrite(std::uint32_t level);

  const FormatInfo* format_;
  std::uint32_t width_, height_, levels_, usage_;
  std::int32_t pool_;
  std::uint32_t glLevels_ = 1;
  GLuint name_ = 0;
  bool lockable_ = false;    // not a render target or depth-stencil texture
  bool keepMemory_ = false;  // compressed or without OpenGL storage: the copy in memory is kept
  bool incomplete_ = false;  // some level is not whole in OpenGL yet
  bool mipsBehind_ = false;  // the automatic mip levels wait for level 0 to be whole
  std::vector<Level> store_;
  std::vector<LockState> locks_;
  std::vector<std::unique_ptr<Surface>> surfaces_;
};

class Volume final : public Resource {
 public:
  Volume(Device* device, VolumeTexture* container, std::uint32_t level);
  std::uint32_t AddRef() override;
  std::uint32_t Release() override;
  void Bind() override;
  void Unbind() override;
  HRESULT_ GetDesc(D3DVOLUME_DESC* desc) const;
  HRESULT_ LockBox(std::uint32_t* rowPitch, std::uint32_t* slicePitch, std::uint8_t** bits, const D3DBOX* box,
                   std::uint32_t flags, std::size_t* available = nullptr);
  HRESULT_ UnlockBox();

 private:
  VolumeTexture* container_;
  std::uint32_t level_;
};

class VolumeTexture final : public Resource {
 public:
  VolumeTexture(Device* device, const FormatInfo* format, std::uint32_t width, std::uint32_t height,
                std::uint32_t depth, std::uint32_t levels, std::uint32_t usage, std::int32_t pool);
  ~VolumeTexture() override;
  bool Create();

  HRESULT_ GetVolumeLevel(std::uint32_t level, Handle* out);
  void GenerateMipSubLevels();
  HRESULT_ GetLevelDesc(std::uint32_t level, D3DVOLUME_DESC* desc) const;
  HRESULT_ LockBox(std::uint32_t level, std::uint32_t* rowPitch, std::uint32_t* slicePitch,
                   std::uint8_t** bits, const D3DBOX* box, std::uint32_t flags,
                   std::size_t* available = nullptr);
  HRESULT_ UnlockBox(std::uint32_t level);

  GLuint name() const { return name_; }
  std::uint32_t levels() const { return levels_; }
  std::uint32_t LevelWidth(std::uint32_t l) const { return std::max(1u, width_ >> l); }
  std::uint32_t LevelHeight(std::uint32_t l) const { return std::max(1u, height_ >> l); }
  std::uint32_t LevelDepth(std::uint32_t l) const { return std::max(1u, depth_ >> l); }

 private:
  struct LockState {
    bool locked = false;
    bool readOnly = false;
    D3DBOX box{};
  };
  const FormatInfo* format_;
  std::uint32_t width_, height_, depth_, levels_, usage_;
  std::int32_t pool_;
  GLuint name_ = 0;
  std::vector<std::vector<std::uint8_t>> memory_;
  std::vector<LockState> locks_;
  std::vector<std::unique_ptr<Volume>> volumes_;
};

// Vertex and index buffers keep a copy of their bytes: locks hand out the copy, unlocking sends
// the changed range to OpenGL, and index checks read it without a round trip.
class Buffer : public Resource {
 public:
  Buffer(Kind kind, Device* device, std::uint32_t length, std::uint32_t usage, std::int32_t pool);
  ~Buffer() override;
  bool Create();
  HRESULT_ Lock(std::uint32_t offset, std::uint32_t size, std::uint8_t** bits, std::uint32_t flags);
  HRESULT_ Unlock();
  GLuint name() const { return name_; }
  std::uint32_t length() const { return length_; }
  const std::uint8_t* data() const { return memory_.data(); }
  std::uint64_t version() const { return version_; }

 protected:
  std::uint32_t length_, usage_;
  std::int32_t pool_;
  GLuint name_ = 0;
  std::vector<std::uint8_t> memory_;
  bool locked_ = false, readOnly_ = false;
  std::uint32_t lockOffset_ = 0, lockSize_ = 0;
  std::uint64_t version_ = 1;
};

class VertexBuffer final : public Buffer {
 public:
  // The FVF a vertex buffer is created with describes nothing the device reads: the vertex
  // declaration does.
  VertexBuffer(Device* device, std::uint32_t length, std::uint32_t usage, std::int32_t pool)
      : Buffer(Kind::VertexBuffer, device, length, usage, pool) {}
};

class IndexBuffer final : public Buffer {
 public:
  IndexBuffer(Device* device, std::uint32_t length, std::uint32_t usage, std::int32_t format,
              std::int32_t pool)
      : Buffer(Kind::IndexBuffer, device, length, usage, pool), format_(format) {}
  std::uint32_t indexSize() const { return format_ == D3DFMT_INDEX32 ? 4 : 2; }
  std::uint32_t indexCount() const { return length_ / indexSize(); }
  // The smallest and largest index in [start, start + count), remembered for the last ranges.
  void IndexRange(std::uint32_t start, std::uint32_t count, std::uint32_t* lo, std::uint32_t* hi);
  // The same for the whole buffer, remembered until its contents change: a draw of many ranges of
  // one buffer (the terrain's visible parts) is checked once, not range by range.
  void WholeRange(std::uint32_t* lo, std::uint32_t* hi);

 private:
  struct RangeMemo {
    std::uint64_t version = 0;
    std::uint32_t start = 0, count = 0, lo = 0, hi = 0;
  };
  void Scan(std::uint32_t start, std::uint32_t count, std::uint32_t* lo, std::uint32_t* hi) const;
  std::int32_t format_;
  RangeMemo memo_[4];
  RangeMemo whole_;
  std::uint32_t memoNext_ = 0;
};

constexpr std::size_t kMaxDeclElements = 64;

class Declaration final : public Resource {
 public:
  Declaration(Device* device, std::vector<D3DVERTEXELEMENT9> elements)
      : Resource(Kind::Declaration, device), elements_(std::move(elements)) {}
  const std::vector<D3DVERTEXELEMENT9>& elements() const { return elements_; }

 private:
  std::vector<D3DVERTEXELEMENT9> elements_;
};

// A shader keeps two variants of its GLSL: the translator's text as it is, and the text with the
// device's epilogue (the alpha test of a pixel program, the clip planes of a vertex program), so
// that programs pay for those only while the state asks for them.
class Shader final : public Resource {
 public:
  Shader(Kind kind, Device* device, shader::Program program, GLuint plain);
  ~Shader() override;
  const shader::Program& program() const { return program_; }
  const std::string& source(int variant) const { return source_[variant ? 1 : 0]; }
  // The compiled variant, compiled at its first use; 0 when OpenGL refused it.
  GLuint compiled(int variant);

 private:
  shader::Program program_;
  std::string source_[2];
  GLuint compiled_[2] = {0, 0};
  bool tried_[2] = {true, false};
};

// The GLSL around the translator's text: the alpha test in the pixel program and the user clip
// planes in the vertex program, both driven by device uniforms.
std::string PixelSourceWithAlphaTest(const std::string& glsl);
std::string VertexSourceWithClipPlanes(const std::string& glsl);
// Compiles one stage; 0 and one line on standard error when OpenGL refuses.
GLuint CompileStage(GLenum stage, const std::string& source);

}  // namespace quillon::d3d
