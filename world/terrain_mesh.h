// The terrain disc: the grid points within 255 units of the centre, in rings from the centre
// outward, and two triangles per whole cell, both split along the cell's diagonal from (a, b) to
// (a + 1, b + 1) as the height queries split it.
#pragma once

#include <cstdint>
#include <vector>

struct LandVertex {
  float x, z;
};

struct TerrainMesh {
  std::vector<LandVertex> vertices;
  std::vector<std::uint32_t> indices;
  std::int32_t vertexCount = 0;
  std::int32_t indexCount = 0;
  std::int32_t triangleCount = 0;
};

TerrainMesh BuildTerrainMesh();
