// The image loader on arbitrary bytes: the header reader and the decoder agree, a decoded picture
// has the size its header gave, and the loading rules turn it into texture levels of exactly the
// sizes they promise.
#include <cstddef>
#include <cstdint>
#include <span>

#include "../fuzz_support.h"
#include "image/image_loader.h"

namespace qi = quillon::image;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  qi::FileInfo header;
  const HRESULT_ headerResult = qi::ReadImageInfo(file, header);
  qi::DecodedImage image;
  if (qi::DecodeImage(file, image) < 0) return 0;
  // Whatever decodes has a header that reads, with the same size.
  FUZZ_CHECK(headerResult >= 0);
  FUZZ_CHECK(!image.levels.empty());
  const qi::Picture& top = image.levels[0];
  FUZZ_CHECK(top.width == header.image.Width && top.height == header.image.Height);
  FUZZ_CHECK(top.texels.size() == top.TexelCount() * (top.isFloat ? 16 : 4));
  // Large pictures take long to filter and say nothing new.
  if (top.TexelCount() > 256 * 256) return 0;

  qi::LoadParams params;  // powers of two, full chain, the default filters
  params.format = (size & 1) ? D3DFMT_A32B32G32R32F : D3DFMT_A8R8G8B8;
  params.colorKey = (size & 2) ? 0xFF000000u : 0;
  qi::TextureLevels levels;
  FUZZ_CHECK(qi::BuildTextureLevels(image, params, levels) == D3D_OK);
  FUZZ_CHECK(!levels.levels.empty());
  for (const auto& level : levels.levels)
    FUZZ_CHECK(level.bytes.size() == std::size_t{level.width} * level.height * levels.bytesPerTexel);
  return 0;
}
