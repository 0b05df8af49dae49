// Building the aircraft's mesh parts: closed shells of triangles in model space (x right wing,
// y up, z nose), smoothed normals, and the mesh file encoding.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mkdata {

struct Vec3 {
  double x = 0, y = 0, z = 0;
};
inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 Cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

struct Vec2 {
  double u = 0, v = 0;
};

// One vertex record of the mesh file: position, normal, texture coordinate.
struct MeshVertex {
  float px, py, pz, nx, ny, nz, u, v;
};

struct Mesh {
  std::vector<MeshVertex> vertices;
  std::vector<uint16_t> indices;
};

// The triangles of one part, made of closed shells. Every patch (grid or fan) is turned to face
// away from the point inside its shell given to BeginShell; with the rule "front face:
// (b - a) x (c - a) points at the viewer" its triangles are then clockwise on screen seen from
// outside in a left-handed view, the side that counter-clockwise culling keeps. EndShell checks
// that the shell encloses a positive volume.
class PartBuilder {
 public:
  void BeginShell(Vec3 inside);
  void EndShell();
  void Triangle(Vec3 a, Vec2 ta, Vec3 b, Vec2 tb, Vec3 c, Vec2 tc);

  // A grid of rows x cols points; cell (i, j) joins rows i, i + 1 and columns j, j + 1. With
  // wrapCols the last column joins the first. uv is evaluated per point.
  void Grid(int rows, int cols, bool wrapCols, const std::function<Vec3(int, int)>& point,
            const std::function<Vec2(int, int)>& uv);
  // A flat polygon closed by a fan around its centroid.
  void Fan(const std::vector<Vec3>& ring, const std::function<Vec2(Vec3)>& uv);

  // Normals smoothed over triangles of one shell that meet at a position and bend by less than
  // creaseDegrees; identical vertices are merged. Throws when the part outgrows 16-bit indices.
  Mesh Finish(double creaseDegrees = 50.0) const;

 private:
  struct Tri {
    Vec3 p[3];
    Vec2 t[3];
    int shell;
  };
  std::vector<Tri> tris_;
  void AddPatch(std::vector<Tri>& patch);
  int shell_ = -1;
  size_t shellStart_ = 0;
  Vec3 inside_;
};

// The file bytes of a part authored in model space: the inverse of the aircraft's load transform
// (quarter turn about y, then scale 0.3) is applied, so that loading gives back the model.
std::vector<uint8_t> EncodeMesh(const Mesh& modelSpace);

struct NamedMesh {
  std::string name;  // file name without extension
  Mesh mesh;         // model space
};

// body, glass, zl, zr, rl, rr, el, er.
std::vector<NamedMesh> BuildAircraftParts();

}  // namespace mkdata
