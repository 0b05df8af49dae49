#include "land.h"

#include <algorithm>
#include <cmath>

#include "image_common.h"

namespace mkdata {
namespace {

constexpr float kTwoPi = 6.28318530718f;
constexpr float kSize = static_cast<float>(kLandSize);

// Signed difference on the repeating world, in [-1024, 1024).
float WrapDelta(float d) {
  d = std::fmod(d + kSize / 2, kSize);
  if (d < 0) d += kSize;
  return d - kSize / 2;
}

struct Lake {
  float x, z, radius;
};

// The line along which the main valley winds through the range (world z as a function of x).
float ValleyLine(float u) {
  return 1050 + 60 * std::sin(kTwoPi * u + 1.3f) + 25 * std::sin(3 * kTwoPi * u + 0.4f);
}

// The height in world units at texel (x, z), before the airfields are flattened. Negative values
// lie under water.
float NaturalHeight(float x, float z) {
  const float u = x / kSize, v = z / kSize;
  // A gentle warp of the whole domain keeps the shapes from looking like noise on a grid.
  const float wu = u + 0.022f * Fbm(u, v, 4, 3, 0.5f, 11);
  const float wv = v + 0.022f * Fbm(u, v, 4, 3, 0.5f, 12);

  // Rolling lowland.
  float h = 3.6f + 2.6f * Fbm(wu, wv, 8, 5, 0.5f, 21);

  // Patches of rounded hills.
  const float hillPatch = Smoothstep(-0.25f, 0.3f, Fbm(wu, wv, 2, 3, 0.5f, 31));
  const float hillShape = std::pow(Clamp01(0.45f + 1.1f * Fbm(wu, wv, 10, 5, 0.5f, 32)), 1.5f);
  const float hills = hillPatch * 26 * hillShape;

  // The main range winds north-south across the whole world; a spur branches east in the south.
  const float lineX = 1280 + 130 * std::sin(kTwoPi * v + 0.7f) + 45 * std::sin(3 * kTwoPi * v + 2.1f);
  const float halfWidth = 330 + 120 * Fbm(0.37f, v, 4, 2, 0.5f, 43);
  const float range = Smoothstep(1.0f, 0.2f, std::fabs(WrapDelta(x - lineX)) / halfWidth);
  const float spurZ = 330 + 60 * std::sin(2 * kTwoPi * u + 0.9f);
  const float spur = Smoothstep(1.0f, 0.2f, std::fabs(WrapDelta(z - spurZ)) / 200) *
                     Smoothstep(1250, 1450, x) * Smoothstep(2010, 1850, x);
  const float mountain = std::max(range, spur);
  if (mountain > 0) {
    // Ridges from two scales: long main crests and the side ridges that run off them.
    const float crest = Ridged(wu, wv, 5, 3, 0.5f, 41);
    const float side = Ridged(wu * 1.0f, wv, 14, 5, 0.55f, 44);
    const float ridge = Clamp01(0.55f * crest + 0.6f * side * (0.4f + crest));
    const float massif = Clamp01(0.75f + 0.9f * Fbm(u, v, 3, 2, 0.5f, 42));
    const float m = Smoothstep(0.0f, 1.0f, mountain);
    h = h + hills * (1 - m) + m * (5 + 58 * std::pow(ridge, 1.2f) * massif);
  } else {
    h += hills;
  }

  // Glacial valleys: the main one crosses the range near the line between the airports, a higher
  // pass crosses it in the north. Each only cuts: the ground never rises because of it.
  const float inRange = Smoothstep(0.0f, 0.35f, mountain);
  {
    const float dz = std::fabs(WrapDelta(z - ValleyLine(u) - 12 * Fbm(u, v, 16, 2, 0.5f, 62)));
    const float floorH = 4.8f + 1.5f * Fbm(u, v, 16, 3, 0.5f, 61);
    const float wall = std::max(dz - 24, 0.0f);
    h = Mix(h, std::min(h, floorH + 0.006f * wall * wall), inRange);
  }
  {
    const float passZ = 1720 + 50 * std::sin(2 * kTwoPi * u + 2.2f);
    const float dz = std::fabs(WrapDelta(z - passZ));
    const float wall = std::max(dz - 18, 0.0f);
    h = Mix(h, std::min(h, 16.0f + 0.008f * wall * wall), inRange);
  }

  // Home plains round both airfields.
  {
    const float dx = WrapDelta(x - 290) / 600, dz = WrapDelta(z - 1030) / 400;
    const float plains = Smoothstep(1.0f, 0.5f, std::sqrt(dx * dx + dz * dz));
    if (plains > 0) {
      const float flat = 2.9f + 1.5f * Fbm(wu, wv, 8, 4, 0.5f, 71) + 0.12f * hills;
      h = Mix(h, flat, plains);
    }
  }

  // The sea in the north-east, with a ragged coast and a few islands.
  {
    const float dx = WrapDelta(x - 700) / 440, dz = WrapDelta(z - 1690) / 250;
    const float sd = std::sqrt(dx * dx + dz * dz) - 1 + 0.5f * Fbm(wu, wv, 6, 5, 0.55f, 51);
    if (sd < 0.4f) {
      const float coast = Smoothstep(-0.05f, 0.35f, sd);
      const float islands = std::max(Fbm(u, v, 16, 4, 0.5f, 52) - 0.25f, 0.0f) * 40;
      const float seaBed = -5 + 4 * Smoothstep(-0.25f, 0.0f, sd) + islands;
      h = Mix(seaBed, h, coast);
    }
  }

  // Lakes: two near home, one in the main valley inside the range, two among the hills.
  static const Lake kLakes[] = {
      {575, 880, 46}, {225, 1180, 32}, {1185, ValleyLine(1185 / kSize), 58}, {1840, 690, 62}, {880, 420, 80}};
  for (const Lake& lake : kLakes) {
    const float dx = WrapDelta(x - lake.x), dz = WrapDelta(z - lake.z);
    const float d0 = std::sqrt(dx * dx + dz * dz) / lake.radius;
    if (d0 > 2.2f) continue;
    const float d = d0 + 0.6f * Fbm(u, v, 16, 4, 0.5f, 81 + static_cast<uint32_t>(lake.x));
    // Shores slope down into the water; the lake bed lies below the surface at 0.
    const float shore = Smoothstep(2.0f, 1.0f, d);
    h = Mix(h, std::min(h, 0.4f + (d - 1) * 6), shore);
    h = Mix(h, -2.5f, Smoothstep(1.0f, 0.7f, d));
  }

  // Peaks flatten gently toward the highest height the alpha can hold.
  if (h > 43) h = 43 + 6.9f * std::tanh((h - 43) / 6.9f);
  return h;
}

// Distance in texels from (x, z) to the airfield's flat rectangle (0 inside).
float DistanceToFlat(const Airfield& a, float x, float z) {
  const float cx = (a.x0 + a.x1) * 0.5f, cz = (a.z0 + a.z1) * 0.5f;
  const float hw = (a.x1 - a.x0) * 0.5f + a.marginX, hh = (a.z1 - a.z0) * 0.5f + a.marginZ;
  const float dx = std::max(std::fabs(WrapDelta(x - cx)) - hw, 0.0f);
  const float dz = std::max(std::fabs(WrapDelta(z - cz)) - hh, 0.0f);
  return std::sqrt(dx * dx + dz * dz);
}

// 1 on an airfield's flat, falling smoothly to 0 over its blend distance.
float FlatWeight(const Airfield& a, float x, float z) {
  return Smoothstep(static_cast<float>(a.blend), 0.0f, DistanceToFlat(a, x, z));
}

constexpr float kSunX = 0.0f, kSunY = 100.0f, kSunZ = 255.0f;

}  // namespace

Land GenerateLand() {
  const int n = kLandSize;
  const size_t count = static_cast<size_t>(n) * n;
  Land land;
  land.rawHeight.resize(count);
  std::vector<uint8_t> alpha(count);
  std::vector<float> flat(count);  // how much of an airfield's flat each texel belongs to

  const Airfield fields[2] = {kHomeAirfield, kSecondAirfield};
  ParallelRows(n, [&](int z) {
    for (int x = 0; x < n; ++x) {
      const size_t i = static_cast<size_t>(z) * n + x;
      float h = NaturalHeight(static_cast<float>(x), static_cast<float>(z));
      float onFlat = 0;
      int exactAlpha = -1;
      for (const Airfield& a : fields) {
        const float w = FlatWeight(a, static_cast<float>(x), static_cast<float>(z));
        if (w >= 1.0f) exactAlpha = a.alpha;
        h = Mix(h, a.alpha * kUnitsPerAlpha, w);
        onFlat = std::max(onFlat, w);
      }
      land.rawHeight[i] = h;
      flat[i] = onFlat;
      // The flats carry exactly the runway's alpha; nothing else is dithered or offset.
      const int q = exactAlpha >= 0
                        ? exactAlpha
                        : static_cast<int>(std::lround(std::clamp(h, 0.0f, 50.0f) / kUnitsPerAlpha));
      alpha[i] = static_cast<uint8_t>(std::clamp(q, 0, 255));
    }
  });

  // Masks and sunlight come from the unquantised heights so they stay smooth; the shadows agree
  // with the aircraft's own sun test on the stored heights to within one height step.
  auto rawAt = [&](int x, int z) {
    return std::max(land.rawHeight[static_cast<size_t>(z & (n - 1)) * n + (x & (n - 1))], 0.0f);
  };
  const float sunLen = std::sqrt(kSunX * kSunX + kSunY * kSunY + kSunZ * kSunZ);
  const float lx = kSunX / sunLen, ly = kSunY / sunLen, lz = kSunZ / sunLen;
  const float rise = kSunY / kSunZ;

  land.rgba.resize(count * 4);
  ParallelRows(n, [&](int z) {
    for (int x = 0; x < n; ++x) {
      const size_t i = static_cast<size_t>(z) * n + x;
      const float h = rawAt(x, z);
      const float gx = (rawAt(x + 1, z) - rawAt(x - 1, z)) * 0.5f;
      const float gz = (rawAt(x, z + 1) - rawAt(x, z - 1)) * 0.5f;
      // A wider slope estimate too, so single steep texels do not speckle the rock mask.
      const float gx2 = (rawAt(x + 3, z) - rawAt(x - 3, z)) / 6;
      const float gz2 = (rawAt(x, z + 3) - rawAt(x, z - 3)) / 6;
      const float slope = 0.5f * (std::sqrt(gx * gx + gz * gz) + std::sqrt(gx2 * gx2 + gz2 * gz2));
      const float u = x / kSize, v = z / kSize;
      const float grain = Fbm(u, v, 64, 3, 0.5f, 91);
      const float moisture = Fbm(u, v, 8, 4, 0.55f, 92);

      // Rock on steep ground and on the high summits.
      float rock = Smoothstep(0.42f + 0.12f * grain, 1.05f, slope);
      rock = std::max(rock, Smoothstep(38, 47, h + 3 * grain) * 0.7f);
      // Grass on the lowland and gentle slopes, thinning with height and where the ground dries.
      const float lowland = Smoothstep(40, 27, h + 6 * moisture);
      const float shore = Smoothstep(1.3f, 0.5f, h + 0.4f * grain);
      float grass = (1 - rock) * lowland * (0.72f + 0.28f * Clamp01(0.5f + moisture)) * (1 - shore);
      // The airfields are kept lawns.
      grass = Mix(grass, 0.92f, flat[i]);
      rock *= 1 - flat[i];

      // Sunlight: the cosine toward the sun, times a soft shadow cast by the terrain toward +z.
      const float nx = -gx, ny = 1, nz = -gz;
      const float nl = (nx * lx + ny * ly + nz * lz) / std::sqrt(nx * nx + ny * ny + nz * nz);
      const float h0 = h;
      float lit = 1;
      float ray = h0;
      for (int k = 1; ray <= 50.0f && k <= 160; ++k) {
        ray += rise;
        const float clearance = ray - rawAt(x, z + k);
        // Fully lit while the ray toward the sun clears the ground; the penumbra widens with the
        // distance to the ground that hides the sun.
        lit = std::min(lit, Clamp01(1 + clearance / (0.3f + 0.06f * k)));
        if (lit <= 0) break;
      }
      const float sun = Clamp01(nl) * lit;

      uint8_t* px = &land.rgba[i * 4];
      px[0] = static_cast<uint8_t>(std::lround(Clamp01(rock) * 255));
      px[1] = static_cast<uint8_t>(std::lround(Clamp01(grass) * 255));
      px[2] = static_cast<uint8_t>(std::lround(sun * 255));
      px[3] = alpha[i];
    }
  });
  return land;
}

}  // namespace mkdata
