#include "image_common.h"

#include <stb_image_write.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace mkdata {

Canvas::Canvas(int width, int height, Color fill)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height, fill) {}

void Canvas::Fill(const std::function<Color(float, float)>& fn) {
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) At(x, y) = fn(x + 0.5f, y + 0.5f);
}

void Canvas::Blend(int x, int y, const Color& c, float coverage) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  const float a = Clamp01(c.a * coverage);
  if (a <= 0) return;
  Color& d = At(x, y);
  const float outA = a + d.a * (1 - a);
  if (outA <= 0) return;
  // Straight (not premultiplied) alpha in and out.
  d.r = (c.r * a + d.r * d.a * (1 - a)) / outA;
  d.g = (c.g * a + d.g * d.a * (1 - a)) / outA;
  d.b = (c.b * a + d.b * d.a * (1 - a)) / outA;
  d.a = outA;
}

void Canvas::FillShape(const std::function<float(float, float)>& sd, const Color& c) {
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) {
      const float cov = Clamp01(0.5f - sd(x + 0.5f, y + 0.5f));
      if (cov > 0) Blend(x, y, c, cov);
    }
}

std::vector<uint8_t> Canvas::ToRgba8() const {
  std::vector<uint8_t> out(pixels_.size() * 4);
  auto q = [](float v) { return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.0f)); };
  for (size_t i = 0; i < pixels_.size(); ++i) {
    out[i * 4 + 0] = q(pixels_[i].r);
    out[i * 4 + 1] = q(pixels_[i].g);
    out[i * 4 + 2] = q(pixels_[i].b);
    out[i * 4 + 3] = q(pixels_[i].a);
  }
  return out;
}

float SdCircle(float x, float y, float cx, float cy, float r) { return std::hypot(x - cx, y - cy) - r; }

float SdBox(float x, float y, float cx, float cy, float hw, float hh) {
  const float dx = std::fabs(x - cx) - hw, dy = std::fabs(y - cy) - hh;
  const float ox = std::max(dx, 0.0f), oy = std::max(dy, 0.0f);
  return std::hypot(ox, oy) + std::min(std::max(dx, dy), 0.0f);
}

float SdRoundBox(float x, float y, float cx, float cy, float hw, float hh, float radius) {
  return SdBox(x, y, cx, cy, hw - radius, hh - radius) - radius;
}

float SdSegment(float x, float y, float ax, float ay, float bx, float by) {
  const float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
  const float len2 = dx * dx + dy * dy;
  const float t = len2 > 0 ? Clamp01((px * dx + py * dy) / len2) : 0;
  return std::hypot(px - dx * t, py - dy * t);
}

float SdConvexPolygon(float x, float y, const std::vector<float>& xy) {
  const size_t n = xy.size() / 2;
  // Orientation from the signed area, so either winding works.
  float area = 0;
  for (size_t i = 0; i < n; ++i) {
    const size_t j = (i + 1) % n;
    area += xy[2 * i] * xy[2 * j + 1] - xy[2 * j] * xy[2 * i + 1];
  }
  const float sign = area >= 0 ? 1.0f : -1.0f;
  float inside = -1e30f;
  float edgeDist = 1e30f;
  bool outside = false;
  for (size_t i = 0; i < n; ++i) {
    const size_t j = (i + 1) % n;
    const float ax = xy[2 * i], ay = xy[2 * i + 1], bx = xy[2 * j], by = xy[2 * j + 1];
    const float ex = bx - ax, ey = by - ay;
    const float len = std::hypot(ex, ey);
    // Outward normal for this winding.
    const float nx = sign * ey / len, ny = -sign * ex / len;
    const float d = (x - ax) * nx + (y - ay) * ny;
    if (d > 0) outside = true;
    inside = std::max(inside, d);
    edgeDist = std::min(edgeDist, SdSegment(x, y, ax, ay, bx, by));
  }
  return outside ? edgeDist : inside;
}

uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
  h ^= h >> 16;
  h *= 0x7feb352du;
  h ^= h >> 15;
  h *= 0x846ca68bu;
  h ^= h >> 16;
  return h;
}

namespace {

// Sixteen unit gradient directions, spelled out so the noise does not depend on the maths library.
constexpr float kGradients[16][2] = {
    {1.0f, 0.0f},  {0.9238795f, 0.3826834f},   {0.7071068f, 0.7071068f},   {0.3826834f, 0.9238795f},
    {0.0f, 1.0f},  {-0.3826834f, 0.9238795f},  {-0.7071068f, 0.7071068f},  {-0.9238795f, 0.3826834f},
    {-1.0f, 0.0f}, {-0.9238795f, -0.3826834f}, {-0.7071068f, -0.7071068f}, {-0.3826834f, -0.9238795f},
    {0.0f, -1.0f}, {0.3826834f, -0.9238795f},  {0.7071068f, -0.7071068f},  {0.9238795f, -0.3826834f}};

inline int Wrap(int i, int period) {
  const int m = i % period;
  return m < 0 ? m + period : m;
}

inline float Fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }

inline float Corner(int ix, int iy, float dx, float dy, uint32_t seed) {
  const float* g = kGradients[Hash(static_cast<uint32_t>(ix), static_cast<uint32_t>(iy), seed) & 15];
  return g[0] * dx + g[1] * dy;
}

}  // namespace

