// The device against a plain OpenGL program doing the same work with equivalent GLSL, frame by
// frame in the same run: the terrain's one big indexed draw with heights fetched in the vertex
// stage, and a cockpit's worth of user-pointer sprite quads with a texture and a blend change each.
// Both sides finish every frame (glFinish), so the times are whole frames.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "assembler.h"
#include "quillon.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;
constexpr std::uint32_t kTerrainTriangles = 406496;
constexpr int kRadius = 255;
constexpr int kHeightSize = 2048;

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

std::vector<std::uint32_t> Assemble(const char* text) {
  std::vector<std::uint32_t> t;
  std::string error;
  if (!shaderc::Assemble(text, &t, &error)) {
    std::fprintf(stderr, "assembly: %s\n", error.c_str());
    std::exit(1);
  }
  t.push_back(0x0000FFFFu);
  return t;
}

GLuint Program(const char* vs, const char* fs) {
  auto stage = [](GLenum kind, const char* src) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
      char log[1024];
      glGetShaderInfoLog(s, sizeof log, nullptr, log);
      std::fprintf(stderr, "GLSL: %s\n", log);
      std::exit(1);
    }
    return s;
  };
  GLuint p = glCreateProgram();
  glAttachShader(p, stage(GL_VERTEX_SHADER, vs));
  glAttachShader(p, stage(GL_FRAGMENT_SHADER, fs));
  glLinkProgram(p);
  return p;
}

// The radius-255 disc of grid cells, two triangles a cell, 32-bit indices into a 513 x 513 grid.
struct Disc {
  std::vector<float> vertices;
  std::vector<std::uint32_t> indices;
  Disc() {
    const int n = 2 * (kRadius + 1) + 1;
    for (int z = 0; z < n; ++z)
      for (int x = 0; x < n; ++x) {
        vertices.push_back(static_cast<float>(x - kRadius - 1));
        vertices.push_back(static_cast<float>(z - kRadius - 1));
      }
    for (int z = 0; z + 1 < n; ++z)
      for (int x = 0; x + 1 < n; ++x) {
        const float cx = x + 0.5f - kRadius - 1, cz = z + 0.5f - kRadius - 1;
        if (cx * cx + cz * cz > static_cast<float>(kRadius * kRadius)) continue;
        if (indices.size() >= kTerrainTriangles * 3) break;
        const std::uint32_t a = z * n + x, b = a + 1, c = a + n, d = c + 1;
        indices.insert(indices.end(), {a, c, b, b, c, d});
      }
    indices.resize(std::min<std::size_t>(indices.size(), kTerrainTriangles * 3));
  }
};

std::vector<float> Heights() {
  std::vector<float> h(static_cast<std::size_t>(kHeightSize) * kHeightSize * 4);
  for (int y = 0; y < kHeightSize; ++y)
    for (int x = 0; x < kHeightSize; ++x) {
      float* p = &h[(static_cast<std::size_t>(y) * kHeightSize + x) * 4];
      p[0] = p[1] = p[2] = 0.5f;
      p[3] = 0.5f + 0.5f * std::sin(x * 0.01f) * std::cos(y * 0.013f);
    }
  return h;
}

// Rows of a top-down view of the disc; the translator's c0..c3 rows and the GLSL's alike.
const float kView[20] = {1.0f / 256, 0, 0, 0, 0, 0, 1.0f / 256, 0, 0, 0.01f, 0, 0.5f, 0, 0, 0, 1, 0, 0, 0, 0};

const char* kLandVs =
    "vs_3_0\ndcl_position v0\ndcl_position o0\ndcl_texcoord0 o1\ndcl_2d s0\n"
    "def c20, 0.00048828125, 0.000244140625, 50, 1\ndef c21, 0, 1, 0, 0\n"
    "add r0.xy, v0.xy, c4.xz\nmad r1.xy, r0.xy, c20.x, c20.y\nmov r1.zw, c21.xx\ntexldl r2, r1, s0\n"
    "mul r3.y, r2.w, c20.z\nmov r3.x, r0.x\nmov r3.z, r0.y\nmov r3.w, c21.y\n"
    "dp4 o0.x, r3, c0\ndp4 o0.y, r3, c1\ndp4 o0.z, r3, c2\ndp4 o0.w, r3, c3\nmov o1, r2\n";
const char* kLandPs = "ps_3_0\ndcl_texcoord0 v0\nmov oC0, v0.wwww\n";

const char* kLandGlslVs =
    "#version 330 core\nlayout(location = 0) in vec2 pos;\nuniform vec4 c[5];\nuniform sampler2D heights;\n"
    "out vec4 t;\nvoid main() {\n  vec2 w = pos + c[4].xz;\n"
    "  vec4 h = textureLod(heights, w * 0.00048828125 + 0.000244140625, 0.0);\n"
    "  vec4 p = vec4(w.x, h.w * 50.0, w.y, 1.0);\n"
    "  gl_Position = vec4(dot(p, c[0]), dot(p, c[1]), dot(p, c[2]), dot(p, c[3]));\n  t = h;\n}\n";
