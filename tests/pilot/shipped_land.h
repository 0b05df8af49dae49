// For the tests that fly the real program's steps over the real ground without a window: the
// program's own settings in a private folder, and the shipped land's heights.
#pragma once

#include <stb_image.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/frame_state.h"
#include "base/modUtil.h"
#include "base/paths.h"
#include "world/cLandScape.h"

// A fresh program folder made from pattern (mkdtemp's form, ending in XXXXXX) and set as the
// program's, the command line "Korvel", the two airports and a fixed random seed, as start-up sets
// them. Empty when the folder cannot be made.
inline std::filesystem::path UsePrivateProgramFolder(std::string pattern) {
  if (!mkdtemp(pattern.data())) return {};
  std::filesystem::path folder = pattern;
  SetProgramFolder(folder);
  char program[] = "Korvel";
  char* argv[] = {program, nullptr};
  SetCommandLine(1, argv);
  AirportPos1 = D3DXVECTOR3{380.0f, 2.54902f, 1000.0f};
  AirportPos2 = D3DXVECTOR3{-1920.0f, 5.098f, 1040.0f};
  SeedRandom(1234.0f);
  return folder;
}

// The shipped land's alpha channel (its heights / 50 in steps of 1/255), decoded once. Empty when
// the program folder's land image cannot be read.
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
