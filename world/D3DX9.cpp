// Placeholder until the image loader lands.
#include "world/D3DX9.h"
Direct3DTexture9 LoadTexture(const Direct3DDevice9&, const std::string&, std::uint32_t, std::uint32_t,
                             std::uint32_t, std::uint32_t, std::int32_t, std::int32_t, std::uint32_t,
                             std::uint32_t, std::uint32_t) { return {}; }
