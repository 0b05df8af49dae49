// The world's cost on the real device, each against a reference measured in the same run:
//  - a frame (shadow pass, scene pass, present) at 1920 x 1080, without and with 4 samples,
//    against a plain OpenGL program that draws the same terrain disc from the same heights with a
//    trivial height-fetch shader into a target of the same kind and presents it;
//  - start-up to the first presented frame (the real StartUp in a fresh process) against decoding
//    every image file of the program folder alone with stb_image.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <sched.h>
#include <spawn.h>
#include <stb_image.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "aircraft/cAP.h"
#include "base/frame_state.h"
#include "base/paths.h"
#include "cockpit/modConsole.h"
#include "shell/modMain.h"
#include "world/cLandScape.h"
#include "world/cSky.h"
#include "world/terrain_mesh.h"
#include "world_render/scene_harness.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}
// The process's processor time in ms, the renderer's threads included: on a shared machine the
// work a frame costs, where its wall time also counts the waiting for cores.
double CpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}
double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}
constexpr int kW = 1920, kH = 1080;

// The plain program: its own window and context, the disc in buffers, the heights in a
// 2048 x 2048 RGBA32F texture read with texelFetch, drawn into an FBO and blitted on present.
struct PlainTerrain {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  GLuint program = 0, vao = 0, vbo = 0, ibo = 0, heights = 0, fbo = 0, colour = 0, depth = 0;
  GLint mvpAt = -1, offsetAt = -1;
  GLsizei indexCount = 0;

  static GLuint Compile(GLenum kind, const char* text) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    return s;
  }

  bool Open(int samples, const std::vector<float>& landHeights) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    window = SDL_CreateWindow("plain terrain", 0, 0, kW, kH, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) return false;
    context = SDL_GL_CreateContext(window);
    if (!context) return false;
    SDL_GL_MakeCurrent(window, context);
    SDL_GL_SetSwapInterval(0);
    const char* vs =
        "#version 330 core\n"
        "layout(location = 0) in vec2 grid;\n"
        "uniform mat4 mvp; uniform vec2 offset; uniform sampler2D heights;\n"
        "out float h;\n"
        "void main() {\n"
        "  ivec2 t = ivec2(grid + offset) & 2047;\n"
        "  h = texelFetch(heights, t, 0).a * 50.0;\n"
        "  gl_Position = mvp * vec4(grid.x, h, grid.y, 1.0);\n"
        "}\n";
    const char* fs =
        "#version 330 core\n"
        "in float h; out vec4 colour;\n"
        "void main() { colour = vec4(0.2, 0.4 + h * 0.01, 0.2, 1.0); }\n";
    program = glCreateProgram();
    glAttachShader(program, Compile(GL_VERTEX_SHADER, vs));
    glAttachShader(program, Compile(GL_FRAGMENT_SHADER, fs));
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) return false;
    mvpAt = glGetUniformLocation(program, "mvp");
    offsetAt = glGetUniformLocation(program, "offset");
    const TerrainMesh mesh = BuildTerrainMesh();
    indexCount = mesh.indexCount;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, mesh.vertexCount * 8, mesh.vertices.data(), GL_STATIC_DRAW);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
    glEnableVertexAttribArray(0);
    glGenBuffers(1, &ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, mesh.indexCount * 4, mesh.indices.data(), GL_STATIC_DRAW);
    std::vector<float> rgba(std::size_t{2048} * 2048 * 4);
    for (std::size_t i = 0; i < std::size_t{2048} * 2048 && i < landHeights.size(); ++i)
      rgba[i * 4 + 3] = landHeights[i] / 50.0f;
    glGenTextures(1, &heights);
    glBindTexture(GL_TEXTURE_2D, heights);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, 2048, 2048, 0, GL_RGBA, GL_FLOAT, rgba.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, kW, kH);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, kW, kH);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }

  // One frame from the current camera: the same matrices the terrain pass uses.
  void Frame() {
    SDL_GL_MakeCurrent(window, context);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, kW, kH);
    glClearColor(0.5f, 0.6f, 0.8f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    glUseProgram(program);
    const D3DXVECTOR4 o = TerrainGridOffset(CameraPosition);
    D3DXMATRIX m;
    ql::MatrixTranslation(&m, o.x, 0, o.z);
    ql::MatrixMultiply(&m, &m, &ViewMatrix);
    ql::MatrixMultiply(&m, &m, &ProjectionMatrix);
    // Row-vector matrix as a column-major GL matrix: the same memory, no transpose.
    glUniformMatrix4fv(mvpAt, 1, GL_FALSE, &m.m[0][0]);
    glUniform2f(offsetAt, o.x, o.z);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, heights);
    glBindVertexArray(vao);
    glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, nullptr);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, kW, kH, 0, kH, kW, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    SDL_GL_SwapWindow(window);
    glFinish();
  }

  void Close() {
    if (context) {
      SDL_GL_MakeCurrent(window, context);
      glDeleteFramebuffers(1, &fbo);
      glDeleteRenderbuffers(1, &colour);
      glDeleteRenderbuffers(1, &depth);
      glDeleteTextures(1, &heights);
      glDeleteBuffers(1, &vbo);
      glDeleteBuffers(1, &ibo);
      glDeleteVertexArrays(1, &vao);
      glDeleteProgram(program);
      SDL_GL_MakeCurrent(window, nullptr);
      SDL_GL_DeleteContext(context);
    }
    if (window) SDL_DestroyWindow(window);
    context = nullptr;
    window = nullptr;
  }
};

