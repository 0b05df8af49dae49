// Helpers of the image tests: a temporary folder, files, the independent encoder (ImageMagick's
// convert) and reference pictures.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace imagetest {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& file);
void WriteFile(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes);

// Runs `convert <arguments>`; true on success.
bool Convert(const std::string& arguments);

// A smooth RGBA picture (rows top first): red along x, green along y, blue along the diagonal,
// alpha falling along x. Smooth, so that lossy encoders stay close to it.
std::vector<std::uint8_t> Gradient(int width, int height);
// A picture of `colours` opaque colours in stripes, for the palette formats; with `transparent`,
// the texels of colour 0 are fully transparent.
std::vector<std::uint8_t> Stripes(int width, int height, bool transparent, int colours = 16);
// The same picture with alpha forced to 255.
std::vector<std::uint8_t> Opaque(std::vector<std::uint8_t> rgba);

// Writes raw RGBA as a file for convert's "rgba:" reader.
std::string RawRgba(const TempDir& dir, const std::string& name, const std::vector<std::uint8_t>& rgba);

// Little-endian writer for hand-made files.
struct Bytes {
  std::vector<std::uint8_t> data;
  Bytes& u8(unsigned v) {
    data.push_back(static_cast<std::uint8_t>(v));
    return *this;
  }
  Bytes& u16(unsigned v) { return u8(v & 255).u8(v >> 8); }
  Bytes& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
  Bytes& text(const char* s) {
    while (*s) u8(static_cast<unsigned char>(*s++));
    return *this;
  }
  Bytes& zeros(std::size_t n) {
    data.insert(data.end(), n, 0);
    return *this;
  }
};

// A DDS header (magic and the 124-byte description) for the given pixel format.
Bytes DdsHeader(std::uint32_t width, std::uint32_t height, std::uint32_t mipCount, std::uint32_t pfFlags,
                std::uint32_t fourCC, std::uint32_t bitCount, std::uint32_t r, std::uint32_t g,
                std::uint32_t b, std::uint32_t a);

}  // namespace imagetest

namespace imagetest {
// A grey ramp as RGBA (r = g = b), and its single-channel bytes for convert's "gray:" reader.
std::vector<std::uint8_t> GreyRamp(int width, int height);
std::string RawGrey(const TempDir& dir, const std::string& name, const std::vector<std::uint8_t>& rgba);
// Black and white squares, for 1-bit files.
std::vector<std::uint8_t> Checker(int width, int height);
}  // namespace imagetest
