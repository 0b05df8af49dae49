// The aircraft's mesh files: their format, and the model they give after the aircraft's load
// transform (quarter turn about y, scale 0.3) measured against the flight model's probe points
// and hinge lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <numeric>
#include <tuple>

#include "generated.h"

namespace {

using content_test::GeneratedDir;
using content_test::ReadBytes;
using content_test::U32;

struct V3 {
  double x, y, z;
};
V3 Sub(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

struct LoadedVertex {
  V3 p, n;
  float u, v;
};
struct LoadedMesh {
  std::vector<LoadedVertex> vertices;
  std::vector<uint16_t> indices;
};

float F32(const std::vector<uint8_t>& b, size_t at) {
  const uint32_t bits = U32(b, at);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

// Reads a part the way the aircraft loads it: rotation about y by pi/2 (in single precision),
// then scaling by 0.3, applied to row vectors; normals by the 3x3 part, then normalised.
LoadedMesh Load(const std::string& name) {
  const std::vector<uint8_t> b = ReadBytes(GeneratedDir() / "data" / "Airplane" / (name + ".mesh"));
  LoadedMesh m;
  if (b.size() < 8) return m;
  const uint32_t v = U32(b, 0), i = U32(b, 4);
  if (b.size() < 8 + 32ull * v + 2ull * i) return m;
  const float angle = 3.14159265358979323846f / 2.0f;
  const float c = std::cos(angle), s = std::sin(angle), k = 0.3f;
  for (uint32_t n = 0; n < v; ++n) {
    const size_t at = 8 + 32ull * n;
    const float x = F32(b, at), y = F32(b, at + 4), z = F32(b, at + 8);
    const float nx = F32(b, at + 12), ny = F32(b, at + 16), nz = F32(b, at + 20);
    LoadedVertex lv;
    lv.p = {(x * c + z * s) * k, y * k, (-x * s + z * c) * k};
    const V3 tn{(nx * c + nz * s) * k, ny * k, (-nx * s + nz * c) * k};
    const double len = std::sqrt(Dot(tn, tn));
    lv.n = {tn.x / len, tn.y / len, tn.z / len};
    lv.u = F32(b, at + 24);
    lv.v = F32(b, at + 28);
    m.vertices.push_back(lv);
  }
  for (uint32_t n = 0; n < i; ++n) {
    const size_t at = 8 + 32ull * v + 2ull * n;
    m.indices.push_back(static_cast<uint16_t>(b[at] | b[at + 1] << 8));
  }
  return m;
}

const std::vector<std::string> kParts{"body", "glass", "zl", "zr", "rl", "rr", "el", "er"};

class MeshPart : public testing::TestWithParam<std::string> {};

TEST_P(MeshPart, FileLayoutHoldsWholeTrianglesWithinItsVertices) {
  const std::vector<uint8_t> b = ReadBytes(GeneratedDir() / "data" / "Airplane" / (GetParam() + ".mesh"));
  ASSERT_GE(b.size(), 8u);
  const int32_t v = static_cast<int32_t>(U32(b, 0)), i = static_cast<int32_t>(U32(b, 4));
  EXPECT_GE(v, 3);
  EXPECT_LE(v, 65535);
  EXPECT_GE(i, 3);
  EXPECT_EQ(i % 3, 0);
  ASSERT_EQ(b.size(), 8u + 32u * static_cast<size_t>(v) + 2u * static_cast<size_t>(i));
  const LoadedMesh m = Load(GetParam());
  for (uint16_t index : m.indices) ASSERT_LT(index, v);
  for (const LoadedVertex& lv : m.vertices) {
    ASSERT_TRUE(std::isfinite(lv.p.x) && std::isfinite(lv.p.y) && std::isfinite(lv.p.z));
    ASSERT_TRUE(std::isfinite(lv.n.x) && std::isfinite(lv.n.y) && std::isfinite(lv.n.z));
    EXPECT_GE(lv.u, 0.0f);
    EXPECT_LE(lv.u, 1.0f);
    EXPECT_GE(lv.v, 0.0f);
    EXPECT_LE(lv.v, 1.0f);
  }
}

// Direct3D keeps the triangles that are clockwise on screen; in the left-handed model space that
// is the side toward which (b - a) x (c - a) points, so each vertex normal must lean the same way.
TEST_P(MeshPart, NormalsFaceTheSideTheWindingShows) {
  const LoadedMesh m = Load(GetParam());
  int checked = 0;
  for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    const LoadedVertex &a = m.vertices[m.indices[t]], &b = m.vertices[m.indices[t + 1]],
                       &c = m.vertices[m.indices[t + 2]];
    const V3 f = Cross(Sub(b.p, a.p), Sub(c.p, a.p));
    const double len = std::sqrt(Dot(f, f));
    if (len < 1e-12) continue;
    for (const LoadedVertex* corner : {&a, &b, &c}) {
      ASSERT_GT(Dot(f, corner->n) / len, 0.25) << GetParam() << " triangle " << t / 3;
      ++checked;
    }
  }
  EXPECT_GT(checked, 30);
}

// Every piece is a closed surface (each edge is used once in each direction) whose winding
// encloses a positive volume, so the front faces are the outside.
TEST_P(MeshPart, PiecesAreClosedAndFaceOutward) {
  const LoadedMesh m = Load(GetParam());
  using Key = std::tuple<long long, long long, long long>;
  std::map<Key, int> ids;
  std::vector<int> welded(m.vertices.size());
  for (size_t n = 0; n < m.vertices.size(); ++n) {
    const V3 p = m.vertices[n].p;
    const Key key{std::llround(p.x * 1e5), std::llround(p.y * 1e5), std::llround(p.z * 1e5)};
    welded[n] = ids.try_emplace(key, static_cast<int>(ids.size())).first->second;
  }
  std::map<std::pair<int, int>, int> edges;
  std::vector<int> parent(ids.size());
  std::iota(parent.begin(), parent.end(), 0);
  auto root = [&](int x) {
    while (parent[x] != x) x = parent[x] = parent[parent[x]];
    return x;
  };
  for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    for (int k = 0; k < 3; ++k) {
      const int a = welded[m.indices[t + k]], b = welded[m.indices[t + (k + 1) % 3]];
      if (a == b) continue;
      ++edges[{a, b}];
      parent[root(a)] = root(b);
    }
  }
  for (const auto& [edge, count] : edges) {
    const auto back = edges.find({edge.second, edge.first});
    ASSERT_TRUE(back != edges.end() && back->second == count)
        << GetParam() << ": open edge at " << m.vertices[0].p.x << " (vertex ids " << edge.first << ", "
        << edge.second << ")";
  }
  std::map<int, double> volume;
  for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    const V3 a = m.vertices[m.indices[t]].p, b = m.vertices[m.indices[t + 1]].p,
             c = m.vertices[m.indices[t + 2]].p;
    volume[root(welded[m.indices[t]])] += Dot(a, Cross(b, c)) / 6.0;
  }
  for (const auto& [piece, v] : volume) EXPECT_GT(v, 1e-9) << GetParam() << " piece " << piece;
}

