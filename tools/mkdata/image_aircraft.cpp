// The aircraft's texture atlas; its regions are listed in the design page and the mesh parts map
// their texture coordinates into them.
#include <algorithm>
#include <cmath>

#include "image_set.h"

namespace mkdata {
namespace {

const Color kWhite = Rgb(0.94f, 0.94f, 0.92f);
const Color kLightGrey = Rgb(0.74f, 0.76f, 0.78f);
const Color kRed = Rgb(0.78f, 0.10f, 0.08f);
const Color kDarkGrey = Rgb(0.22f, 0.23f, 0.25f);
const Color kBlack = Rgb(0.05f, 0.05f, 0.05f);
const Color kOrange = Rgb(0.95f, 0.45f, 0.08f);
const Color kYellow = Rgb(0.98f, 0.82f, 0.15f);
const Color kNavy = Rgb(0.10f, 0.16f, 0.36f);

// A panel line: a thin darker line, antialiased, at distance d (pixels) from its centre.
float Line(float d, float halfWidth = 0.5f) { return Clamp01(halfWidth + 0.5f - std::fabs(d)); }

// Subtle paint variation so the surfaces do not look flat.
Color Weather(Color c, float x, float y, uint32_t seed) {
  const float n = Fbm(x / 512, y / 512, 8, 4, 0.5f, seed);
  return Scale(c, 0.97f + 0.06f * n);
}

Color Fuselage(float x, float y) {
  const float u = x / 512, v = (y - 0) / 128;  // v: 0 top, 0.5 waist, 1 bottom
  Color col = Mix(kWhite, kLightGrey, Smoothstep(0.45f, 0.8f, v));
  // Red nose band and a red cheat line along the waist.
  if (u > 0.035f && u < 0.11f) col = kRed;
  col = Mix(col, kRed, Clamp01(3.5f - std::fabs(y - 60) ) * Smoothstep(0.1f, 0.13f, u) * Smoothstep(0.9f, 0.86f, u));
  // Dark radome tip and anti-glare panel ahead of the canopy.
  if (u <= 0.035f) col = kDarkGrey;
  if (v < 0.14f && u > 0.11f && u < 0.27f) col = Mix(kBlack, kDarkGrey, 0.5f);
  // Exhaust and tail cone.
  col = Mix(col, kDarkGrey, Smoothstep(0.93f, 0.96f, u));
  // Panel lines round the body and rivet rows.
  float line = 0;
  for (const float pu : {0.11f, 0.27f, 0.46f, 0.62f, 0.78f, 0.93f}) line = std::max(line, Line(x - pu * 512));
  line = std::max(line, Line(y - 96) * Smoothstep(0.27f, 0.3f, u) * Smoothstep(0.9f, 0.87f, u));
  col = Mix(col, Scale(col, 0.55f), line * 0.8f);
  const bool rivet = (static_cast<int>(x) % 8 == 4) && (std::fabs(y - 90) < 0.6f || std::fabs(y - 30) < 0.6f);
  if (rivet && u > 0.3f && u < 0.9f) col = Scale(col, 0.8f);
  return Weather(col, x, y, 401);
}

Color Wing(float x, float y, bool top) {
  // x: 0 root .. 256 tip (within the half of the row); y: 0 leading edge .. 128 trailing edge.
  Color col = top ? kWhite : kLightGrey;
  col = Mix(col, kRed, Smoothstep(222, 226, x));
  col = Mix(col, Scale(col, 0.85f), Smoothstep(10, 0, y));  // leading-edge strip
  float line = Line(y - 96);                                 // hinge line of the flaps and ailerons
  line = std::max(line, Line(x - 128) * Smoothstep(90, 96, y));  // flap / aileron break
  for (const float px : {40.0f, 90.0f, 160.0f}) line = std::max(line, Line(x - px) * Smoothstep(96, 90, y) * 0.6f);
  line = std::max(line, Line(y - 40) * 0.5f);
  col = Mix(col, Scale(col, 0.55f), line * 0.8f);
  if (top && x < 30 && y > 30 && y < 80) col = Mix(col, kDarkGrey, 0.7f);  // walkway by the root
  return Weather(col, x, y + (top ? 0 : 300), top ? 402 : 403);
}

Color Tailplane(float x, float y) {
  Color col = kWhite;
  col = Mix(col, kRed, Smoothstep(232, 236, x));
  col = Mix(col, Scale(col, 0.55f), Line(y - 84) * 0.8f);  // elevator hinge
  return Weather(col, x, y, 404);
}

Color Fin(float x, float y) {
  // x: 0 front .. 256 rear; y: 0 tip .. 128 root.
  Color col = kWhite;
  col = Mix(col, kRed, Smoothstep(26, 22, y));
  col = Mix(col, kNavy, Clamp01(1.5f - std::fabs(y - 32)) );
  col = Mix(col, Scale(col, 0.55f), Line(x - 214) * 0.8f);  // rudder hinge
  // A roundel: red disc in white ring in navy.
  const float r = std::hypot(x - 130, y - 74);
  if (r < 17) col = kNavy;
  if (r < 14) col = kWhite;
  if (r < 8) col = kRed;
  return Weather(col, x, y, 405);
}

Color Canopy(float x, float y) {
  // x, y: 0..128 within the region.
  const bool frame = x < 10 || x >= 118 || y < 5 || y >= 123;
  if (frame) return Rgb(0.18f, 0.19f, 0.21f);
  // Tinted glass with a soft diagonal reflection.
  const float streak = std::exp(-std::pow((x - y * 0.8f - 20) / 14, 2.0f));
  Color col = Mix(Rgb(0.28f, 0.42f, 0.55f), Rgb(0.85f, 0.92f, 1.0f), streak * 0.7f);
  col.a = 0.35f + 0.3f * streak;
  return col;
}

Color DarkMetal(float x, float y) {
  Color col = Mix(Rgb(0.22f, 0.22f, 0.24f), Rgb(0.07f, 0.07f, 0.08f), y / 128);
  col = Scale(col, 0.92f + 0.16f * Fbm(x / 128, y / 128, 8, 3, 0.5f, 406));
  return col;
}

Color Swatch(float x, float y) {
  const Color row1[4] = {kWhite, kLightGrey, kRed, kDarkGrey};
  const Color row2[4] = {kBlack, kOrange, kYellow, kNavy};
  const int i = std::clamp(static_cast<int>(x / 64), 0, 3);
  return y < 64 ? row1[i] : row2[i];
}

}  // namespace

Canvas DrawAircraftTexture() {
  Canvas c(512, 512);
  c.Fill([](float x, float y) {
    if (y < 128) return Fuselage(x, y);
    if (y < 256) return x < 256 ? Wing(x, y - 128, true) : Wing(x - 256, y - 128, false);
    if (y < 384) return x < 256 ? Tailplane(x, y - 256) : Fin(x - 256, y - 256);
    if (x < 128) return Canopy(x, y - 384);
    if (x < 256) return DarkMetal(x - 128, y - 384);
    return Swatch(x - 256, y - 384);
  });
  return c;
}

}  // namespace mkdata
