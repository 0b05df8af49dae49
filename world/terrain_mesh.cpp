#include "world/terrain_mesh.h"

#include <cmath>

namespace {

constexpr int Radius = 255;
constexpr int Side = 2 * Radius + 1;

struct Builder {
  TerrainMesh& mesh;
  std::vector<std::int32_t> lookup = std::vector<std::int32_t>(Side * Side, -1);

  std::int32_t& L(int a, int b) { return lookup[(a + Radius) + (b + Radius) * Side]; }
  bool Inside(int a, int b) const { return a >= -Radius && a <= Radius && b >= -Radius && b <= Radius; }

  void AddVertex(int a, int b) {
    if (std::sqrt(static_cast<double>(a * a + b * b)) / Radius > 1.0) return;
    mesh.vertices.push_back({static_cast<float>(a), static_cast<float>(b)});
    L(a, b) = mesh.vertexCount++;
  }

  void AddQuad(int a, int b) {
    if (!Inside(a, b) || !Inside(a + 1, b + 1)) return;
    const std::int32_t v00 = L(a, b), v10 = L(a + 1, b), v01 = L(a, b + 1), v11 = L(a + 1, b + 1);
    if (v00 < 0 || v10 < 0 || v01 < 0 || v11 < 0) return;
    const std::uint32_t quad[6] = {std::uint32_t(v00), std::uint32_t(v01), std::uint32_t(v11),
                                   std::uint32_t(v00), std::uint32_t(v11), std::uint32_t(v10)};
    mesh.indices.insert(mesh.indices.end(), quad, quad + 6);
    mesh.indexCount += 6;
    mesh.triangleCount += 2;
  }
};

}  // namespace

TerrainMesh BuildTerrainMesh() {
  TerrainMesh mesh;
  mesh.vertices.reserve(262144);
  mesh.indices.reserve(1572864);
  Builder b{mesh};
  b.AddVertex(0, 0);
  for (int i = 1; i <= Radius; ++i) {
    for (int k = -i; k <= i - 1; ++k) b.AddVertex(k, -i);
    for (int k = -i; k <= i - 1; ++k) b.AddVertex(i, k);
    for (int k = i; k >= -i + 1; --k) b.AddVertex(k, i);
    for (int k = i; k >= -i + 1; --k) b.AddVertex(-i, k);
  }
  for (int i = 1; i <= Radius; ++i) {
    for (int k = -i; k <= i - 2; ++k) b.AddQuad(k, -i);
    for (int k = -i; k <= i - 2; ++k) b.AddQuad(i - 1, k);
    for (int k = i - 1; k >= 1 - i; --k) b.AddQuad(k, i - 1);
    for (int k = i - 1; k >= 1 - i; --k) b.AddQuad(-i, k);
  }
  return mesh;
}