INSTANTIATE_TEST_SUITE_P(AircraftParts, MeshPart, testing::ValuesIn(kParts));

std::vector<V3> Points(const std::vector<std::string>& parts) {
  std::vector<V3> out;
  for (const std::string& p : parts)
    for (const LoadedVertex& v : Load(p).vertices) out.push_back(v.p);
  return out;
}

// The lowest point near each wheel position is where the flight model's wheel probes touch.
TEST(AircraftShape, WheelsTouchWhereTheGearProbesAre) {
  const std::vector<V3> all = Points(kParts);
  struct Wheel {
    double x, z;
  };
  for (const Wheel w : {Wheel{-0.2, -0.1}, Wheel{0.2, -0.1}, Wheel{0.0, 0.6}}) {
    double lowest = 1e9;
    for (const V3& p : all)
      if (std::hypot(p.x - w.x, p.z - w.z) < 0.02) lowest = std::min(lowest, p.y);
    EXPECT_NEAR(lowest, -0.14, 0.005) << "wheel at x " << w.x << ", z " << w.z;
  }
  for (const V3& p : all) ASSERT_GE(p.y, -0.145) << "a point below the wheels at " << p.x << ", " << p.z;
}

TEST(AircraftShape, WingTipsNoseFinAndTailplaneMeetTheAirframeProbes) {
  const std::vector<V3> all = Points(kParts);
  const std::vector<V3> body = Points({"body"});
  // Wing tips at x = +-0.7 with z = -0.2 inside the tip chord.
  for (double side : {-1.0, 1.0}) {
    double reach = 0, zMin = 1, zMax = -1;
    for (const V3& p : all) reach = std::max(reach, side * p.x);
    for (const V3& p : all)
      if (side * p.x > 0.69) zMin = std::min(zMin, p.z), zMax = std::max(zMax, p.z);
    EXPECT_NEAR(reach, 0.7, 0.005);
    EXPECT_LT(zMin, -0.2);
    EXPECT_GT(zMax, -0.2);
  }
  // The nose tip at (0, 0, 0.85).
  const V3 nose = *std::max_element(all.begin(), all.end(), [](V3 a, V3 b) { return a.z < b.z; });
  EXPECT_NEAR(nose.z, 0.85, 0.005);
  EXPECT_NEAR(nose.x, 0.0, 0.005);
  EXPECT_NEAR(nose.y, 0.0, 0.01);
  // The fin top at height 0.27 over z = -0.85.
  double finTop = -1, finFront = 0, finBack = -2;
  for (const V3& p : body)
    if (std::fabs(p.x) < 0.03 && p.z < -0.4) finTop = std::max(finTop, p.y);
  for (const V3& p : body)
    if (std::fabs(p.x) < 0.03 && p.y > finTop - 0.002)
      finFront = std::max(finFront, p.z), finBack = std::min(finBack, p.z);
  EXPECT_NEAR(finTop, 0.27, 0.005);
  EXPECT_LT(finBack, -0.85);
  EXPECT_GT(finFront, -0.85);
  // Nothing rises above the fin.
  for (const V3& p : all) ASSERT_LE(p.y, 0.275);
  // The tailplane tips at x = +-0.33 with z = -0.85 inside the tip chord.
  const std::vector<V3> tail = Points({"body", "rl", "rr"});
  for (double side : {-1.0, 1.0}) {
    double reach = 0, zMin = 1, zMax = -2;
    for (const V3& p : tail)
      if (p.z < -0.45) reach = std::max(reach, side * p.x);
    for (const V3& p : tail)
      if (p.z < -0.45 && side * p.x > reach - 0.01) zMin = std::min(zMin, p.z), zMax = std::max(zMax, p.z);
    EXPECT_NEAR(reach, 0.33, 0.005);
    EXPECT_LT(zMin, -0.85);
    EXPECT_GT(zMax, -0.85);
  }
}

