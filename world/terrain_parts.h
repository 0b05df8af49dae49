// The terrain disc's index list cut into parts for leaving out what the camera cannot see. A part is
// a run of whole cells in one straight line of a ring (a side, or a piece of a long side), so its
// bounds are a thin box; the parts tile the index list in its own order. What is drawn is the
// visible parts' indices, consecutive parts merged into one range, so the triangles that are drawn
// keep their order and the picture is the one the whole disc gives.
#pragma once

#include <cstdint>
#include <vector>

#include "quillon_types.h"
#include "world/terrain_mesh.h"

struct TerrainPart {
  std::uint32_t firstIndex = 0, indexCount = 0;
  // The cells' grid-local corners: x from minX to maxX, z from minZ to maxZ.
  float minX = 0, maxX = 0, minZ = 0, maxZ = 0;
};

struct IndexRange {
  std::uint32_t firstIndex = 0, indexCount = 0;
};

// Cuts the mesh's index list (whole cells of six indices) into parts of at most maxCells cells.
std::vector<TerrainPart> SplitTerrainMesh(const TerrainMesh& mesh, int maxCells);

// Clip-space tests of boxes against the view volume of a row-vector matrix (point times matrix):
// -w <= x, y <= w and 0 <= z <= w.
class ViewVolume {
 public:
  explicit ViewVolume(const D3DXMATRIX& toClip);
  // False only when the box lies wholly outside one of the six planes.
  bool MayShow(const D3DXVECTOR3& lo, const D3DXVECTOR3& hi) const;

 private:
  float planes_[6][4]{};
};

// The ranges of the parts a view may show, for ground from minY to maxY: each part's box widened
// by margin on every side, the parts in their order and consecutive ones merged. Written to out
// (cleared first), so that a caller drawing every frame keeps one buffer.
void VisibleRanges(const std::vector<TerrainPart>& parts, const ViewVolume& view, float minY, float maxY,
                   float margin, std::vector<IndexRange>* out);
