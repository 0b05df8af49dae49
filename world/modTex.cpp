// The eleven textures that several drawing objects share, and the land heights read back from one
// of them.
#include "world/modTex.h"

#include <cstdlib>
#include <memory>

#include "base/frame_state.h"
#include "world/D3DX9.h"

Direct3DTexture9 texGround, texGrass, texDetail, texSnow, texLand, texFog, texAirport, texTarm, texCheck,
    texCheckT, texCheck2;

namespace {

struct SharedImage {
  Direct3DTexture9* texture;
  TextureFile file;
};

// Load order and parameters.
const SharedImage SharedImages[] = {
    {&texGround, {"\\data\\ground.lemsa", 0, 0, 0, D3DFMT_A8R8G8B8, D3DX_FILTER_LINEAR, D3DX_FILTER_LINEAR}},
    {&texGrass, {"\\data\\grass.lemsa", 0, 0, 0, D3DFMT_A8R8G8B8, D3DX_FILTER_LINEAR, D3DX_FILTER_LINEAR}},
    {&texDetail, {"\\data\\detail.lemsa", 0, 0, 0, D3DFMT_A8R8G8B8, D3DX_FILTER_LINEAR, D3DX_FILTER_LINEAR}},
    {&texSnow, {"\\data\\snow.lemsa", 0, 0, 0, D3DFMT_A8R8G8B8, D3DX_FILTER_LINEAR, D3DX_FILTER_LINEAR}},
    {&texLand,
     {"\\data\\land.lemsa", 2048, 2048, 1, D3DFMT_A32B32G32R32F, D3DX_FILTER_NONE, D3DX_FILTER_NONE}},
    {&texFog, {"\\data\\fog.lemsa", 0, 0, 0, D3DFMT_A8R8G8B8, D3DX_FILTER_BOX, D3DX_FILTER_LINEAR}},
    {&texAirport, {"\\data\\airport.lemsa", 0, 0, 0, D3DFMT_A8R8G8B8, D3DX_FILTER_BOX, D3DX_FILTER_LINEAR}},
    {&texTarm, {"\\data\\tarm.lemsa", 0, 0, 0, D3DFMT_A8R8G8B8, D3DX_FILTER_BOX, D3DX_FILTER_LINEAR}},
    {&texCheck, {"\\data\\check.lemsa", 0, 0, 0, D3DFMT_A8R8G8B8, D3DX_FILTER_BOX, D3DX_FILTER_LINEAR}},
    {&texCheckT, {"\\data\\checkT.lemsa", 0, 0, 0, D3DFMT_A8R8G8B8, D3DX_FILTER_BOX, D3DX_FILTER_LINEAR}},
    {&texCheck2, {"\\data\\check2.lemsa", 0, 0, 0, D3DFMT_A8R8G8B8, D3DX_FILTER_BOX, D3DX_FILTER_LINEAR}},
};

constexpr std::size_t LandSide = 2048;
constexpr std::size_t BandRows = 32;
constexpr std::size_t BandBytes = BandRows * LandSide * 16;  // four floats per texel

}  // namespace

void LoadTextures() {
  // Assigning releases whatever the reference held before.
  for (const SharedImage& row : SharedImages) *row.texture = LoadTexture(Device, row.file);
}

void PrefetchTextures() {
  // The land first: it takes longer than all the others together, and they can still be decoded
  // by the loader itself if no background thread has come to them yet.
  for (const SharedImage& row : SharedImages)
    if (row.texture == &texLand) PrefetchTexture(row.file);
  for (const SharedImage& row : SharedImages)
    if (row.texture != &texLand) PrefetchTexture(row.file);
}

void ReleaseTextures() {
  for (const SharedImage& row : SharedImages) row.texture->Release();
}

bool FillHeightsFromLandTexture(const Direct3DTexture9& land, std::vector<float>& heights) {
  if (!land) return false;
  // The reads are bands of whole rows, so the level must be exactly what it is meant to be.
  const D3DSURFACE_DESC desc = land.GetLevelDesc(0);
  if (desc.Width != LandSide || desc.Height != LandSide || desc.Format != D3DFMT_A32B32G32R32F) return false;
  const Direct3DSurface9 level = land.GetSurfaceLevel(0);
  if (!level) return false;
  // Read a band of rows at a time into one small buffer that stays in the cache: the whole level
  // at once would be 64 MiB of fresh memory, which costs more to touch than to fill.
  const std::unique_ptr<float, decltype(&std::free)> band(static_cast<float*>(std::malloc(BandBytes)),
                                                          &std::free);
  if (!band) return false;
  heights.resize(LandSide * LandSide);
  // Row z of the texture is z, texel x of the row is x; the height is 50 x alpha.
  for (std::size_t top = 0; top < LandSide; top += BandRows) {
    const RECT_ rows{0, static_cast<std::int32_t>(top), static_cast<std::int32_t>(LandSide),
                     static_cast<std::int32_t>(top + BandRows)};
    if (!level.GetData(&rows, static_cast<std::uint32_t>(BandBytes), band.get())) return false;
    const float* alpha = band.get() + 3;
    float* out = heights.data() + top * LandSide;
    for (std::size_t i = 0; i < BandRows * LandSide; ++i) out[i] = 50.0f * alpha[i * 4];
  }
  return true;
}
