#include "world/terrain_parts.h"

#include <algorithm>

ViewVolume::ViewVolume(const D3DXMATRIX& toClip) {
  // Each plane as a function of the point: column j of the matrix gives clip coordinate j.
  const auto& m = toClip.m;
  for (int i = 0; i < 4; ++i) {
    planes_[0][i] = m[i][3] + m[i][0];  // x >= -w
    planes_[1][i] = m[i][3] - m[i][0];  // x <= w
    planes_[2][i] = m[i][3] + m[i][1];  // y >= -w
    planes_[3][i] = m[i][3] - m[i][1];  // y <= w
    planes_[4][i] = m[i][2];            // z >= 0
    planes_[5][i] = m[i][3] - m[i][2];  // z <= w
  }
}

bool ViewVolume::MayShow(const D3DXVECTOR3& lo, const D3DXVECTOR3& hi) const {
  for (const auto& p : planes_) {
    // The corner of the box farthest along the plane's normal: if even it is outside, all are.
    const float x = p[0] >= 0 ? hi.x : lo.x;
    const float y = p[1] >= 0 ? hi.y : lo.y;
    const float z = p[2] >= 0 ? hi.z : lo.z;
    if (p[0] * x + p[1] * y + p[2] * z + p[3] < 0) return false;
  }
  return true;
}

void VisibleRanges(const std::vector<TerrainPart>& parts, const ViewVolume& view, float minY, float maxY,
                   float margin, const GroundArea* nearOnly, std::vector<IndexRange>* out) {
  out->clear();
  for (const TerrainPart& p : parts) {
    const D3DXVECTOR3 lo{p.minX - margin, minY - margin, p.minZ - margin};
    const D3DXVECTOR3 hi{p.maxX + margin, maxY + margin, p.maxZ + margin};
    if (!view.MayShow(lo, hi)) continue;
    bool far = p.far;
    if (far && nearOnly)
      far = p.maxX < nearOnly->minX || p.minX > nearOnly->maxX || p.maxZ < nearOnly->minZ ||
            p.minZ > nearOnly->maxZ;
    if (!out->empty() && out->back().far == far &&
        out->back().firstIndex + out->back().indexCount == p.firstIndex) {
      out->back().indexCount += p.indexCount;
    } else {
      out->push_back({p.firstIndex, p.indexCount, far});
    }
  }
}
