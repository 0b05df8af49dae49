// The vector exports: each hands its arguments to the function of the same name.
#include "math/math.h"
#include "quillon.h"

namespace qm = quillon::math;

QUILLON_API void Vec2Add(D3DXVECTOR2* out, const D3DXVECTOR2* a, const D3DXVECTOR2* b) noexcept {
  qm::Vec2Add(out, a, b);
}
QUILLON_API D3DXVECTOR2* Vec2BaryCentric(D3DXVECTOR2* out, const D3DXVECTOR2* v1, const D3DXVECTOR2* v2, const D3DXVECTOR2* v3, float f, float g) noexcept {
  return qm::Vec2BaryCentric(out, v1, v2, v3, f, g);
}
QUILLON_API float Vec2CCW(const D3DXVECTOR2* a, const D3DXVECTOR2* b) noexcept { return qm::Vec2CCW(a, b); }
QUILLON_API D3DXVECTOR2* Vec2CatmullRom(D3DXVECTOR2* out, const D3DXVECTOR2* v0, const D3DXVECTOR2* v1, const D3DXVECTOR2* v2, const D3DXVECTOR2* v3, float s) noexcept {
  return qm::Vec2CatmullRom(out, v0, v1, v2, v3, s);
}
QUILLON_API float Vec2Dot(const D3DXVECTOR2* a, const D3DXVECTOR2* b) noexcept { return qm::Vec2Dot(a, b); }
QUILLON_API D3DXVECTOR2* Vec2Hermite(D3DXVECTOR2* out, const D3DXVECTOR2* v1, const D3DXVECTOR2* t1, const D3DXVECTOR2* v2, const D3DXVECTOR2* t2, float s) noexcept {
  return qm::Vec2Hermite(out, v1, t1, v2, t2, s);
}
QUILLON_API float Vec2Length(const D3DXVECTOR2* v) noexcept { return qm::Vec2Length(v); }
QUILLON_API float Vec2LengthSq(const D3DXVECTOR2* v) noexcept { return qm::Vec2LengthSq(v); }
QUILLON_API void Vec2Lerp(D3DXVECTOR2* out, const D3DXVECTOR2* a, const D3DXVECTOR2* b, float s) noexcept {
  qm::Vec2Lerp(out, a, b, s);
}
QUILLON_API void Vec2Maximize(D3DXVECTOR2* out, const D3DXVECTOR2* a, const D3DXVECTOR2* b) noexcept {
  qm::Vec2Maximize(out, a, b);
}
QUILLON_API void Vec2Minimize(D3DXVECTOR2* out, const D3DXVECTOR2* a, const D3DXVECTOR2* b) noexcept {
  qm::Vec2Minimize(out, a, b);
}
QUILLON_API D3DXVECTOR2* Vec2Normalize(D3DXVECTOR2* out, const D3DXVECTOR2* v) noexcept {
  return qm::Vec2Normalize(out, v);
}
QUILLON_API void Vec2Scale(D3DXVECTOR2* out, const D3DXVECTOR2* v, float s) noexcept {
  qm::Vec2Scale(out, v, s);
}
QUILLON_API void Vec2Subtract(D3DXVECTOR2* out, const D3DXVECTOR2* a, const D3DXVECTOR2* b) noexcept {
  qm::Vec2Subtract(out, a, b);
}
QUILLON_API D3DXVECTOR4* Vec2Transform(D3DXVECTOR4* out, const D3DXVECTOR2* v, const D3DXMATRIX* m) noexcept {
  return qm::Vec2Transform(out, v, m);
}
QUILLON_API D3DXVECTOR2* Vec2TransformCoord(D3DXVECTOR2* out, const D3DXVECTOR2* v, const D3DXMATRIX* m) noexcept {
  return qm::Vec2TransformCoord(out, v, m);
}
QUILLON_API D3DXVECTOR2* Vec2TransformNormal(D3DXVECTOR2* out, const D3DXVECTOR2* v, const D3DXMATRIX* m) noexcept {
  return qm::Vec2TransformNormal(out, v, m);
}
QUILLON_API void Vec3Add(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) noexcept {
  qm::Vec3Add(out, a, b);
}
QUILLON_API D3DXVECTOR3* Vec3BaryCentric(D3DXVECTOR3* out, const D3DXVECTOR3* v1, const D3DXVECTOR3* v2, const D3DXVECTOR3* v3, float f, float g) noexcept {
  return qm::Vec3BaryCentric(out, v1, v2, v3, f, g);
}
QUILLON_API D3DXVECTOR3* Vec3CatmullRom(D3DXVECTOR3* out, const D3DXVECTOR3* v0, const D3DXVECTOR3* v1, const D3DXVECTOR3* v2, const D3DXVECTOR3* v3, float s) noexcept {
  return qm::Vec3CatmullRom(out, v0, v1, v2, v3, s);
}
QUILLON_API void Vec3Cross(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) noexcept {
  qm::Vec3Cross(out, a, b);
}
QUILLON_API float Vec3Dot(const D3DXVECTOR3* a, const D3DXVECTOR3* b) noexcept { return qm::Vec3Dot(a, b); }
QUILLON_API D3DXVECTOR3* Vec3Hermite(D3DXVECTOR3* out, const D3DXVECTOR3* v1, const D3DXVECTOR3* t1, const D3DXVECTOR3* v2, const D3DXVECTOR3* t2, float s) noexcept {
  return qm::Vec3Hermite(out, v1, t1, v2, t2, s);
}
QUILLON_API float Vec3Length(const D3DXVECTOR3* v) noexcept { return qm::Vec3Length(v); }
QUILLON_API float Vec3LengthSq(const D3DXVECTOR3* v) noexcept { return qm::Vec3LengthSq(v); }
QUILLON_API void Vec3Lerp(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b, float s) noexcept {
  qm::Vec3Lerp(out, a, b, s);
}
QUILLON_API void Vec3Maximize(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) noexcept {
  qm::Vec3Maximize(out, a, b);
}
QUILLON_API void Vec3Minimize(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) noexcept {
  qm::Vec3Minimize(out, a, b);
}
QUILLON_API D3DXVECTOR3* Vec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v) noexcept {
  return qm::Vec3Normalize(out, v);
}
QUILLON_API D3DXVECTOR3* Vec3Project(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DVIEWPORT9* viewport, const D3DXMATRIX* proj, const D3DXMATRIX* view, const D3DXMATRIX* world) noexcept {
  return qm::Vec3Project(out, v, viewport, proj, view, world);
}
QUILLON_API void Vec3Scale(D3DXVECTOR3* out, const D3DXVECTOR3* v, float s) noexcept {
  qm::Vec3Scale(out, v, s);
}
QUILLON_API void Vec3Subtract(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) noexcept {
  qm::Vec3Subtract(out, a, b);
}
QUILLON_API D3DXVECTOR4* Vec3Transform(D3DXVECTOR4* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) noexcept {
  return qm::Vec3Transform(out, v, m);
}
QUILLON_API D3DXVECTOR3* Vec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) noexcept {
  return qm::Vec3TransformCoord(out, v, m);
}
QUILLON_API D3DXVECTOR3* Vec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) noexcept {
  return qm::Vec3TransformNormal(out, v, m);
}
QUILLON_API D3DXVECTOR3* Vec3Unproject(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DVIEWPORT9* viewport, const D3DXMATRIX* proj, const D3DXMATRIX* view, const D3DXMATRIX* world) noexcept {
  return qm::Vec3Unproject(out, v, viewport, proj, view, world);
}
QUILLON_API void Vec4Add(D3DXVECTOR4* out, const D3DXVECTOR4* a, const D3DXVECTOR4* b) noexcept {
  qm::Vec4Add(out, a, b);
}
QUILLON_API D3DXVECTOR4* Vec4BaryCentric(D3DXVECTOR4* out, const D3DXVECTOR4* v1, const D3DXVECTOR4* v2, const D3DXVECTOR4* v3, float f, float g) noexcept {
  return qm::Vec4BaryCentric(out, v1, v2, v3, f, g);
}
QUILLON_API D3DXVECTOR4* Vec4CatmullRom(D3DXVECTOR4* out, const D3DXVECTOR4* v0, const D3DXVECTOR4* v1, const D3DXVECTOR4* v2, const D3DXVECTOR4* v3, float s) noexcept {
  return qm::Vec4CatmullRom(out, v0, v1, v2, v3, s);
}
QUILLON_API D3DXVECTOR4* Vec4Cross(D3DXVECTOR4* out, const D3DXVECTOR4* v1, const D3DXVECTOR4* v2, const D3DXVECTOR4* v3) noexcept {
  return qm::Vec4Cross(out, v1, v2, v3);
}
QUILLON_API float Vec4Dot(const D3DXVECTOR4* a, const D3DXVECTOR4* b) noexcept { return qm::Vec4Dot(a, b); }
QUILLON_API D3DXVECTOR4* Vec4Hermite(D3DXVECTOR4* out, const D3DXVECTOR4* v1, const D3DXVECTOR4* t1, const D3DXVECTOR4* v2, const D3DXVECTOR4* t2, float s) noexcept {
  return qm::Vec4Hermite(out, v1, t1, v2, t2, s);
}
QUILLON_API float Vec4Length(const D3DXVECTOR4* v) noexcept { return qm::Vec4Length(v); }
QUILLON_API float Vec4LengthSq(const D3DXVECTOR4* v) noexcept { return qm::Vec4LengthSq(v); }
QUILLON_API void Vec4Lerp(D3DXVECTOR4* out, const D3DXVECTOR4* a, const D3DXVECTOR4* b, float s) noexcept {
  qm::Vec4Lerp(out, a, b, s);
}
QUILLON_API void Vec4Maximize(D3DXVECTOR4* out, const D3DXVECTOR4* a, const D3DXVECTOR4* b) noexcept {
  qm::Vec4Maximize(out, a, b);
}
QUILLON_API void Vec4Minimize(D3DXVECTOR4* out, const D3DXVECTOR4* a, const D3DXVECTOR4* b) noexcept {
  qm::Vec4Minimize(out, a, b);
}
QUILLON_API D3DXVECTOR4* Vec4Normalize(D3DXVECTOR4* out, const D3DXVECTOR4* v) noexcept {
  return qm::Vec4Normalize(out, v);
}
QUILLON_API void Vec4Scale(D3DXVECTOR4* out, const D3DXVECTOR4* v, float s) noexcept {
  qm::Vec4Scale(out, v, s);
}
QUILLON_API void Vec4Subtract(D3DXVECTOR4* out, const D3DXVECTOR4* a, const D3DXVECTOR4* b) noexcept {
  qm::Vec4Subtract(out, a, b);
}
QUILLON_API D3DXVECTOR4* Vec4Transform(D3DXVECTOR4* out, const D3DXVECTOR4* v, const D3DXMATRIX* m) noexcept {
  return qm::Vec4Transform(out, v, m);
}
