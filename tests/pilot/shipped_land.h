// The shipped land's alpha channel (its heights / 50 in steps of 1/255), decoded once, for the
// tests that fly the real program's steps over the real ground without a window. Empty when the
// program folder's land image cannot be read.
#pragma once

#include <stb_image.h>

#include <cstdint>
#include <string>
#include <vector>

#include "world/cLandScape.h"

inline const std::vector<std::uint8_t>& ShippedLandAlpha() {
  static const std::vector<std::uint8_t> alpha = [] {
    std::vector<std::uint8_t> a;
    const std::string path = std::string(KORVEL_PROGRAM_DIR) + "/data/land.lemsa";
    int w = 0, h = 0, n = 0;
    stbi_uc* pixels = stbi_load(path.c_str(), &w, &h, &n, 4);
    if (pixels && w == cLandScape::Size && h == cLandScape::Size) {
      a.resize(static_cast<std::size_t>(w) * h);
      for (std::size_t i = 0; i < a.size(); ++i) a[i] = pixels[i * 4 + 3];
    }
    stbi_image_free(pixels);
    return a;
  }();
  return alpha;
}
