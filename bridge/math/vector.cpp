// Vector functions of two, three and four components.
#include <cmath>

#include "math/math.h"
#include "math/ops.h"

namespace quillon::math {
using namespace ops;

namespace {

// Curves shared by every vector width (and usable with any record that has + - and * float).
template <class V>
V bary_centric(const V& v1, const V& v2, const V& v3, float f, float g) {
  return v1 + (v2 - v1) * f + (v3 - v1) * g;
}

template <class V>
V catmull_rom(const V& v0, const V& v1, const V& v2, const V& v3, float s) {
  const float s2 = s * s, s3 = s2 * s;
  return (v1 * 2.0f + (v2 - v0) * s + (v0 * 2.0f - v1 * 5.0f + v2 * 4.0f - v3) * s2 +
          (v1 * 3.0f - v0 - v2 * 3.0f + v3) * s3) *
         0.5f;
}

template <class V>
V hermite(const V& v1, const V& t1, const V& v2, const V& t2, float s) {
  const float s2 = s * s, s3 = s2 * s;
  const float h1 = 2.0f * s3 - 3.0f * s2 + 1.0f;
  const float h2 = s3 - 2.0f * s2 + s;
  const float h3 = -2.0f * s3 + 3.0f * s2;
  const float h4 = s3 - s2;
  return v1 * h1 + t1 * h2 + v2 * h3 + t2 * h4;
}

}  // namespace

// ------------------------------------------------------------------ 2-vectors
void Vec2Add(D3DXVECTOR2* out, const D3DXVECTOR2* a, const D3DXVECTOR2* b) noexcept {
  out->x = a->x + b->x;
  out->y = a->y + b->y;
}
void Vec2Subtract(D3DXVECTOR2* out, const D3DXVECTOR2* a, const D3DXVECTOR2* b) noexcept {
  out->x = a->x - b->x;
  out->y = a->y - b->y;
}
void Vec2Scale(D3DXVECTOR2* out, const D3DXVECTOR2* v, float s) noexcept {
  out->x = v->x * s;
  out->y = v->y * s;
}
void Vec2Lerp(D3DXVECTOR2* out, const D3DXVECTOR2* a, const D3DXVECTOR2* b, float s) noexcept {
  out->x = a->x + s * (b->x - a->x);
  out->y = a->y + s * (b->y - a->y);
}
void Vec2Minimize(D3DXVECTOR2* out, const D3DXVECTOR2* a, const D3DXVECTOR2* b) noexcept {
  out->x = a->x < b->x ? a->x : b->x;
  out->y = a->y < b->y ? a->y : b->y;
}
void Vec2Maximize(D3DXVECTOR2* out, const D3DXVECTOR2* a, const D3DXVECTOR2* b) noexcept {
  out->x = a->x > b->x ? a->x : b->x;
  out->y = a->y > b->y ? a->y : b->y;
}
float Vec2Dot(const D3DXVECTOR2* a, const D3DXVECTOR2* b) noexcept { return a->x * b->x + a->y * b->y; }
float Vec2CCW(const D3DXVECTOR2* a, const D3DXVECTOR2* b) noexcept { return a->x * b->y - a->y * b->x; }
float Vec2LengthSq(const D3DXVECTOR2* v) noexcept { return v->x * v->x + v->y * v->y; }
float Vec2Length(const D3DXVECTOR2* v) noexcept {
  const float sum = v->x * v->x + v->y * v->y;
  return std::sqrt(sum);
}
D3DXVECTOR2* Vec2Normalize(D3DXVECTOR2* out, const D3DXVECTOR2* v) noexcept {
  const float length = Vec2Length(v);
  *out = length == 0.0f ? D3DXVECTOR2{0.0f, 0.0f} : D3DXVECTOR2{v->x / length, v->y / length};
  return out;
}
D3DXVECTOR2* Vec2BaryCentric(D3DXVECTOR2* out, const D3DXVECTOR2* v1, const D3DXVECTOR2* v2,
                             const D3DXVECTOR2* v3, float f, float g) noexcept {
  *out = bary_centric(*v1, *v2, *v3, f, g);
  return out;
}
D3DXVECTOR2* Vec2CatmullRom(D3DXVECTOR2* out, const D3DXVECTOR2* v0, const D3DXVECTOR2* v1,
                            const D3DXVECTOR2* v2, const D3DXVECTOR2* v3, float s) noexcept {
  *out = catmull_rom(*v0, *v1, *v2, *v3, s);
  return out;
}
D3DXVECTOR2* Vec2Hermite(D3DXVECTOR2* out, const D3DXVECTOR2* v1, const D3DXVECTOR2* t1,
                         const D3DXVECTOR2* v2, const D3DXVECTOR2* t2, float s) noexcept {
  *out = hermite(*v1, *t1, *v2, *t2, s);
  return out;
}
D3DXVECTOR4* Vec2Transform(D3DXVECTOR4* out, const D3DXVECTOR2* v, const D3DXMATRIX* m) noexcept {
  *out = transform(v->x, v->y, 0.0f, 1.0f, *m);
  return out;
}
D3DXVECTOR2* Vec2TransformCoord(D3DXVECTOR2* out, const D3DXVECTOR2* v, const D3DXMATRIX* m) noexcept {
  const D3DXVECTOR4 r = transform(v->x, v->y, 0.0f, 1.0f, *m);
  *out = {r.x / r.w, r.y / r.w};
  return out;
}
D3DXVECTOR2* Vec2TransformNormal(D3DXVECTOR2* out, const D3DXVECTOR2* v, const D3DXMATRIX* m) noexcept {
  const D3DXVECTOR2 r{v->x * m->m[0][0] + v->y * m->m[1][0], v->x * m->m[0][1] + v->y * m->m[1][1]};
  *out = r;
  return out;
}

// ------------------------------------------------------------------ 3-vectors
void Vec3Add(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) noexcept {
  out->x = a->x + b->x;
  out->y = a->y + b->y;
  out->z = a->z + b->z;
}
void Vec3Subtract(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) noexcept {
  out->x = a->x - b->x;
  out->y = a->y - b->y;
  out->z = a->z - b->z;
}
void Vec3Scale(D3DXVECTOR3* out, const D3DXVECTOR3* v, float s) noexcept {
  out->x = v->x * s;
  out->y = v->y * s;
  out->z = v->z * s;
}
void Vec3Lerp(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b, float s) noexcept {
  out->x = a->x + s * (b->x - a->x);
  out->y = a->y + s * (b->y - a->y);
  out->z = a->z + s * (b->z - a->z);
}
void Vec3Minimize(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) noexcept {
  out->x = a->x < b->x ? a->x : b->x;
  out->y = a->y < b->y ? a->y : b->y;
  out->z = a->z < b->z ? a->z : b->z;
}
void Vec3Maximize(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) noexcept {
  out->x = a->x > b->x ? a->x : b->x;
  out->y = a->y > b->y ? a->y : b->y;
  out->z = a->z > b->z ? a->z : b->z;
}
void Vec3Cross(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) noexcept {
  const float x = a->y * b->z - a->z * b->y;
  const float y = a->z * b->x - a->x * b->z;
  const float z = a->x * b->y - a->y * b->x;
  out->x = x;
  out->y = y;
  out->z = z;
}
float Vec3Dot(const D3DXVECTOR3* a, const D3DXVECTOR3* b) noexcept {
  return a->x * b->x + a->y * b->y + a->z * b->z;
}
float Vec3LengthSq(const D3DXVECTOR3* v) noexcept { return v->x * v->x + v->y * v->y + v->z * v->z; }
float Vec3Length(const D3DXVECTOR3* v) noexcept {
  const float sum = v->x * v->x + v->y * v->y + v->z * v->z;
  return std::sqrt(sum);
}
D3DXVECTOR3* Vec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v) noexcept {
  const float length = Vec3Length(v);
  if (length == 0.0f) {
    *out = {0.0f, 0.0f, 0.0f};
  } else {
    *out = {v->x / length, v->y / length, v->z / length};
  }
  return out;
}
D3DXVECTOR3* Vec3BaryCentric(D3DXVECTOR3* out, const D3DXVECTOR3* v1, const D3DXVECTOR3* v2,
                             const D3DXVECTOR3* v3, float f, float g) noexcept {
  *out = bary_centric(*v1, *v2, *v3, f, g);
  return out;
}
D3DXVECTOR3* Vec3CatmullRom(D3DXVECTOR3* out, const D3DXVECTOR3* v0, const D3DXVECTOR3* v1,
                            const D3DXVECTOR3* v2, const D3DXVECTOR3* v3, float s) noexcept {
  *out = catmull_rom(*v0, *v1, *v2, *v3, s);
  return out;
}
D3DXVECTOR3* Vec3Hermite(D3DXVECTOR3* out, const D3DXVECTOR3* v1, const D3DXVECTOR3* t1,
                         const D3DXVECTOR3* v2, const D3DXVECTOR3* t2, float s) noexcept {
  *out = hermite(*v1, *t1, *v2, *t2, s);
  return out;
}
D3DXVECTOR4* Vec3Transform(D3DXVECTOR4* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) noexcept {
  *out = transform(v->x, v->y, v->z, 1.0f, *m);
  return out;
}
D3DXVECTOR3* Vec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) noexcept {
  const D3DXVECTOR4 r = transform(v->x, v->y, v->z, 1.0f, *m);
  *out = {r.x / r.w, r.y / r.w, r.z / r.w};
  return out;
}
D3DXVECTOR3* Vec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) noexcept {
  const D3DXVECTOR4 r = transform(v->x, v->y, v->z, 0.0f, *m);
  *out = {r.x, r.y, r.z};
  return out;
}

