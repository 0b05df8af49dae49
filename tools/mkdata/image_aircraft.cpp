// The aircraft's texture, painted to the atlas that the mesh parts' texture coordinates use (see
// the design page): fuselage skin, wings, tailplane and fin, glass, dark parts and bare metal. Both
// sides of the aircraft share texels, so nothing here may read as text.
#include <algorithm>
#include <cmath>

#include "image_set.h"

namespace mkdata {
namespace {

const Color kWhite = Rgb(0.94f, 0.94f, 0.92f);
const Color kLightGrey = Rgb(0.74f, 0.76f, 0.78f);
const Color kRed = Rgb(0.78f, 0.10f, 0.08f);
const Color kDarkGrey = Rgb(0.22f, 0.23f, 0.25f);
const Color kBlack = Rgb(0.07f, 0.07f, 0.08f);
const Color kNavy = Rgb(0.10f, 0.16f, 0.36f);
const Color kMetal = Rgb(0.70f, 0.72f, 0.75f);

// Coverage of a line of the given half-width at distance d (pixels), antialiased.
float Line(float d, float halfWidth = 0.5f) { return Clamp01(halfWidth + 0.5f - std::fabs(d)); }

// Subtle paint variation so the surfaces do not look flat.
Color Weather(Color c, float x, float y, uint32_t seed) {
  return Scale(c, 0.97f + 0.06f * Fbm(x / 512, y / 512, 8, 4, 0.5f, seed));
}

Color PanelLines(Color col, float line) { return Mix(col, Scale(col, 0.55f), Clamp01(line) * 0.8f); }

// Fuselage: x = 256 (z + 1) along the body (tail left, nose right), y = 256 theta / pi round it
// (top centre line 0, side 128, bottom 255).
Color Fuselage(float x, float y) {
  const float z = x / 256 - 1;
  Color col = Mix(kWhite, kLightGrey, Smoothstep(150, 190, y));
  // Cheat line along the side above the intakes, and the red nose band.
  col = Mix(col, kRed, Line(y - 92, 2.5f) * Smoothstep(-0.85f, -0.8f, z) * Smoothstep(0.62f, 0.58f, z));
  if (z > 0.6f && z < 0.72f) col = kRed;
  // Radome tip, anti-glare panel ahead of the canopy, dark cockpit under the glass.
  if (z >= 0.78f) col = kDarkGrey;
  if (y < 34 && z > 0.56f && z < 0.74f) col = Mix(kBlack, kDarkGrey, 0.4f);
  if (z >= 0.12f && z <= 0.56f && y < 50) {
    col = Mix(kBlack, kDarkGrey, 0.35f + 0.3f * (y / 50));
    // The instrument panel at the front of the cockpit, with a few dim dials.
    if (z > 0.5f) col = kBlack;
    const float dialX = std::fmod(y, 12.0f) - 6;
    if (z > 0.52f && std::hypot(x - 392, dialX) < 3) col = Rgb(0.25f, 0.3f, 0.28f);
  }
  // Intake lips on the sides.
  if (z > -0.05f && z < 0.3f && y > 100 && y < 150) {
    const float inset = std::min({y - 100, 150 - y, (z + 0.05f) * 256, (0.3f - z) * 256});
    col = Mix(kMetal, kBlack, Smoothstep(2, 6, inset));
  }
  // Tail cone and exhaust.
  col = Mix(col, kDarkGrey, Smoothstep(-0.84f, -0.88f, z));
  // Panel lines round the body, a seam along the side, rivet rows.
  float line = 0;
  for (const float pz : {-0.84f, -0.55f, -0.3f, 0.08f, 0.56f, 0.74f})
    line = std::max(line, Line(x - (pz + 1) * 256));
  line = std::max(line, Line(y - 160) * Smoothstep(-0.82f, -0.78f, z) * Smoothstep(0.58f, 0.54f, z));
  if (!(z >= 0.12f && z <= 0.56f && y < 50)) col = PanelLines(col, line);
  const bool rivet =
      (static_cast<int>(x) % 8 == 4) && (std::fabs(y - 60) < 0.6f || std::fabs(y - 200) < 0.6f);
  if (rivet && z > -0.8f && z < 0.55f) col = Scale(col, 0.82f);
  return Weather(col, x, y, 401);
}

// Wing surface, upper or lower: px = 256 |x| / 0.75 from the root, py = 128 (0.3 - z) / 0.7 back
// from the leading edge. The flap and aileron hinge runs from (0, 65) to (239, 104).
Color Wing(float px, float py, bool upper) {
  const float span = px * 0.75f / 256;
  Color col = upper ? kWhite : kLightGrey;
  col = Mix(col, kRed, Smoothstep(0.6f, 0.62f, span));
  col = Mix(col, Scale(col, 0.88f), Smoothstep(8, 0, py));  // leading-edge strip
  const float hingeY = 65.3f + 54.9f * span;
  float line = Line(py - hingeY, 0.7f);
  // Flap (inner) and aileron (outer) meet at a third of the span.
  line = std::max(line, Line((span - 0.36f) * 341.3f, 0.6f) * (py > hingeY ? 1.0f : 0.0f));
  for (const float s : {0.12f, 0.24f, 0.48f})
    line = std::max(line, Line((span - s) * 341, 0.5f) * (py < hingeY ? 0.6f : 0.0f));
  line = std::max(line, Line(py - 30) * 0.5f);
  col = PanelLines(col, line);
  if (upper && span < 0.1f && py > 20 && py < 55) col = Mix(col, kDarkGrey, 0.6f);  // walkway by the root
  return Weather(col, px, py + (upper ? 256 : 700), upper ? 402 : 403);
}

// Tailplane, upper or lower: px = 256 |x| / 0.375, py = 64 (-0.45 - z) / 0.5.
Color Tailplane(float px, float py, bool upper) {
  const float span = px * 0.375f / 256;
  Color col = upper ? kWhite : kLightGrey;
  col = Mix(col, kRed, Smoothstep(0.28f, 0.295f, span));
  // The elevators hinge on the line z = -0.64 - 0.3 |x|.
  col = PanelLines(col, Line(py - (24.3f + 38.4f * span), 0.7f));
  return Weather(col, px, py + (upper ? 384 : 900), upper ? 404 : 407);
}

// Fin, both sides: px = 256 (z + 1) / 0.6 (rear left), py = 64 (1 - height / 0.3) from the tip row.
Color Fin(float px, float py) {
  const float height = (64 - py) / 64 * 0.3f;
  Color col = kWhite;
  col = Mix(col, kRed, Smoothstep(0.225f, 0.235f, height));
  col = Mix(col, kNavy, Line((height - 0.215f) * 213, 1.2f));
  col = PanelLines(col, Line(px - 30, 0.6f));  // rudder hinge
  // A roundel: navy ring, white ring, red centre.
  const float r = std::hypot(px - 118, py - 40);
  if (r < 12) col = kNavy;
  if (r < 10) col = kWhite;
  if (r < 5.5f) col = kRed;
  return Weather(col, px, py + 448, 405);
}

Color Glass(float px, float py) {
  // Tinted, a soft reflection across it; alpha is the glass's opacity.
  const float streak = std::exp(-std::pow((px - py * 1.2f - 30) / 18, 2.0f));
  Color col = Mix(Rgb(0.26f, 0.40f, 0.52f), Rgb(0.85f, 0.92f, 1.0f), streak * 0.6f);
  col.a = 0.38f + 0.22f * streak;
  return col;
}

}  // namespace

Canvas DrawAircraftTexture() {
  Canvas c(512, 512);
  c.Fill([](float x, float y) {
    if (y < 256) return Fuselage(x, y);
    if (y < 384) return x < 256 ? Wing(x, y - 256, true) : Wing(x - 256, y - 256, false);
    if (y < 448) return x < 256 ? Tailplane(x, y - 384, true) : Tailplane(x - 256, y - 384, false);
    if (x < 256) return Fin(x, y - 448);
    if (x < 384) return Glass(x - 256, y - 448);
    // Flat colours, sampled at their centres.
    return x < 448 ? Rgb(0.12f, 0.12f, 0.13f) : kMetal;
  });
  return c;
}

}  // namespace mkdata
