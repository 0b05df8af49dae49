// The land: a 2048 x 2048 heightfield that repeats at its edges, with the two airfields flattened
// to exactly their runway heights, and the terrain masks that the Land program blends with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mkdata {

inline constexpr int kLandSize = 2048;
// Height in world units of one alpha step (alpha 255 is 50 units).
inline constexpr float kUnitsPerAlpha = 50.0f / 255.0f;

// A runway's strip in texel columns x and rows z (inclusive), the alpha its ground must have, and
// the flat margin kept round it before the ground blends back into the terrain.
struct Airfield {
  int x0, x1, z0, z1;
  int alpha;
  int marginX, marginZ;
  int blend;
};
// Home runway: world x 316..444, z 998..1001, height 13 * 50 / 255.
inline constexpr Airfield kHomeAirfield{316, 444, 998, 1001, 13, 24, 16, 70};
// Second runway: world x -1922..-1919 (columns 126..129), z 976..1104, height 26 * 50 / 255.
inline constexpr Airfield kSecondAirfield{126, 129, 976, 1104, 26, 18, 22, 70};

struct Land {
  // The land image, RGBA, 4 bytes per texel, row z top first: R rock, G grass, B sunlight,
  // A height.
  std::vector<uint8_t> rgba;
  // Heights in world units before quantising; negative where the ground lies under water (the
  // water surface itself is at 0). Used for the map's water depth.
  std::vector<float> rawHeight;

  uint8_t Alpha(int x, int z) const { return rgba[(static_cast<size_t>(z) * kLandSize + x) * 4 + 3]; }
  uint8_t Channel(int x, int z, int c) const {
    return rgba[(static_cast<size_t>(z) * kLandSize + x) * 4 + c];
  }
};

Land GenerateLand();

// The map of the cockpit display, 512 x 512 RGBA, drawn from the land with north (+z) up: texel
// (c, r) shows the world square x in [4c, 4c + 4), z in (-4r - 4, -4r] (modulo 2048).
std::vector<uint8_t> DrawMap(const Land& land);

}  // namespace mkdata