void WorldFrame(benchmark::State& state) {
  const int samples = static_cast<int>(state.range(0));
  // The argument decides, not the environment.
  unsetenv("QUILLON_MSAA");
  setenv("QUILLON_VSYNC", "0", 1);
  worldview::Scene scene;
  std::string error;
  if (!scene.Open(kW, kH, samples, &error)) {
    state.SkipWithError(error.c_str());
    scene.Close();
    return;
  }
  PlainTerrain plain;
  if (!plain.Open(samples, Land().Heights)) {
    state.SkipWithError("the plain OpenGL program could not be set up");
    plain.Close();
    scene.Close();
    return;
  }
  scene.StartPosition();
  // The first frames compile the programs on both sides.
  for (int i = 0; i < 2; ++i) {
    scene.DrawFrame();
    plain.Frame();
  }
  // Each round draws our frame, our frame with the whole disc (as before the terrain was drawn by
  // parts) and the plain program's, one after the other, so that all three see the same load.
  std::vector<double> ours, whole, reference, oursCpu, wholeCpu, referenceCpu, oursMain, referenceMain;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const double c0 = CpuMs(), m0 = ThreadCpuMs();
    scene.DrawFrame();
    const auto t1 = Clock::now();
    const double c1 = CpuMs(), m1 = ThreadCpuMs();
    SetTerrainCulling(false);
    scene.DrawFrame();
    SetTerrainCulling(true);
    const auto t2 = Clock::now();
    const double c2 = CpuMs(), m2 = ThreadCpuMs();
    plain.Frame();
    const auto t3 = Clock::now();
    const double c3 = CpuMs(), m3 = ThreadCpuMs();
    oursMain.push_back(m1 - m0);
    referenceMain.push_back(m3 - m2);
    ours.push_back(Ms(t0, t1));
    whole.push_back(Ms(t1, t2));
    reference.push_back(Ms(t2, t3));
    oursCpu.push_back(c1 - c0);
    wholeCpu.push_back(c2 - c1);
    referenceCpu.push_back(c3 - c2);
    state.SetIterationTime(Ms(t0, t1) / 1000.0);
  }
  const double a = Median(ours), w = Median(whole), b = Median(reference);
  state.counters["frame_ms"] = a;
  state.counters["whole_disc_ms"] = w;
  state.counters["plain_gl_ms"] = b;
  state.counters["ratio"] = b > 0 ? a / b : 0;
  state.counters["whole_ratio"] = b > 0 ? w / b : 0;
  state.counters["cpu_ms"] = Median(oursCpu);
  state.counters["whole_cpu_ms"] = Median(wholeCpu);
  state.counters["plain_cpu_ms"] = Median(referenceCpu);
  state.counters["main_thread_ms"] = Median(oursMain);
  state.counters["plain_main_thread_ms"] = Median(referenceMain);
  plain.Close();
  scene.Close();
}
BENCHMARK(WorldFrame)->Arg(0)->Arg(4)->UseManualTime()->Iterations(16)->Unit(benchmark::kMillisecond);

