// Any bytes as an aircraft mesh file, read and moved into model space the way the aircraft loads
// its parts. A refused file must say why and name itself; an accepted one must hold only indices
// that the draw call may use.
#include <cstddef>
#include <cstdint>
#include <string>

#include "aircraft/cMesh.h"
#include "device/bridge.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ql::SetLibraryPath(QUILLON_LIBRARY);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = (fuzz::TempFolder() / "part.mesh").string();
  fuzz::WriteFile(path, std::string_view(reinterpret_cast<const char*>(data), size));
  MeshData mesh;
  std::string error;
  if (!ReadMeshFile(path, &mesh, &error)) {
    FUZZ_CHECK(error.find(path) != std::string::npos);
    return 0;
  }
  FUZZ_CHECK(size >= 8);
  FUZZ_CHECK(!mesh.vertices.empty() && mesh.vertices.size() <= 65536 && !mesh.indices.empty());
  FUZZ_CHECK(size >= 8 + 32 * mesh.vertices.size() + 2 * mesh.indices.size());
  for (std::uint16_t index : mesh.indices) FUZZ_CHECK(index < mesh.vertices.size());
  // A part's placement: turned and moved, as the hinged parts are.
  D3DXMATRIX turn, move, transform;
  ql::MatrixRotationYawPitchRoll(&turn, 0.3f, -0.2f, 0.1f);
  ql::MatrixTranslation(&move, 0.5f, -0.25f, 1.0f);
  ql::MatrixMultiply(&transform, &turn, &move);
  TransformMesh(&mesh, transform);
  return 0;
}
