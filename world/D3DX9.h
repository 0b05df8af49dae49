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
