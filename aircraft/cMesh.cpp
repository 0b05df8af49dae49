#include "aircraft/cMesh.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "base/frame_state.h"
#include "base/messages.h"
#include "base/paths.h"

namespace {

std::int32_t ReadInt32(const std::vector<char>& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i)
    v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  return static_cast<std::int32_t>(v);
}

}  // namespace

bool ReadMeshFile(const std::string& path, MeshData* out, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot open the mesh file " + path;
    return false;
  }
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < 8) {
    *error = "the mesh file " + path + " is too short for its counts";
    return false;
  }
  const std::int32_t v = ReadInt32(bytes, 0);
  const std::int32_t i = ReadInt32(bytes, 4);
  if (v < 1 || i < 1 || v > 65536) {
    *error = "the mesh file " + path + " has " + std::to_string(v) + " vertices and " + std::to_string(i) +
             " indices";
    return false;
  }
  const std::size_t need = 8 + 32 * static_cast<std::size_t>(v) + 2 * static_cast<std::size_t>(i);
  if (bytes.size() < need) {
    *error = "the mesh file " + path + " is shorter than its counts say (" + std::to_string(bytes.size()) +
             " bytes, " + std::to_string(need) + " needed)";
    return false;
  }
  out->vertices.resize(v);
  std::memcpy(out->vertices.data(), bytes.data() + 8, 32 * static_cast<std::size_t>(v));
  out->indices.resize(i);
  std::memcpy(out->indices.data(), bytes.data() + 8 + 32 * static_cast<std::size_t>(v),
              2 * static_cast<std::size_t>(i));
  for (std::int32_t k = 0; k < i; ++k) {
    if (out->indices[k] >= v) {
      *error = "the mesh file " + path + " has index " + std::to_string(out->indices[k]) + " at " +
               std::to_string(k) + " beyond its " + std::to_string(v) + " vertices";
      return false;
    }
  }
  return true;
}

void TransformMesh(MeshData* mesh, const D3DXMATRIX& transform) {
  for (MeshVertex& vertex : mesh->vertices) {
    ql::Vec3TransformCoord(&vertex.position, &vertex.position, &transform);
    ql::Vec3TransformNormal(&vertex.normal, &vertex.normal, &transform);
    ql::Vec3Normalize(&vertex.normal, &vertex.normal);
  }
}

bool cMesh::Load(const std::string& path, const D3DXMATRIX& transform) {
  MeshData data;
  std::string error;
  if (!ReadMeshFile(ProgramPath(path).string(), &data, &error)) {
    ShowMessageBox(ProgramTitle, "The aircraft cannot be loaded: " + error);
    return false;
  }
  stride_ = 32;
  TransformMesh(&data, transform);
  vertexCount_ = static_cast<std::int32_t>(data.vertices.size());
  indexCount_ = static_cast<std::int32_t>(data.indices.size());
  vertexBuffer_ = Device.CreateVertexBuffer(vertexCount_ * 32, 0, D3DFVF_NORMAL, D3DPOOL_MANAGED);
  vertexBuffer_.SetData(0, vertexCount_ * 32, data.vertices.data(), 0);
  triangleCount_ = indexCount_ / 3;
  indexBuffer_ = Device.CreateIndexBuffer(indexCount_ * 2, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED);
  indexBuffer_.SetData(0, indexCount_ * 2, data.indices.data(), 0);
  return true;
}

void cMesh::Render() const {
  Device.SetStreamSource(0, vertexBuffer_, 0, stride_);
  Device.SetIndices(indexBuffer_);
  Device.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, vertexCount_, 0, triangleCount_);
}
