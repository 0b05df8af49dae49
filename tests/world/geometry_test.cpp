// The fixed geometry of the world: the terrain disc, the runway strips and the sky cones.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

#include "world/cAirPort.h"
#include "world/cLandScape.h"
#include "world/cSky.h"
#include "world/terrain_mesh.h"

namespace {

const TerrainMesh& Mesh() {
  static const TerrainMesh mesh = BuildTerrainMesh();
  return mesh;
}

TEST(TerrainDisc, CountsAndFirstElements) {
  const TerrainMesh& m = Mesh();
  EXPECT_EQ(m.vertexCount, 204269);
  EXPECT_EQ(m.triangleCount, 406496);
  EXPECT_EQ(m.indexCount, 1219488);
  EXPECT_EQ(m.vertices.size(), 204269u);
  EXPECT_EQ(m.indices.size(), 1219488u);
  EXPECT_EQ(m.vertices.size() * sizeof(LandVertex), 1634152u);
  const std::pair<float, float> first[] = {{0, 0}, {-1, -1}, {0, -1}, {1, -1},  {1, 0},  {1, 1},
                                           {0, 1}, {-1, 1},  {-1, 0}, {-2, -2}, {-1, -2}};
  for (size_t i = 0; i < std::size(first); ++i) {
    EXPECT_EQ(m.vertices[i].x, first[i].first) << i;
    EXPECT_EQ(m.vertices[i].z, first[i].second) << i;
  }
  const std::uint32_t indices[] = {1, 8, 0, 1, 0, 2, 2, 0, 4, 2, 4, 3};
  for (size_t i = 0; i < std::size(indices); ++i) EXPECT_EQ(m.indices[i], indices[i]) << i;
}

TEST(TerrainDisc, HoldsExactlyThePointsWithin255) {
  std::set<std::pair<int, int>> points;
  for (const LandVertex& v : Mesh().vertices) points.insert({int(v.x), int(v.z)});
  EXPECT_EQ(points.size(), Mesh().vertices.size());
  for (auto p : {std::pair{255, 0}, {0, -255}, {180, 180}, {-180, -180}}) EXPECT_TRUE(points.count(p));
  for (auto p : {std::pair{181, 180}, {255, 1}, {-255, -1}}) EXPECT_FALSE(points.count(p));
}

TEST(TerrainDisc, TrianglesAreClockwiseFromAboveAndShareTheCellDiagonal) {
  const TerrainMesh& m = Mesh();
  for (size_t t = 0; t < m.indices.size(); t += 3) {
    const LandVertex& a = m.vertices[m.indices[t]];
    const LandVertex& b = m.vertices[m.indices[t + 1]];
    const LandVertex& c = m.vertices[m.indices[t + 2]];
    // Seen from above (+y) with x right and z up the page, clockwise means a negative area in
    // the (x, z) plane.
    const float cross = (b.x - a.x) * (c.z - a.z) - (b.z - a.z) * (c.x - a.x);
    ASSERT_LT(cross, 0.0f) << "triangle " << t / 3;
    // First vertex is the cell's low corner; one of the others its opposite corner.
    ASSERT_TRUE((m.vertices[m.indices[t + 2]].x == a.x + 1 && c.z == a.z + 1) ||
                (b.x == a.x + 1 && b.z == a.z + 1))
        << "triangle " << t / 3;
  }
}

TEST(Runways, StripAlongZ) {
  const auto v = cAirPort::StripAlongZ(5.0980392f, -1920, 1040);
  ASSERT_EQ(v.size(), 66u);
  auto expect = [](const RunwayVertex& r, float x, float z, float u, float vv) {
    EXPECT_EQ(r.x, x);
    EXPECT_EQ(r.z, z);
    EXPECT_EQ(r.u, u);
    EXPECT_EQ(r.v, vv);
  };
  expect(v[0], -1922, 976, 0, 0);
  expect(v[1], -1919, 976, 1, 0);
  expect(v[65], -1919, 1104, 1, 1);
  for (const auto& r : v) EXPECT_EQ(r.y, 5.0980392f);
}

TEST(Runways, StripAlongX) {
  const auto v = cAirPort::StripAlongX(2.5490196f, 380, 1000);
  EXPECT_EQ(v[0].x, 316);
  EXPECT_EQ(v[0].z, 1001);
  EXPECT_EQ(v[1].x, 316);
  EXPECT_EQ(v[1].z, 998);
  EXPECT_EQ(v[1].u, 1);
  EXPECT_EQ(v[64].x, 444);
  EXPECT_EQ(v[64].z, 1001);
  EXPECT_EQ(v[64].v, 1);
}

TEST(Runways, IndicesRunClockwiseInBothOrientations) {
  const auto idx = cAirPort::StripIndices();
  ASSERT_EQ(idx.size(), 192u);
  const std::uint16_t first[] = {0, 2, 3, 0, 3, 1};
  const std::uint16_t last[] = {62, 64, 65, 62, 65, 63};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(idx[i], first[i]);
    EXPECT_EQ(idx[186 + i], last[i]);
  }
  for (const auto& strip : {cAirPort::StripAlongZ(1, -1920, 1040), cAirPort::StripAlongX(1, 380, 1000)}) {
    for (size_t t = 0; t < idx.size(); t += 3) {
      const auto &a = strip[idx[t]], &b = strip[idx[t + 1]], &c = strip[idx[t + 2]];
      EXPECT_LT((b.x - a.x) * (c.z - a.z) - (b.z - a.z) * (c.x - a.x), 0.0f);
    }
  }
}

