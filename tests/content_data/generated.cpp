#include "generated.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>

#include "mkdata.h"

namespace content_test {

namespace {
std::vector<std::filesystem::path>& MadeDirs() {
  static std::vector<std::filesystem::path> dirs;
  return dirs;
}
void RemoveMadeDirs() {
  std::error_code ignored;
  for (const auto& d : MadeDirs()) std::filesystem::remove_all(d, ignored);
}
}  // namespace

std::filesystem::path MakeTempDir(const std::string& tag) {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("korvel_content_" + tag + "_" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  // The list exists before the exit handler is registered, so it is still alive when that runs.
  std::vector<std::filesystem::path>& made = MadeDirs();
  static std::once_flag registered;
  std::call_once(registered, [] { std::atexit(RemoveMadeDirs); });
  made.push_back(dir);
  std::filesystem::create_directories(dir / "data" / "Airplane");
  std::filesystem::create_directories(dir / "data" / "Sound");
  return dir;
}

const std::filesystem::path& GeneratedDir() {
  static const std::filesystem::path dir = [] {
    std::filesystem::path d = MakeTempDir("gen");
    mkdata::WriteMeshes(d);
    mkdata::WriteSounds(d);
    mkdata::WriteMissionPack(d, std::filesystem::path(KORVEL_SOURCE_DIR) / "content");
    return d;
  }();
  return dir;
}

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace content_test