float PeriodicNoise(float x, float y, int periodX, int periodY, uint32_t seed) {
  const float flx = std::floor(x), fly = std::floor(y);
  const int ix = static_cast<int>(flx), iy = static_cast<int>(fly);
  const float fx = x - flx, fy = y - fly;
  const int x0 = Wrap(ix, periodX), x1 = Wrap(ix + 1, periodX);
  const int y0 = Wrap(iy, periodY), y1 = Wrap(iy + 1, periodY);
  const float n00 = Corner(x0, y0, fx, fy, seed);
  const float n10 = Corner(x1, y0, fx - 1, fy, seed);
  const float n01 = Corner(x0, y1, fx, fy - 1, seed);
  const float n11 = Corner(x1, y1, fx - 1, fy - 1, seed);
  const float u = Fade(fx), v = Fade(fy);
  // Two-dimensional gradient noise peaks near 0.7; scale it to fill about [-1, 1].
  return 1.41f * Mix(Mix(n00, n10, u), Mix(n01, n11, u), v);
}

float Fbm2(float u, float v, int basePeriodU, int basePeriodV, int octaves, float gain, uint32_t seed) {
  float sum = 0, norm = 0, amp = 1;
  int pu = basePeriodU, pv = basePeriodV;
  for (int k = 0; k < octaves; ++k) {
    sum += amp * PeriodicNoise(u * pu, v * pv, pu, pv, seed + 977u * k);
    norm += amp;
    amp *= gain;
    pu *= 2;
    pv *= 2;
  }
  return sum / norm;
}

float Fbm(float u, float v, int basePeriod, int octaves, float gain, uint32_t seed) {
  return Fbm2(u, v, basePeriod, basePeriod, octaves, gain, seed);
}

float Ridged(float u, float v, int basePeriod, int octaves, float gain, uint32_t seed) {
  float sum = 0, norm = 0, amp = 1, weight = 1;
  int p = basePeriod;
  for (int k = 0; k < octaves; ++k) {
    float s = 1 - std::fabs(PeriodicNoise(u * p, v * p, p, p, seed + 1291u * k));
    s *= s;
    // Finer octaves show mostly on the crests of the coarser ones, as erosion would leave them.
    s *= weight;
    weight = Clamp01(s * 1.6f);
    sum += amp * s;
    norm += amp;
    amp *= gain;
    p *= 2;
  }
  return Clamp01(sum / norm);
}

std::vector<uint8_t> EncodePng(int width, int height, int channels, const uint8_t* pixels) {
  // Fixed encoder settings: the default adaptive filter choice and zlib effort are themselves
  // deterministic, but they are global and another caller could have changed them.
  stbi_write_png_compression_level = 8;
  stbi_write_force_png_filter = -1;
  std::vector<uint8_t> out;
  auto sink = [](void* context, void* data, int size) {
    auto* v = static_cast<std::vector<uint8_t>*>(context);
    const auto* p = static_cast<const uint8_t*>(data);
    v->insert(v->end(), p, p + size);
  };
  if (!stbi_write_png_to_func(sink, &out, width, height, channels, pixels, width * channels))
    throw std::runtime_error("PNG encoding failed");
  return out;
}

namespace {

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) throw std::runtime_error("cannot write " + path.string());
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + path.string());
}

void Put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(x & 255);
  v.push_back((x >> 8) & 255);
}
void Put32(std::vector<uint8_t>& v, uint32_t x) {
  Put16(v, x & 0xffff);
  Put16(v, x >> 16);
}

}  // namespace

void WritePng(const std::filesystem::path& path, int width, int height, int channels, const uint8_t* pixels) {
  try {
    WriteFile(path, EncodePng(width, height, channels, pixels));
  } catch (const std::exception& e) {
    throw std::runtime_error(path.string() + ": " + e.what());
  }
}

void WritePng(const std::filesystem::path& path, const Canvas& canvas) {
  const auto rgba = canvas.ToRgba8();
  WritePng(path, canvas.Width(), canvas.Height(), 4, rgba.data());
}

void WriteBmp24(const std::filesystem::path& path, int width, int height, const uint8_t* rgb) {
  const uint32_t rowBytes = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
  const uint32_t imageBytes = rowBytes * static_cast<uint32_t>(height);
  std::vector<uint8_t> v;
  v.reserve(54 + imageBytes);
  v.push_back('B');
  v.push_back('M');
  Put32(v, 54 + imageBytes);
  Put32(v, 0);
  Put32(v, 54);
  Put32(v, 40);  // BITMAPINFOHEADER
  Put32(v, static_cast<uint32_t>(width));
  Put32(v, static_cast<uint32_t>(height));  // positive: bottom row first
  Put16(v, 1);
  Put16(v, 24);
  Put32(v, 0);  // uncompressed
  Put32(v, imageBytes);
  Put32(v, 2835);  // 72 dpi
  Put32(v, 2835);
  Put32(v, 0);
  Put32(v, 0);
  for (int y = height - 1; y >= 0; --y) {
    const uint8_t* row = rgb + static_cast<size_t>(y) * width * 3;
    for (int x = 0; x < width; ++x) {
      v.push_back(row[x * 3 + 2]);
      v.push_back(row[x * 3 + 1]);
      v.push_back(row[x * 3 + 0]);
    }
    for (uint32_t p = static_cast<uint32_t>(width) * 3; p < rowBytes; ++p) v.push_back(0);
  }
  WriteFile(path, v);
}

void ParallelRows(int rows, const std::function<void(int)>& fn) {
  const int threads = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 4);
  std::atomic<int> next{0};
  auto worker = [&] {
    for (int r = next++; r < rows; r = next++) fn(r);
  };
  std::vector<std::thread> pool;
  for (int i = 1; i < threads; ++i) pool.emplace_back(worker);
  worker();
  for (auto& t : pool) t.join();
}

}  // namespace mkdata