struct Hinge {
  const char* part;
  V3 point, axis;
  double side;  // -1: the part lies at negative x
};
void PrintTo(const Hinge& h, std::ostream* os) { *os << h.part; }

// Signed distance behind the hinge line, measured horizontally toward the tail.
double Behind(const Hinge& h, V3 p) {
  const double len = std::hypot(h.axis.x, h.axis.z);
  const V3 back{h.axis.z / len, 0, -h.axis.x / len};
  return (p.x - h.point.x) * back.x + (p.z - h.point.z) * back.z;
}

const Hinge kHinges[] = {
    {"rl", {0, 0, -0.64}, {1, 0, 0.3}, -1},     {"rr", {0, 0, -0.64}, {1, 0, -0.3}, 1},
    {"el", {0, 0.03, -0.057}, {1, 0, 0.3}, -1}, {"er", {0, 0.03, -0.057}, {1, 0, -0.3}, 1},
    {"zl", {0, 0.03, -0.057}, {1, 0, 0.3}, -1}, {"zr", {0, 0.03, -0.057}, {1, 0, -0.3}, 1},
};

class MovingPart : public testing::TestWithParam<Hinge> {};

TEST_P(MovingPart, LiesBehindItsHingeLineWithItsLeadingEdgeOnIt) {
  const Hinge& h = GetParam();
  const std::vector<V3> pts = Points({h.part});
  ASSERT_FALSE(pts.empty());
  double nearest = 1e9;
  for (const V3& p : pts) {
    const double d = Behind(h, p);
    ASSERT_GE(d, -1e-4) << h.part << " reaches ahead of its hinge at x " << p.x << ", z " << p.z;
    ASSERT_GT(h.side * p.x, 0) << h.part << " crosses the centreline";
    nearest = std::min(nearest, d);
    if (d < 1e-3) {
      EXPECT_NEAR(p.y, h.point.y, 0.02) << h.part << ": leading edge off the hinge height";
    }
  }
  EXPECT_LT(nearest, 1e-3);
  // The leading edge runs along the hinge over the part's whole span.
  double spanMin = 1e9, spanMax = -1e9, edgeMin = 1e9, edgeMax = -1e9;
  for (const V3& p : pts) {
    spanMin = std::min(spanMin, p.x), spanMax = std::max(spanMax, p.x);
    if (Behind(h, p) < 1e-3) {
      edgeMin = std::min(edgeMin, p.x);
      edgeMax = std::max(edgeMax, p.x);
    }
  }
  EXPECT_NEAR(edgeMin, spanMin, 1e-3);
  EXPECT_NEAR(edgeMax, spanMax, 1e-3);
}

