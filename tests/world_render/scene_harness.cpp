#include "world_render/scene_harness.h"

#include <stb_image_write.h>

#include <cmath>

#include "aircraft/cAP.h"
#include "aircraft/cMesh.h"
#include "base/frame_state.h"
#include "base/paths.h"
#include "cockpit/modConsole.h"
#include "cockpit/modSprite.h"
#include "device/bridge.h"
#include "shell/modMain.h"
#include "world/cLandScape.h"
#include "world/cSky.h"
#include "world/modFace.h"
#include "world/modTex.h"

extern Direct3DSurface9 BackBufferSurface;
extern Direct3DSurface9 ShadowSurface;

namespace worldview {

bool Scene::Open(int w, int h, int samples, std::string* error) {
  width = w;
  height = h;
  ql::SetLibraryPath(QUILLON_LIBRARY);
  SetProgramFolder(KORVEL_PROGRAM_DIR);
  ConnectModules();  // as StartUp does first
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    *error = SDL_GetError();
    return false;
  }
  // The Direct3D object before the window, as StartUp makes them: the library settles what the
  // OpenGL driver reads when it loads (the software renderer's threads) before anything loads it.
  direct3d = CreateDirect3D();
  if (!direct3d) {
    *error = "no OpenGL 3.3 implementation";
    return false;
  }
  window = SDL_CreateWindow("world view", 0, 0, w, h, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!window) {
    *error = SDL_GetError();
    return false;
  }
  HalfWidth = static_cast<float>(w) * 0.5f;
  HalfHeight = static_cast<float>(h) * 0.5f;
  AspectRatio = static_cast<float>(w) / static_cast<float>(h);
  D3DPRESENT_PARAMETERS pp{};
  pp.MultiSampleType = samples;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.Windowed = 1;
  pp.EnableAutoDepthStencil = 1;
  pp.AutoDepthStencilFormat = D3DFMT_D24S8;
  pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  Device = direct3d.CreateDevice(window, D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_FPU_PRESERVE, &pp);
  if (!Device) {
    *error = "the device was refused";
    return false;
  }
  BackBufferSurface = Device.GetRenderTarget(0);
  // The program's initial states and projection.
  SetInitialStates();
  SetProjection();
  LoadTextures();
  AirportPos1 = MakeVec3(380.0f, 2.54902f, 1000.0f);
  AirportPos2 = MakeVec3(-1920.0f, 5.098f, 1040.0f);
  if (!texLand || !Land().Build()) {
    *error = "the land image in " + std::string(KORVEL_PROGRAM_DIR) + " cannot be read";
    return false;
  }
  const int s = ShadowTargetSize(HalfWidth, HalfHeight);
  ShadowTexture = Device.CreateTexture(s, s, 1, D3DUSAGE_RENDERTARGET, D3DFMT_R5G6B5, D3DPOOL_DEFAULT);
  ShadowSurface = ShadowTexture.GetSurfaceLevel(0);
  InitSprites();
  InitFaces();
  std::string meshError;
  if (!CheckAircraftMeshes(&meshError)) {
    *error = meshError;
    return false;
  }
  AP();
  readBack = Device.CreateOffscreenPlainSurface(w, h, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM);
  StartPosition();
  return true;
}

void Scene::Close() {
  readBack.Release();
  ReleaseAP();
  ReleaseFaces();
  ReleaseSprites();
  ShadowSurface.Release();
  ShadowTexture.Release();
  ReleaseSky();
  ReleaseLand();
  ReleaseTextures();
  BackBufferSurface.Release();
  Device.Release();
  direct3d.Release();
  if (window) SDL_DestroyWindow(window);
  window = nullptr;
}

namespace {

// What a step leaves for drawing: the model-to-world matrix from the body basis, and the light of
// an aircraft in full sun.
void PoseAircraft(cAP& ap) {
  D3DXVECTOR3 ahead;
  ql::Vec3Add(&ahead, &ap.position, &ap.forward);
  D3DXMATRIX view;
  ql::MatrixLookAtLH(&view, &ap.position, &ahead, &ap.up);
  ql::MatrixInverse(&ap.world, nullptr, &view);
  ap.sunColour = D3DXCOLOR{0.9f, 1.0f, 0.7f, 0.2f};
  ap.ambientColour = D3DXCOLOR{0.3f, 0.3f, 0.3f, 0.0f};
  ap.highlightColour = D3DXCOLOR{0.5f, 0.7f, 0.7f, 1.0f};
}

}  // namespace

