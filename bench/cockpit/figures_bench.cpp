// What the flight figures (and the coach's line) add to a frame at 1280 x 720: frames of the
// cockpit in flight without them, with the figures, and with the figures and a line of the coach,
// taken in turn in the same run, each finished (glFinish) so that the times are whole frames. The
// simulation clock moves a sixtieth of a second a frame and the speed changes every frame, so the
// figures are read and composed again four times a simulated second, as in flight at 60 frames a
// second. Budget: 0.5 ms a frame.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cstdlib>

#include "aircraft/cAP.h"
#include "base/frame_state.h"
#include "base/paths.h"
#include "cockpit/coach_line.h"
#include "cockpit/figures.h"
#include "cockpit/modConsole.h"
#include "cockpit/modSprite.h"
#include "device/bridge.h"
#include "lessons/modLessons.h"
#include "shell/modMain.h"
#include "world/modFace.h"
#include "world/modTex.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;
using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

struct Setup {
  SDL_Window* window = nullptr;
  Direct3D9 direct3d;
  bool ok = false;

  Setup() {
    setenv("QUILLON_VSYNC", "0", 1);
    setenv("QUILLON_MSAA", "0", 1);
    ql::SetLibraryPath(QUILLON_LIBRARY);
    SetProgramFolder(KORVEL_PROGRAM_DIR);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
    window = SDL_CreateWindow("Korvel figures", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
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
    CreateAP(cAP::Graphics::None).Reset();
    ok = true;
  }
};

void BM_FiguresInAFrame(benchmark::State& state) {
  static Setup s;
  if (!s.ok) {
    state.SkipWithError("no display, OpenGL 3.3 device or program folder");
    return;
  }
  cAP& ap = AP();
  ap.position = {520, 14, 999.5f};
  CameraPosition = {521.4f, 14.5f, 999.5f};
  const D3DXVECTOR3 at{520, 14, 999.5f}, up{0, 1, 0};
  ql::MatrixLookAtLH(&ViewMatrix, &CameraPosition, &at, &up);
  LessonMode = FreeFlight;
  SetInstrumentValues(0.05f, 0.0002f, 0.1f, -0.2f);
  SetFiguresShown(true);
  SimTime = 0;
  int frame = 0;
  enum Drawn { Cockpit, Figures, FiguresAndLine };
  auto draw = [&](Drawn what) {
    SimTime += 1.0f / 60;
    ap.velocity = {-0.045f - 0.0001f * static_cast<float>(frame++ % 50), -0.001f, 0};
    Device.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF406080u, 1.0f, 0);
    if (Device.BeginScene()) {
      Render();
      if (what != Cockpit) RenderFigures();
      if (what == FiguresAndLine) coach::RenderLine();
      Device.EndScene();
    }
    Device.Present();
    glFinish();
  };
  coach::Say("أنت أخفض من المسار — ارفع المقدمة قليلاً", false);
  draw(FiguresAndLine);  // textures made and composed once before timing
  const int composedBefore = FigureCompositions();
  double plain = 0, figures = 0, both = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    draw(Cockpit);
    const auto t1 = Clock::now();
    draw(Figures);
    const auto t2 = Clock::now();
    draw(FiguresAndLine);
    const auto t3 = Clock::now();
    plain += Ms(t0, t1);
    figures += Ms(t1, t2);
    both += Ms(t2, t3);
    if (coach::LineShown()) coach::StepLine();  // the line stays up through the run
    if (!coach::LineShown()) coach::Say("أنت أخفض من المسار — ارفع المقدمة قليلاً", false);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["frame_ms"] = plain / n;
  state.counters["with_figures_ms"] = figures / n;
  state.counters["figures_add_ms"] = (figures - plain) / n;
  state.counters["figures_and_line_add_ms"] = (both - plain) / n;
  state.counters["budget_ms"] = 0.5;
  state.counters["compositions_per_frame"] = (FigureCompositions() - composedBefore) / (2 * n);
  coach::ClearLine();
}
BENCHMARK(BM_FiguresInAFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
