// The class map: the land image Korvel flies over (2048 x 2048, height = 50 x alpha / 255, row z,
// column x) as a shaded relief PNG, north (+z) up and +x to the right, one pixel for every
// two units of the land, which repeats every 2048 units in x and z.
#pragma once

#include <string>

namespace station {

constexpr int LandSize = 2048;
constexpr int MapPixels = 1024;

// The PNG's bytes, or empty with why filled (naming the file) when the land image cannot be read.
std::string MakeLandMap(const std::string& landImage, std::string* why);

}  // namespace station
