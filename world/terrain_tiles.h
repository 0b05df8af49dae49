// The terrain disc's triangles in square tiles, for leaving out what the camera cannot see, and with
// coarser cells by distance. A tile covers 16 x 16 units whose corner lies on a world multiple of 16;
// its cells are whole squares of the grid's vertices, one unit or 2, 4 or 8 units on a side, each
// anchored on world multiples of its side, so a far vertex stays on the same world point as the
// aircraft moves and takes the land's own height there. Wherever a cell's side holds a corner of a
// smaller neighbour, the cell is a fan from its centre through every such corner, so the ground has
// no crack between cells of different sizes. Tiles come nearest first.
#pragma once

#include <cstdint>
#include <vector>

#include "world/terrain_mesh.h"
#include "world/terrain_parts.h"

// Where the cells grow and where the far pixel program takes over, in units from the disc's centre.
struct TerrainLevels {
  // A tile whose nearest point is at least coarseFrom[k] away has cells of 2 << k units (2, 4, 8).
  float coarseFrom[3] = {Never, Never, Never};
  // A tile whose every point is at least this far from the camera may take the far program.
  float farFrom = Never;
  // ...and takes those cells only where their ground departs from the land by no more than this
  // many units per unit of distance (an angle as seen from the camera), when the tiler has the
  // land's heights.
  float errorPerUnit = Never;
  static constexpr float Never = 1e9f;
};

// The grid points of the disc as the mesh numbered them: the vertex of the grid-local point (a, b),
// or -1 outside the disc.
class TerrainGrid {
 public:
  explicit TerrainGrid(const TerrainMesh& mesh);
  std::int32_t At(int a, int b) const {
    if (a < -Radius || a > Radius || b < -Radius || b > Radius) return -1;
    return lookup_[static_cast<std::size_t>(a + Radius) + static_cast<std::size_t>(b + Radius) * Side];
  }
  static constexpr int Radius = 255;
  static constexpr int Side = 2 * Radius + 1;

 private:
  std::vector<std::int32_t> lookup_;
};

// The tiles and their indices for the grid offset (ox, oz) (the world point of grid-local (0, 0)).
// Scratch space is kept between calls: a caller rebuilding as the offset moves allocates nothing
// once the vectors have grown.
class TerrainTiler {
 public:
  explicit TerrainTiler(const TerrainGrid& grid) : grid_(grid) {}
  // The land's heights (2048 x 2048, index x + z x 2048, repeating), for the error of each tile's
  // coarser cells against it; without them the distances alone choose the cells.
  void SetHeights(const std::vector<float>& heights);
  // For each 16-unit block of the land, the most its cells of 2 << k units depart from the land.
  float BlockError(int k, int tx, int tz) const {
    return blockError_[k].empty()
               ? 0.0f
               : blockError_[k]
                            [static_cast<std::size_t>(tx & 127) + static_cast<std::size_t>(tz & 127) * 128];
  }
  void Build(int ox, int oz, const TerrainLevels& levels, std::vector<std::uint32_t>* indices,
             std::vector<TerrainPart>* tiles);

 private:
  struct Cell {
    int a, b, side;
  };
  struct Tile {
    int a0, b0;
    float nearest;  // distance of the tile's nearest point from the centre
    std::uint32_t firstCell, cellCount;
  };
  void AddCells(int a, int b, int side);
  void Emit(const Cell& c, std::vector<std::uint32_t>* indices) const;
  bool Used(int a, int b) const {
    return used_[static_cast<std::size_t>(a + TerrainGrid::Radius) +
                 static_cast<std::size_t>(b + TerrainGrid::Radius) * TerrainGrid::Side] != 0;
  }

  const TerrainGrid& grid_;
  std::vector<float> blockError_[3];
  std::vector<std::uint8_t> used_;  // the corners of this build's cells
  std::vector<Cell> cells_;
  std::vector<Tile> tiles_;
};

// The side of a tile in units.
inline constexpr int TerrainTileSide = 16;
