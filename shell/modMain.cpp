#include "shell/modMain.h"

#include <SDL.h>
#include <malloc.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "aircraft/cAP.h"
#include "aircraft/cMesh.h"
#include "base/frame_state.h"
#include "base/messages.h"
#include "base/modCtrl.h"
#include "base/modUtil.h"
#include "cockpit/coach_line.h"
#include "cockpit/debrief_flow.h"
#include "cockpit/figures.h"
#include "cockpit/frame_rate.h"
#include "cockpit/modConsole.h"
#include "cockpit/modSprite.h"
#include "lessons/modLessons.h"
#include "link/message_view.h"
#include "link/station_link.h"
#include "play/overlay.h"
#include "play/play.h"
#include "shell/command_line.h"
#include "shell/display_mode.h"
#include "shell/frmMain.h"
#include "shell/heap_warmup.h"
#include "shell/instance_lock.h"
#include "shell/settings.h"
#include "shell/test_probe.h"
#include "sound/modDS.h"
#include "world/cLandScape.h"
#include "world/cSky.h"
#include "world/modFace.h"
#include "world/modTex.h"

Direct3DSurface9 BackBufferSurface;
Direct3DSurface9 ShadowSurface;

namespace {

Direct3D9 direct3d;

constexpr double StepSeconds = 0.00390625;  // 1/256
// D3DDEVCAPS_HWRASTERIZATION: clear on a software renderer.
constexpr std::uint32_t HardwareRasterization = 0x80000u;
// --detail for this run, over the settings' detail.
std::optional<std::string> detailOption;

}  // namespace

void SetInitialStates() {
  Device.SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  SetSamplerFilter(0, 3, 2);
  for (int s = 1; s <= 4; ++s) SetSamplerFilter(s, 4, 4);
  SetSamplerFilter(5, 3, 2);
  SetSamplerFilter(static_cast<std::int32_t>(D3DVERTEXTEXTURESAMPLER0), 1, 2);
  Device.SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  Device.SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
  Device.SetSamplerState(5, D3DSAMP_BORDERCOLOR, 0x00FFFFFFu);
  Device.SetSamplerState(5, D3DSAMP_ADDRESSU, D3DTADDRESS_BORDER);
  Device.SetSamplerState(5, D3DSAMP_ADDRESSV, D3DTADDRESS_BORDER);
}

void SetProjection() {
  ql::MatrixPerspectiveFovLH(&ProjectionMatrix, 1.4137167f, AspectRatio, 0.01f, 255.0f);
}

void CreateShadowTarget() {
  const int s = ShadowTargetSize(HalfWidth, HalfHeight);
  ShadowTexture = Device.CreateTexture(s, s, 1, D3DUSAGE_RENDERTARGET, D3DFMT_R5G6B5, D3DPOOL_DEFAULT);
  ShadowSurface = ShadowTexture.GetSurfaceLevel(0);
}

int StepsForTurn(double t, float simTime) {
  const double d = (t - static_cast<double>(simTime)) / StepSeconds;
  const double f = std::floor(d);
  // A reduction modulo 256 of the 32-bit step count, not a clamp.
  std::int32_t k;
  if (!(f > -2147483648.0 && f < 2147483647.0)) {
    k = 0;
  } else {
    k = static_cast<std::int32_t>(f);
  }
  return k & 255;
}

bool CapabilityTestPasses(const D3DCAPS9& caps) {
  return (caps.VertexTextureFilterCaps & D3DPTFILTERCAPS_MAGFPOINT) != 0;
}

void SetSamplerFilter(std::int32_t sampler, std::int32_t mode, std::int32_t anisotropy) {
  static constexpr std::uint32_t table[5][3] = {
      {D3DTEXF_NONE, D3DTEXF_NONE, D3DTEXF_NONE},
      {D3DTEXF_POINT, D3DTEXF_POINT, D3DTEXF_POINT},
      {D3DTEXF_POINT, D3DTEXF_LINEAR, D3DTEXF_LINEAR},
      {D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_LINEAR},
      {D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_ANISOTROPIC},
  };
  if (mode < 0 || mode > 4) return;
  const auto s = static_cast<std::uint32_t>(sampler);
  Device.SetSamplerState(s, D3DSAMP_MIPFILTER, table[mode][0]);
  Device.SetSamplerState(s, D3DSAMP_MAGFILTER, table[mode][1]);
  Device.SetSamplerState(s, D3DSAMP_MINFILTER, table[mode][2]);
  if (mode == 4) Device.SetSamplerState(s, D3DSAMP_MAXANISOTROPY, static_cast<std::uint32_t>(anisotropy));
}

