// The heightfield queries: the two triangles of a cell, the wrap every 2048 units and the march
// toward the sun.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "world/cLandScape.h"

namespace {

constexpr int N = cLandScape::Size;

class Heightfield : public ::testing::Test {
 protected:
  void SetUp() override { h.assign(static_cast<std::size_t>(N) * N, 0.0f); }
  void Set(int x, int z, float v) { h[static_cast<std::size_t>(x) + static_cast<std::size_t>(z) * N] = v; }
  void Apply() { land.FillHeights(h); }
  std::vector<float> h;
  cLandScape land;
};

struct HeightCase {
  const char* name;
  float x, z;
  float expected;
};

TEST_F(Heightfield, QueriesPickTheTriangleOfTheirSideOfTheDiagonal) {
  // Integer points.
  Set(5, 7, 3.5f);
  Set(2047, 2047, 2.0f);
  // Wrap along x: cell (2047, 0) with corners in column 0; (2047, 1) lies on the other triangle
  // and must not count.
  Set(2047, 0, 0.0f);
  Set(0, 0, 4.0f);
  Set(0, 1, 8.0f);
  Set(2047, 1, 100.0f);
  // Cell (2047, 2047) at (-0.5, -0.5): on the diagonal only h00 and h11 count.
  Set(0, 2047, -50.0f);
  // Cell (10, 20) with h10 = 1 and the other corners 0.
  Set(11, 20, 1.0f);
  // Cell (30, 40): corners on the plane 1 + 2x + 3z (local coordinates).
  Set(30, 40, 1.0f);
  Set(31, 40, 3.0f);
  Set(30, 41, 4.0f);
  Set(31, 41, 6.0f);
  Apply();

  const HeightCase cases[] = {
      {"stored height at an integer point", 5.0f, 7.0f, 3.5f},
      {"integer point repeated 2048 units away", 5.0f - 3 * 2048.0f, 7.0f + 2048.0f, 3.5f},
      {"last row and column", 2047.0f, 2047.0f, 2.0f},
      // fx 0.5 > fz 0.25: h00 + fx (h10 - h00) + fz (h11 - h10) = 0 + 2 + 1.
      {"wrap from column 2047 to column 0", 2047.5f, 0.25f, 3.0f},
      {"negative coordinates use cell (2047, 2047)", -0.5f, -0.5f, (2.0f + 4.0f) / 2.0f},
      {"first triangle of the h10 = 1 cell", 10.75f, 20.25f, 0.5f},
      {"second triangle of the h10 = 1 cell", 10.25f, 20.75f, 0.0f},
      {"planar cell, first triangle", 30.6f, 40.3f, 1.0f + 2.0f * 0.6f + 3.0f * 0.3f},
      {"planar cell, second triangle", 30.3f, 40.6f, 1.0f + 2.0f * 0.3f + 3.0f * 0.6f},
  };
  for (const HeightCase& c : cases) {
    EXPECT_NEAR(land.GetHeight(c.x, c.z), c.expected, 2e-5f) << c.name;
  }
  // Stored heights come back bit for bit.
  EXPECT_EQ(land.GetHeight(5.0f, 7.0f), 3.5f);
  EXPECT_EQ(land.GetHeight(-0.5f, -0.5f), 3.0f);
}

TEST_F(Heightfield, SurfaceIsContinuousAcrossTheDiagonalAndCellEdges) {
  // A deliberately non-planar neighbourhood.
  unsigned seed = 12345;
  for (int z = 0; z < 8; ++z)
    for (int x = 0; x < 8; ++x) {
      seed = seed * 1103515245u + 12345u;
      Set(100 + x, 200 + z, static_cast<float>((seed >> 16) % 256) * 50.0f / 255.0f);
    }
  Apply();
  const float e = 1e-4f;
  for (int i = 1; i < 7; ++i) {
    for (float t : {0.1f, 0.5f, 0.9f}) {
      const float x = 100.0f + i, z = 200.0f + i;
      // Either side of the diagonal of cell (x, z).
      EXPECT_NEAR(land.GetHeight(x + t + e, z + t), land.GetHeight(x + t, z + t + e), 0.02f);
      // Either side of the vertical and horizontal cell edges.
      EXPECT_NEAR(land.GetHeight(x - e, z + t), land.GetHeight(x, z + t), 0.02f);
      EXPECT_NEAR(land.GetHeight(x + t, z - e), land.GetHeight(x + t, z), 0.02f);
    }
  }
}

TEST_F(Heightfield, OddCoordinatesDoNotLeaveTheGrid) {
  Set(0, 0, 7.0f);
  Apply();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (float v : {nan, inf, -inf, 3e9f, -3e9f}) {
    (void)land.GetHeight(v, 0.5f);
    (void)land.GetHeight(0.5f, v);
  }
  // floor of -2^31 still fits, and its cell is column 0.
  EXPECT_EQ(land.GetHeight(-2147483648.0f, 0.0f), 7.0f);
  (void)land.IsLit(D3DXVECTOR3{0.0f, nan, 0.0f});  // returns, whatever it decides
}

TEST(HeightsFromAlpha, EightBitAlphaGivesStepsOfFiftyOver255) {
  std::vector<std::uint8_t> alpha(static_cast<std::size_t>(N) * N, 0);
  alpha[3 + 5 * N] = 255;
  alpha[4 + 5 * N] = 1;
  alpha[5 + 5 * N] = 51;
  cLandScape land;
  land.FillHeightsFromAlpha(alpha.data());
  EXPECT_EQ(land.GetHeight(3.0f, 5.0f), 50.0f);
  EXPECT_EQ(land.GetHeight(4.0f, 5.0f), 50.0f * (1.0f / 255.0f));
  EXPECT_NEAR(land.GetHeight(4.0f, 5.0f), 0.19608f, 1e-5f);
  EXPECT_EQ(land.GetHeight(5.0f, 5.0f), 10.0f);
  EXPECT_EQ(land.GetHeight(6.0f, 5.0f), 0.0f);
}

class SunMarch : public Heightfield {
 protected:
  void FillAll(float v) { std::fill(h.begin(), h.end(), v); }
  void Row(int z, float v) {
    for (int x = 0; x < N; ++x) Set(x, z, v);
  }
};

struct LitCase {
  const char* name;
  float ground;  // everywhere
  int ridgeRow;  // -1: none
  float ridgeHeight;
  D3DXVECTOR3 p;
  float expected;
};

TEST_F(SunMarch, RidgesTowardPlusZShadeAndOthersDoNot) {
  const float step = cLandScape::SunRise;
  const float equal = 11.0f + step;  // the ray's height at the first query from y = 11
  const LitCase cases[] = {
      {"above 50 after one step: no query, lit even inside a wall", 50.0f, -1, 0, {100, 49.7f, 100}, 1.0f},
      {"just below that: the first query meets the wall", 50.0f, -1, 0, {100, 49.6f, 100}, 0.0f},
      {"ridge at z = 105 meets the fifth query", 10.0f, 105, 20.0f, {100, 11, 100}, 0.0f},
      {"ridge behind the point, at z = 95", 10.0f, 95, 20.0f, {100, 11, 100}, 1.0f},
      {"ground one unit ahead exactly at the ray height is clear", 10.0f, 101, equal, {100, 11, 100}, 1.0f},
      {"ground one unit ahead just above the ray height shades",
       10.0f,
       101,
       std::nextafter(equal, 100.0f),
       {100, 11, 100},
       0.0f},
      {"flat ground below the point", 10.0f, -1, 0, {100, 11, 100}, 1.0f},
      {"ridge reached after wrapping past z = 2047", 0.0f, 3, 49.0f, {7, 30, 2040.0f}, 0.0f},
  };
  for (const LitCase& c : cases) {
    FillAll(c.ground);
    if (c.ridgeRow >= 0) Row(c.ridgeRow, c.ridgeHeight);
    Apply();
    EXPECT_EQ(land.IsLit(c.p), c.expected) << c.name;
  }
}

TEST_F(SunMarch, AHighRidgeFarAheadIsPastTheMarch) {
  // From y = 0 the ray clears 50 within 128 steps; a ridge of 50 at 130 units is out of reach,
  // one at 120 units is not.
  FillAll(0.0f);
  Row(230, 50.0f);
  Apply();
  EXPECT_EQ(land.IsLit(D3DXVECTOR3{10, 0, 100}), 1.0f);
  FillAll(0.0f);
  Row(220, 50.0f);
  Apply();
  EXPECT_EQ(land.IsLit(D3DXVECTOR3{10, 0, 100}), 0.0f);
}

}  // namespace
