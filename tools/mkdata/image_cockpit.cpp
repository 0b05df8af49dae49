// The cockpit display's images and the mouse pointer.
#include <algorithm>
#include <cmath>

#include "image_set.h"

namespace mkdata {
namespace {

constexpr float kPi = 3.14159265f;

// Where the console's instruments sit, in console-image pixels. The console is drawn 512 x 128
// with its top-left corner 516 pixels left of the window's right edge and 4 below its top; the bars
// start 387.5 pixels left of the right edge, centred 20 and 48 below the top, 15 high, and grow up
// to 375 pixels; the dials turn about points 348 and 92 left of the right edge, 96 below the top.
constexpr float kBarLeft = 516 - 387.5f;  // 128.5
constexpr float kBarMaxRight = kBarLeft + 375;
constexpr float kThrustY = 20 - 4, kSpeedY = 48 - 4;
constexpr float kBarHalfHeight = 7.5f;
constexpr float kLeftDialX = 516 - 348, kRightDialX = 516 - 92, kDialY = 96 - 4;
constexpr float kDialRadius = 32;

}  // namespace

Canvas DrawBarSprite() {
  Canvas c(16, 16);
  c.Fill([](float /*x*/, float y) {
    // Brightest along the middle, softer toward the top and bottom edges. The bars are added onto
    // the scene: a deep amber, strong in red, weaker in green and without blue, keeps its hue over
    // the sky (whose red leaves the most room) instead of running to white.
    const float t = std::fabs(y - 8) / 8;
    const float k = 1 - 0.45f * t * t;
    const float edge = Smoothstep(1.0f, 0.85f, t);
    return Rgb(1.0f * k, 0.46f * k, 0.0f, edge);
  });
  return c;
}

Canvas DrawConsolePanel() {
  // The console is added onto the scene after the scene under the whole 512 x 128 sprite has been
  // darkened to 224/255: whatever the image holds, that rectangle shows as a dimmed box. So the
  // panel is the whole rectangle, framed at its edges, with the instruments' icons in its left
  // part; and the bars, added over the tracks, need all the light the scene leaves them, so the
  // tracks' insides add nothing and only their outlines and the scale are drawn.
  Canvas c(512, 128, Rgb(0, 0, 0, 1));
  const Color frame = Rgb(0.30f, 0.38f, 0.46f), tick = Rgb(0.50f, 0.57f, 0.64f),
              icon = Rgb(0.58f, 0.66f, 0.74f), index = Rgb(1.0f, 0.75f, 0.2f);
  c.FillShape([](float x, float y) { return SdBox(x, y, 256, 64, 256, 64); }, Rgb(0.03f, 0.04f, 0.055f));
  c.FillShape([](float x, float y) { return std::fabs(SdBox(x, y, 256, 64, 254.5f, 62.5f)) - 0.6f; },
              Rgb(0.20f, 0.26f, 0.32f));
  // The legend column left of the bars, set off by a fine rule.
  c.FillShape([](float x, float y) { return SdBox(x, y, 118, 64, 0.5f, 56); }, Rgb(0.14f, 0.18f, 0.22f));

  // Bar tracks: the bars grow from their left end, so the tracks start exactly there.
  const float trackCentre = (kBarLeft + kBarMaxRight) / 2 + 1,
              trackHalf = (kBarMaxRight - kBarLeft) / 2 + 2.5f;
  for (const float cy : {kThrustY, kSpeedY}) {
    auto box = [=](float x, float y) {
      return SdBox(x, y, trackCentre, cy, trackHalf, kBarHalfHeight + 1.5f);
    };
    c.FillShape([&](float x, float y) { return box(x, y) + 0.5f; }, Rgb(0, 0, 0));
    c.FillShape([&](float x, float y) { return std::fabs(box(x, y)) - 0.5f; }, frame);
  }
  // One scale between the two tracks, shared by both bars: a mark every 25 pixels, longer every 100.
  for (int k = 0; k <= 15; ++k) {
    const float tx = kBarLeft + 25 * k;
    const float half = k % 4 == 0 ? 2.5f : 1.2f;
    c.FillShape([&](float x, float y) { return SdBox(x, y, tx, (kThrustY + kSpeedY) / 2, 0.5f, half); },
                tick);
  }
  // Thrust: a fan of blades in a ring, in the legend column beside its bar.
  {
    const float cx = 60, cy = kThrustY;
    c.FillShape([&](float x, float y) { return SdRing(x, y, cx, cy, 9.5f, 1.0f); }, icon);
    for (int k = 0; k < 5; ++k) {
      const float a = 2 * kPi * k / 5;
      c.FillShape(
          [&](float x, float y) {
            return SdSegment(x, y, cx, cy, cx + 7.5f * std::cos(a), cy + 7.5f * std::sin(a)) - 1.2f;
          },
          icon);
    }
  }
  // Speed: two chevrons pointing the way the bar grows.
  for (const float ox : {54.0f, 64.0f}) {
    const float cy = kSpeedY;
    c.FillShape(
        [&](float x, float y) {
          return std::min(SdSegment(x, y, ox - 4, cy - 7, ox + 4, cy),
                          SdSegment(x, y, ox + 4, cy, ox - 4, cy + 7)) -
                 1.3f;
        },
        icon);
  }
  // Leader lines from the icons to the tracks.
  for (const float cy : {kThrustY, kSpeedY})
    c.FillShape([&](float x, float y) { return SdBox(x, y, 96, cy, 14, 0.5f); }, Rgb(0.16f, 0.20f, 0.25f));
  // Bank, beside its dial: the aircraft seen from behind, wings tilted against a level line.
  {
    const float cx = 60, cy = kDialY;
    const float ca = std::cos(0.35f), sa = std::sin(0.35f);
    c.FillShape([&](float x, float y) { return SdBox(x, y, cx, cy, 24, 0.5f); }, frame);
    c.FillShape(
        [&](float x, float y) {
          return std::min(
              SdSegment(x, y, cx - 18 * ca, cy - 18 * sa, cx + 18 * ca, cy + 18 * sa) - 1.4f,
              std::min(SdCircle(x, y, cx, cy, 4.0f),
                       SdSegment(x, y, cx + 5 * sa, cy - 5 * ca, cx + 10 * sa, cy - 10 * ca) - 1.2f));
        },
        icon);
  }
  // Pitch, beside its dial: the aircraft seen from the side, nose raised.
  {
    const float cx = 352, cy = kDialY;
    const float ca = std::cos(-0.3f), sa = std::sin(-0.3f);
    auto along = [&](float t, float n, float* x, float* y) {
      *x = cx + t * ca - n * sa;
      *y = cy + t * sa + n * ca;
    };
    float ax, ay, bx, by, fx, fy, gx, gy;
    along(-16, 0, &ax, &ay);
    along(16, 0, &bx, &by);
    along(-14, 0, &fx, &fy);
    along(-12, -8, &gx, &gy);
    c.FillShape(
        [&](float x, float y) {
          return std::min(SdSegment(x, y, ax, ay, bx, by) - 2.0f, SdSegment(x, y, fx, fy, gx, gy) - 1.3f);
        },
        icon);
    c.FillShape([&](float x, float y) { return SdBox(x, y, cx, cy + 14, 20, 0.5f); }, tick);
  }

  // Dial bezels round the two cards, with fixed index marks the cards turn against.
  for (const float dx : {kLeftDialX, kRightDialX}) {
    const float dy = kDialY;
    c.FillShape([&](float x, float y) { return SdRing(x, y, dx, dy, kDialRadius + 1.6f, 1.8f); },
                Rgb(0.22f, 0.26f, 0.30f));
    for (int k = 0; k < 12; ++k) {
      const float a = kPi / 6 * k;
      const float sx = std::sin(a), sy = -std::cos(a);
      const float r0 = kDialRadius + 0.8f, r1 = kDialRadius + (k % 3 == 0 ? 3.2f : 2.4f);
      c.FillShape(
          [&](float x, float y) {
            return SdSegment(x, y, dx + sx * r0, dy + sy * r0, dx + sx * r1, dy + sy * r1) - 0.6f;
          },
          tick);
    }
    // The index at the top, a small triangle pointing at the card.
    const std::vector<float> tri = {dx,        dy - kDialRadius - 0.5f, dx - 3.5f, dy - kDialRadius - 4.5f,
                                    dx + 3.5f, dy - kDialRadius - 4.5f};
    c.FillShape([&](float x, float y) { return SdConvexPolygon(x, y, tri); }, index);
    // Level marks at nine and three o'clock.
    c.FillShape([&](float x, float y) { return SdBox(x, y, dx - kDialRadius - 4, dy, 3, 0.9f); }, index);
    c.FillShape([&](float x, float y) { return SdBox(x, y, dx + kDialRadius + 4, dy, 3, 0.9f); }, index);
  }
  // The panel is added onto the scene: it has no alpha of its own.
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 512; ++x) c.At(x, y).a = 1;
  return c;
}

