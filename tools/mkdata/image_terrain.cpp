// Terrain surface textures, the sky and haze table and the sun.
#include <algorithm>
#include <cmath>

#include "image_set.h"

namespace mkdata {
namespace {

constexpr int kSurface = 512;

// Fine grain per texel that still repeats with the image: a hash of the wrapped texel.
float Grain(float x, float y, int size, uint32_t seed) {
  const int ix = static_cast<int>(x) & (size - 1), iy = static_cast<int>(y) & (size - 1);
  return Hash01(static_cast<uint32_t>(ix), static_cast<uint32_t>(iy), seed) - 0.5f;
}

// The sky colour for elevation coordinate t (0.5 at the horizon, 1.0894 at the zenith, as the sky
// vertices carry it) seen from camera height coordinate h (0.02 x height).
Color SkyColour(float t, float h);

}  // namespace

Canvas DrawGroundTexture() {
  Canvas c(kSurface, kSurface);
  const Color light = Rgb(0.56f, 0.51f, 0.44f), mid = Rgb(0.45f, 0.41f, 0.36f),
              dark = Rgb(0.31f, 0.29f, 0.27f), rust = Rgb(0.52f, 0.40f, 0.30f);
  c.Fill([&](float x, float y) {
    const float u = x / kSurface, v = y / kSurface;
    const float wu = u + 0.02f * Fbm(u, v, 4, 3, 0.5f, 201), wv = v + 0.02f * Fbm(u, v, 4, 3, 0.5f, 202);
    const float strata = Fbm(wu, wv, 4, 6, 0.55f, 203);
    Color col = Mix(mid, light, Clamp01(0.5f + 1.6f * strata));
    col = Mix(col, rust, Clamp01(0.5f + 2.0f * Fbm(u, v, 3, 3, 0.5f, 204)) * 0.35f);
    // Cracks: the crests of ridged noise, darkened.
    const float crack = Ridged(wu, wv, 6, 4, 0.5f, 205);
    col = Mix(col, dark, Smoothstep(0.55f, 0.9f, crack) * 0.7f);
    // Pebbles and grit.
    const float pebble = Fbm(u, v, 48, 2, 0.5f, 206);
    col =
        Scale(col, 0.95f + 0.12f * Smoothstep(0.1f, 0.45f, pebble) - 0.1f * Smoothstep(-0.1f, -0.4f, pebble));
    col = Scale(col, 1 + 0.12f * Grain(x, y, kSurface, 207));
    col.a = 1;
    return col;
  });
  return c;
}

Canvas DrawGrassTexture() {
  Canvas c(kSurface, kSurface);
  const Color lush = Rgb(0.27f, 0.43f, 0.14f), dark = Rgb(0.16f, 0.30f, 0.09f),
              dry = Rgb(0.47f, 0.50f, 0.23f), soil = Rgb(0.36f, 0.31f, 0.20f);
  c.Fill([&](float x, float y) {
    const float u = x / kSurface, v = y / kSurface;
    const float clumps = Fbm(u, v, 6, 5, 0.55f, 211);
    Color col = Mix(lush, dark, Clamp01(0.5f - 1.8f * clumps));
    col = Mix(col, dry, Clamp01(0.5f + 2.2f * Fbm(u, v, 4, 3, 0.5f, 212)) * 0.45f);
    // Tufts and blades: fine clumpy noise with a slight grain along one direction.
    const float tufts = Fbm(u, v, 64, 3, 0.55f, 213);
    const float grain = Fbm2(u, v, 160, 56, 2, 0.5f, 214);
    const float blades = 0.6f * tufts + 0.4f * grain;
    col = Scale(col, 0.88f + 0.55f * blades);
    // A little bare soil between the tufts.
    col = Mix(col, soil, Smoothstep(-0.3f, -0.55f, clumps + 0.5f * blades) * 0.6f);
    col = Scale(col, 1 + 0.10f * Grain(x, y, kSurface, 215));
    col.a = 1;
    return col;
  });
  return c;
}

Canvas DrawDetailTexture() {
  Canvas c(kSurface, kSurface);
  c.Fill([&](float x, float y) {
    const float u = x / kSurface, v = y / kSurface;
    const float g = 0.5f + 0.22f * Fbm(u, v, 16, 5, 0.6f, 221) + 0.05f * Grain(x, y, kSurface, 222);
    return Rgb(g, g, g);
  });
  return c;
}

Canvas DrawSnowTexture() {
  Canvas c(kSurface, kSurface);
  const Color shade = Rgb(0.78f, 0.83f, 0.92f), bright = Rgb(0.97f, 0.98f, 1.0f);
  c.Fill([&](float x, float y) {
    const float u = x / kSurface, v = y / kSurface;
    const float drift = Fbm(u, v, 4, 5, 0.5f, 231);
    Color col = Mix(shade, bright, Clamp01(0.62f + 1.5f * drift));
    // Wind ripples.
    const float ripple = Fbm2(u, v + 0.05f * Fbm(u, v, 8, 3, 0.5f, 232), 6, 24, 3, 0.6f, 233);
    col = Scale(col, 0.975f + 0.05f * ripple);
    // Sparkle of single crystals.
    if (Hash01(static_cast<uint32_t>(x), static_cast<uint32_t>(y), 234) > 0.996f)
      col = Mix(col, Rgb(1, 1, 1), 0.8f);
    col.a = 1;
    return col;
  });
  return c;
}

namespace {
Color SkyColour(float t, float h) {
  const float s = (t - 0.5f) / 0.589f;  // about the sine of the elevation
  const Color zenith = Mix(Rgb(0.19f, 0.40f, 0.76f), Rgb(0.13f, 0.31f, 0.68f), Clamp01(h));
  const Color high = Mix(Rgb(0.33f, 0.56f, 0.86f), Rgb(0.27f, 0.50f, 0.84f), Clamp01(h));
  const Color horizon = Rgb(0.83f, 0.86f, 0.88f);
  // Below the horizon the distant ground shows through the haze: a muted blue-grey, not a white
  // wall, into which the terrain fades at its rim (its haze takes this colour in each direction).
  const Color haze = Rgb(0.58f, 0.64f, 0.68f);
  if (s >= 0) {
    // The pale band at the horizon thins as the camera climbs.
    const float k = std::pow(Clamp01(s), 0.55f - 0.12f * Clamp01(h));
    const Color lower = Mix(horizon, high, Smoothstep(0.0f, 0.55f, k));
    return Mix(lower, zenith, Smoothstep(0.45f, 1.0f, k));
  }
  return Mix(horizon, haze, Smoothstep(0.0f, 0.12f, -s));
}
}  // namespace

Canvas DrawFogTable() {
  Canvas c(256, 64);
  c.Fill([&](float x, float y) {
    // Texel centres: the first column stands for coordinate 0, the last for 1; rows likewise.
    const float h = (y - 0.5f) / 63.0f;
    const float t = (x - 0.5f) / 255.0f;
    Color col = SkyColour(t, h);
    // Alpha: the haze over a distance of u x 255 units, complete at the far edge of the terrain.
    const float d = (x - 0.5f) / 255.0f;
    // The last half of the way eases into full haze, so that from any height the disc's rim,
    // which lies ever nearer below the horizon as the camera climbs, fades out without an edge.
    float a = std::pow(Clamp01(d), 1.4f + 0.6f * Clamp01(h));
    a = Mix(a, 1.0f, Smoothstep(0.5f, 1.0f, d));
    col.a = a;
    return col;
  });
  return c;
}

Canvas DrawSun() {
  Canvas c(128, 128);
  c.Fill([&](float x, float y) {
    const float r = std::hypot(x - 64, y - 64) / 64;  // 1 at the edge of the square
    const float core = Smoothstep(0.085f, 0.06f, r);
    const float glow =
        0.55f * std::exp(-(r / 0.16f) * (r / 0.16f)) + 0.22f * std::exp(-(r / 0.42f) * (r / 0.42f));
    // Everything falls to exact black well inside the square, so no edge shows on the sky.
    const float fade = Smoothstep(0.95f, 0.7f, r);
    const Color warm = Rgb(1.0f, 0.86f, 0.62f);
    Color col = Rgb(Clamp01((core + glow * warm.r) * fade), Clamp01((core * 0.98f + glow * warm.g) * fade),
                    Clamp01((core * 0.92f + glow * warm.b) * fade));
    col.a = 1;
    return col;
  });
  return c;
}

}  // namespace mkdata
