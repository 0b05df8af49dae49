// The cockpit's costs, each against its reference measured in the same run:
// - ShowMessage of a five-line briefing of the shipped mission pack (composition with Pango and
//   Cairo and the copy into the texture) against its budget of 20 ms;
// - the cockpit's Render in flight (marker, arrow, map, airport, aircraft symbol, console, bars and
//   dials through the device) against a plain OpenGL program drawing the same nine sprites with the
//   same textures, shaders of the same work and the same blend changes. Both sides finish every
//   frame (glFinish), so the times are whole frames; and the allocations one Render makes (0).
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "aircraft/cAP.h"
#include "base/frame_state.h"
#include "base/paths.h"
#include "cockpit/modConsole.h"
#include "cockpit/modSprite.h"
#include "counting_new.h"
#include "device/bridge.h"
#include "lessons/modLessons.h"
#include "shell/modMain.h"
#include "world/D3DX9.h"
#include "world/modFace.h"
#include "world/modTex.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;
constexpr int kRendersPerFrame = 16;
using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// The program's device on one window, its cockpit loaded; a plain OpenGL context on another.
struct Setup {
  SDL_Window* window = nullptr;
  SDL_Window* plainWindow = nullptr;
  SDL_GLContext plainContext = nullptr;
  Direct3D9 direct3d;
  bool ok = false;