Canvas DrawDialCard() {
  Canvas c(64, 64);
  const float cx = 32, cy = 32, r = 31;
  const Color skyTop = Rgb(0.16f, 0.42f, 0.82f), skyLow = Rgb(0.42f, 0.66f, 0.95f),
              groundHigh = Rgb(0.62f, 0.42f, 0.20f), groundLow = Rgb(0.40f, 0.25f, 0.10f),
              white = Rgb(1, 1, 1), dark = Rgb(0.05f, 0.06f, 0.08f);
  // Sky above the horizon, ground below, both shaded toward the rim.
  c.Fill([&](float x, float y) {
    const float t = (y - cy) / r;
    Color col = t < 0 ? Mix(skyLow, skyTop, Clamp01(-t)) : Mix(groundHigh, groundLow, Clamp01(t));
    const float rim = std::hypot(x - cx, y - cy) / r;
    col = Scale(col, 1 - 0.25f * rim * rim);
    col.a = Clamp01(0.5f - (std::hypot(x - cx, y - cy) - r));
    return col;
  });
  auto inside = [&](float x, float y, float d) { return std::max(d, SdCircle(x, y, cx, cy, r - 1)); };
  // Horizon line and a pitch ladder.
  c.FillShape([&](float x, float y) { return inside(x, y, SdBox(x, y, cx, cy, r, 0.9f)); }, white);
  for (const float off : {-16.0f, -8.0f, 8.0f, 16.0f}) {
    const float half = std::fabs(off) > 10 ? 9.0f : 5.5f;
    c.FillShape([&](float x, float y) { return SdBox(x, y, cx, cy + off, half, 0.55f); }, white);
  }
  // Bank scale on the sky side: ticks every 30 degrees, and a pointer triangle at the top.
  for (const float deg : {-60.0f, -30.0f, 30.0f, 60.0f}) {
    const float a = deg * kPi / 180;
    const float sx = std::sin(a), sy = -std::cos(a);
    c.FillShape(
        [&](float x, float y) {
          return SdSegment(x, y, cx + sx * (r - 6), cy + sy * (r - 6), cx + sx * (r - 1.5f),
                           cy + sy * (r - 1.5f)) -
                 0.7f;
        },
        white);
  }
  const std::vector<float> tri = {cx, cy - r + 1.5f, cx - 4, cy - r + 8, cx + 4, cy - r + 8};
  c.FillShape([&](float x, float y) { return SdConvexPolygon(x, y, tri); }, Rgb(1.0f, 0.82f, 0.25f));
  // A thin dark rim so the card reads against the bezel.
  c.FillShape([&](float x, float y) { return SdRing(x, y, cx, cy, r - 0.6f, 0.7f); }, dark);
  return c;
}