int ShadowTargetSize(float halfWidth, float halfHeight) {
  if (halfWidth >= 512 && halfHeight >= 512) return 1024;
  if (halfWidth >= 256 && halfHeight >= 256) return 512;
  return 256;
}

void RenderShadowPass() {
  // Where nothing in view can show the shadow, its texture is not read this frame.
  if (!AircraftShadowMayShow(AP().position)) return;
  Device.SetRenderTarget(0, ShadowSurface);
  Device.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00FFFFFFu, 1.0f, 0);
  if (Device.BeginScene()) {
    AP().RenderShadow();
    Device.EndScene();
  }
}

void RenderScenePass() {
  Device.SetRenderTarget(0, BackBufferSurface);
  Device.Clear(D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  if (Device.BeginScene()) {
    RenderSky(CameraPosition);
    Land().Render(AP().position);
    AP().Render();
    play::DrawPlayOverlay();
    stationlink::FrameTurn();
    Device.EndScene();
  }
  Device.Present();
  NoteFramePresented(GetTime());
}

void ConnectModules() {
  play::SetTeacherMessageOverlay({.shown = &stationlink::MessageShown,
                                  .place = &stationlink::MessagePlace,
                                  .draw = &stationlink::DrawMessageIn});
  SetAircraftEvents({.instruments = &SetInstrumentValues, .crashed = &RestartCheckpoints});
  SetPanelDisplay(&ShowMessage);
  SetLessonStepWatcher({.before = &debrief::BeforeLessonStep,
                        .input = &play::NoteStepInput,
                        .after = &debrief::AfterLessonStep});
}

namespace {

void PrepareFirstFrame() {
  // A first present of a cleared frame: the renderer builds the programs that resolve and turn the
  // back buffer for the window, and the window's image, now rather than at the first real frame.
  Device.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  Device.Present();
  // The terrain's mesh, buffers and programs and the runways; the heights come with the land image.
  Land().BuildTerrainMeshAndAirports();
  CreateShadowTarget();
  InitSprites();
  InitFrameRate();
  InitFaces();
}

}  // namespace

bool StartUp() {
  // Fresh pages for the renderer, touched on a spare core while the driver loads.
  heapwarm::Start(heapwarm::StartUpBytes);
  struct FinishWarmup {
    ~FinishWarmup() { heapwarm::Finish(); }
  } finishWarmup;
  ConnectModules();
  // The images decode in the background while the driver, the device and the rest come up; the
  // display side of SDL starts before those threads do (see StartVideo). Without a display the
  // device creation below fails and says so, as it would without this.
  StartVideo();
  PrefetchTextures();
  PrefetchConsole();
  PrefetchAircraftTexture();
  PrefetchSky();
  PrepareTerrainMesh();
  SeedRandom(SecondsSinceMidnight());
  direct3d = CreateDirect3D();
  D3DCAPS9 caps{};
  direct3d.GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps);
  SetTerrainDetail(DetailFor(detailOption ? *detailOption : CurrentSettings().detail,
                             (caps.DevCaps & HardwareRasterization) == 0));
  if (!direct3d || !CapabilityTestPasses(caps)) {
    ShowMessageBox(
        "\xd8\xaa\xd8\xb9\xd9\x84\xd9\x8a\xd9\x85 \xd8\xa7\xd9\x84\xd8\xb7\xd9\x8a\xd8\xb1\xd8\xa7\xd9\x86 ",
        "Vertex texture sampling error");
    return false;
  }
  if (!ShowMainWindow(StartGeometry())) {
    ShowMessageBox(ProgramTitle, "Cannot open the main window");
    return false;
  }
  heapwarm::Release();
  D3DPRESENT_PARAMETERS pp = PresentParameters();
  Device =
      direct3d.CreateDevice(MainWindow(), D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_FPU_PRESERVE, &pp);
  if (!Device) {
    pp = PresentParameters();
    Device = direct3d.CreateDevice(MainWindow(), D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_FPU_PRESERVE,
                                   &pp);
  }
  if (!Device) {
    // Without a device nothing can be drawn; say so rather than run blind.
    ShowMessageBox(ProgramTitle, "Cannot create the Direct3D device on this display");
    return false;
  }
  BackBufferSurface = Device.GetRenderTarget(0);
  SetInitialStates();
  SetProjection();
  // What the first frame needs and no image does is prepared while the images still decode.
  PrepareFirstFrame();
  LoadTextures();
  AirportPos1 = MakeVec3(380.0f, 2.54902f, 1000.0f);
  AirportPos2 = MakeVec3(-1920.0f, 5.098f, 1040.0f);
  if (!Land().Build()) return false;
  if (!LoadMissionPack()) {
    // The loader's line names the file at fault, the pack or the progress file.
    ShowMessageBox(
        "\xd8\xaa\xd8\xb9\xd9\x84\xd9\x8a\xd9\x85 \xd8\xa7\xd9\x84\xd8\xb7\xd9\x8a\xd8\xb1\xd8\xa7\xd9\x86  ",
        "Error reading mission pack\n" + MissionPackRefusal());
    return false;
  }
  InitClock();
  ClearKeys();
  LoadConsole();
  if (!LoadSounds(MainWindow())) return false;
  std::string meshError;
  if (!CheckAircraftMeshes(&meshError)) {
    ShowMessageBox(ProgramTitle, "The aircraft cannot be loaded: " + meshError);
    return false;
  }
  debrief::EnableDebriefs(true);
  SetLessonMode(Flight);
  KeyState[vk::Escape] = -1;
  SimTime = static_cast<float>(GetTime());
  play::StartPlay();
  RunningFlag = true;
  return true;
}

