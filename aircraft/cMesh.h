// One rigid part of the aircraft: an indexed triangle list read from a mesh file, moved into model
// space at load time, and drawn with whatever state the caller has set.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "device/d3d9.h"

struct MeshVertex {
  D3DXVECTOR3 position;
  D3DXVECTOR3 normal;
  float u, v;
};
static_assert(sizeof(MeshVertex) == 32);

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<std::uint16_t> indices;
};

// Reads a mesh file: V and I (32-bit), V records of 32 bytes, I 16-bit indices; bytes after them
// are ignored. False, with the reason in *error, for a file that is missing, shorter than its
// counts say, has V or I below 1 or V above 65536, or an index not below V.
bool ReadMeshFile(const std::string& path, MeshData* out, std::string* error);

// Positions transformed as points, normals as directions and then normalised.
void TransformMesh(MeshData* mesh, const D3DXMATRIX& transform);

class cMesh {
 public:
  // Loads the file named by a program-folder path ("\data\Airplane\body.mesh"). A file that
  // cannot be used stops start-up: the caller gets false and the message has been shown.
  bool Load(const std::string& path, const D3DXMATRIX& transform);
  void Render() const;

  std::int32_t VertexCount() const { return vertexCount_; }
  std::int32_t TriangleCount() const { return triangleCount_; }

 private:
  Direct3DVertexBuffer9 vertexBuffer_;
  Direct3DIndexBuffer9 indexBuffer_;
  std::int32_t stride_ = 32;
  std::int32_t vertexCount_ = 0;
  std::int32_t indexCount_ = 0;
  std::int32_t triangleCount_ = 0;
};

// Reads the aircraft's eight mesh files without a device: false, with the reason naming the file,
// when one of them cannot be used. Start-up checks this before it creates the aircraft.
bool CheckAircraftMeshes(std::string* error);
