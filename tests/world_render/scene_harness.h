// The whole world drawn on a hidden window, set up in the order the program's start-up uses
// (device and its states, projection, texture set, land, shadow target, faces, aircraft), with
// views chosen by the caller and the back buffer read back. Shared by the rendering tests, the
// view tool and the world benchmark.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "device/d3d9.h"

namespace worldview {

struct Scene {
  // Opens a window of w x h pixels with the given multisampling (0 = none) and builds the world
  // from the program folder. False with a reason when anything is missing.
  bool Open(int w, int h, int samples, std::string* error);
  void Close();

  // The aircraft at its start beside the home runway, the chase camera where a reset puts it.
  void StartPosition();
  // Camera at eye looking at at (the aircraft stays where it is).
  void LookFrom(const D3DXVECTOR3& eye, const D3DXVECTOR3& at);
  // Aircraft placed at p flying along dir, pitched and banked (radians), the chase camera behind it
  // as in flight.
  void FlyAt(const D3DXVECTOR3& p, const D3DXVECTOR3& dir, float pitch = 0.0f, float bank = 0.0f);

  // The shadow pass and the scene pass's world (sky, terrain, aircraft), without the cockpit and
  // without presenting, so the back buffer can be read.
  void DrawWorld(bool withAircraft = true);
  // The program's two passes as its loop makes them, the cockpit and the present included.
  void DrawFrame();
  // The back buffer as A8R8G8B8 words, row 0 at the top.
  std::vector<std::uint32_t> ReadBack();

  int width = 0, height = 0;
  SDL_Window* window = nullptr;
  Direct3D9 direct3d;
  Direct3DSurface9 readBack;
};

// Writes A8R8G8B8 pixels as an RGB PNG.
bool SavePng(const std::string& path, const std::vector<std::uint32_t>& pixels, int w, int h);

}  // namespace worldview