// Frames per second in free flight as a player sees them (multisampling off, as the program turns
// it off by itself on a software renderer): the aircraft flying a circuit over the land at 40 to
// 60 units, turning, climbing and descending, each frame the program's two passes and the present.
// Each round flies the 120 frames on the detail level under test and then on exact, so both figures
// come from the same moments of a shared machine.
constexpr int kFlightFrames = 120;

struct FlightRounds {
  std::vector<double> fps, exactFps;  // one figure of each a round
  std::string error;
};

FlightRounds FlyRounds(int w, int h, TerrainDetail level, int rounds) {
  FlightRounds out;
  unsetenv("QUILLON_MSAA");
  setenv("QUILLON_VSYNC", "0", 1);
  worldview::Scene scene;
  if (!scene.Open(w, h, 0, &out.error)) {
    scene.Close();
    return out;
  }
  auto place = [&scene](int i) {
    const float t = static_cast<float>(i) * 0.02f;
    const D3DXVECTOR3 p =
        MakeVec3(380 + 600 * std::sin(t), 50 + 10 * std::sin(3 * t), 1000 - 600 * std::cos(t));
    const D3DXVECTOR3 dir = MakeVec3(std::cos(t), 0, std::sin(t));
    scene.FlyAt(p, dir, 0.1f * std::cos(3 * t));
  };
  auto fly = [&](TerrainDetail d) {
    SetTerrainDetail(d);
    const auto t0 = Clock::now();
    for (int i = 0; i < kFlightFrames; ++i) {
      place(i);
      scene.DrawFrame();
    }
    return Ms(t0, Clock::now());
  };
  for (const TerrainDetail d : {level, TerrainDetail::Exact}) {
    SetTerrainDetail(d);
    place(0);
    scene.DrawFrame();
    scene.DrawFrame();
  }
  for (int r = 0; r < rounds; ++r) {
    const double ms = fly(level);
    out.exactFps.push_back(kFlightFrames * 1000.0 / fly(TerrainDetail::Exact));
    out.fps.push_back(kFlightFrames * 1000.0 / ms);
  }
  SetTerrainDetail(TerrainDetail::Exact);
  scene.Close();
  return out;
}

