// Parts of the terrain's index list for leaving out what the camera cannot see (the square tiles of
// terrain_tiles.h). What is drawn is the visible parts' indices, consecutive parts that take the same
// pixel program merged into one range, in the parts' order.
#pragma once

#include <cstdint>
#include <vector>

#include "quillon_types.h"
#include "world/terrain_mesh.h"

struct TerrainPart {
  std::uint32_t firstIndex = 0, indexCount = 0;
  // The cells' grid-local corners: x from minX to maxX, z from minZ to maxZ.
  float minX = 0, maxX = 0, minZ = 0, maxZ = 0;
  bool far = false;  // far enough for the far pixel program
};

struct IndexRange {
  std::uint32_t firstIndex = 0, indexCount = 0;
  bool far = false;
};

// A rectangle of grid-local x and z.
struct GroundArea {
  float minX = 0, maxX = 0, minZ = 0, maxZ = 0;
};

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
// by margin on every side, the parts in their order and consecutive ones of the same program merged.
// A far part that meets nearOnly (when given) takes the near program. Written to out (cleared
// first), so that a caller drawing every frame keeps one buffer.
void VisibleRanges(const std::vector<TerrainPart>& parts, const ViewVolume& view, float minY, float maxY,
                   float margin, const GroundArea* nearOnly, std::vector<IndexRange>* out);