namespace {
// world × view × projection, each factor optional.
D3DXMATRIX world_view_projection(const D3DXMATRIX* proj, const D3DXMATRIX* view, const D3DXMATRIX* world) {
  D3DXMATRIX m = world ? *world : identity();
  if (view) m = multiply(m, *view);
  if (proj) m = multiply(m, *proj);
  return m;
}
}  // namespace

D3DXVECTOR3* Vec3Project(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DVIEWPORT9* viewport,
                         const D3DXMATRIX* proj, const D3DXMATRIX* view, const D3DXMATRIX* world) noexcept {
  const D3DXMATRIX m = world_view_projection(proj, view, world);
  const D3DXVECTOR4 c = transform(v->x, v->y, v->z, 1.0f, m);
  D3DXVECTOR3 r{c.x / c.w, c.y / c.w, c.z / c.w};
  if (viewport) {
    // Clip x and y run from -1 to 1 with y up; window y grows downwards.
    r.x = static_cast<float>(viewport->X) + (1.0f + r.x) * static_cast<float>(viewport->Width) * 0.5f;
    r.y = static_cast<float>(viewport->Y) + (1.0f - r.y) * static_cast<float>(viewport->Height) * 0.5f;
    r.z = viewport->MinZ + r.z * (viewport->MaxZ - viewport->MinZ);
  }
  *out = r;
  return out;
}