// This benchmark started again in a process of its own with the given arguments (it inherits the
// environment and the calling thread's cores), and waited for; whether it ended with status 0.
bool RunChild(const std::vector<std::string>& arguments) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::vector<char*> argv{const_cast<char*>(self.c_str())};
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawn(&child, self.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The rounds flown by a process of its own started on the first two cores this one may use, as
// under taskset -c 0,1: the renderer sizes its pool of threads by the cores the process may run on
// when it starts, which in this process were all of them.
FlightRounds FlyRoundsOnTwoCores(int w, int h, TerrainDetail level, int rounds) {
  FlightRounds out;
  cpu_set_t all, two;
  sched_getaffinity(0, sizeof all, &all);
  CPU_ZERO(&two);
  for (int c = 0, n = 0; c < CPU_SETSIZE && n < 2; ++c)
    if (CPU_ISSET(c, &all)) CPU_SET(c, &two), ++n;
  const std::string result =
      (std::filesystem::temp_directory_path() / ("korvel-flight-" + std::to_string(getpid()))).string();
  std::filesystem::remove(result);
  sched_setaffinity(0, sizeof two, &two);
  const bool ended = RunChild({"--flight-child", std::to_string(w), std::to_string(h),
                               std::to_string(static_cast<int>(level)), std::to_string(rounds), result});
  sched_setaffinity(0, sizeof all, &all);
  if (FILE* f = std::fopen(result.c_str(), "r")) {
    double a = 0, b = 0;
    while (std::fscanf(f, "%lf %lf", &a, &b) == 2) {
      out.fps.push_back(a);
      out.exactFps.push_back(b);
    }
    std::fclose(f);
  }
  std::filesystem::remove(result);
  if (!ended || out.fps.empty()) out.error = "the two-core flight child failed";
  return out;
}

// The child's side: the rounds, one line of "fps exact_fps" each, in the result file.
int FlightChild(char** argv) {
  const FlightRounds r = FlyRounds(std::atoi(argv[2]), std::atoi(argv[3]),
                                   static_cast<TerrainDetail>(std::atoi(argv[4])), std::atoi(argv[5]));
  if (!r.error.empty()) {
    std::fprintf(stderr, "%s\n", r.error.c_str());
    return 1;
  }
  FILE* f = std::fopen(argv[6], "w");
  if (!f) return 1;
  for (std::size_t i = 0; i < r.fps.size(); ++i) std::fprintf(f, "%.4f %.4f\n", r.fps[i], r.exactFps[i]);
  return std::fclose(f) == 0 ? 0 : 1;
}

// With a fourth argument of 2 the rounds are flown by a process on two cores (see above).
void FreeFlight(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  const auto level = static_cast<TerrainDetail>(state.range(2));
  const int rounds = static_cast<int>(state.max_iterations);
  const FlightRounds r =
      state.range(3) == 2 ? FlyRoundsOnTwoCores(w, h, level, rounds) : FlyRounds(w, h, level, rounds);
  if (!r.error.empty() || r.fps.size() < static_cast<std::size_t>(rounds)) {
    state.SkipWithError(r.error.empty() ? "too few rounds" : r.error.c_str());
    return;
  }
  std::size_t i = 0;
  for (auto _ : state) state.SetIterationTime(1.0 / r.fps[i++]);
  state.counters["fps"] = Median(r.fps);
  state.counters["frame_ms"] = 1000.0 / Median(r.fps);
  state.counters["exact_fps"] = Median(r.exactFps);
  state.counters["ratio"] = Median(r.fps) / Median(r.exactFps);
}
// Width, height, detail level (0 exact, 1 balanced, 2 fast), cores (0: all).
BENCHMARK(FreeFlight)
    ->ArgNames({"w", "h", "detail", "cores"})
    ->Args({1280, 720, 1, 0})
    ->Args({1920, 1080, 1, 0})
    ->Args({1280, 720, 2, 2})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// How near balanced and fast come to exact at 1280 x 720 from the cameras of the detail test: the
// PSNR of the back buffer (sky, ground, aircraft) on each level against exact, the lowest over the
// views, and the terrain's indices drawn on the level against exact.
void DetailPicture(benchmark::State& state) {
  const auto level = static_cast<TerrainDetail>(state.range(0));
  worldview::Scene scene;
  std::string error;
  if (!scene.Open(1280, 720, 0, &error)) {
    state.SkipWithError(error.c_str());
    scene.Close();
    return;
  }
  const auto views = {
      +[](worldview::Scene& s) { s.StartPosition(); },
      +[](worldview::Scene& s) { s.FlyAt(MakeVec3(520, 22.6f, 1000), MakeVec3(1, 0, 0.2f), 0.2f); },
      +[](worldview::Scene& s) { s.FlyAt(MakeVec3(640, 52.6f, 1020), MakeVec3(1, 0, 0.3f), 0.15f); },
      +[](worldview::Scene& s) { s.FlyAt(MakeVec3(700, 45, 900), MakeVec3(-0.3f, 0, 1), 0.05f, 1.25f); },
      +[](worldview::Scene& s) { s.FlyAt(MakeVec3(1640, 3, 600), MakeVec3(1, 0, 0.4f), -0.05f); },
      +[](worldview::Scene& s) { s.LookFrom(MakeVec3(2047.9f, 70, -0.3f), MakeVec3(2247.9f, 40, -60)); },
  };
  double lowest = 99, indices = 0, exactIndices = 0;
  for (auto _ : state) {
    for (auto place : views) {
      place(scene);
      SetTerrainDetail(TerrainDetail::Exact);
      scene.DrawWorld();
      const std::vector<std::uint32_t> exact = scene.ReadBack();
      exactIndices += LastTerrainDraw().indices;
      SetTerrainDetail(level);
      scene.DrawWorld();
      const std::vector<std::uint32_t> coarse = scene.ReadBack();
      indices += LastTerrainDraw().indices;
      double sum = 0;
      for (std::size_t i = 0; i < exact.size(); ++i)
        for (int k = 0; k <= 16; k += 8) {
          const double d =
              static_cast<double>((exact[i] >> k) & 255) - static_cast<double>((coarse[i] >> k) & 255);
          sum += d * d;
        }
      const double mse = sum / (3.0 * static_cast<double>(exact.size()));
      const double psnr = mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
      lowest = std::min(lowest, psnr);
    }
  }
  SetTerrainDetail(TerrainDetail::Exact);
  state.counters["lowest_psnr_db"] = lowest;
  state.counters["indices_vs_exact"] = exactIndices > 0 ? indices / exactIndices : 0;
  scene.Close();
}
BENCHMARK(DetailPicture)->ArgName("detail")->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);

double Seconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The child: the program's start-up and its first frame, then the moment it was presented.
int StartUpChild(const char* resultFile) {
  SetProgramFolder(KORVEL_PROGRAM_DIR);
  ql::SetLibraryPath(QUILLON_LIBRARY);
  StartUp();
  if (!RunningFlag) return 1;
  RenderShadowPass();
  RenderScenePass();
  const double done = Seconds();
  if (FILE* f = std::fopen(resultFile, "w")) {
    // The moment, and the main thread's processor time to it: the part of start-up that no other
    // thread can take, which a busy machine stretches least.
    std::fprintf(f, "%.9f %.3f\n", done, ThreadCpuMs());
    std::fclose(f);
  }
  // The measurement is taken. The program's own shutdown follows, so that the renderer finishes
  // writing its shader cache (its writer thread is waited for when the display closes) and the next
  // warm start finds every program there.
  ShutDown();
  SDL_Quit();
  return 0;
}

// Decoding every image of the program folder, as the loader's decoder would, alone.
double DecodeAllImagesMs() {
  const auto t0 = Clock::now();
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(std::filesystem::path(KORVEL_PROGRAM_DIR) / "data")) {
    if (entry.path().extension() != ".lemsa") continue;
    int w = 0, h = 0, n = 0;
    stbi_uc* pixels = stbi_load(entry.path().c_str(), &w, &h, &n, 4);
    benchmark::DoNotOptimize(pixels);
    stbi_image_free(pixels);
  }
  return Ms(t0, Clock::now());
}

// Decoding every image in a process of its own, as fresh as the start-up's: in this one, the pages
// the benchmarks before it left in the heap would spare the decoder most of its first touches of
// new memory (112 against 128 ms). The time in ms, or a negative number.
double DecodeAllImagesInAChildMs(const std::string& result) {
  std::filesystem::remove(result);
  if (!RunChild({"--decode-child", result})) return -1;
  double ms = -1;
  if (FILE* f = std::fopen(result.c_str(), "r")) {
    if (std::fscanf(f, "%lf", &ms) != 1) ms = -1;
    std::fclose(f);
  }
  return ms;
}