const char* kLandGlslFs = "#version 330 core\nin vec4 t;\nout vec4 o;\nvoid main() { o = t.wwww; }\n";

const char* kSpriteVs =
    "vs_3_0\ndcl_position v0\ndcl_texcoord0 v1\ndcl_position o0\ndcl_texcoord0 o1\nmov o0, v0\nmov o1, v1\n";
const char* kSpritePs = "ps_3_0\ndcl_texcoord0 v0.xy\ndcl_2d s0\ntexld r0, v0, s0\nmov oC0, r0\n";
const char* kSpriteGlslVs =
    "#version 330 core\nlayout(location = 0) in vec4 pos;\nlayout(location = 1) in vec2 uv;\nout vec2 t;\n"
    "void main() { gl_Position = pos; t = uv; }\n";
const char* kSpriteGlslFs =
    "#version 330 core\nin vec2 t;\nuniform sampler2D s;\nout vec4 o;\nvoid main() { o = texture(s, t); }\n";

struct SpriteVertex {
  float x, y, z, w, u, v;
};

void SpriteQuad(int i, SpriteVertex* q) {
  const float px = static_cast<float>((i * 97) % (kWidth - 40)),
              py = static_cast<float>((i * 53) % (kHeight - 40));
  auto cx = [](float x) { return x / kWidth * 2 - 1; };
  auto cy = [](float y) { return 1 - y / kHeight * 2; };
  q[0] = {cx(px), cy(py), 0.5f, 1, 0, 0};
  q[1] = {cx(px + 32), cy(py), 0.5f, 1, 1, 0};
  q[2] = {cx(px), cy(py + 32), 0.5f, 1, 0, 1};
  q[3] = {cx(px + 32), cy(py + 32), 0.5f, 1, 1, 1};
}

