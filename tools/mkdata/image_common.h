// Shared pieces of the image writers: a float RGBA canvas, periodic noise, anti-aliased shapes and
// the PNG and BMP encoders. Everything here is a pure function of its arguments, so every image
// comes out byte for byte the same on every run.
#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

namespace mkdata {

struct Color {
  float r = 0, g = 0, b = 0, a = 1;
};

inline float Clamp01(float x) { return x < 0 ? 0 : (x > 1 ? 1 : x); }
inline float Mix(float a, float b, float t) { return a + (b - a) * t; }
inline Color Mix(const Color& a, const Color& b, float t) {
  return {Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t), Mix(a.a, b.a, t)};
}
inline Color Scale(const Color& c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
inline Color Rgb(float r, float g, float b, float a = 1) { return {r, g, b, a}; }
// Hermite step from e0 to e1 (e0 > e1 gives a falling step).
inline float Smoothstep(float e0, float e1, float x) {
  const float t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

// A float RGBA canvas, row 0 at the top.
class Canvas {
 public:
  Canvas(int width, int height, Color fill = {0, 0, 0, 0});
  int Width() const { return width_; }
  int Height() const { return height_; }
  Color& At(int x, int y) { return pixels_[static_cast<size_t>(y) * width_ + x]; }
  const Color& At(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
  // Sets every pixel from fn(x, y) evaluated at the pixel's centre (x + 0.5, y + 0.5).
  void Fill(const std::function<Color(float, float)>& fn);
  // Puts colour c over the canvas with the given coverage (0..1) times c.a, "over" compositing.
  void Blend(int x, int y, const Color& c, float coverage);
  // Covers every pixel where the signed distance sd(x, y) (in pixels, negative inside) says the
  // shape is, anti-aliased over one pixel.
  void FillShape(const std::function<float(float, float)>& sd, const Color& c);
  // Eight-bit RGBA, rounded and clamped.
  std::vector<uint8_t> ToRgba8() const;

 private:
  int width_, height_;
  std::vector<Color> pixels_;
};

// Signed distances (negative inside), in the caller's units.
float SdCircle(float x, float y, float cx, float cy, float r);
float SdBox(float x, float y, float cx, float cy, float hw, float hh);
float SdRoundBox(float x, float y, float cx, float cy, float hw, float hh, float radius);
float SdSegment(float x, float y, float ax, float ay, float bx, float by);
// Convex polygon given by its corners in either winding.
float SdConvexPolygon(float x, float y, const std::vector<float>& xy);
inline float SdRing(float x, float y, float cx, float cy, float r, float halfThickness) {
  return std::fabs(SdCircle(x, y, cx, cy, r)) - halfThickness;
}

// 32-bit integer hash of a lattice point and a seed.
uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed);
// Uniform in [0, 1) from the hash.
inline float Hash01(uint32_t x, uint32_t y, uint32_t seed) {
  return static_cast<float>(Hash(x, y, seed) >> 8) * (1.0f / 16777216.0f);
}

// Gradient noise in about [-1, 1] at (x, y) given in lattice cells, repeating every periodX cells
// along x and periodY along y.
float PeriodicNoise(float x, float y, int periodX, int periodY, uint32_t seed);
// Fractal sums over (u, v) in image fractions (repeat 1): the first octave has basePeriod cells
// per repeat, each further octave twice as many. Result roughly in [-1, 1].
float Fbm(float u, float v, int basePeriod, int octaves, float gain, uint32_t seed);
// The same with separate periods along u and v (for non-square images).
float Fbm2(float u, float v, int basePeriodU, int basePeriodV, int octaves, float gain, uint32_t seed);
// Ridged fractal noise in [0, 1]: sharp crests where the noise crosses zero, for mountain ridges.
float Ridged(float u, float v, int basePeriod, int octaves, float gain, uint32_t seed);

// Encoders. Both write through a temporary buffer and name the file in the exception they throw.
void WritePng(const std::filesystem::path& path, int width, int height, int channels, const uint8_t* pixels);
void WritePng(const std::filesystem::path& path, const Canvas& canvas);
// 24-bit bottom-up BMP from top-first RGB rows.
void WriteBmp24(const std::filesystem::path& path, int width, int height, const uint8_t* rgb);
// The encoded PNG bytes, for tests and for the writer above.
std::vector<uint8_t> EncodePng(int width, int height, int channels, const uint8_t* pixels);

// Runs fn(row) for every row in [0, rows) on a few threads. Each row must depend only on inputs
// that no other row writes, so the result does not depend on the scheduling.
void ParallelRows(int rows, const std::function<void(int)>& fn);

}  // namespace mkdata
