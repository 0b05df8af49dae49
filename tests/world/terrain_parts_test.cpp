// The terrain disc cut into square tiles for view culling: the tiles hold the disc's own triangles
// and tile the index list in its order, each tile's box holds its cells, the box test against a view
// volume, and the ranges a view draws.
#include "world/terrain_parts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "device/d3d9.h"
#include "world/terrain_tiles.h"

namespace {

const TerrainMesh& Mesh() {
  static const TerrainMesh mesh = BuildTerrainMesh();
  return mesh;
}

// The unit cells in tiles, as the exact level draws them.
struct Tiled {
  std::vector<std::uint32_t> indices;
  std::vector<TerrainPart> parts;
};
const Tiled& ExactTiles() {
  static const Tiled tiled = [] {
    Tiled t;
    const TerrainGrid grid(Mesh());
    TerrainTiler(grid).Build(0, 0, TerrainLevels{}, &t.indices, &t.parts);
    return t;
  }();
  return tiled;
}

TEST(TerrainParts, TilesHoldTheDiscsOwnTrianglesInOrderAndHoldTheirCells) {
  const TerrainMesh& mesh = Mesh();
  const Tiled& t = ExactTiles();
  // The same triangles, each with its corners in the same order.
  ASSERT_EQ(t.indices.size(), mesh.indices.size());
  std::vector<std::array<std::uint32_t, 3>> a, b;
  for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
    a.push_back({mesh.indices[i], mesh.indices[i + 1], mesh.indices[i + 2]});
    b.push_back({t.indices[i], t.indices[i + 1], t.indices[i + 2]});
  }
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  EXPECT_TRUE(a == b);
  std::uint32_t next = 0;
  float lastNearest = 0;
  for (const TerrainPart& p : t.parts) {
    ASSERT_EQ(p.firstIndex, next);
    ASSERT_GT(p.indexCount, 0u);
    ASSERT_EQ(p.indexCount % 6, 0u);
    EXPECT_FALSE(p.far);
    // Square tiles of 16 units on multiples of 16 (smaller only where the rim cuts them).
    ASSERT_LE(p.maxX - p.minX, 16.0f);
    ASSERT_LE(p.maxZ - p.minZ, 16.0f);
    ASSERT_EQ(std::floor(p.minX / 16), std::floor((p.maxX - 1) / 16)) << p.minX;
    for (std::uint32_t i = p.firstIndex; i < p.firstIndex + p.indexCount; ++i) {
      const LandVertex& v = mesh.vertices[t.indices[i]];
      ASSERT_TRUE(v.x >= p.minX && v.x <= p.maxX && v.z >= p.minZ && v.z <= p.maxZ) << "index " << i;
    }
    // Nearest first.
    const float dx = std::max({p.minX, -p.maxX, 0.0f}), dz = std::max({p.minZ, -p.maxZ, 0.0f});
    const float nearest = std::sqrt(dx * dx + dz * dz);
    EXPECT_GE(nearest + 1e-3f, lastNearest);
    lastNearest = std::max(lastNearest, nearest);
    next = p.firstIndex + p.indexCount;
  }
  EXPECT_EQ(next, static_cast<std::uint32_t>(mesh.indexCount));
  // A full tile inside the disc holds 16 x 16 cells.
  EXPECT_EQ(t.parts.front().indexCount, 16u * 16u * 6u);
}

D3DXMATRIX ViewProjection(const D3DXVECTOR3& eye, const D3DXVECTOR3& at, const D3DXVECTOR3& up) {
  ql::SetLibraryPath(QUILLON_LIBRARY);
  D3DXMATRIX view, proj, m;
  ql::MatrixLookAtLH(&view, &eye, &at, &up);
  ql::MatrixPerspectiveFovLH(&proj, 1.4137167f, 4.0f / 3.0f, 0.01f, 255.0f);
  ql::MatrixMultiply(&m, &view, &proj);
  return m;
}

struct BoxCase {
  const char* what;
  D3DXVECTOR3 lo, hi;
  bool mayShow;
};

TEST(ViewVolume, LeavesOutOnlyBoxesWhollyOutsideOnePlane) {
  // At the origin, 10 up, looking along +z.
  const ViewVolume view(ViewProjection({0, 10, 0}, {0, 10, 1}, {0, 1, 0}));
  const BoxCase cases[] = {
      {"ahead", {-1, 0, 20}, {1, 50, 22}, true},
      {"behind", {-10, 0, -30}, {10, 50, -1}, false},
      {"around the eye", {-1, 9, -1}, {1, 11, 1}, true},
      {"beyond the far plane", {-5, 0, 256}, {5, 50, 300}, false},
      {"straddling the far plane", {-5, 0, 250}, {5, 50, 300}, true},
      {"far to the right", {300, 0, 20}, {310, 50, 30}, false},
      {"right, at the edge of the view", {20, 0, 20}, {40, 50, 30}, true},
      {"under the view, beside the eye", {-1, -60, 0.5f}, {1, -50, 1}, false},
      {"a thin strip across the whole view", {-300, 0, 100}, {300, 0, 101}, true},
      {"a strip from behind to ahead", {0, 0, -100}, {1, 0, 100}, true},
  };
  for (const BoxCase& c : cases) EXPECT_EQ(view.MayShow(c.lo, c.hi), c.mayShow) << c.what;
}