struct Setup {
  SDL_Window* plainWindow = nullptr;
  SDL_GLContext plainContext = nullptr;
  SDL_Window* d3dWindow = nullptr;
  Handle d3d = 0, dev = 0;
  bool ok = false;
  Setup() {
    setenv("QUILLON_VSYNC", "0", 1);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
    d3d = d3d_Create(nullptr);
    if (!d3d) return;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    plainWindow = SDL_CreateWindow("plain", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    plainContext = plainWindow ? SDL_GL_CreateContext(plainWindow) : nullptr;
    if (!plainContext) return;
    SDL_GL_SetSwapInterval(0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    d3dWindow = SDL_CreateWindow("quillon", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    D3DPRESENT_PARAMETERS pp{};
    pp.Windowed = 1;
    pp.EnableAutoDepthStencil = 1;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    ok = d3dWindow && d3d_CreateDevice(d3d, d3dWindow, 0, &pp, &dev) == D3D_OK;
  }
  void Plain() { SDL_GL_MakeCurrent(plainWindow, plainContext); }
};

Setup& Get() {
  static Setup s;
  return s;
}

void Report(benchmark::State& state, double plainMs, double quillonMs) {
  const double n = static_cast<double>(state.iterations());
  state.counters["plain_ms"] = plainMs / n;
  state.counters["quillon_ms"] = quillonMs / n;
  state.counters["ratio"] = quillonMs / plainMs;
}

void BM_TerrainDraw(benchmark::State& state) {
  Setup& s = Get();
  if (!s.ok) {
    state.SkipWithError("no display or OpenGL 3.3");
    return;
  }
  static const Disc disc;
  const std::vector<float> heights = Heights();
  const auto triangles = static_cast<std::uint32_t>(disc.indices.size() / 3);

  // Quillon side.
  Handle vb = 0, ib = 0, tex = 0, surface = 0, decl = 0, vs = 0, ps = 0;
  dev_CreateVertexBuffer(s.dev, static_cast<std::uint32_t>(disc.vertices.size() * 4), D3DUSAGE_WRITEONLY, 0,
                         D3DPOOL_MANAGED, &vb);
  vb_SetData(vb, 0, static_cast<std::uint32_t>(disc.vertices.size() * 4), disc.vertices.data(), 0);
  dev_CreateIndexBuffer(s.dev, static_cast<std::uint32_t>(disc.indices.size() * 4), D3DUSAGE_WRITEONLY,
                        D3DFMT_INDEX32, D3DPOOL_MANAGED, &ib);
  ib_SetData(ib, 0, static_cast<std::uint32_t>(disc.indices.size() * 4), disc.indices.data(), 0);
  dev_CreateTexture(s.dev, kHeightSize, kHeightSize, 1, 0, D3DFMT_A32B32G32R32F, D3DPOOL_MANAGED, &tex);
  tex_GetSurfaceLevel(tex, 0, &surface);
  surf_SetData(surface, nullptr, static_cast<std::uint32_t>(heights.size() * 4), heights.data());
  surf_Release(surface);
  const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_POSITION, 0},
                                        {255, 0, D3DDECLTYPE_UNUSED, 0, 0, 0}};
  dev_CreateVertexDeclaration(s.dev, elements, &decl);
  auto vt = Assemble(kLandVs), pt = Assemble(kLandPs);
  dev_CreateVertexShader(s.dev, vt.data(), &vs);
  dev_CreatePixelShader(s.dev, pt.data(), &ps);

  // Plain side.
  s.Plain();
  GLuint prog = Program(kLandGlslVs, kLandGlslFs);
  GLuint vao, buffers[2], htex;
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  glGenBuffers(2, buffers);
  glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
  glBufferData(GL_ARRAY_BUFFER, disc.vertices.size() * 4, disc.vertices.data(), GL_STATIC_DRAW);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
  glEnableVertexAttribArray(0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, disc.indices.size() * 4, disc.indices.data(), GL_STATIC_DRAW);
  glGenTextures(1, &htex);
  glBindTexture(GL_TEXTURE_2D, htex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, kHeightSize, kHeightSize, 0, GL_RGBA, GL_FLOAT, heights.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glUseProgram(prog);
  glUniform4fv(glGetUniformLocation(prog, "c"), 5, kView);
  glUniform1i(glGetUniformLocation(prog, "heights"), 0);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  // The disc's triangles are clockwise seen from above, Direct3D's front faces.
  glFrontFace(GL_CW);
  glViewport(0, 0, kWidth, kHeight);

  auto plainFrame = [&] {
    s.Plain();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(triangles * 3), GL_UNSIGNED_INT, nullptr);
    SDL_GL_SwapWindow(s.plainWindow);
    glFinish();
  };
  auto quillonFrame = [&] {
    dev_Clear(s.dev, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    dev_BeginScene(s.dev);
    // What the terrain sets at the start of each draw.
    dev_SetVertexDeclaration(s.dev, decl);
    dev_SetVertexShader(s.dev, vs);
    dev_SetPixelShader(s.dev, ps);
    dev_SetVertexShaderConstantF(s.dev, 0, kView, 5);
    dev_SetTexture(s.dev, D3DVERTEXTEXTURESAMPLER0, tex);
    dev_SetStreamSource(s.dev, 0, vb, 0, 8);
    dev_SetIndices(s.dev, ib);
    dev_DrawIndexedPrimitive(s.dev, D3DPT_TRIANGLELIST, 0, 0,
                             static_cast<std::uint32_t>(disc.vertices.size() / 2), 0, triangles);
    dev_EndScene(s.dev);
    dev_Present(s.dev);
    glFinish();  // the device's context is current after the present
  };
  plainFrame();
  quillonFrame();
  double plainMs = 0, quillonMs = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    plainFrame();
    auto t1 = Clock::now();
    quillonFrame();
    auto t2 = Clock::now();
    plainMs += Ms(t0, t1);
    quillonMs += Ms(t1, t2);
  }
  Report(state, plainMs, quillonMs);
  state.counters["triangles"] = triangles;

  s.Plain();
  glDeleteTextures(1, &htex);
  glDeleteBuffers(2, buffers);
  glDeleteVertexArrays(1, &vao);
  glDeleteProgram(prog);
  dev_SetTexture(s.dev, D3DVERTEXTEXTURESAMPLER0, 0);
  dev_SetStreamSource(s.dev, 0, 0, 0, 0);
  dev_SetIndices(s.dev, 0);
  tex_Release(tex);
  vb_Release(vb);
  ib_Release(ib);
}
BENCHMARK(BM_TerrainDraw)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_SpriteQuads(benchmark::State& state) {
  Setup& s = Get();
  if (!s.ok) {
    state.SkipWithError("no display or OpenGL 3.3");
    return;
  }
  const int kQuads = static_cast<int>(state.range(0));
  std::vector<std::uint32_t> texels(64 * 64);
  // Quillon side.
  Handle textures[2] = {0, 0}, decl = 0, vs = 0, ps = 0;
  for (int t = 0; t < 2; ++t) {
    for (std::size_t i = 0; i < texels.size(); ++i)
      texels[i] = t ? 0x80FF8040u + static_cast<std::uint32_t>(i) : 0xFF2080C0u;
    Handle surface = 0;
    dev_CreateTexture(s.dev, 64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &textures[t]);
    tex_GetSurfaceLevel(textures[t], 0, &surface);
    surf_SetData(surface, nullptr, static_cast<std::uint32_t>(texels.size() * 4), texels.data());
    surf_Release(surface);
  }
  const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITION, 0},
                                        {0, 16, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                        {255, 0, D3DDECLTYPE_UNUSED, 0, 0, 0}};
  dev_CreateVertexDeclaration(s.dev, elements, &decl);
  auto vt = Assemble(kSpriteVs), pt = Assemble(kSpritePs);
  dev_CreateVertexShader(s.dev, vt.data(), &vs);
  dev_CreatePixelShader(s.dev, pt.data(), &ps);
  std::vector<SpriteVertex> quads(kQuads * 4);
  for (int i = 0; i < kQuads; ++i) SpriteQuad(i, &quads[i * 4]);

