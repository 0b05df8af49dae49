// The cockpit map, drawn from the land.
#include <algorithm>
#include <cmath>

#include "image_common.h"
#include "land.h"

namespace mkdata {
namespace {

constexpr int kMapSize = 512;
constexpr int kCell = kLandSize / kMapSize;  // land texels per map texel along each axis

bool OnRunway(const Airfield& a, int x, int z) {
  // The strip spans world x0..x1 and z0..z1; these are the grid cells it covers.
  return x >= a.x0 && x < a.x1 && z >= a.z0 && z < a.z1;
}

Color TexelColour(const Land& land, int x, int z) {
  const float h = land.Alpha(x, z) * kUnitsPerAlpha;
  const float rock = land.Channel(x, z, 0) / 255.0f, grass = land.Channel(x, z, 1) / 255.0f;
  const float sun = land.Channel(x, z, 2) / 255.0f;
  if (land.Alpha(x, z) == 0) {
    const float depth = -land.rawHeight[static_cast<size_t>(z) * kLandSize + x];
    return Mix(Rgb(0.30f, 0.55f, 0.66f), Rgb(0.10f, 0.26f, 0.46f), Smoothstep(0.0f, 3.0f, depth));
  }
  Color c = Mix(Rgb(0.60f, 0.52f, 0.38f), Rgb(0.84f, 0.78f, 0.58f), Smoothstep(1.4f, 0.6f, h));
  c = Mix(c, Mix(Rgb(0.34f, 0.52f, 0.20f), Rgb(0.42f, 0.50f, 0.25f), Smoothstep(8, 25, h)), grass);
  c = Mix(c, Rgb(0.55f, 0.52f, 0.48f), rock);
  const float snow = Smoothstep(36, 42, h) * (1 - 0.6f * rock);
  c = Mix(c, Rgb(0.96f, 0.97f, 1.0f), snow);
  // Hill shading from the sunlight channel, relative to level ground.
  const float shade = std::clamp(0.62f + 0.38f * sun / 0.365f, 0.35f, 1.3f);
  return Scale(c, shade);
}

}  // namespace

std::vector<uint8_t> DrawMap(const Land& land) {
  Canvas map(kMapSize, kMapSize);
  // Only the home runway is painted. The map repeats with the world, and of the second airfield's
  // copies only the one at x -1920.5 has a strip; the copy just west of home is bare lawn. One
  // image cannot tell the copies apart, so the field shows as lawn and the cockpit's airport
  // marker points out the second airport when the aircraft is on its side of the world.
  const Airfield fields[1] = {kHomeAirfield};
  for (int r = 0; r < kMapSize; ++r)
    for (int c = 0; c < kMapSize; ++c) {
      // Row r shows world z in (-4r - 4, -4r]: north (+z) is up, and the image repeats.
      Color sum = Rgb(0, 0, 0, 0);
      int runway = 0;
      for (int dz = 0; dz < kCell; ++dz)
        for (int dx = 0; dx < kCell; ++dx) {
          const int x = c * kCell + dx;
          const int z = (-kCell * r - kCell + dz) & (kLandSize - 1);
          const Color t = TexelColour(land, x, z);
          sum.r += t.r;
          sum.g += t.g;
          sum.b += t.b;
          for (const Airfield& a : fields) runway += OnRunway(a, x, z) ? 1 : 0;
        }
      const float n = kCell * kCell;
      Color col = Rgb(sum.r / n, sum.g / n, sum.b / n);
      // Runways are narrower than a map texel: any texel they touch is lit up brightly.
      if (runway > 0) col = Mix(col, Rgb(0.97f, 0.97f, 0.94f), std::min(1.0f, 0.65f + runway / n));
      col.a = 0.92f;
      map.At(c, r) = col;
    }
  return map.ToRgba8();
}

}  // namespace mkdata
