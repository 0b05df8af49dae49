// The one way to turn an image file into a texture.
#pragma once

#include <string>

#include "device/d3d9.h"

// path is a program-folder path such as "\data\ground.lemsa". A missing or unreadable file gives
// an empty texture.
Direct3DTexture9 LoadTexture(const Direct3DDevice9& device, const std::string& path, std::uint32_t width,
                             std::uint32_t height, std::uint32_t mipLevels, std::uint32_t usage,
                             std::int32_t format, std::int32_t pool, std::uint32_t filter,
                             std::uint32_t mipFilter, std::uint32_t colorKey);

// An image file of the program folder and the parameters that shape its texture: size, levels,
// format and filters. Such textures have usage 0, the managed pool and no colour key.
struct TextureFile {
  const char* path;
  std::uint32_t width, height, mipLevels;
  std::int32_t format;
  std::uint32_t filter, mipFilter;
};
Direct3DTexture9 LoadTexture(const Direct3DDevice9& device, const TextureFile& file);

// Names a file that LoadTexture will be asked for soon, so that the bridge decodes and fits it in
// the background meanwhile. Only a hint: LoadTexture gives the same texture either way.
void PrefetchTexture(const TextureFile& file);