  // Plain side.
  s.Plain();
  GLuint prog = Program(kSpriteGlslVs, kSpriteGlslFs);
  GLuint vao, vbo, gltex[2];
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  glGenBuffers(1, &vbo);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  const GLsizeiptr capacity = 1 << 20;
  glBufferData(GL_ARRAY_BUFFER, capacity, nullptr, GL_STREAM_DRAW);
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex), nullptr);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex), reinterpret_cast<void*>(16));
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glGenTextures(2, gltex);
  for (int t = 0; t < 2; ++t) {
    for (std::size_t i = 0; i < texels.size(); ++i)
      texels[i] = t ? 0x80FF8040u + static_cast<std::uint32_t>(i) : 0xFF2080C0u;
    glBindTexture(GL_TEXTURE_2D, gltex[t]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  }
  glUseProgram(prog);
  glUniform1i(glGetUniformLocation(prog, "s"), 0);
  glEnable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glViewport(0, 0, kWidth, kHeight);
  GLintptr cursor = 0;

  auto plainFrame = [&] {
    s.Plain();
    glClear(GL_COLOR_BUFFER_BIT);
    for (int i = 0; i < kQuads; ++i) {
      glBindTexture(GL_TEXTURE_2D, gltex[i & 1]);
      glBlendFunc(GL_SRC_ALPHA, (i & 1) ? GL_ONE_MINUS_SRC_ALPHA : GL_ONE);
      const GLsizeiptr bytes = 4 * sizeof(SpriteVertex);
      if (cursor + bytes > capacity) {
        glBufferData(GL_ARRAY_BUFFER, capacity, nullptr, GL_STREAM_DRAW);
        cursor = 0;
      }
      void* p = glMapBufferRange(GL_ARRAY_BUFFER, cursor, bytes,
                                 GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
      std::memcpy(p, &quads[i * 4], bytes);
      glUnmapBuffer(GL_ARRAY_BUFFER);
      glDrawArrays(GL_TRIANGLE_STRIP, static_cast<GLint>(cursor / sizeof(SpriteVertex)), 4);
      cursor += bytes;
    }
    SDL_GL_SwapWindow(s.plainWindow);
    glFinish();
  };
  auto quillonFrame = [&] {
    dev_Clear(s.dev, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    dev_BeginScene(s.dev);
    dev_SetVertexDeclaration(s.dev, decl);
    dev_SetVertexShader(s.dev, vs);
    dev_SetPixelShader(s.dev, ps);
    dev_SetRenderState(s.dev, D3DRS_ZENABLE, 0);
    dev_SetRenderState(s.dev, D3DRS_ALPHABLENDENABLE, 1);
    dev_SetRenderState(s.dev, D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev_SetSamplerState(s.dev, 0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    for (int i = 0; i < kQuads; ++i) {
      dev_SetTexture(s.dev, 0, textures[i & 1]);
      dev_SetRenderState(s.dev, D3DRS_DESTBLEND, (i & 1) ? D3DBLEND_INVSRCALPHA : D3DBLEND_ONE);
      dev_DrawPrimitiveUp(s.dev, D3DPT_TRIANGLESTRIP, 2, &quads[i * 4], sizeof(SpriteVertex));
    }
    dev_EndScene(s.dev);
    dev_Present(s.dev);
    glFinish();
  };
  plainFrame();
  quillonFrame();
  double plainMs = 0, quillonMs = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    plainFrame();
    auto t1 = Clock::now();
    quillonFrame();
    auto t2 = Clock::now();
    plainMs += Ms(t0, t1);
    quillonMs += Ms(t1, t2);
  }
  Report(state, plainMs, quillonMs);

  s.Plain();
  glDeleteTextures(2, gltex);
  glDeleteBuffers(1, &vbo);
  glDeleteVertexArrays(1, &vao);
  glDeleteProgram(prog);
  dev_SetTexture(s.dev, 0, 0);
  tex_Release(textures[0]);
  tex_Release(textures[1]);
}
// 200 quads is the measure; 0 shows what a frame costs around the draws (clear, present).
BENCHMARK(BM_SpriteQuads)->Arg(200)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