// Brute force: a point in clip space is inside when -w <= x, y <= w and 0 <= z <= w.
bool PointShows(const D3DXMATRIX& m, float x, float y, float z) {
  const float p[4] = {x, y, z, 1};
  float c[4] = {0, 0, 0, 0};
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) c[j] += p[i] * m.m[i][j];
  return c[0] >= -c[3] && c[0] <= c[3] && c[1] >= -c[3] && c[1] <= c[3] && c[2] >= 0 && c[2] <= c[3];
}

struct ViewCase {
  const char* what;
  D3DXVECTOR3 eye, at, up;
};

// Every grid point of the disc that a view shows, at any height from 0 to 50, lies in a range the
// view draws; and the ranges leave much of the disc out.
TEST(VisibleRanges, HoldEveryPointInViewAndLeaveOutTheRest) {
  const TerrainMesh& mesh = Mesh();
  const std::vector<std::uint32_t>& indices = ExactTiles().indices;
  const std::vector<TerrainPart>& parts = ExactTiles().parts;
  const ViewCase views[] = {
      {"level, along +x", {0.3f, 3, 0.6f}, {10, 3, 0.6f}, {0, 1, 0}},
      {"level, diagonally", {0.5f, 20, 0.5f}, {-10, 20, -10}, {0, 1, 0}},
      {"banked 70 degrees", {0.5f, 30, 0.5f}, {0.5f, 30, 10}, {std::sin(1.2f), std::cos(1.2f), 0}},
      {"looking down from 150", {0.5f, 150, 0.5f}, {0.5f, 0, 20}, {0, 1, 0}},
      {"climbing toward the rim", {0.9f, 60, 0.1f}, {0.9f, 100, -100}, {0, 1, 0}},
  };
  for (const ViewCase& v : views) {
    const D3DXMATRIX m = ViewProjection(v.eye, v.at, v.up);
    std::vector<IndexRange> ranges;
    VisibleRanges(parts, ViewVolume(m), 0, 50, 1, nullptr, &ranges);
    std::vector<bool> drawn(indices.size(), false);
    std::uint32_t total = 0, end = 0;
    for (const IndexRange& r : ranges) {
      if (&r != &ranges.front()) {
        ASSERT_GT(r.firstIndex, end) << v.what << ": in order, never touching";
      }
      for (std::uint32_t i = r.firstIndex; i < r.firstIndex + r.indexCount; ++i) drawn[i] = true;
      total += r.indexCount;
      end = r.firstIndex + r.indexCount;
    }
    EXPECT_GT(total, 0u) << v.what;
    EXPECT_LT(total, static_cast<std::uint32_t>(mesh.indexCount) * 2 / 3) << v.what;
    // Each triangle with a corner in view (at height 0, 25 or 50) is drawn.
    int missed = 0;
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
      if (drawn[t]) continue;
      for (int k = 0; k < 3; ++k) {
        const LandVertex& p = mesh.vertices[indices[t + k]];
        for (const float h : {0.0f, 25.0f, 50.0f}) missed += PointShows(m, p.x, h, p.z);
      }
    }
    EXPECT_EQ(missed, 0) << v.what;
  }
}

TEST(VisibleRanges, TheHeightRangeDecidesWhatHillsAreKept) {
  // Looking down steeply from 100: ground at 50 is nearer and shows farther out than ground at 0,
  // so a range for flat ground draws less, and all of it is in the range for the full heights.
  const std::vector<TerrainPart>& parts = ExactTiles().parts;
  const ViewVolume view(ViewProjection({0.5f, 100, 0.5f}, {0.5f, 0, 10}, {0, 1, 0}));
  std::vector<IndexRange> flat, full;
  VisibleRanges(parts, view, 0, 0, 0, nullptr, &flat);
  VisibleRanges(parts, view, 0, 50, 1, nullptr, &full);
  auto count = [](const std::vector<IndexRange>& r) {
    std::uint32_t n = 0;
    for (const IndexRange& x : r) n += x.indexCount;
    return n;
  };
  EXPECT_LT(count(flat), count(full));
  for (const IndexRange& f : flat) {
    const bool inside = std::any_of(full.begin(), full.end(), [&](const IndexRange& r) {
      return f.firstIndex >= r.firstIndex && f.firstIndex + f.indexCount <= r.firstIndex + r.indexCount;
    });
    EXPECT_TRUE(inside) << f.firstIndex;
  }
}

}  // namespace
