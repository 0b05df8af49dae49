// The data files written by the mesh, sound and mission-pack writers into a fresh folder, once
// per test program, plus small readers shared by the tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace content_test {

// A temporary program folder that holds everything the writers produce.
const std::filesystem::path& GeneratedDir();
std::filesystem::path MakeTempDir(const std::string& tag);
std::vector<uint8_t> ReadBytes(const std::filesystem::path& path);

inline uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

}  // namespace content_test