TEST(Sky, FansCloseTheirRings) {
  const auto up = cSky::UpperFan();
  const auto down = cSky::LowerFan();
  ASSERT_EQ(up.size(), 66u);
  ASSERT_EQ(down.size(), 66u);
  EXPECT_EQ(up[0].y, 1.0f);
  EXPECT_EQ(up[0].t, 1.0894f);
  EXPECT_EQ(down[0].y, -1.0f);
  EXPECT_NEAR(up[1].x, 0.0980, 1e-4);
  EXPECT_NEAR(up[1].z, -0.9952, 1e-4);
  EXPECT_NEAR(down[1].z, 0.9952, 1e-4);
  EXPECT_NEAR(up[33].x, -0.0980, 1e-4);
  EXPECT_NEAR(up[33].z, 0.9952, 1e-4);
  EXPECT_NEAR(up[65].x, up[1].x, 1e-5);
  EXPECT_NEAR(up[65].z, up[1].z, 1e-5);
  for (int i = 1; i <= 65; ++i) {
    EXPECT_EQ(up[i].y, -0.2f);
    EXPECT_EQ(up[i].t, 0.3838f);
    EXPECT_NEAR(std::hypot(up[i].x, up[i].z), 1.0, 1e-6);
  }
}

TEST(Sky, TrianglesRunClockwiseSeenFromInside) {
  // In this left-handed world a triangle (a, b, c) runs clockwise for a viewer on the side that
  // the ordinary cross product (b - a) x (c - a) points to (the terrain's clockwise-from-above
  // triangles have normals pointing up). Seen from the centre, the normal must point back at it.
  for (const auto& fan : {cSky::UpperFan(), cSky::LowerFan()}) {
    for (int i = 1; i <= 64; ++i) {
      const SkyVertex &a = fan[0], &b = fan[i], &c = fan[i + 1];
      const float ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
      const float vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
      const float nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
      const float cx = a.x + b.x + c.x, cy = a.y + b.y + c.y, cz = a.z + b.z + c.z;
      EXPECT_LT(nx * cx + ny * cy + nz * cz, 0.0f) << i;
    }
  }
}

}  // namespace

namespace {

TEST(TerrainDisc, GridOffsetIsTheWholeUnitUnderTheCamera) {
  struct Case {
    float cx, cz, ox, oz;
  };
  const Case cases[] = {
      {-0.25f, 3.5f, -1, 3}, {2047.9f, -2047.9f, 2047, -2048}, {0, 0, 0, 0}, {-3, 7.999f, -3, 7}};
  for (const Case& c : cases) {
    const D3DXVECTOR4 o = TerrainGridOffset({c.cx, 10, c.cz});
    EXPECT_EQ(o.x, c.ox) << c.cx;
    EXPECT_EQ(o.y, 0.0f);
    EXPECT_EQ(o.z, c.oz) << c.cz;
    EXPECT_EQ(o.w, 1.0f);
    // The camera relative to the offset stays in [0, 1), so the drawn ground never jumps.
    EXPECT_GE(c.cx - o.x, 0.0f);
    EXPECT_LT(c.cx - o.x, 1.0f);
  }
}

}  // namespace
