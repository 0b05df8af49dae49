// The coarser levels of the terrain's tiles: the ground they make has no hole and no crack (every
// inner edge shared by exactly two triangles, both turning the way the device keeps), covers the
// same area as the unit cells, keeps its far vertices on world multiples of their cells' side as the
// grid offset moves, and draws far fewer triangles.
#include "world/terrain_tiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>

namespace {

const TerrainMesh& Mesh() {
  static const TerrainMesh mesh = BuildTerrainMesh();
  return mesh;
}

const TerrainGrid& Grid() {
  static const TerrainGrid grid(Mesh());
  return grid;
}

TerrainLevels Levels(float c2, float c4, float c8, float far) {
  TerrainLevels l;
  l.coarseFrom[0] = c2;
  l.coarseFrom[1] = c4;
  l.coarseFrom[2] = c8;
  l.farFrom = far;
  return l;
}

struct LevelCase {
  const char* what;
  TerrainLevels levels;
  int ox, oz;
};

const LevelCase kCases[] = {
    {"unit cells", Levels(TerrainLevels::Never, TerrainLevels::Never, TerrainLevels::Never, 66), 0, 0},
    {"2 and 4 from 96 and 160", Levels(96, 160, TerrainLevels::Never, 66), 380, 1000},
    {"2, 4, 8 from 32, 64, 128", Levels(32, 64, 128, 66), 0, 0},
    {"2, 4, 8, odd offset", Levels(32, 64, 128, 66), 2047, -13},
    {"8 from the centre", Levels(0, 0, 0, 0), -5, 3},
    {"8 and 2 side by side", Levels(40, TerrainLevels::Never, 41, 0), 7, 11},
};

// Twice the signed area of a triangle in (x, z): negative when it turns clockwise seen from above,
// the way the unit cells' triangles turn.
double Cross(const LandVertex& p, const LandVertex& q, const LandVertex& r) {
  return (static_cast<double>(q.x) - p.x) * (static_cast<double>(r.z) - p.z) -
         (static_cast<double>(q.z) - p.z) * (static_cast<double>(r.x) - p.x);
}

TEST(TerrainTiles, GroundIsWholeWithoutCracksAndCoversTheUnitCellsArea) {
  const TerrainMesh& mesh = Mesh();
  for (const LevelCase& c : kCases) {
    std::vector<std::uint32_t> indices;
    std::vector<TerrainPart> parts;
    TerrainTiler(Grid()).Build(c.ox, c.oz, c.levels, &indices, &parts);
    ASSERT_EQ(indices.size() % 3, 0u) << c.what;
    double area = 0;
    std::vector<std::uint64_t> edges;  // directed edges, first corner in the high half
    for (std::size_t t = 0; t < indices.size(); t += 3) {
      const std::uint32_t v[3] = {indices[t], indices[t + 1], indices[t + 2]};
      const double cross = Cross(mesh.vertices[v[0]], mesh.vertices[v[1]], mesh.vertices[v[2]]);
      ASSERT_LT(cross, 0) << c.what << ": triangle " << t / 3 << " turns the wrong way or is empty";
      area -= cross / 2;
      for (int k = 0; k < 3; ++k) edges.push_back(std::uint64_t{v[k]} << 32 | v[(k + 1) % 3]);
    }
    // The unit cells cover one square unit each: the coarser cells cover exactly the same ground.
    EXPECT_EQ(area, static_cast<double>(mesh.triangleCount) / 2) << c.what;
    // Every edge is used once each way, or once at the rim of the disc: a vertex of one cell lying
    // on the side of another (a crack) would leave edges used one way only inside the disc.
    std::sort(edges.begin(), edges.end());
    ASSERT_EQ(std::adjacent_find(edges.begin(), edges.end()), edges.end())
        << c.what << ": an edge used twice";
    int open = 0;
    for (const std::uint64_t e : edges) {
      const auto from = static_cast<std::uint32_t>(e >> 32), to = static_cast<std::uint32_t>(e);
      if (std::binary_search(edges.begin(), edges.end(), std::uint64_t{to} << 32 | from)) continue;
      const LandVertex& p = mesh.vertices[from];
      const LandVertex& q = mesh.vertices[to];
      const float r = std::hypot((p.x + q.x) / 2, (p.z + q.z) / 2);
      EXPECT_GT(r, 250.0f) << c.what << ": an open edge inside the disc at " << p.x << "," << p.z;
      ++open;
    }
    EXPECT_GT(open, 1000) << c.what << ": the rim";
    // The tiles tile the index list, nearest first; the far ones are all at the end.
    std::uint32_t next = 0;
    bool farSeen = false;
    for (const TerrainPart& p : parts) {
      ASSERT_EQ(p.firstIndex, next) << c.what;
      next += p.indexCount;
      EXPECT_TRUE(p.far || !farSeen) << c.what;
      farSeen = farSeen || p.far;
    }
    EXPECT_EQ(next, indices.size()) << c.what;
    EXPECT_TRUE(farSeen) << c.what;
  }
}

// The vertices that a build uses, as world points, with their distance from the disc's centre.
std::map<std::pair<int, int>, float> UsedWorldPoints(int ox, int oz, const TerrainLevels& levels) {
  std::vector<std::uint32_t> indices;
  std::vector<TerrainPart> parts;
  TerrainTiler(Grid()).Build(ox, oz, levels, &indices, &parts);
  std::map<std::pair<int, int>, float> used;
  for (const std::uint32_t i : indices) {
    const LandVertex& v = Mesh().vertices[i];
    used[{static_cast<int>(v.x) + ox, static_cast<int>(v.z) + oz}] = std::hypot(v.x, v.z);
  }
  return used;
}

TEST(TerrainTiles, FarVerticesStayOnWorldMultiplesOfTheirStepAsTheOffsetMoves) {
  const TerrainLevels levels = Levels(32, 64, 128, 66);
  const auto a = UsedWorldPoints(1000, 200, levels);
  const auto b = UsedWorldPoints(1003, 195, levels);
  // Well inside the band of 8-unit cells, every vertex is on a multiple of 8 in the world...
  int inBand = 0;
  for (const auto& [p, r] : a) {
    if (r < 160 || r > 230) continue;
    ++inBand;
    EXPECT_EQ(p.first % 8, 0) << p.first << "," << p.second;
    EXPECT_EQ(p.second % 8, 0) << p.first << "," << p.second;
  }
  EXPECT_GT(inBand, 200);
  // ...and after the offset moved, the same world points are used where both builds are in it.
  int shared = 0;
  for (const auto& [p, r] : a) {
    const double rb = std::hypot(p.first - 1003.0, p.second - 195.0);
    if (r < 160 || r > 230 || rb < 160 || rb > 230) continue;
    EXPECT_EQ(b.count(p), 1u) << p.first << "," << p.second;
    ++shared;
  }
  EXPECT_GT(shared, 150);
}

// With the land's heights, a coarser cell is taken only where its triangles keep to the land: on a
// flat land with one bumpy block, the block keeps its unit cells while the flat ground round it at
// the same distance takes 8-unit cells, and the seams between them stay closed.
TEST(TerrainTiles, CoarserCellsOnlyWhereTheyKeepToTheLand) {
  std::vector<float> heights(2048u * 2048u, 10.0f);
  // The block of world x 1200..1215, z 200..215: a bump of 2 units at every other grid point.
  for (int z = 200; z < 216; ++z)
    for (int x = 1200; x < 1216; ++x) heights[x + z * 2048u] = ((x + z) % 2) != 0 ? 12.0f : 10.0f;
  TerrainTiler tiler(Grid());
  tiler.SetHeights(heights);
  EXPECT_GT(tiler.BlockError(2, 1200 / 16, 200 / 16), 1.0f);
  EXPECT_EQ(tiler.BlockError(2, 1232 / 16, 200 / 16), 0.0f);
  std::vector<std::uint32_t> indices;
  std::vector<TerrainPart> parts;
  // The centre at world (1000, 200): the bumpy block 200 units away along x.
  tiler.Build(1000, 200, Levels(32, 64, 128, 66), &indices, &parts);
  TerrainLevels strict = Levels(32, 64, 128, 66);
  strict.errorPerUnit = 0.004f;
  std::vector<std::uint32_t> strictIndices;
  tiler.Build(1000, 200, strict, &strictIndices, &parts);
  auto trianglesIn = [](const std::vector<std::uint32_t>& list, float x0, float z0) {
    int n = 0;
    for (std::size_t t = 0; t < list.size(); t += 3) {
      const LandVertex& v = Mesh().vertices[list[t]];
      n += v.x >= x0 && v.x <= x0 + 16 && v.z >= z0 && v.z <= z0 + 16;
    }
    return n;
  };
  // Grid-local: the bumpy block at x 200..216, a flat one beside it at 232..248.
  EXPECT_LT(trianglesIn(indices, 200, 0), 40);
  EXPECT_GE(trianglesIn(strictIndices, 200, 0), 16 * 16 * 2);
  EXPECT_LT(trianglesIn(strictIndices, 232, 0), 40);
  EXPECT_GT(strictIndices.size(), indices.size());
}

TEST(TerrainTiles, CoarserLevelsDrawFarFewerTriangles) {
  std::vector<std::uint32_t> exact, balanced, fast;
  std::vector<TerrainPart> parts;
  TerrainTiler tiler(Grid());
  tiler.Build(10, 20, TerrainLevels{}, &exact, &parts);
  tiler.Build(10, 20, Levels(96, 160, TerrainLevels::Never, 66), &balanced, &parts);
  tiler.Build(10, 20, Levels(32, 64, 128, 66), &fast, &parts);
  EXPECT_EQ(exact.size(), static_cast<std::size_t>(Mesh().indexCount));
  EXPECT_LT(balanced.size(), exact.size() / 2);
  EXPECT_LT(fast.size(), exact.size() / 8);
}

}  // namespace
