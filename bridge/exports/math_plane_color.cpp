// The plane, colour and packed-colour exports: each hands its arguments to the function of the same name.
#include "math/math.h"
#include "quillon.h"

namespace qm = quillon::math;

QUILLON_API float PlaneDot(const D3DXPLANE* p, const D3DXVECTOR4* v) noexcept { return qm::PlaneDot(p, v); }
QUILLON_API float PlaneDotCoord(const D3DXPLANE* p, const D3DXVECTOR3* v) noexcept {
  return qm::PlaneDotCoord(p, v);
}
QUILLON_API float PlaneDotNormal(const D3DXPLANE* p, const D3DXVECTOR3* v) noexcept {
  return qm::PlaneDotNormal(p, v);
}
QUILLON_API D3DXPLANE* PlaneFromPointNormal(D3DXPLANE* out, const D3DXVECTOR3* point, const D3DXVECTOR3* normal) noexcept {
  return qm::PlaneFromPointNormal(out, point, normal);
}
QUILLON_API D3DXPLANE* PlaneFromPoints(D3DXPLANE* out, const D3DXVECTOR3* v1, const D3DXVECTOR3* v2, const D3DXVECTOR3* v3) noexcept {
  return qm::PlaneFromPoints(out, v1, v2, v3);
}
QUILLON_API D3DXVECTOR3* PlaneIntersectLine(D3DXVECTOR3* out, const D3DXPLANE* p, const D3DXVECTOR3* v1, const D3DXVECTOR3* v2) noexcept {
  return qm::PlaneIntersectLine(out, p, v1, v2);
}
QUILLON_API D3DXPLANE* PlaneNormalize(D3DXPLANE* out, const D3DXPLANE* p) noexcept {
  return qm::PlaneNormalize(out, p);
}
QUILLON_API D3DXPLANE* PlaneTransform(D3DXPLANE* out, const D3DXPLANE* p, const D3DXMATRIX* m) noexcept {
  return qm::PlaneTransform(out, p, m);
}
QUILLON_API void ColorAdd(D3DXCOLOR* out, const D3DXCOLOR* a, const D3DXCOLOR* b) noexcept {
  qm::ColorAdd(out, a, b);
}
QUILLON_API D3DXCOLOR* ColorAdjustContrast(D3DXCOLOR* out, const D3DXCOLOR* c, float s) noexcept {
  return qm::ColorAdjustContrast(out, c, s);
}
QUILLON_API D3DXCOLOR* ColorAdjustSaturation(D3DXCOLOR* out, const D3DXCOLOR* c, float s) noexcept {
  return qm::ColorAdjustSaturation(out, c, s);
}
QUILLON_API void ColorLerp(D3DXCOLOR* out, const D3DXCOLOR* a, const D3DXCOLOR* b, float s) noexcept {
  qm::ColorLerp(out, a, b, s);
}
QUILLON_API void ColorModulate(D3DXCOLOR* out, const D3DXCOLOR* a, const D3DXCOLOR* b) noexcept {
  qm::ColorModulate(out, a, b);
}
QUILLON_API void ColorNegative(D3DXCOLOR* out, const D3DXCOLOR* c) noexcept { qm::ColorNegative(out, c); }
QUILLON_API void ColorScale(D3DXCOLOR* out, const D3DXCOLOR* c, float s) noexcept {
  qm::ColorScale(out, c, s);
}
QUILLON_API void ColorSubtract(D3DXCOLOR* out, const D3DXCOLOR* a, const D3DXCOLOR* b) noexcept {
  qm::ColorSubtract(out, a, b);
}
QUILLON_API std::uint32_t ARGB_(std::int32_t alpha, std::int32_t red, std::int32_t green, std::int32_t blue) noexcept {
  return qm::ARGB_(alpha, red, green, blue);
}
QUILLON_API D3DCOLORVALUE* D3DColorValue_(D3DCOLORVALUE* out, std::uint32_t color) noexcept {
  return qm::D3DColorValue_(out, color);
}