// The fixed surface ends at the hinge: no body point fills the space the moving part sweeps.
TEST_P(MovingPart, FixedSurfaceLeavesRoomBehindTheHinge) {
  const Hinge& h = GetParam();
  const std::vector<V3> pts = Points({h.part});
  double spanMin = 1e9, spanMax = -1e9, depth = 0;
  for (const V3& p : pts) {
    spanMin = std::min(spanMin, p.x), spanMax = std::max(spanMax, p.x);
    depth = std::max(depth, Behind(h, p));
  }
  for (const V3& p : Points({"body"})) {
    // Inboard of 0.13 the flaps' roots run inside the fuselage and its intake fairings.
    if (std::fabs(p.x) < 0.13 || p.x <= spanMin || p.x >= spanMax || std::fabs(p.y - h.point.y) > 0.02)
      continue;
    const double d = Behind(h, p);
    ASSERT_FALSE(d > 1e-4 && d < depth)
        << "body point at " << p.x << ", " << p.y << ", " << p.z << " inside " << h.part;
  }
}

INSTANTIATE_TEST_SUITE_P(ControlSurfaces, MovingPart, testing::ValuesIn(kHinges),
                         [](const testing::TestParamInfo<Hinge>& info) {
                           return std::string(info.param.part);
                         });

// The canopy is drawn alone, blended, before the body: only where it stands out of the body is
// it seen at all, so most of its upper surface must be higher than anything of the body beneath.
TEST(AircraftShape, CanopyRisesAboveTheFuselage) {
  const LoadedMesh glass = Load("glass");
  const std::vector<V3> body = Points({"body"});
  int upper = 0, clear = 0;
  double zMin = 1, zMax = -1;
  for (const LoadedVertex& g : glass.vertices) {
    zMin = std::min(zMin, g.p.z), zMax = std::max(zMax, g.p.z);
    if (g.n.y < 0.3) continue;
    ++upper;
    bool covered = false;
    for (const V3& p : body)
      if (std::hypot(p.x - g.p.x, p.z - g.p.z) < 0.01 && p.y >= g.p.y) covered = true;
    clear += covered ? 0 : 1;
  }
  ASSERT_GT(upper, 20);
  EXPECT_GT(clear, upper * 8 / 10);
  EXPECT_GT(zMin, 0.0);
  EXPECT_LT(zMax, 0.85);
}

}  // namespace
