#include "image/image_test_support.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>

namespace imagetest {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quillon-image-XXXXXX").string();
  if (!mkdtemp(pattern.data())) std::abort();
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool Convert(const std::string& arguments) {
  return std::system(("convert " + arguments + " 2>/dev/null").c_str()) == 0;
}

std::vector<std::uint8_t> Gradient(int w, int h) {
  std::vector<std::uint8_t> p;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      p.push_back(static_cast<std::uint8_t>(x * 255 / (w - 1)));
      p.push_back(static_cast<std::uint8_t>(y * 255 / (h - 1)));
      p.push_back(static_cast<std::uint8_t>((x + y) * 255 / (w + h - 2)));
      p.push_back(static_cast<std::uint8_t>(255 - x * 200 / (w - 1)));
    }
  return p;
}

std::vector<std::uint8_t> Stripes(int w, int h, bool transparent, int colours) {
  std::vector<std::uint8_t> p;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int c = (x / 3 + y / 2 * 5) % colours;
      p.push_back(static_cast<std::uint8_t>(c * 255 / (colours - 1)));
      p.push_back(static_cast<std::uint8_t>(255 - c * 3));
      p.push_back(static_cast<std::uint8_t>((c * 71) % 256));
      p.push_back(transparent && c == 0 ? 0 : 255);
    }
  return p;
}

std::vector<std::uint8_t> Opaque(std::vector<std::uint8_t> rgba) {
  for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  return rgba;
}

std::string RawRgba(const TempDir& dir, const std::string& name, const std::vector<std::uint8_t>& rgba) {
  const auto file = dir / (name + ".rgba");
  WriteFile(file, rgba);
  return file.string();
}

Bytes DdsHeader(std::uint32_t width, std::uint32_t height, std::uint32_t mipCount, std::uint32_t pfFlags,
                std::uint32_t fourCC, std::uint32_t bitCount, std::uint32_t r, std::uint32_t g,
                std::uint32_t b, std::uint32_t a) {
  Bytes d;
  d.text("DDS ").u32(124);
  d.u32(0x1007 | (mipCount > 1 ? 0x20000 : 0)).u32(height).u32(width).u32(0).u32(0).u32(mipCount);
  d.zeros(44);
  d.u32(32).u32(pfFlags).u32(fourCC).u32(bitCount).u32(r).u32(g).u32(b).u32(a);
  d.u32(0x1000 | (mipCount > 1 ? 0x400008 : 0)).u32(0).u32(0).u32(0).u32(0);
  return d;
}

}  // namespace imagetest

namespace imagetest {

std::vector<std::uint8_t> GreyRamp(int w, int h) {
  std::vector<std::uint8_t> p;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const auto v = static_cast<std::uint8_t>((x * 5 + y * 3) * 255 / ((w - 1) * 5 + (h - 1) * 3));
      p.insert(p.end(), {v, v, v, 255});
    }
  return p;
}

std::string RawGrey(const TempDir& dir, const std::string& name, const std::vector<std::uint8_t>& rgba) {
  std::vector<std::uint8_t> grey;
  for (std::size_t i = 0; i < rgba.size(); i += 4) grey.push_back(rgba[i]);
  const auto file = dir / (name + ".gray");
  WriteFile(file, grey);
  return file.string();
}

std::vector<std::uint8_t> Checker(int w, int h) {
  std::vector<std::uint8_t> p;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint8_t v = ((x / 4 + y / 4) & 1) ? 255 : 0;
      p.insert(p.end(), {v, v, v, 255});
    }
  return p;
}

}  // namespace imagetest
