// The mesh file reader: what it accepts and how it refuses what it cannot use.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "aircraft/cMesh.h"

namespace {

std::vector<char> MeshBytes(std::int32_t v, std::int32_t i, int vertexRecords,
                            const std::vector<std::uint16_t>& indices) {
  std::vector<char> b(8);
  std::memcpy(b.data(), &v, 4);
  std::memcpy(b.data() + 4, &i, 4);
  for (int k = 0; k < vertexRecords; ++k) {
    const float rec[8] = {float(k), 0, 0, 0, 2, 0, 0.25f, 0.75f};
    b.insert(b.end(), reinterpret_cast<const char*>(rec), reinterpret_cast<const char*>(rec) + 32);
  }
  for (std::uint16_t x : indices)
    b.insert(b.end(), reinterpret_cast<char*>(&x), reinterpret_cast<char*>(&x) + 2);
  return b;
}

std::string Write(const std::vector<char>& bytes) {
  static int n = 0;
  const auto path = std::filesystem::temp_directory_path() /
                    ("korvel-mesh-" + std::to_string(::getpid()) + "-" + std::to_string(n++) + ".mesh");
  std::ofstream(path, std::ios::binary).write(bytes.data(), bytes.size());
  return path.string();
}

TEST(MeshFile, ReadsRecordsAndIndicesAndIgnoresTrailingBytes) {
  auto bytes = MeshBytes(3, 4, 3, {0, 1, 2, 2});
  bytes.push_back('x');
  MeshData m;
  std::string err;
  ASSERT_TRUE(ReadMeshFile(Write(bytes), &m, &err)) << err;
  ASSERT_EQ(m.vertices.size(), 3u);
  ASSERT_EQ(m.indices.size(), 4u);
  EXPECT_EQ(m.vertices[2].position.x, 2.0f);
  EXPECT_EQ(m.vertices[1].u, 0.25f);
  EXPECT_EQ(m.vertices[1].v, 0.75f);
  EXPECT_EQ(m.indices[3], 2);
}

TEST(MeshFile, RefusesWhatCannotBeDrawnAndNamesTheFile) {
  struct Case {
    const char* what;
    std::vector<char> bytes;
  };
  const Case cases[] = {
      {"empty", {}},
      {"counts only", MeshBytes(3, 3, 0, {})},
      {"short of indices", MeshBytes(3, 3, 3, {0, 1})},
      {"no vertices", MeshBytes(0, 3, 0, {0, 0, 0})},
      {"no indices", MeshBytes(3, 0, 3, {})},
      {"negative count", MeshBytes(-1, 3, 0, {})},
      {"index beyond the vertices", MeshBytes(3, 3, 3, {0, 1, 3})},
      {"huge vertex count", MeshBytes(0x7FFFFFFF, 3, 1, {0, 0, 0})},
  };
  for (const Case& c : cases) {
    const std::string path = Write(c.bytes);
    MeshData m;
    std::string err;
    EXPECT_FALSE(ReadMeshFile(path, &m, &err)) << c.what;
    EXPECT_NE(err.find(path), std::string::npos) << c.what << ": " << err;
  }
  MeshData m;
  std::string err;
  EXPECT_FALSE(ReadMeshFile("/nonexistent/body.mesh", &m, &err));
  EXPECT_NE(err.find("/nonexistent/body.mesh"), std::string::npos);
}

}  // namespace