// One start-up in a process of its own, as the program starts (XDG_RUNTIME_DIR stays; the instance
// lock is not taken outside Main), with the renderer's shader cache in cacheDir. The moment of its
// first frame and its main thread's processor time, or false.
bool StartOnce(const std::string& result, const std::string& cacheDir, double* tookMs, double* mainCpu) {
  std::filesystem::remove(result);
  setenv("MESA_SHADER_CACHE_DIR", cacheDir.c_str(), 1);
  const double t0 = Seconds();
  const bool ended = RunChild({"--startup-child", result});
  unsetenv("MESA_SHADER_CACHE_DIR");
  double done = 0;
  if (FILE* f = std::fopen(result.c_str(), "r")) {
    if (std::fscanf(f, "%lf %lf", &done, mainCpu) != 2) done = 0;
    std::fclose(f);
  }
  *tookMs = (done - t0) * 1000.0;
  return ended && done != 0;
}

// The files in a shader cache folder.
std::size_t CacheEntries(const std::string& folder) {
  std::size_t n = 0;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
    if (it->is_regular_file()) ++n;
  return n;
}

// Start-up to the first frame against decoding every image alone, with a warm shader cache (a
// private cache folder filled by starts before the timed ones until a start adds nothing to it: the
// renderer's cache takes two or three starts to settle, as the programs read back from it make
// variants of their own) and with a cold one (a fresh empty folder for each start: the first start
// after an install).
void StartUpToFirstFrame(benchmark::State& state) {
  const bool cold = state.range(0) == 1;
  std::vector<double> ours, reference, mainThread;
  const auto tmp = std::filesystem::temp_directory_path();
  const std::string tag = std::to_string(getpid()) + (cold ? "-cold" : "-warm");
  const std::string result = (tmp / ("korvel-startup-" + tag)).string();
  const std::string cache = (tmp / ("korvel-shader-cache-" + tag)).string();
  std::filesystem::remove_all(cache);
  double ms = 0, cpu = 0;
  std::size_t entries = 0;
  for (int fill = 0; !cold && fill < 6; ++fill) {
    if (!StartOnce(result, cache, &ms, &cpu)) {
      state.SkipWithError("the start-up child failed");
      return;
    }
    const std::size_t now = CacheEntries(cache);
    if (fill > 0 && now == entries) break;
    entries = now;
  }
  for (auto _ : state) {
    const double decodeMs = DecodeAllImagesInAChildMs(result);
    if (decodeMs < 0) {
      state.SkipWithError("the decoding child failed");
      break;
    }
    reference.push_back(decodeMs);
    if (cold) std::filesystem::remove_all(cache);
    if (!StartOnce(result, cache, &ms, &cpu)) {
      state.SkipWithError("the start-up child failed");
      break;
    }
    ours.push_back(ms);
    mainThread.push_back(cpu);
    state.SetIterationTime(ms / 1000.0);
  }
  std::filesystem::remove(result);
  std::filesystem::remove_all(cache);
  if (ours.empty()) return;
  const double a = Median(ours), b = Median(reference);
  state.counters["startup_ms"] = a;
  state.counters["decode_images_ms"] = b;
  state.counters["main_thread_cpu_ms"] = Median(mainThread);
  state.counters["ratio"] = b > 0 ? a / b : 0;
}
BENCHMARK(StartUpToFirstFrame)
    ->ArgName("cold")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// The scene at the start position for the profiling modes, with the samples given; false (said