  Setup() {
    setenv("QUILLON_VSYNC", "0", 1);
    setenv("QUILLON_MSAA", "0", 1);
    ql::SetLibraryPath(QUILLON_LIBRARY);
    SetProgramFolder(KORVEL_PROGRAM_DIR);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    plainWindow = SDL_CreateWindow("plain", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    plainContext = plainWindow ? SDL_GL_CreateContext(plainWindow) : nullptr;
    if (!plainContext) return;
    SDL_GL_SetSwapInterval(0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);

    window = SDL_CreateWindow("Korvel cockpit", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (!window) return;
    HalfWidth = kWidth / 2.0f;
    HalfHeight = kHeight / 2.0f;
    AspectRatio = static_cast<float>(kWidth) / kHeight;
    direct3d = CreateDirect3D();
    D3DPRESENT_PARAMETERS pp{};
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Windowed = 1;
    pp.EnableAutoDepthStencil = 1;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    Device = direct3d.CreateDevice(window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp);
    if (!Device) return;
    SetSamplerFilter(0, 3, 2);
    for (int s = 1; s <= 4; ++s) SetSamplerFilter(s, 4, 4);
    ql::MatrixPerspectiveFovLH(&ProjectionMatrix, 1.4137167f, AspectRatio, 0.01f, 255.0f);
    AirportPos1 = {380.0f, 2.54902f, 1000.0f};
    AirportPos2 = {-1920.0f, 5.098f, 1040.0f};
    LoadTextures();
    InitSprites();
    InitFaces();
    LoadConsole();
    if (!LoadMissionPack()) return;
    CreateAP(cAP::Graphics::None).Reset();
    ok = true;
  }
  void Plain() const { SDL_GL_MakeCurrent(plainWindow, plainContext); }
};

Setup& Get() {
  static Setup s;
  return s;
}

void BM_ShowMessageFiveLines(benchmark::State& state) {
  Setup& s = Get();
  if (!s.ok) {
    state.SkipWithError("no display, OpenGL 3.3 device, program folder or mission pack");
    return;
  }
  // The shipped pack's first briefing with five lines or more, cut to five.
  const Lesson* briefing = nullptr;
  for (const Lesson& l : Lessons)
    if (l.text.size() >= 5) {
      briefing = &l;
      break;
    }
  if (!briefing) {
    state.SkipWithError("no briefing of five lines in the pack");
    return;
  }
  const std::vector<std::string> lines(briefing->text.begin(), briefing->text.begin() + 5);
  double ms = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    ShowMessage(briefing->title, lines, LessonFooter);
    ms += Ms(t0, Clock::now());
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["show_ms"] = ms / n;
  state.counters["budget_ms"] = 20.0;
  state.counters["ratio"] = ms / n / 20.0;
}
BENCHMARK(BM_ShowMessageFiveLines)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// ------------------------------------------------------------------ the plain OpenGL side

const char* kSpriteVs =
    "#version 330 core\nlayout(location = 0) in vec2 pos;\nlayout(location = 1) in vec2 uv;\n"
    "uniform vec4 window;\nuniform int windowed;\nout vec2 t;\n"
    "void main() { gl_Position = vec4(pos, 0.0, 1.0); t = windowed != 0 ? uv * window.z + window.xy : uv; "
    "}\n";
const char* kFaceVs =
    "#version 330 core\nlayout(location = 0) in vec3 pos;\nlayout(location = 1) in vec2 uv;\n"
    "uniform mat4 m;\nout vec2 t;\nvoid main() { gl_Position = vec4(pos, 1.0) * m; t = uv; }\n";
const char* kTextureFs =
    "#version 330 core\nin vec2 t;\nuniform sampler2D s;\nout vec4 o;\nvoid main() { o = texture(s, t); }\n";

GLuint Program(const char* vs, const char* fs) {
  auto stage = [](GLenum kind, const char* src) {
    GLuint sh = glCreateShader(kind);
    glShaderSource(sh, 1, &src, nullptr);
    glCompileShader(sh);
    return sh;
  };
  GLuint p = glCreateProgram();
  glAttachShader(p, stage(GL_VERTEX_SHADER, vs));
  glAttachShader(p, stage(GL_FRAGMENT_SHADER, fs));
  glLinkProgram(p);
  return p;
}

// One of the cockpit's images read back from the device and uploaded the way a plain program would.
GLuint UploadLike(const std::string& file, std::uint32_t w, std::uint32_t h, std::uint32_t levels,
                  std::uint32_t filter) {
  Direct3DTexture9 t =
      LoadTexture(Device, file, w, h, levels, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, filter, filter, 0);
  const D3DSURFACE_DESC d = t.GetLevelDesc(0);
  std::vector<std::uint32_t> texels(static_cast<std::size_t>(d.Width) * d.Height);
  t.GetSurfaceLevel(0).GetData(nullptr, static_cast<std::uint32_t>(texels.size() * 4), texels.data());
  t.Release();
  Get().Plain();  // every call into the device makes its own context current
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(d.Width), static_cast<GLsizei>(d.Height), 0,
               GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
  if (levels == 1) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  } else {
    glGenerateMipmap(GL_TEXTURE_2D);
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  if (epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") || epoxy_gl_version() >= 46)
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 4.0f);
  return tex;
}

struct Quad {
  float v[16];  // four corners of x, y, u, v
};

// Pixel rectangle or rotated rectangle to clip space, corners in the sprite order.
Quad SpriteQuad(float x, float y, float w, float h, float s = 0, float c = 1) {
  const float hw = w * 0.5f, hh = h * 0.5f;
  const float off[4][2] = {{-hw, hh}, {-hw, -hh}, {hw, hh}, {hw, -hh}};
  const float uv[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
  Quad q{};
  for (int i = 0; i < 4; ++i) {
    const float px = x + off[i][0] * c + off[i][1] * s, py = y - off[i][0] * s + off[i][1] * c;
    q.v[i * 4 + 0] = px / HalfWidth - 1;
    q.v[i * 4 + 1] = 1 - py / HalfHeight;
    q.v[i * 4 + 2] = uv[i][0];
    q.v[i * 4 + 3] = uv[i][1];
  }
  return q;
}

void BM_RenderInFlight(benchmark::State& state) {
  Setup& s = Get();
  if (!s.ok) {
    state.SkipWithError("no display, OpenGL 3.3 device, program folder or mission pack");
    return;
  }
  // In flight, rolling a little, with a waypoint 150 units ahead: everything of the display is drawn.
  cAP& ap = AP();
  CameraPosition = ap.position;
  CameraPosition.x += 1.4f;
  const D3DXVECTOR3 ahead{ap.position.x - 150.0f, ap.position.y + 4.0f, ap.position.z + 20.0f};
  const D3DXVECTOR3 at{CameraPosition.x - 1.0f, CameraPosition.y, CameraPosition.z}, up{0, 1, 0};
  ql::MatrixLookAtLH(&ViewMatrix, &CameraPosition, &at, &up);
  const std::vector<Lesson> shipped = Lessons;
  const std::int32_t shippedCount = LessonCount;
  Lesson lesson;
  lesson.checkpointCount = 1;
  lesson.kinds = {Waypoint};
  lesson.positions = {ahead};
  lesson.text = {"x"};
  lesson.hasText = true;
  Lessons = {lesson};
  LessonCount = 1;
  LessonIndex = 0;
  CheckpointIndex = 0;
  LessonMode = Flight;
  SetInstrumentValues(0.05f, 0.0002f, 0.1f, -0.2f);

  // Plain side: the same images, the same nine quads, the same state changes.
  s.Plain();
  const GLuint spriteProgram = Program(kSpriteVs, kTextureFs), faceProgram = Program(kFaceVs, kTextureFs);
  const GLint windowAt = glGetUniformLocation(spriteProgram, "window"),
              windowedAt = glGetUniformLocation(spriteProgram, "windowed");
  const GLint matrixAt = glGetUniformLocation(faceProgram, "m");
  const GLuint ap_ = UploadLike("\\data\\ap.lemsa", 0, 0, 0, D3DX_FILTER_LINEAR);
  const GLuint map = UploadLike("\\data\\map.lemsa", 512, 512, 1, D3DX_FILTER_NONE);
  const GLuint arrow = UploadLike("\\data\\arrow.lemsa", 0, 0, 0, D3DX_FILTER_LINEAR);
  const GLuint console = UploadLike("\\data\\console.lemsa", 512, 128, 1, D3DX_FILTER_NONE);
  const GLuint hc = UploadLike("\\data\\hc.lemsa", 64, 64, 1, D3DX_FILTER_NONE);
  const GLuint check = UploadLike("\\data\\check.lemsa", 0, 0, 0, D3DX_FILTER_LINEAR);
  GLuint vao = 0, vbo = 0;
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  glGenBuffers(1, &vbo);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBufferData(GL_ARRAY_BUFFER, 80, nullptr, GL_STREAM_DRAW);
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glViewport(0, 0, kWidth, kHeight);
  glUseProgram(spriteProgram);
  glUniform1i(glGetUniformLocation(spriteProgram, "s"), 0);
  glUseProgram(faceProgram);
  glUniform1i(glGetUniformLocation(faceProgram, "s"), 0);
  const float faceVertices[20] = {-0.5f, -0.5f, 0, 0, 1, -0.5f, 0.5f, 0, 0, 0,
                                  0.5f,  -0.5f, 0, 1, 1, 0.5f,  0.5f, 0, 1, 0};
  const float w2 = 2 * HalfWidth;

  auto sprite = [&](GLuint tex, const Quad& q, const float* window = nullptr) {
    glUseProgram(spriteProgram);
    glUniform1i(windowedAt, window ? 1 : 0);
    if (window) glUniform4fv(windowAt, 1, window);
    glBindTexture(GL_TEXTURE_2D, tex);
    glBufferData(GL_ARRAY_BUFFER, sizeof q.v, nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof q.v, q.v);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, nullptr);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<void*>(8));
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  };
  auto plainSprites = [&] {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Marker.
    glEnable(GL_DEPTH_TEST);
    glUseProgram(faceProgram);
    const D3DXMATRIX m = FaceMatrix(ahead, 4, 4, true);
    glUniformMatrix4fv(matrixAt, 1, GL_FALSE, &m.m[0][0]);
    glBindTexture(GL_TEXTURE_2D, check);
    glBufferData(GL_ARRAY_BUFFER, sizeof faceVertices, nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof faceVertices, faceVertices);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 20, nullptr);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<void*>(12));
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisable(GL_DEPTH_TEST);
    glBlendColor(224 / 255.0f, 224 / 255.0f, 224 / 255.0f, 0);
    // Arrow, map, airport, aircraft symbol.
    SpriteRect arrowAt{};
    float as = 0, ac = 1;
    if (DirectionArrow(&arrowAt, &as, &ac)) sprite(arrow, SpriteQuad(arrowAt.x, arrowAt.y, 48, 48, as, ac));
    const float window[4] = {ap.position.x * 0.00048828125f - 0.25f,
                             -(ap.position.z * 0.00048828125f) - 0.25f, 0.5f, 0};
    sprite(map, SpriteQuad(132, 132, 256, 256), window);
    SpriteRect marker{};
    if (AirportMarker(ap.position, &marker)) sprite(ap_, SpriteQuad(marker.x, marker.y, marker.w, marker.h));
    sprite(arrow, SpriteQuad(132, 132, 24, 24, 1, 0));
    // Console and bars added over the darkened scene, then the dials.
    glBlendFunc(GL_ONE, GL_CONSTANT_COLOR);
    sprite(console, SpriteQuad(w2 - 260, 68, 512, 128));
    sprite(ap_, SpriteQuad(w2 - 387 + GaugeB, 20, 2 * GaugeB + 1, 15));
    sprite(ap_, SpriteQuad(w2 - 387 + GaugeA, 48, 2 * GaugeA + 1, 15));
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    sprite(hc, SpriteQuad(w2 - 348, 96, 64, 64, BankDial[0], BankDial[1]));
    sprite(hc, SpriteQuad(w2 - 92, 96, 64, 64, PitchDial[0], PitchDial[1]));
  };
  long renderAllocations = 0;
  auto plainFrame = [&](bool draw) {
    s.Plain();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (draw)
      for (int i = 0; i < kRendersPerFrame; ++i) plainSprites();
    SDL_GL_SwapWindow(s.plainWindow);
    glFinish();
  };
  auto quillonFrame = [&](bool draw) {
    Device.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF406080u, 1.0f, 0);
    if (Device.BeginScene()) {
      if (draw) {
        const long before = CountedAllocations.load(std::memory_order_relaxed);
        for (int i = 0; i < kRendersPerFrame; ++i) Render();
        renderAllocations += CountedAllocations.load(std::memory_order_relaxed) - before;
      }
      Device.EndScene();
    }
    Device.Present();
    glFinish();
  };
  plainFrame(true);
  quillonFrame(true);
  renderAllocations = 0;
  // The reference must really draw: a pixel of its map, over a black clear, is lit.
  s.Plain();
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  plainSprites();
  unsigned char mapPixel[4] = {0, 0, 0, 0};
  glReadPixels(100, kHeight - 100, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, mapPixel);
  if (glGetError() != GL_NO_ERROR || mapPixel[0] + mapPixel[1] + mapPixel[2] == 0) {
    state.SkipWithError("the plain OpenGL reference draws nothing");
    return;
  }
  // Each side's frame with the cockpit and without it: the difference is what the cockpit costs,
  // free of the clear and the presentation, which the device does its own way (it draws into a
  // framebuffer of its own and flips it when presenting). The cockpit is drawn several times a
  // frame so that its cost stands clear of the frame's; the counters are per cockpit.
  double plainMs = 0, quillonMs = 0, plainEmptyMs = 0, quillonEmptyMs = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    plainFrame(false);
    const auto t1 = Clock::now();
    plainFrame(true);
    const auto t2 = Clock::now();
    quillonFrame(false);
    const auto t3 = Clock::now();
    quillonFrame(true);
    const auto t4 = Clock::now();
    plainEmptyMs += Ms(t0, t1);
    plainMs += Ms(t1, t2);
    quillonEmptyMs += Ms(t2, t3);
    quillonMs += Ms(t3, t4);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["plain_frame_ms"] = plainMs / n;
  state.counters["cockpit_frame_ms"] = quillonMs / n;
  state.counters["plain_sprites_ms"] = (plainMs - plainEmptyMs) / n / kRendersPerFrame;
  state.counters["cockpit_render_ms"] = (quillonMs - quillonEmptyMs) / n / kRendersPerFrame;
  state.counters["ratio"] = (quillonMs - quillonEmptyMs) / (plainMs - plainEmptyMs);
  state.counters["allocs_per_render"] = static_cast<double>(renderAllocations) / n / kRendersPerFrame;

  s.Plain();
  const GLuint textures[] = {ap_, map, arrow, console, hc, check};
  glDeleteTextures(6, textures);
  glDeleteBuffers(1, &vbo);
  glDeleteVertexArrays(1, &vao);
  glDeleteProgram(spriteProgram);
  glDeleteProgram(faceProgram);
  Lessons = shipped;
  LessonCount = shippedCount;
}
BENCHMARK(BM_RenderInFlight)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
