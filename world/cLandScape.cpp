#include "world/cLandScape.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "base/messages.h"
#include "base/paths.h"
#include "world/modTex.h"

namespace {

// floor(v) as a 32-bit integer. Values whose floor does not fit (and NaN) give INT32_MIN, the
// value the hardware conversion produces, so a stray coordinate reads some cell instead of
// invoking undefined behaviour.
inline std::int32_t FloorToInt(float v) {
  const float f = std::floor(v);
  if (!(f >= -2147483648.0f && f < 2147483648.0f)) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(f);
}

// The next grid line, with the two's-complement wrap of the 32-bit sum.
inline std::int32_t Next(std::int32_t i) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(i) + 1u);
}

}  // namespace

cLandScape::cLandScape() : Heights(static_cast<std::size_t>(Size) * Size, 0.0f) {}

bool cLandScape::Build() {
  if (!FillHeightsFromLandTexture(texLand, Heights)) {
    ShowMessageBox(ProgramTitle, "Cannot read the land image " + ProgramPath("\\data\\land.lemsa").string());
    return false;
  }
  // Whatever the reader left, the queries index a full grid.
  Heights.resize(static_cast<std::size_t>(Size) * Size, 0.0f);
  BuildTerrainMeshAndAirports();
  TerrainHeightsChanged(Heights);
  return true;
}

void cLandScape::FillHeightsFromAlpha(const std::uint8_t* alpha) {
  Heights.assign(static_cast<std::size_t>(Size) * Size, 0.0f);
  if (!alpha) return;
  for (std::size_t i = 0; i < Heights.size(); ++i) {
    const float a = static_cast<float>(alpha[i]) / 255.0f;  // the texel's alpha as a float
    Heights[i] = 50.0f * a;
  }
}

void cLandScape::FillHeights(const std::vector<float>& heights) {
  const std::size_t n = static_cast<std::size_t>(Size) * Size;
  Heights.assign(n, 0.0f);
  std::copy_n(heights.begin(), std::min(n, heights.size()), Heights.begin());
}

float cLandScape::GetHeight(float x, float z) const {
  const std::int32_t ix = FloorToInt(x);
  const std::int32_t iz = FloorToInt(z);
  // Exact: x - floor(x) of a float is a float, and double holds the difference in any case.
  const double fx = static_cast<double>(x) - static_cast<double>(ix);
  const double fz = static_cast<double>(z) - static_cast<double>(iz);
  const std::int32_t x0 = ix & Mask, x1 = Next(ix) & Mask;
  const std::int32_t z0 = iz & Mask, z1 = Next(iz) & Mask;
  const double h00 = At(x0, z0);
  const double h11 = At(x1, z1);
  double h10, h01;
  // The fourth corner is synthesised so that the bilinear blend is the plane of the triangle on
  // the point's side of the diagonal (x0, z0)-(x1, z1), the split the terrain mesh uses.
  if (fx > fz) {
    h10 = At(x1, z0);
    h01 = h00 + h11 - h10;
  } else {
    h01 = At(x0, z1);
    h10 = h00 + h11 - h01;
  }
  const double r =
      h00 * (1.0 - fx) * (1.0 - fz) + h10 * fx * (1.0 - fz) + h01 * (1.0 - fx) * fz + h11 * fx * fz;
  return static_cast<float>(r);
}

float cLandScape::IsLit(const D3DXVECTOR3& p) const {
  float r = p.y + SunRise;
  if (r > MaxHeight) return 1.0f;
  float zq = p.z;
  // From height 0 the ray clears the highest ground within 127 steps. A NaN height would never
  // compare either way, so the march is bounded; a point that has not come clear by then is lit.
  for (int step = 0; step < 1 << 16; ++step) {
    zq = zq + 1.0f;
    const float h = GetHeight(p.x, zq);
    if (r < h) return 0.0f;
    r = r + SunRise;
    if (r > MaxHeight) return 1.0f;
  }
  return 1.0f;
}

namespace {
std::unique_ptr<cLandScape> g_land;
}

cLandScape& Land() {
  if (!g_land) g_land = std::make_unique<cLandScape>();
  return *g_land;
}

void ReleaseLand() {
  ReleaseTerrainDrawing();
  g_land.reset();
}
