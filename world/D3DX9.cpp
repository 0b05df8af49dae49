// LoadTexture: an image file of the program folder into a texture, through the bridge's loader.
#include "world/D3DX9.h"

#include "base/paths.h"

Direct3DTexture9 LoadTexture(const Direct3DDevice9& device, const std::string& path, std::uint32_t width,
                             std::uint32_t height, std::uint32_t mipLevels, std::uint32_t usage,
                             std::int32_t format, std::int32_t pool, std::uint32_t filter,
                             std::uint32_t mipFilter, std::uint32_t colorKey) {
  const std::u16string widePath = ToUtf16(ProgramPath(path).string());
  Handle texture = 0;
  // The result code says nothing the handle does not: 0 is no texture.
  ql::D3DX_CreateTextureFromFileEx(device.Ptr(), widePath.c_str(), width, height, mipLevels, usage, format,
                                   pool, filter, mipFilter, colorKey, nullptr, nullptr, &texture);
  return Direct3DTexture9(texture);
}

Direct3DTexture9 LoadTexture(const Direct3DDevice9& device, const TextureFile& file) {
  return LoadTexture(device, file.path, file.width, file.height, file.mipLevels, 0, file.format,
                     D3DPOOL_MANAGED, file.filter, file.mipFilter, 0);
}

void PrefetchTexture(const TextureFile& file) {
  const std::u16string widePath = ToUtf16(ProgramPath(file.path).string());
  // A file that cannot be queued is simply decoded when it is loaded.
  ql::D3DX_PrefetchTextureFromFileEx(widePath.c_str(), file.width, file.height, file.mipLevels, file.format,
                                     file.filter, file.mipFilter, 0);
}
