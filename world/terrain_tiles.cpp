#include "world/terrain_tiles.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int R = TerrainGrid::Radius;

int FloorDiv(int v, int d) { return v >= 0 ? v / d : -((-v + d - 1) / d); }

// Distance from the centre to the nearest point of the square [a0, a0 + side] x [b0, b0 + side].
float NearestDistance(int a0, int b0, int side) {
  const int dx = std::max({a0, -(a0 + side), 0});
  const int dz = std::max({b0, -(b0 + side), 0});
  return std::sqrt(static_cast<float>(dx * dx + dz * dz));
}

}  // namespace

TerrainGrid::TerrainGrid(const TerrainMesh& mesh) : lookup_(static_cast<std::size_t>(Side) * Side, -1) {
  for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
    const int a = static_cast<int>(mesh.vertices[i].x), b = static_cast<int>(mesh.vertices[i].z);
    lookup_[static_cast<std::size_t>(a + Radius) + static_cast<std::size_t>(b + Radius) * Side] =
        static_cast<std::int32_t>(i);
  }
}

void TerrainTiler::SetHeights(const std::vector<float>& heights) {
  constexpr int N = 2048, Blocks = N / TerrainTileSide;
  if (heights.size() < static_cast<std::size_t>(N) * N) {
    for (auto& e : blockError_) e.clear();
    return;
  }
  const auto h = [&](int x, int z) {
    return heights[static_cast<std::size_t>(x & (N - 1)) + static_cast<std::size_t>(z & (N - 1)) * N];
  };
  for (int k = 0; k < 3; ++k) {
    const int s = 2 << k;
    std::vector<float>& out = blockError_[k];
    out.assign(static_cast<std::size_t>(Blocks) * Blocks, 0.0f);
    for (int z0 = 0; z0 < N; z0 += s) {
      for (int x0 = 0; x0 < N; x0 += s) {
        // The cell's two triangles, split along the diagonal from (x0, z0) to (x0 + s, z0 + s),
        // against the land at every grid point of the cell.
        const float h00 = h(x0, z0), h10 = h(x0 + s, z0), h01 = h(x0, z0 + s), h11 = h(x0 + s, z0 + s);
        float e = 0;
        for (int j = 0; j <= s; ++j) {
          for (int i = 0; i <= s; ++i) {
            const float fx = static_cast<float>(i) / s, fz = static_cast<float>(j) / s;
            const float plane =
                i > j ? h00 + (h10 - h00) * fx + (h11 - h10) * fz : h00 + (h11 - h01) * fx + (h01 - h00) * fz;
            e = std::max(e, std::fabs(h(x0 + i, z0 + j) - plane));
          }
        }
        float& b = out[static_cast<std::size_t>(x0 / TerrainTileSide) +
                       static_cast<std::size_t>(z0 / TerrainTileSide) * Blocks];
        b = std::max(b, e);
      }
    }
  }
}

void TerrainTiler::AddCells(int a, int b, int side) {
  const bool whole = grid_.At(a, b) >= 0 && grid_.At(a + side, b) >= 0 && grid_.At(a, b + side) >= 0 &&
                     grid_.At(a + side, b + side) >= 0;
  if (!whole) {
    // On the rim: the parts of the cell that lie in the disc, in cells of half the side.
    if (side == 1) return;
    const int h = side / 2;
    AddCells(a, b, h);
    AddCells(a + h, b, h);
    AddCells(a, b + h, h);
    AddCells(a + h, b + h, h);
    return;
  }
  cells_.push_back({a, b, side});
  for (const auto& [ca, cb] : {std::pair{a, b}, {a + side, b}, {a, b + side}, {a + side, b + side}})
    used_[static_cast<std::size_t>(ca + R) + static_cast<std::size_t>(cb + R) * TerrainGrid::Side] = 1;
}