Canvas DrawArrow() {
  Canvas c(64, 64);
  // An arrowhead with a notched tail, tip at the top.
  const std::vector<float> left = {32, 4, 32, 42, 9, 56};
  const std::vector<float> right = {32, 4, 55, 56, 32, 42};
  auto shape = [&](float x, float y) {
    return std::min(SdConvexPolygon(x, y, left), SdConvexPolygon(x, y, right));
  };
  c.FillShape([&](float x, float y) { return shape(x, y) - 3.0f; }, Rgb(0.05f, 0.04f, 0.02f, 0.9f));
  c.FillShape(shape, Rgb(1.0f, 0.84f, 0.22f));
  // A lighter left half gives it a bevelled look.
  c.FillShape([&](float x, float y) { return SdConvexPolygon(x, y, left) + 1.0f; }, Rgb(1.0f, 0.93f, 0.55f));
  return c;
}

std::vector<uint8_t> DrawPointerRgb() {
  constexpr int kS = 32;
  // A classic pointer with its hot spot at the top-left pixel: black outline, white fill.
  const std::vector<float> head = {0.5f, 0.5f, 0.5f, 22.0f, 15.5f, 15.5f};
  const std::vector<float> tail = {6.0f, 15.0f, 10.0f, 13.0f, 15.0f, 24.0f, 11.0f, 26.0f};
  auto sd = [&](float x, float y) {
    return std::min(SdConvexPolygon(x, y, head), SdConvexPolygon(x, y, tail));
  };
  std::vector<uint8_t> rgb(kS * kS * 3);
  for (int y = 0; y < kS; ++y)
    for (int x = 0; x < kS; ++x) {
      const float d = sd(x + 0.5f, y + 0.5f);
      uint8_t r = 255, g = 0, b = 255;  // the colour key
      if (d < -1.2f) {
        r = g = b = 255;
      } else if (d < 0.9f) {
        r = g = b = 0;
      }
      uint8_t* p = &rgb[(y * kS + x) * 3];
      p[0] = r;
      p[1] = g;
      p[2] = b;
    }
  return rgb;
}

}  // namespace mkdata
