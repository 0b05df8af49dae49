#include "station/land_map.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

namespace station {
namespace {

struct Stop {
  double at, r, g, b;
};
// Water, then low plains green, hills olive and brown, the high range grey, the tops snow: the
// colours of the debrief's map, so that the page and the pictures read alike.
constexpr Stop Stops[] = {{0.0, 0.78, 0.74, 0.54},  {0.03, 0.36, 0.54, 0.24}, {0.25, 0.44, 0.52, 0.27},
                          {0.50, 0.56, 0.50, 0.36}, {0.72, 0.55, 0.52, 0.49}, {0.80, 0.95, 0.96, 0.98},
                          {1.0, 0.98, 0.98, 1.0}};

void AppendPng(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

}  // namespace

std::string MakeLandMap(const std::string& landImage, std::string* why) {
  int w = 0, h = 0, channels = 0;
  std::unique_ptr<stbi_uc, void (*)(void*)> rgba(stbi_load(landImage.c_str(), &w, &h, &channels, 4),
                                                 stbi_image_free);
  if (!rgba) {
    *why = "Cannot read the land image " + landImage + ": " +
           (stbi_failure_reason() ? stbi_failure_reason() : "?");
    return {};
  }
  if (w != LandSize || h != LandSize) {
    *why = "The land image " + landImage + " is not 2048 x 2048";
    return {};
  }
  const auto height = [&](int x, int z) {
    x &= LandSize - 1;
    z &= LandSize - 1;
    return 50.0 * rgba.get()[(static_cast<std::size_t>(z) * LandSize + x) * 4 + 3] / 255.0;
  };
  constexpr int Step = LandSize / MapPixels;
  std::vector<unsigned char> out(static_cast<std::size_t>(MapPixels) * MapPixels * 3);
  for (int row = 0; row < MapPixels; ++row) {
    const int z = LandSize - Step - row * Step;  // north up
    for (int col = 0; col < MapPixels; ++col) {
      const int x = col * Step;
      const double hgt = height(x, z);
      double r = 0.16, g = 0.36, b = 0.56;  // water
      if (hgt > 0.02) {
        const double t = std::clamp(hgt / 50.0, 0.0, 1.0);
        std::size_t s = 1;
        while (s + 1 < std::size(Stops) && t > Stops[s].at) ++s;
        const Stop& a = Stops[s - 1];
        const Stop& c = Stops[s];
        const double f = std::clamp((t - a.at) / (c.at - a.at), 0.0, 1.0);
        r = a.r + (c.r - a.r) * f;
        g = a.g + (c.g - a.g) * f;
        b = a.b + (c.b - a.b) * f;
        // Light from the north-west; the slope over four units hides the heights' small steps.
        const double dx = height(x + 4, z) - hgt;
        const double dz = height(x, z + 4) - hgt;
        const double shade = std::clamp(1.0 + 1.6 * (dz - dx) / 4.0, 0.55, 1.3);
        r *= shade, g *= shade, b *= shade;
      }
      unsigned char* p = &out[(static_cast<std::size_t>(row) * MapPixels + col) * 3];
      p[0] = static_cast<unsigned char>(std::lround(std::clamp(r, 0.0, 1.0) * 255));
      p[1] = static_cast<unsigned char>(std::lround(std::clamp(g, 0.0, 1.0) * 255));
      p[2] = static_cast<unsigned char>(std::lround(std::clamp(b, 0.0, 1.0) * 255));
    }
  }
  std::string png;
  if (!stbi_write_png_to_func(AppendPng, &png, MapPixels, MapPixels, 3, out.data(), MapPixels * 3)) {
    *why = "Cannot encode the map of " + landImage;
    return {};
  }
  return png;
}

}  // namespace station
