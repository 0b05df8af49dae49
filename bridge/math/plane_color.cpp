// Plane and colour functions, and the two packed-colour conversions.
#include <cmath>

#include "math/math.h"
#include "math/ops.h"

namespace quillon::math {
using namespace ops;

// ------------------------------------------------------------------ planes
float PlaneDot(const D3DXPLANE* p, const D3DXVECTOR4* v) noexcept {
  return p->a * v->x + p->b * v->y + p->c * v->z + p->d * v->w;
}

float PlaneDotCoord(const D3DXPLANE* p, const D3DXVECTOR3* v) noexcept {
  return p->a * v->x + p->b * v->y + p->c * v->z + p->d;
}

float PlaneDotNormal(const D3DXPLANE* p, const D3DXVECTOR3* v) noexcept {
  return p->a * v->x + p->b * v->y + p->c * v->z;
}

D3DXPLANE* PlaneFromPointNormal(D3DXPLANE* out, const D3DXVECTOR3* point,
                                const D3DXVECTOR3* normal) noexcept {
  const D3DXVECTOR3 n = *normal;
  *out = {n.x, n.y, n.z, -dot(*point, n)};
  return out;
}

D3DXPLANE* PlaneFromPoints(D3DXPLANE* out, const D3DXVECTOR3* v1, const D3DXVECTOR3* v2,
                           const D3DXVECTOR3* v3) noexcept {
  // Normal by the left-hand rule from v1 → v2 → v3; three points on one line give a zero normal.
  const D3DXVECTOR3 n = normalized(cross(*v2 - *v1, *v3 - *v1));
  *out = {n.x, n.y, n.z, -dot(n, *v1)};
  return out;
}

D3DXVECTOR3* PlaneIntersectLine(D3DXVECTOR3* out, const D3DXPLANE* p, const D3DXVECTOR3* v1,
                                const D3DXVECTOR3* v2) noexcept {
  // The point of the whole line through v1 and v2 (not only the segment) that lies in the plane.
  const D3DXVECTOR3 n{p->a, p->b, p->c};
  const D3DXVECTOR3 direction = *v2 - *v1;
  const float along = dot(n, direction);
  if (along == 0.0f) return nullptr;
  const float t = (dot(n, *v1) + p->d) / along;
  *out = *v1 - direction * t;
  return out;
}

D3DXPLANE* PlaneNormalize(D3DXPLANE* out, const D3DXPLANE* p) noexcept {
  const float length = std::sqrt(p->a * p->a + p->b * p->b + p->c * p->c);
  if (length == 0.0f) {
    *out = {0.0f, 0.0f, 0.0f, 0.0f};
  } else {
    *out = {p->a / length, p->b / length, p->c / length, p->d / length};
  }
  return out;
}

D3DXPLANE* PlaneTransform(D3DXPLANE* out, const D3DXPLANE* p, const D3DXMATRIX* m) noexcept {
  // The plane as a row vector times m; to move a plane with the points, m is the inverse
  // transpose of the points' matrix.
  const D3DXVECTOR4 r = transform(p->a, p->b, p->c, p->d, *m);
  *out = {r.x, r.y, r.z, r.w};
  return out;
}

// ------------------------------------------------------------------ colours
void ColorAdd(D3DXCOLOR* out, const D3DXCOLOR* a, const D3DXCOLOR* b) noexcept {
  out->r = a->r + b->r;
  out->g = a->g + b->g;
  out->b = a->b + b->b;
  out->a = a->a + b->a;
}

void ColorSubtract(D3DXCOLOR* out, const D3DXCOLOR* a, const D3DXCOLOR* b) noexcept {
  out->r = a->r - b->r;
  out->g = a->g - b->g;
  out->b = a->b - b->b;
  out->a = a->a - b->a;
}

void ColorScale(D3DXCOLOR* out, const D3DXCOLOR* c, float s) noexcept {
  out->r = c->r * s;
  out->g = c->g * s;
  out->b = c->b * s;
  out->a = c->a * s;
}

void ColorLerp(D3DXCOLOR* out, const D3DXCOLOR* a, const D3DXCOLOR* b, float s) noexcept {
  out->r = a->r + s * (b->r - a->r);
  out->g = a->g + s * (b->g - a->g);
  out->b = a->b + s * (b->b - a->b);
  out->a = a->a + s * (b->a - a->a);
}

void ColorModulate(D3DXCOLOR* out, const D3DXCOLOR* a, const D3DXCOLOR* b) noexcept {
  out->r = a->r * b->r;
  out->g = a->g * b->g;
  out->b = a->b * b->b;
  out->a = a->a * b->a;
}

void ColorNegative(D3DXCOLOR* out, const D3DXCOLOR* c) noexcept {
  out->r = 1.0f - c->r;
  out->g = 1.0f - c->g;
  out->b = 1.0f - c->b;
  out->a = c->a;
}

D3DXCOLOR* ColorAdjustContrast(D3DXCOLOR* out, const D3DXCOLOR* c, float s) noexcept {
  // Moves each channel away from (or towards) mid grey; alpha is kept.
  const D3DXCOLOR in = *c;
  *out = {0.5f + s * (in.r - 0.5f), 0.5f + s * (in.g - 0.5f), 0.5f + s * (in.b - 0.5f), in.a};
  return out;
}

D3DXCOLOR* ColorAdjustSaturation(D3DXCOLOR* out, const D3DXCOLOR* c, float s) noexcept {
  // Moves each channel away from (or towards) the colour's own luminance; alpha is kept.
  const D3DXCOLOR in = *c;
  const float grey = in.r * 0.2125f + in.g * 0.7154f + in.b * 0.0721f;
  *out = {grey + s * (in.r - grey), grey + s * (in.g - grey), grey + s * (in.b - grey), in.a};
  return out;
}

std::uint32_t ARGB_(std::int32_t alpha, std::int32_t red, std::int32_t green, std::int32_t blue) noexcept {
  const auto low = [](std::int32_t v) { return static_cast<std::uint32_t>(v) & 0xFFu; };
  return (low(alpha) << 24) | (low(red) << 16) | (low(green) << 8) | low(blue);
}

D3DCOLORVALUE* D3DColorValue_(D3DCOLORVALUE* out, std::uint32_t color) noexcept {
  out->r = static_cast<float>((color >> 16) & 0xFFu);
  out->g = static_cast<float>((color >> 8) & 0xFFu);
  out->b = static_cast<float>(color & 0xFFu);
  out->a = static_cast<float>(color >> 24);
  return out;
}

}  // namespace quillon::math
