// The landscape: the 2048 x 2048 heightfield that repeats in x and z, its queries, the terrain
// mesh and the two airports.
#pragma once

#include <cstdint>
#include <vector>

#include "quillon_types.h"

class cLandScape {
 public:
  static constexpr int Size = 2048;
  static constexpr std::int32_t Mask = Size - 1;
  // The ray toward the sun, (0, 100, 255), rises this much per unit step toward +z.
  static constexpr float SunRise = 0.39215687f;
  // No ground is higher than this.
  static constexpr float MaxHeight = 50.0f;

  // Starts flat (height 0 everywhere), so the queries are defined before Build.
  cLandScape();

  // Fills the heights from the land texture, then builds the terrain mesh and the airports. False
  // (after a message naming the land image) when the heights cannot be read.
  bool Build();
  // Fills the heights from 2048 x 2048 alpha values (row z, column x), without any device:
  // height = 50 x (alpha / 255) in single precision, as the float texture read-back gives it.
  void FillHeightsFromAlpha(const std::uint8_t* alpha);
  // Takes 2048 x 2048 heights (index x + z * 2048). A shorter array leaves the rest at 0, a longer
  // one contributes only its first 2048 x 2048 values.
  void FillHeights(const std::vector<float>& heights);

  // Ground height under (x, z), the plane of the cell's triangle that holds the point.
  float GetHeight(float x, float z) const;
  // 1 when the sun is visible from p, 0 when the terrain toward +z hides it.
  float IsLit(const D3DXVECTOR3& p) const;

  // Terrain mesh, its shaders and the airports (the drawing side of Build).
  void BuildTerrainMeshAndAirports();
  // The runways and the terrain around the camera, with the shadow of the aircraft at `aircraft`.
  void Render(const D3DXVECTOR3& aircraft);

  std::vector<float> Heights;  // index x + z * 2048

 private:
  float At(std::int32_t x, std::int32_t z) const {
    return Heights[static_cast<std::size_t>(x) + static_cast<std::size_t>(z) * Size];
  }
};

// The one landscape, created on first use.
cLandScape& Land();
void ReleaseLand();

// Starts building the terrain mesh on a thread of its own, for the next BuildTerrainMeshAndAirports
// to upload (it builds the mesh itself when nothing was started).
void PrepareTerrainMesh();
// The coarser levels choose their cells by how far they depart from these heights (the land's,
// after Build or FillHeights).
void TerrainHeightsChanged(const std::vector<float>& heights);
// The drawing side's own objects, released with the landscape (before the device).
void ReleaseTerrainDrawing();
// Whether the runway and terrain passes leave out what lies wholly outside the view (on by
// default; the picture is the same either way).
void SetTerrainCulling(bool on);
// What the last terrain pass drew: its index ranges, their indices in all and those drawn with the
// far pixel program.
struct TerrainDrawCount {
  std::uint32_t ranges = 0, indices = 0, farIndices = 0;
};
TerrainDrawCount LastTerrainDraw();
// How much of the ground's detail is drawn. Exact: every grid cell with the full pixel program, the
// picture as it always was. Balanced: coarser cells and a cheaper pixel program where the haze
// covers most of the ground (the picture within a fraction of a colour step of exact); fast: coarser
// from nearer in, for slow processors. Exact until set.
enum class TerrainDetail { Exact, Balanced, Fast };
void SetTerrainDetail(TerrainDetail level);
TerrainDetail CurrentTerrainDetail();
// Whether the aircraft's shadow at `aircraft` can reach anything the current view shows (always
// true with the culling off): when it cannot, the shadow pass can be left out, the picture the same.
bool AircraftShadowMayShow(const D3DXVECTOR3& aircraft);
// Whether the last AircraftShadowMayShow said the shadow cannot show.
bool LastShadowPassSkipped();
// The whole-unit offset that puts the terrain disc's centre under the camera.
D3DXVECTOR4 TerrainGridOffset(const D3DXVECTOR3& camera);