void Scene::StartPosition() {
  AP().Reset();
  PoseAircraft(AP());
  D3DXVECTOR3 p;
  AP().GetPosition(&p);
  ql::MatrixLookAtLH(&ViewMatrix, &CameraPosition, &p, &CameraUp);
}

void Scene::LookFrom(const D3DXVECTOR3& eye, const D3DXVECTOR3& at) {
  CameraPosition = eye;
  CameraUp = MakeVec3(0, 1, 0);
  ql::MatrixLookAtLH(&ViewMatrix, &CameraPosition, &at, &CameraUp);
}

void Scene::FlyAt(const D3DXVECTOR3& p, const D3DXVECTOR3& dir, float pitch, float bank) {
  cAP& ap = AP();
  D3DXVECTOR3 f;
  ql::Vec3Normalize(&f, &dir);
  const float c = std::cos(pitch), s = std::sin(pitch);
  ap.position = p;
  ap.forward = MakeVec3(f.x * c, s, f.z * c);
  const D3DXVECTOR3 up = MakeVec3(-f.x * s, c, -f.z * s);
  D3DXVECTOR3 right;
  ql::Vec3Cross(&right, &up, &ap.forward);
  // Rolled about the forward axis, the right wing down for a positive bank.
  const float cb = std::cos(bank), sb = std::sin(bank);
  ap.up = MakeVec3(up.x * cb + right.x * sb, up.y * cb + right.y * sb, up.z * cb + right.z * sb);
  ql::Vec3Cross(&ap.right, &ap.up, &ap.forward);
  PoseAircraft(ap);
  // The chase camera's resting place: 1.4 behind, 0.25 above and 0.25 along up.
  const D3DXVECTOR3 eye = MakeVec3(p.x - 1.4f * ap.forward.x + 0.25f * ap.up.x,
                                   p.y - 1.4f * ap.forward.y + 0.25f + 0.25f * ap.up.y,
                                   p.z - 1.4f * ap.forward.z + 0.25f * ap.up.z);
  LookFrom(eye, p);
  // In a steady turn the chase camera has rolled with the aircraft.
  if (bank != 0.0f) {
    CameraUp = ap.up;
    ql::MatrixLookAtLH(&ViewMatrix, &CameraPosition, &p, &CameraUp);
  }
}

void Scene::DrawWorld(bool withAircraft) {
  RenderShadowPass();
  Device.SetRenderTarget(0, BackBufferSurface);
  Device.Clear(D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  if (Device.BeginScene()) {
    RenderSky(CameraPosition);
    Land().Render(AP().position);
    if (withAircraft) AP().Render();
    Device.EndScene();
  }
}

void Scene::DrawFrame() {
  RenderShadowPass();
  RenderScenePass();
}

std::vector<std::uint32_t> Scene::ReadBack() {
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height, 0);
  Device.GetRenderTargetData(BackBufferSurface, readBack);
  readBack.GetData(nullptr, static_cast<std::uint32_t>(pixels.size() * 4), pixels.data());
  return pixels;
}

bool SavePng(const std::string& path, const std::vector<std::uint32_t>& pixels, int w, int h) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
  for (std::size_t i = 0; i < pixels.size() && i * 3 + 2 < rgb.size(); ++i) {
    rgb[i * 3] = static_cast<std::uint8_t>(pixels[i] >> 16);
    rgb[i * 3 + 1] = static_cast<std::uint8_t>(pixels[i] >> 8);
    rgb[i * 3 + 2] = static_cast<std::uint8_t>(pixels[i]);
  }
  return stbi_write_png(path.c_str(), w, h, 3, rgb.data(), w * 3) != 0;
}

}  // namespace worldview
