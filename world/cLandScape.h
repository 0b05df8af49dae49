// The landscape: the 2048 x 2048 heightfield that repeats in x and z, its queries, the terrain
// mesh and the two airports.
#pragma once

#include <cstdint>
#include <vector>

#include "quillon_types.h"

class cLandScape {
 public:
  static constexpr int Size = 2048;

  // Fills the heights from the land texture, builds the terrain mesh and the airports. False (after
  // a message naming the land image) when the heights cannot be read.
  bool Build();
  // Fills the heights from 2048 x 2048 alpha values (row z, column x), without any device.
  void FillHeightsFromAlpha(const std::uint8_t* alpha);
  void FillHeights(const std::vector<float>& heights);

  float GetHeight(float x, float z) const;
  float IsLit(const D3DXVECTOR3& p) const;

  void Render();

  std::vector<float> Heights;  // index x + z * 2048
};

// The one landscape, created on first use.
cLandScape& Land();
void ReleaseLand();