int RunSteps() {
  DoEvents();
  if (CloseRequested()) {
    // The system closed the window: leave the way Esc on the welcome panel does.
    RunningFlag = false;
    return 0;
  }
  if (play::PlayPaused()) {
    // Paused, the clock runs on without the steps: they do not catch up on resume.
    SimTime = static_cast<float>(GetTime());
    return 0;
  }
  return RunStepsAt(GetTime(), [] {
    play::PlayStep();
    NoteSimulationStep();
    DoEvents();
  });
}

int RunStepsAt(double t, void (*step)()) {
  const int n = StepsForTurn(t, SimTime);
  for (int i = 0; i < n; ++i) step();
  // SimTime is read after the steps: a step that entered a flight mode has set it from the clock.
  SimTime = static_cast<float>(n * StepSeconds + static_cast<double>(SimTime));
  return n;
}

// The renderer allocates and frees its frame data by the hundred thousand a second, over several
// threads; the allocator keeps what was freed, so the resident size would drift up with every
// busier moment. Every few seconds the free pages go back to the system.
namespace {
constexpr double TrimSeconds = 2.0;
void ReturnFreeMemory() { malloc_trim(0); }
}  // namespace

bool RunSimulation() {
  const bool started = StartUp();
  double nextTrim = GetTime() + TrimSeconds;
  bool first = true;
  while (RunningFlag) {
    RunSteps();
    if (!ApplyDisplayRequest()) break;
    RenderShadowPass();
    RenderScenePass();
    if (first) {
      // The pause and replay panels, which no first frame shows, are composed once it is in the
      // window rather than before it.
      play::PrepareOverlay();
      first = false;
    }
    TestProbeTurn();
    if (const double now = GetTime(); now >= nextTrim) {
      ReturnFreeMemory();
      nextTrim = now + TrimSeconds;
    }
  }
  ShutDown();
  return started;
}

void ShutDown() {
  play::StopPlay();
  stationlink::Stop();
  KeepResizedWindow();
  StopSounds();
  ReleaseConsole();
  ReleaseFigures();
  coach::ReleaseLine();
  ReleaseFaces();
  ReleaseFrameRate();
  ReleaseSprites();
  ReleaseTextures();
  if (MissionPackLoaded()) SaveProgress();
  ReleaseAP();
  ReleaseLand();
  ReleaseSky();
  BackBufferSurface.Release();
  ShadowSurface.Release();
  ShadowTexture.Release();
  Device.Release();
  direct3d.Release();
  UnloadMainWindow();
}

int Main(int argc, char** argv) {
  ProgramOptions options;
  if (const auto status = TakeCommandLine(argc, argv, &options)) return *status;
  if (options.replay) play::ReplayAtStart(*options.replay);
  if (!TakeInstanceLock()) {
    ShowMessageBox(
        ProgramTitle,
        "\xd8\xa7\xd9\x84\xd8\xa8\xd8\xb1\xd9\x86\xd8\xa7\xd9\x85\xd8\xac \xd8\xb4\xd8\xba\xd8\xa7\xd9\x84");
    return 1;
  }
  ApplyStartSettings(options);
  detailOption = options.detail;
  const Settings& settings = CurrentSettings();
  stationlink::Start({options.station.value_or(settings.station), settings.learner, settings.classCode});
  CatchEndSignals();
  const bool started = RunSimulation();
  SDL_Quit();
  // A start-up that stopped has shown why; the status says it to whoever started the program.
  return started ? 0 : StartUpFailedStatus;
}
