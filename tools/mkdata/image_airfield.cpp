// Runway surface and markings, the asphalt grain and the three checkpoint markers.
#include <algorithm>
#include <cmath>

#include "image_set.h"

namespace mkdata {
namespace {

constexpr float kPi = 3.14159265f;

// Coverage of a shape from its signed distance in the caller's units, antialiased over one pixel
// of the given size in those units.
float Cover(float sd, float pixel) { return Clamp01(0.5f - sd / pixel); }

std::vector<float> RegularPolygon(float cx, float cy, float r, int sides, float startAngle, float sx = 1,
                                  float sy = 1) {
  std::vector<float> xy;
  for (int i = 0; i < sides; ++i) {
    const float a = startAngle + 2 * kPi * i / sides;
    xy.push_back(cx + sx * r * std::cos(a));
    xy.push_back(cy + sy * r * std::sin(a));
  }
  return xy;
}

}  // namespace

// The strip is 3 units wide and 128 long: 64 texels across (21 per unit) and 2048 along (16 per
// unit). The markings are the same seen from either end.
Canvas DrawRunwayTexture() {
  constexpr int kW = 64, kH = 2048;
  constexpr float kWidth = 3, kLength = 128;
  Canvas c(kW, kH);
  const Color asphalt = Rgb(0.25f, 0.25f, 0.26f), worn = Rgb(0.33f, 0.33f, 0.33f),
              rubber = Rgb(0.12f, 0.12f, 0.12f), paint = Rgb(0.92f, 0.92f, 0.88f);
  const float pixel = 0.055f;  // about one texel, in units
  c.Fill([&](float x, float y) {
    const float u = x / kW, v = y / kH;
    const float across = u * kWidth, along = v * kLength;
    const float fromEnd = std::min(along, kLength - along);

    // Asphalt: patches of repair, grit, a paler band worn along the centre.
    Color col = Mix(asphalt, worn, Clamp01(0.5f + 1.8f * Fbm2(u, v, 2, 64, 4, 0.5f, 301)) * 0.5f);
    col = Mix(col, worn, Smoothstep(0.9f, 0.2f, std::fabs(across - 1.5f)) * 0.25f);
    col = Scale(col,
                0.93f + 0.14f * (Hash01(static_cast<uint32_t>(x), static_cast<uint32_t>(y), 302) - 0.5f) * 2);
    // Tyre rubber in the touchdown zones, in streaks along the strip round the centre.
    const float streak = Clamp01(0.5f + 1.5f * Fbm2(u, v, 16, 64, 3, 0.5f, 303));
    const float zone = Smoothstep(3, 9, fromEnd) * Smoothstep(42, 20, fromEnd);
    const float track = Smoothstep(0.75f, 0.2f, std::fabs(across - 1.5f));
    col = Mix(col, rubber, zone * track * streak * 0.75f);

    // Markings, as signed distances in units.
    float sd = 1e9f;
    auto add = [&](float d) { sd = std::min(sd, d); };
    // Edge lines along both sides.
    if (fromEnd > 0.3f) {
      add(std::fabs(across - 0.13f) - 0.05f);
      add(std::fabs(across - 2.87f) - 0.05f);
    }
    // End bar across the strip.
    add(SdBox(across, fromEnd, 1.5f, 0.42f, 1.37f, 0.12f));
    // Threshold keys, four each side of the centre.
    for (int k = 0; k < 4; ++k) {
      const float off = 0.27f + 0.31f * k;
      add(SdBox(across, fromEnd, 1.5f - off, 2.55f, 0.1f, 1.65f));
      add(SdBox(across, fromEnd, 1.5f + off, 2.55f, 0.1f, 1.65f));
    }
    // Touchdown-zone bars: three, two, then one pair each side.
    struct Zone {
      float at;
      int bars;
    };
    for (const Zone z : {Zone{9, 3}, Zone{14.5f, 2}, Zone{27, 1}, Zone{32.5f, 1}})
      for (int k = 0; k < z.bars; ++k) {
        const float off = 0.42f + 0.2f * k;
        add(SdBox(across, fromEnd, 1.5f - off, z.at, 0.06f, 0.9f));
        add(SdBox(across, fromEnd, 1.5f + off, z.at, 0.06f, 0.9f));
      }
    // Aiming-point blocks.
    add(SdBox(across, fromEnd, 0.82f, 21, 0.2f, 2.2f));
    add(SdBox(across, fromEnd, 2.18f, 21, 0.2f, 2.2f));
    // Centre line: dashes of 2.4 units every 4, placed symmetrically about the middle.
    if (fromEnd > 6) {
      float phase = std::fmod(std::fabs(along - kLength / 2), 4.0f);
      phase = std::min(phase, 4 - phase);
      add(SdBox(across, phase, 1.5f, 0, 0.05f, 1.2f));
    }
    // Paint wears where the wheels run over it.
    const float wear =
        Clamp01(0.8f + 0.5f * Fbm2(u, v, 8, 256, 3, 0.5f, 304)) * (1 - 0.45f * zone * track * streak);
    col = Mix(col, paint, Cover(sd, pixel) * wear);
    col.a = 1;
    return col;
  });
  return c;
}

Canvas DrawAirportTexture() {
  constexpr int kS = 256;
  Canvas c(kS, kS);
  c.Fill([&](float x, float y) {
    const float u = x / kS, v = y / kS;
    float g = 0.5f + 0.10f * Fbm(u, v, 8, 5, 0.55f, 311);
    g += 0.07f * (Hash01(static_cast<uint32_t>(x), static_cast<uint32_t>(y), 312) - 0.5f) * 2;
    // Sealed cracks and darker patches of newer tar.
    const float crack = Ridged(u + 0.03f * Fbm(u, v, 4, 2, 0.5f, 313), v, 3, 3, 0.5f, 314);
    g -= 0.16f * Smoothstep(0.82f, 0.96f, crack);
    g -= 0.08f * Smoothstep(0.15f, 0.35f, Fbm(u, v, 2, 3, 0.5f, 315));
    return Rgb(g * 1.01f, g, g * 0.98f);
  });
  return c;
}

Canvas DrawWaypointMarker() {
  Canvas c(128, 128);
  const Color outline = Rgb(0.12f, 0.08f, 0.0f, 0.85f), gold = Rgb(1.0f, 0.78f, 0.16f),
              highlight = Rgb(1.0f, 0.96f, 0.72f), glow = Rgb(1.0f, 0.85f, 0.3f, 0.12f);
  c.FillShape([](float x, float y) { return SdCircle(x, y, 64, 64, 43); }, glow);
  c.FillShape([](float x, float y) { return SdRing(x, y, 64, 64, 51, 9.5f); }, outline);
  c.FillShape([](float x, float y) { return SdRing(x, y, 64, 64, 51, 7); }, gold);
  c.FillShape([](float x, float y) { return SdRing(x, y, 64, 64, 48.5f, 1.5f); }, highlight);
  // Four chevrons inside the ring pointing at its centre.
  for (int k = 0; k < 4; ++k) {
    const float a = kPi / 2 * k;
    const float dx = std::cos(a), dy = std::sin(a);
    const float tipR = 29, baseR = 40, half = 8;
    const std::vector<float> tri = {64 + dx * tipR,
                                    64 + dy * tipR,
                                    64 + dx * baseR - dy * half,
                                    64 + dy * baseR + dx * half,
                                    64 + dx * baseR + dy * half,
                                    64 + dy * baseR - dx * half};
    c.FillShape([&](float x, float y) { return SdConvexPolygon(x, y, tri) - 2.2f; }, outline);
    c.FillShape([&](float x, float y) { return SdConvexPolygon(x, y, tri); }, gold);
  }
  return c;
}

Canvas DrawTouchMarker() {
  Canvas c(128, 128);
  const Color outline = Rgb(0.0f, 0.1f, 0.03f, 0.85f), green = Rgb(0.28f, 1.0f, 0.45f),
              fill = Rgb(0.3f, 1.0f, 0.5f, 0.14f);
  c.FillShape([](float x, float y) { return SdCircle(x, y, 64, 64, 52); }, fill);
  auto target = [](float x, float y) {
    float d = SdRing(x, y, 64, 64, 52, 4.5f);
    d = std::min(d, SdRing(x, y, 64, 64, 30, 4));
    d = std::min(d, SdCircle(x, y, 64, 64, 8));
    // Cross hairs from the outer ring toward the middle ring.
    d = std::min(d, SdBox(x, y, 64, 19.5f, 2.5f, 7.5f));
    d = std::min(d, SdBox(x, y, 64, 108.5f, 2.5f, 7.5f));
    d = std::min(d, SdBox(x, y, 19.5f, 64, 7.5f, 2.5f));
    d = std::min(d, SdBox(x, y, 108.5f, 64, 7.5f, 2.5f));
    return d;
  };
  c.FillShape([&](float x, float y) { return target(x, y) - 2.5f; }, outline);
  c.FillShape(target, green);
  return c;
}

// Drawn at 6 x 8 units: the shapes are laid out in those units so that they look regular there.
Canvas DrawStopMarker() {
  Canvas c(128, 128);
  const float pixel = 0.055f;
  auto world = [](float x, float y, float& wx, float& wy) {
    wx = (x / 128 - 0.5f) * 6;
    wy = (0.5f - y / 128) * 8;
  };
  const auto outer = RegularPolygon(0, 0.9f, 2.95f, 8, kPi / 8);
  const auto white = RegularPolygon(0, 0.9f, 2.72f, 8, kPi / 8);
  const auto red = RegularPolygon(0, 0.9f, 2.42f, 8, kPi / 8);
  struct Layer {
    std::function<float(float, float)> sd;
    Color colour;
  };
  const Layer layers[] = {
      {[](float wx, float wy) { return SdBox(wx, wy, 0, -2.8f, 0.24f, 1.25f); },
       Rgb(0.05f, 0.05f, 0.05f, 0.85f)},
      {[](float wx, float wy) { return SdBox(wx, wy, 0, -2.8f, 0.15f, 1.2f); }, Rgb(0.78f, 0.79f, 0.82f)},
      {[&](float wx, float wy) { return SdConvexPolygon(wx, wy, outer); }, Rgb(0.08f, 0.0f, 0.0f, 0.85f)},
      {[&](float wx, float wy) { return SdConvexPolygon(wx, wy, white); }, Rgb(0.97f, 0.97f, 0.97f)},
      {[&](float wx, float wy) { return SdConvexPolygon(wx, wy, red); }, Rgb(0.86f, 0.07f, 0.06f)},
      {[](float wx, float wy) { return SdRoundBox(wx, wy, 0, 0.9f, 1.55f, 0.36f, 0.12f); },
       Rgb(0.98f, 0.98f, 0.98f)},
  };
  for (const Layer& layer : layers)
    c.FillShape(
        [&](float x, float y) {
          float wx, wy;
          world(x, y, wx, wy);
          // Distances in units become distances in pixels for the antialiasing.
          return layer.sd(wx, wy) / pixel;
        },
        layer.colour);
  return c;
}

}  // namespace mkdata