D3DXVECTOR3* Vec3Unproject(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DVIEWPORT9* viewport,
                           const D3DXMATRIX* proj, const D3DXMATRIX* view, const D3DXMATRIX* world) noexcept {
  D3DXMATRIX inverse;
  float det;
  if (!invert(world_view_projection(proj, view, world), inverse, det)) return nullptr;
  D3DXVECTOR3 p = *v;
  if (viewport) {
    p.x = 2.0f * (p.x - static_cast<float>(viewport->X)) / static_cast<float>(viewport->Width) - 1.0f;
    p.y = 1.0f - 2.0f * (p.y - static_cast<float>(viewport->Y)) / static_cast<float>(viewport->Height);
    p.z = (p.z - viewport->MinZ) / (viewport->MaxZ - viewport->MinZ);
  }
  const D3DXVECTOR4 c = transform(p.x, p.y, p.z, 1.0f, inverse);
  *out = {c.x / c.w, c.y / c.w, c.z / c.w};
  return out;
}

// ------------------------------------------------------------------ 4-vectors
void Vec4Add(D3DXVECTOR4* out, const D3DXVECTOR4* a, const D3DXVECTOR4* b) noexcept {
  out->x = a->x + b->x;
  out->y = a->y + b->y;
  out->z = a->z + b->z;
  out->w = a->w + b->w;
}
void Vec4Subtract(D3DXVECTOR4* out, const D3DXVECTOR4* a, const D3DXVECTOR4* b) noexcept {
  out->x = a->x - b->x;
  out->y = a->y - b->y;
  out->z = a->z - b->z;
  out->w = a->w - b->w;
}
void Vec4Scale(D3DXVECTOR4* out, const D3DXVECTOR4* v, float s) noexcept {
  out->x = v->x * s;
  out->y = v->y * s;
  out->z = v->z * s;
  out->w = v->w * s;
}
void Vec4Lerp(D3DXVECTOR4* out, const D3DXVECTOR4* a, const D3DXVECTOR4* b, float s) noexcept {
  out->x = a->x + s * (b->x - a->x);
  out->y = a->y + s * (b->y - a->y);
  out->z = a->z + s * (b->z - a->z);
  out->w = a->w + s * (b->w - a->w);
}
void Vec4Minimize(D3DXVECTOR4* out, const D3DXVECTOR4* a, const D3DXVECTOR4* b) noexcept {
  out->x = a->x < b->x ? a->x : b->x;
  out->y = a->y < b->y ? a->y : b->y;
  out->z = a->z < b->z ? a->z : b->z;
  out->w = a->w < b->w ? a->w : b->w;
}
void Vec4Maximize(D3DXVECTOR4* out, const D3DXVECTOR4* a, const D3DXVECTOR4* b) noexcept {
  out->x = a->x > b->x ? a->x : b->x;
  out->y = a->y > b->y ? a->y : b->y;
  out->z = a->z > b->z ? a->z : b->z;
  out->w = a->w > b->w ? a->w : b->w;
}
float Vec4Dot(const D3DXVECTOR4* a, const D3DXVECTOR4* b) noexcept {
  return a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
}
float Vec4LengthSq(const D3DXVECTOR4* v) noexcept {
  return v->x * v->x + v->y * v->y + v->z * v->z + v->w * v->w;
}
float Vec4Length(const D3DXVECTOR4* v) noexcept {
  const float sum = v->x * v->x + v->y * v->y + v->z * v->z + v->w * v->w;
  return std::sqrt(sum);
}
D3DXVECTOR4* Vec4Normalize(D3DXVECTOR4* out, const D3DXVECTOR4* v) noexcept {
  const float length = Vec4Length(v);
  if (length == 0.0f) {
    *out = {0.0f, 0.0f, 0.0f, 0.0f};
  } else {
    *out = {v->x / length, v->y / length, v->z / length, v->w / length};
  }
  return out;
}
D3DXVECTOR4* Vec4Cross(D3DXVECTOR4* out, const D3DXVECTOR4* v1, const D3DXVECTOR4* v2,
                       const D3DXVECTOR4* v3) noexcept {
  // The vector orthogonal to all three: the cofactors of the first row of the determinant whose
  // rows are the unit vectors, v1, v2 and v3. The 2x2 minors of v2 and v3 are shared.
  const float xy = v2->x * v3->y - v2->y * v3->x;
  const float xz = v2->x * v3->z - v2->z * v3->x;
  const float xw = v2->x * v3->w - v2->w * v3->x;
  const float yz = v2->y * v3->z - v2->z * v3->y;
  const float yw = v2->y * v3->w - v2->w * v3->y;
  const float zw = v2->z * v3->w - v2->w * v3->z;
  const D3DXVECTOR4 r{v1->y * zw - v1->z * yw + v1->w * yz, -(v1->x * zw - v1->z * xw + v1->w * xz),
                      v1->x * yw - v1->y * xw + v1->w * xy, -(v1->x * yz - v1->y * xz + v1->z * xy)};
  *out = r;
  return out;
}
D3DXVECTOR4* Vec4BaryCentric(D3DXVECTOR4* out, const D3DXVECTOR4* v1, const D3DXVECTOR4* v2,
                             const D3DXVECTOR4* v3, float f, float g) noexcept {
  *out = bary_centric(*v1, *v2, *v3, f, g);
  return out;
}
D3DXVECTOR4* Vec4CatmullRom(D3DXVECTOR4* out, const D3DXVECTOR4* v0, const D3DXVECTOR4* v1,
                            const D3DXVECTOR4* v2, const D3DXVECTOR4* v3, float s) noexcept {
  *out = catmull_rom(*v0, *v1, *v2, *v3, s);
  return out;
}
D3DXVECTOR4* Vec4Hermite(D3DXVECTOR4* out, const D3DXVECTOR4* v1, const D3DXVECTOR4* t1,
                         const D3DXVECTOR4* v2, const D3DXVECTOR4* t2, float s) noexcept {
  *out = hermite(*v1, *t1, *v2, *t2, s);
  return out;
}
D3DXVECTOR4* Vec4Transform(D3DXVECTOR4* out, const D3DXVECTOR4* v, const D3DXMATRIX* m) noexcept {
  *out = transform(v->x, v->y, v->z, v->w, *m);
  return out;
}

}  // namespace quillon::math
