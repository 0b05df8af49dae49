// The sky: a closed double cone of unit size around the camera, and the sun added onto it.
#pragma once

#include <vector>

#include "device/d3d9.h"

struct SkyVertex {
  float x, y, z, t;
};

class cSky {
 public:
  cSky();
  ~cSky();
  void Render(const D3DXVECTOR3& position);

  // The two fans of 66 vertices each (64 triangles), from the zenith and from the nadir.
  static std::vector<SkyVertex> UpperFan();
  static std::vector<SkyVertex> LowerFan();

 private:
  Direct3DPixelShader9 pixelShader_;
  Direct3DVertexShader9 vertexShader_;
  Direct3DVertexDeclaration declaration_;
  Direct3DVertexBuffer9 upper_;
  Direct3DVertexBuffer9 lower_;
  Direct3DTexture9 texSun_;
  std::int32_t stride_ = 16;
};

// The one sky, created on its first use (the first scene pass).
cSky& Sky();
void RenderSky(const D3DXVECTOR3& position);
void ReleaseSky();
// Names the sun's image file for decoding in the background before the sky is made.
void PrefetchSky();
