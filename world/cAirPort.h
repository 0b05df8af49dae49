// One runway strip, 3 units wide and 128 long, flat at its height, drawn in the terrain's runway pass
// with whatever constants and textures that pass bound.
#pragma once

#include <cstdint>
#include <vector>

#include "device/d3d9.h"

struct RunwayVertex {
  float x, y, z, u, v;
};

class cAirPort {
 public:
  // Build the strip's geometry; with a device, also its buffers, declaration and programs.
  void BuildAlongZ(float height, std::int32_t x, std::int32_t z);
  void BuildAlongX(float height, std::int32_t x, std::int32_t z);
  void Render();
  ~cAirPort();

  // The strip's world-space bounds, as built.
  const D3DXVECTOR3& BoundsLow() const { return low_; }
  const D3DXVECTOR3& BoundsHigh() const { return high_; }

  // The geometry as built, kept for tests (the program's scratch copies are dropped after upload).
  static std::vector<RunwayVertex> StripAlongZ(float height, std::int32_t x, std::int32_t z);
  static std::vector<RunwayVertex> StripAlongX(float height, std::int32_t x, std::int32_t z);
  static std::vector<std::uint16_t> StripIndices();

 private:
  void Upload(const std::vector<RunwayVertex>& vertices);

  D3DXVECTOR3 low_{}, high_{};
  std::int32_t stride_ = 20, vertexCount_ = 66, indexCount_ = 192, triangleCount_ = 64;
  Direct3DVertexBuffer9 vertexBuffer_;
  Direct3DIndexBuffer9 indexBuffer_;
  Direct3DPixelShader9 pixelShader_;
  Direct3DVertexShader9 vertexShader_;
  Direct3DVertexDeclaration declaration_;
};