void TerrainTiler::Emit(const Cell& c, std::vector<std::uint32_t>* indices) const {
  const int a = c.a, b = c.b, s = c.side;
  const auto v = [&](int x, int z) { return static_cast<std::uint32_t>(grid_.At(x, z)); };
  // The corners and every used point between them, clockwise seen from above from (a, b): up the
  // side at a, along b + s, down the side at a + s and back along b.
  std::uint32_t ring[4 * 8];
  int n = 0;
  if (s > 1) {
    for (int k = 0; k < s; ++k)
      if (k == 0 || Used(a, b + k)) ring[n++] = v(a, b + k);
    for (int k = 0; k < s; ++k)
      if (k == 0 || Used(a + k, b + s)) ring[n++] = v(a + k, b + s);
    for (int k = 0; k < s; ++k)
      if (k == 0 || Used(a + s, b + s - k)) ring[n++] = v(a + s, b + s - k);
    for (int k = 0; k < s; ++k)
      if (k == 0 || Used(a + s - k, b)) ring[n++] = v(a + s - k, b);
  }
  if (n <= 4) {
    // Two triangles split along the diagonal from (a, b) to (a + s, b + s), as the unit cells are.
    const std::uint32_t v00 = v(a, b), v10 = v(a + s, b), v01 = v(a, b + s), v11 = v(a + s, b + s);
    indices->insert(indices->end(), {v00, v01, v11, v00, v11, v10});
    return;
  }
  const std::uint32_t centre = v(a + s / 2, b + s / 2);
  for (int i = 0; i < n; ++i) indices->insert(indices->end(), {centre, ring[i], ring[(i + 1) % n]});
}

void TerrainTiler::Build(int ox, int oz, const TerrainLevels& levels, std::vector<std::uint32_t>* indices,
                         std::vector<TerrainPart>* tiles) {
  constexpr int T = TerrainTileSide;
  used_.assign(static_cast<std::size_t>(TerrainGrid::Side) * TerrainGrid::Side, 0);
  cells_.clear();
  tiles_.clear();
  indices->clear();
  tiles->clear();
  // The world-aligned tiles that reach into the disc, each with the cells its distance gives.
  for (int tz = FloorDiv(oz - R, T); tz * T - oz <= R; ++tz) {
    for (int tx = FloorDiv(ox - R, T); tx * T - ox <= R; ++tx) {
      const int a0 = tx * T - ox, b0 = tz * T - oz;
      const float nearest = NearestDistance(a0, b0, T);
      if (nearest > static_cast<float>(R)) continue;
      int side = 1;
      for (int k = 0; k < 3; ++k)
        if (nearest >= levels.coarseFrom[k] && BlockError(k, tx, tz) <= levels.errorPerUnit * nearest)
          side = 2 << k;
      const auto first = static_cast<std::uint32_t>(cells_.size());
      for (int b = b0; b < b0 + T; b += side)
        for (int a = a0; a < a0 + T; a += side) AddCells(a, b, side);
      const auto count = static_cast<std::uint32_t>(cells_.size()) - first;
      if (count > 0) tiles_.push_back({a0, b0, nearest, first, count});
    }
  }
  std::sort(tiles_.begin(), tiles_.end(), [](const Tile& p, const Tile& q) {
    if (p.nearest != q.nearest) return p.nearest < q.nearest;
    return p.b0 != q.b0 ? p.b0 < q.b0 : p.a0 < q.a0;
  });
  // The camera lies within one unit of the centre in x and in z.
  constexpr float CameraSlack = 1.5f;
  for (const Tile& t : tiles_) {
    TerrainPart part;
    part.firstIndex = static_cast<std::uint32_t>(indices->size());
    part.minX = part.minZ = 1e9f;
    part.maxX = part.maxZ = -1e9f;
    for (std::uint32_t i = t.firstCell; i < t.firstCell + t.cellCount; ++i) {
      const Cell& c = cells_[i];
      Emit(c, indices);
      part.minX = std::min(part.minX, static_cast<float>(c.a));
      part.maxX = std::max(part.maxX, static_cast<float>(c.a + c.side));
      part.minZ = std::min(part.minZ, static_cast<float>(c.b));
      part.maxZ = std::max(part.maxZ, static_cast<float>(c.b + c.side));
    }
    part.indexCount = static_cast<std::uint32_t>(indices->size()) - part.firstIndex;
    part.far = t.nearest - CameraSlack >= levels.farFrom;
    tiles->push_back(part);
  }
}
