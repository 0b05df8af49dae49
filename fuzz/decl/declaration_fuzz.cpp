// Any bytes as a vertex declaration (8-byte elements; the end element is added after them), created
// on a real device and, when accepted, bound to a vertex program that reads many usages and drawn
// from vertex buffers on every stream, from memory, and indexed. Refusals are fine; reading past
// a buffer, a fault in OpenGL or a leaked object are not.
#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "assembler.h"
#include "fuzz_support.h"
#include "quillon.h"

namespace {

Handle d3d = 0, device = 0, vs = 0, ps = 0, streamBuffer = 0, indexBuffer = 0;
constexpr std::uint32_t kStreamBytes = 1024;
constexpr std::uint32_t kStride = 36;
constexpr std::size_t kMaxElements = 80;  // more than the device takes, so its bound is reached

Handle Shader(const std::string& text, bool vertex) {
  std::vector<std::uint32_t> tokens;
  std::string error;
  if (!shaderc::Assemble(text, &tokens, &error)) {
    std::fprintf(stderr, "declaration fuzz: %s\n", error.c_str());
    std::abort();
  }
  tokens.push_back(0x0000FFFFu);
  Handle h = 0;
  const HRESULT_ hr = vertex ? dev_CreateVertexShader(device, tokens.data(), &h)
                             : dev_CreatePixelShader(device, tokens.data(), &h);
  if (hr != D3D_OK) std::abort();
  return h;
}

}  // namespace

// The desktop libraries under the device keep some allocations of their own past a run; the
// device's own objects are still checked.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the name LeakSanitizer looks for
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\nleak:libX11.so\nleak:libxcb.so\nleak:swrast_dri.so\nleak:libgallium\n"
         "leak:libGLX_mesa.so\nleak:libEGL_mesa.so\nleak:libLLVM\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "declaration fuzz: no display (%s)\n", SDL_GetError());
    std::abort();
  }
  Handle out = 0;
  d3d = d3d_Create(&out);
  SDL_Window* window = SDL_CreateWindow("fuzz", 0, 0, 32, 32, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  D3DPRESENT_PARAMETERS pp{};
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.Windowed = 1;
  pp.EnableAutoDepthStencil = 1;
  pp.AutoDepthStencilFormat = D3DFMT_D24S8;
  pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  if (!d3d || !window ||
      d3d_CreateDevice(d3d, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device) != D3D_OK) {
    std::fprintf(stderr, "declaration fuzz: no device\n");
    std::abort();
  }
  vs = Shader(
      "vs_3_0\n"
      "dcl_position v0\ndcl_normal v1\ndcl_texcoord0 v2\ndcl_texcoord1 v3\ndcl_color0 v4\n"
      "dcl_color1 v5\ndcl_blendweight v6\ndcl_tangent v7\ndcl_psize v8\ndcl_texcoord7 v9\n"
      "dcl_position o0\ndcl_texcoord0 o1\n"
      "add r0, v1, v2\nadd r0, r0, v3\nadd r0, r0, v4\nadd r0, r0, v5\nadd r0, r0, v6\n"
      "add r0, r0, v7\nadd r0, r0, v8\nadd o1, r0, v9\nmov o0, v0\n",
      true);
  ps = Shader("ps_3_0\ndcl_texcoord0 v0\nmov oC0, v0\n", false);
  std::vector<std::uint8_t> bytes(kStreamBytes);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
  if (dev_CreateVertexBuffer(device, kStreamBytes, 0, 0, D3DPOOL_MANAGED, &streamBuffer) != D3D_OK ||
      vb_SetData(streamBuffer, 0, kStreamBytes, bytes.data(), 0) == 0)
    std::abort();
  const std::uint16_t indices[6] = {0, 1, 2, 2, 1, 27};
  if (dev_CreateIndexBuffer(device, sizeof indices, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indexBuffer) !=
          D3D_OK ||
      ib_SetData(indexBuffer, 0, sizeof indices, indices, 0) == 0)
    std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::size_t n = std::min(size / sizeof(D3DVERTEXELEMENT9), kMaxElements);
  // Exactly the elements and their end, so that any read past the end element is caught.
  std::vector<D3DVERTEXELEMENT9> elements(n + 1);
  if (n) std::memcpy(elements.data(), data, n * sizeof(D3DVERTEXELEMENT9));
  elements[n] = {0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0};

  Handle declaration = 0;
  if (dev_CreateVertexDeclaration(device, elements.data(), &declaration) != D3D_OK) {
    FUZZ_CHECK(declaration == 0);
    return 0;
  }
  FUZZ_CHECK(declaration != 0);
  dev_SetVertexDeclaration(device, declaration);
  dev_SetVertexShader(device, vs);
  dev_SetPixelShader(device, ps);
  // Streams at different offsets, the last one far into the buffer so that few vertices fit.
  for (std::uint32_t s = 0; s < 16; ++s) dev_SetStreamSource(device, s, streamBuffer, s * 60, kStride);
  dev_SetIndices(device, indexBuffer);
  dev_BeginScene(device);
  dev_DrawPrimitive(device, D3DPT_TRIANGLELIST, 0, 2);
  dev_DrawIndexedPrimitive(device, D3DPT_TRIANGLELIST, 0, 0, 28, 0, 2);
  std::uint8_t memory[3 * 64] = {};
  std::memcpy(memory, data, std::min(size, sizeof memory));
  dev_DrawPrimitiveUp(device, D3DPT_TRIANGLELIST, 1, memory, 64);
  dev_EndScene(device);
  dev_SetVertexDeclaration(device, 0);
  FUZZ_CHECK(decl_Release(declaration) == 0);
  return 0;
}
