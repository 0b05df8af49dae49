#include "world/terrain_parts.h"

#include <algorithm>

namespace {

constexpr std::uint32_t IndicesPerCell = 6;

}  // namespace

std::vector<TerrainPart> SplitTerrainMesh(const TerrainMesh& mesh, int maxCells) {
  std::vector<TerrainPart> parts;
  const std::uint32_t cells = static_cast<std::uint32_t>(mesh.indices.size()) / IndicesPerCell;
  int inPart = 0;
  float lastX = 0, lastZ = 0, stepX = 0, stepZ = 0;
  for (std::uint32_t c = 0; c < cells; ++c) {
    const std::uint32_t first = c * IndicesPerCell;
    float x0 = 0, x1 = 0, z0 = 0, z1 = 0;
    for (std::uint32_t k = 0; k < IndicesPerCell; ++k) {
      const LandVertex& v = mesh.vertices[mesh.indices[first + k]];
      x0 = k == 0 ? v.x : std::min(x0, v.x);
      x1 = k == 0 ? v.x : std::max(x1, v.x);
      z0 = k == 0 ? v.z : std::min(z0, v.z);
      z1 = k == 0 ? v.z : std::max(z1, v.z);
    }
    // A cell continues the part when it is the next one along the part's line.
    bool continues = false;
    if (inPart > 0 && inPart < maxCells) {
      const float dx = x0 - lastX, dz = z0 - lastZ;
      const bool unitStep = (dx == 0) != (dz == 0) && (dx == 1 || dx == -1 || dz == 1 || dz == -1);
      continues = unitStep && (inPart == 1 || (dx == stepX && dz == stepZ));
      if (continues) stepX = dx, stepZ = dz;
    }
    if (!continues) {
      parts.push_back({first, 0, x0, x1, z0, z1});
      inPart = 0;
    }
    TerrainPart& p = parts.back();
    p.indexCount += IndicesPerCell;
    p.minX = std::min(p.minX, x0);
    p.maxX = std::max(p.maxX, x1);
    p.minZ = std::min(p.minZ, z0);
    p.maxZ = std::max(p.maxZ, z1);
    lastX = x0;
    lastZ = z0;
    ++inPart;
  }
  return parts;
}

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
                   float margin, std::vector<IndexRange>* out) {
  out->clear();
  for (const TerrainPart& p : parts) {
    const D3DXVECTOR3 lo{p.minX - margin, minY - margin, p.minZ - margin};
    const D3DXVECTOR3 hi{p.maxX + margin, maxY + margin, p.maxZ + margin};
    if (!view.MayShow(lo, hi)) continue;
    if (!out->empty() && out->back().firstIndex + out->back().indexCount == p.firstIndex) {
      out->back().indexCount += p.indexCount;
    } else {
      out->push_back({p.firstIndex, p.indexCount});
    }
  }
}