// on standard error) when it cannot be opened.
bool OpenProfilingScene(worldview::Scene& scene, const char* samples) {
  unsetenv("QUILLON_MSAA");
  setenv("QUILLON_VSYNC", "0", 1);
  std::string error;
  if (!scene.Open(kW, kH, std::atoi(samples), &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  scene.StartPosition();
  // KORVEL_BENCH_CULL=0 draws the whole disc, as the terrain was drawn before it was cut into parts.
  if (const char* cull = std::getenv("KORVEL_BENCH_CULL")) SetTerrainCulling(std::atoi(cull) != 0);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 7 && std::strcmp(argv[1], "--flight-child") == 0) return FlightChild(argv);
  if (argc == 3 && std::strcmp(argv[1], "--decode-child") == 0) {
    const double ms = DecodeAllImagesMs();
    FILE* f = std::fopen(argv[2], "w");
    if (!f) return 1;
    std::fprintf(f, "%.3f\n", ms);
    return std::fclose(f) == 0 ? 0 : 1;
  }
  if (argc == 3 && std::strcmp(argv[1], "--startup-child") == 0) {
    unsetenv("QUILLON_MSAA");
    setenv("QUILLON_VSYNC", "0", 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    return StartUpChild(argv[2]);
  }
  // Our frames alone, for a profiler to attach to: --frames N SAMPLES
  if (argc == 4 && std::strcmp(argv[1], "--frames") == 0) {
    worldview::Scene scene;
    if (!OpenProfilingScene(scene, argv[3])) return 1;
    const int frames = std::atoi(argv[2]);
    std::vector<double> times, cpu, mainCpu;
    for (int i = 0; i < frames; ++i) {
      const auto t0 = Clock::now();
      const double c0 = CpuMs(), m0 = ThreadCpuMs();
      scene.DrawFrame();
      times.push_back(Ms(t0, Clock::now()));
      cpu.push_back(CpuMs() - c0);
      mainCpu.push_back(ThreadCpuMs() - m0);
    }
    std::printf(
        "median frame %.2f ms (processor %.1f ms, this thread %.1f ms) over %d frames; terrain: %u ranges, "
        "%u indices\n",
        Median(times), Median(cpu), Median(mainCpu), frames, LastTerrainDraw().ranges,
        LastTerrainDraw().indices);
    // The same frame in steps, each finished before the next starts.
    std::vector<double> step[6];
    for (int i = 0; i < frames; ++i) {
      Clock::time_point t[7];
      glFinish();
      t[0] = Clock::now();
      RenderShadowPass();
      glFinish();
      t[1] = Clock::now();
      Device.SetRenderTarget(0, BackBufferSurface);
      Device.Clear(D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
      Device.BeginScene();
      RenderSky(CameraPosition);
      glFinish();
      t[2] = Clock::now();
      Land().Render(AP().position);
      glFinish();
      t[3] = Clock::now();
      AP().Render();
      glFinish();
      t[4] = Clock::now();
      Render();
      Device.EndScene();
      glFinish();
      t[5] = Clock::now();
      Device.Present();
      glFinish();
      t[6] = Clock::now();
      for (int k = 0; k < 6; ++k) step[k].push_back(Ms(t[k], t[k + 1]));
    }
    const char* names[6] = {"shadow pass", "clear + sky", "land + airports",
                            "aircraft",    "cockpit",     "present"};
    for (int k = 0; k < 6; ++k) std::printf("  %-16s %7.2f ms\n", names[k], Median(step[k]));
    scene.Close();
    return 0;
  }
  // What each part adds to a whole frame, for profiling: --without PART SAMPLES draws frames with
  // one part left out (shadow, sky, land, aircraft, cockpit or nothing) and prints the median.
  if (argc == 4 && std::strcmp(argv[1], "--without") == 0) {
    worldview::Scene scene;
    if (!OpenProfilingScene(scene, argv[3])) return 1;
    const std::string without = argv[2];
    std::vector<double> times, cpu;
    for (int i = 0; i < 42; ++i) {
      const auto t0 = Clock::now();
      const double c0 = CpuMs();
      if (without != "shadow") {
        RenderShadowPass();
      }
      Device.SetRenderTarget(0, BackBufferSurface);
      Device.Clear(D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
      Device.BeginScene();
      if (without != "sky") RenderSky(CameraPosition);
      if (without != "land") Land().Render(AP().position);
      if (without != "aircraft") AP().Render();
      if (without != "cockpit") Render();
      Device.EndScene();
      Device.Present();
      glFinish();
      if (i >= 2) times.push_back(Ms(t0, Clock::now()));
      if (i >= 2) cpu.push_back(CpuMs() - c0);
    }
    std::printf("without %s: median frame %.2f ms, processor %.1f ms\n", without.c_str(), Median(times),
                Median(cpu));
    scene.Close();
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
