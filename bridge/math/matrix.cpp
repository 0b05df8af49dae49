// Matrix functions. Matrices are row-major and used with row vectors: translation in the fourth
// row, and A × B applies A first.
#include <cmath>

#include "math/math.h"
#include "math/ops.h"

namespace quillon::math {
using namespace ops;

bool ops::invert(const D3DXMATRIX& a, D3DXMATRIX& inv, float& det) {
  const auto& m = a.m;
  // 2x2 determinants of the upper two rows (s) and of the lower two rows (c).
  const float s0 = m[0][0] * m[1][1] - m[1][0] * m[0][1];
  const float s1 = m[0][0] * m[1][2] - m[1][0] * m[0][2];
  const float s2 = m[0][0] * m[1][3] - m[1][0] * m[0][3];
  const float s3 = m[0][1] * m[1][2] - m[1][1] * m[0][2];
  const float s4 = m[0][1] * m[1][3] - m[1][1] * m[0][3];
  const float s5 = m[0][2] * m[1][3] - m[1][2] * m[0][3];
  const float c5 = m[2][2] * m[3][3] - m[3][2] * m[2][3];
  const float c4 = m[2][1] * m[3][3] - m[3][1] * m[2][3];
  const float c3 = m[2][1] * m[3][2] - m[3][1] * m[2][2];
  const float c2 = m[2][0] * m[3][3] - m[3][0] * m[2][3];
  const float c1 = m[2][0] * m[3][2] - m[3][0] * m[2][2];
  const float c0 = m[2][0] * m[3][1] - m[3][0] * m[2][1];
  det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
  if (det == 0.0f) return false;
  const float k = 1.0f / det;
  auto& r = inv.m;
  r[0][0] = (m[1][1] * c5 - m[1][2] * c4 + m[1][3] * c3) * k;
  r[0][1] = (-m[0][1] * c5 + m[0][2] * c4 - m[0][3] * c3) * k;
  r[0][2] = (m[3][1] * s5 - m[3][2] * s4 + m[3][3] * s3) * k;
  r[0][3] = (-m[2][1] * s5 + m[2][2] * s4 - m[2][3] * s3) * k;
  r[1][0] = (-m[1][0] * c5 + m[1][2] * c2 - m[1][3] * c1) * k;
  r[1][1] = (m[0][0] * c5 - m[0][2] * c2 + m[0][3] * c1) * k;
  r[1][2] = (-m[3][0] * s5 + m[3][2] * s2 - m[3][3] * s1) * k;
  r[1][3] = (m[2][0] * s5 - m[2][2] * s2 + m[2][3] * s1) * k;
  r[2][0] = (m[1][0] * c4 - m[1][1] * c2 + m[1][3] * c0) * k;
  r[2][1] = (-m[0][0] * c4 + m[0][1] * c2 - m[0][3] * c0) * k;
  r[2][2] = (m[3][0] * s4 - m[3][1] * s2 + m[3][3] * s0) * k;
  r[2][3] = (-m[2][0] * s4 + m[2][1] * s2 - m[2][3] * s0) * k;
  r[3][0] = (-m[1][0] * c3 + m[1][1] * c1 - m[1][2] * c0) * k;
  r[3][1] = (m[0][0] * c3 - m[0][1] * c1 + m[0][2] * c0) * k;
  r[3][2] = (-m[3][0] * s3 + m[3][1] * s1 - m[3][2] * s0) * k;
  r[3][3] = (m[2][0] * s3 - m[2][1] * s1 + m[2][2] * s0) * k;
  return true;
}

D3DXMATRIX* MatrixIdentity(D3DXMATRIX* out) noexcept {
  *out = identity();
  return out;
}

std::int32_t MatrixIsIdentity(const D3DXMATRIX* m) noexcept {
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      if (!(m->m[i][j] == (i == j ? 1.0f : 0.0f))) return 0;
    }
  }
  return -1;
}

float MatrixDeterminant(const D3DXMATRIX* m) noexcept {
  D3DXMATRIX unused;
  float det;
  invert(*m, unused, det);
  return det;
}

D3DXMATRIX* MatrixInverse(D3DXMATRIX* out, float* determinant, const D3DXMATRIX* m) noexcept {
  D3DXMATRIX r;
  float det;
  const bool ok = invert(*m, r, det);
  if (determinant) *determinant = det;
  if (!ok) return nullptr;
  *out = r;
  return out;
}

D3DXMATRIX* MatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) noexcept {
  *out = multiply(*a, *b);
  return out;
}

D3DXMATRIX* MatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m) noexcept {
  D3DXMATRIX r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) r.m[i][j] = m->m[j][i];
  }
  *out = r;
  return out;
}

D3DXMATRIX* MatrixMultiplyTranspose(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) noexcept {
  const D3DXMATRIX p = multiply(*a, *b);
  return MatrixTranspose(out, &p);
}

D3DXMATRIX* MatrixScaling(D3DXMATRIX* out, float sx, float sy, float sz) noexcept {
  D3DXMATRIX r = identity();
  r.m[0][0] = sx;
  r.m[1][1] = sy;
  r.m[2][2] = sz;
  *out = r;
  return out;
}

D3DXMATRIX* MatrixTranslation(D3DXMATRIX* out, float x, float y, float z) noexcept {
  *out = translation(x, y, z);
  return out;
}

// Left-handed rotations: seen from the positive end of the axis they turn clockwise, so
// RotationY(90°) takes +z to +x and RotationX(90°) takes +y to +z.
D3DXMATRIX* MatrixRotationX(D3DXMATRIX* out, float angle) noexcept {
  const float s = std::sin(angle), c = std::cos(angle);
  D3DXMATRIX r = identity();
  r.m[1][1] = c;
  r.m[1][2] = s;
  r.m[2][1] = -s;
  r.m[2][2] = c;
  *out = r;
  return out;
}

D3DXMATRIX* MatrixRotationY(D3DXMATRIX* out, float angle) noexcept {
  const float s = std::sin(angle), c = std::cos(angle);
  D3DXMATRIX r = identity();
  r.m[0][0] = c;
  r.m[0][2] = -s;
  r.m[2][0] = s;
  r.m[2][2] = c;
  *out = r;
  return out;
}

D3DXMATRIX* MatrixRotationZ(D3DXMATRIX* out, float angle) noexcept {
  const float s = std::sin(angle), c = std::cos(angle);
  D3DXMATRIX r = identity();
  r.m[0][0] = c;
  r.m[0][1] = s;
  r.m[1][0] = -s;
  r.m[1][1] = c;
  *out = r;
  return out;
}

D3DXMATRIX* MatrixRotationAxis(D3DXMATRIX* out, const D3DXVECTOR3* axis, float angle) noexcept {
  const D3DXVECTOR3 v = normalized(*axis);
  const float s = std::sin(angle), c = std::cos(angle), t = 1.0f - c;
  D3DXMATRIX r = identity();
  r.m[0][0] = t * v.x * v.x + c;
  r.m[0][1] = t * v.x * v.y + s * v.z;
  r.m[0][2] = t * v.x * v.z - s * v.y;
  r.m[1][0] = t * v.x * v.y - s * v.z;
  r.m[1][1] = t * v.y * v.y + c;
  r.m[1][2] = t * v.y * v.z + s * v.x;
  r.m[2][0] = t * v.x * v.z + s * v.y;
  r.m[2][1] = t * v.y * v.z - s * v.x;
  r.m[2][2] = t * v.z * v.z + c;
  *out = r;
  return out;
}

D3DXMATRIX* MatrixRotationQuaternion(D3DXMATRIX* out, const D3DXQUATERNION* q) noexcept {
  *out = rotation(*q);
  return out;
}

D3DXMATRIX* MatrixRotationYawPitchRoll(D3DXMATRIX* out, float yaw, float pitch, float roll) noexcept {
  // Roll about z first, then pitch about x, then yaw about y.
  D3DXMATRIX z, x, y;
  MatrixRotationZ(&z, roll);
  MatrixRotationX(&x, pitch);
  MatrixRotationY(&y, yaw);
  *out = multiply(multiply(z, x), y);
  return out;
}

namespace {
// A view matrix from its three axes and the eye point.
D3DXMATRIX view_from_axes(D3DXVECTOR3 xa, D3DXVECTOR3 ya, D3DXVECTOR3 za, D3DXVECTOR3 eye) {
  return {{{xa.x, ya.x, za.x, 0.0f},
           {xa.y, ya.y, za.y, 0.0f},
           {xa.z, ya.z, za.z, 0.0f},
           {-dot(xa, eye), -dot(ya, eye), -dot(za, eye), 1.0f}}};
}
}  // namespace

D3DXMATRIX* MatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                           const D3DXVECTOR3* up) noexcept {
  const D3DXVECTOR3 za = normalized(*at - *eye);
  const D3DXVECTOR3 xa = normalized(cross(*up, za));
  const D3DXVECTOR3 ya = cross(za, xa);
  *out = view_from_axes(xa, ya, za, *eye);
  return out;
}

D3DXMATRIX* MatrixLookAtRH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                           const D3DXVECTOR3* up) noexcept {
  const D3DXVECTOR3 za = normalized(*eye - *at);
  const D3DXVECTOR3 xa = normalized(cross(*up, za));
  const D3DXVECTOR3 ya = cross(za, xa);
  *out = view_from_axes(xa, ya, za, *eye);
  return out;
}

// Projections map view depth zn..zf to 0..1. The right-handed forms look down -z, so their z
// column is the left-handed one negated.
D3DXMATRIX* MatrixOrthoOffCenterLH(D3DXMATRIX* out, float l, float r, float b, float t, float zn,
                                   float zf) noexcept {
  D3DXMATRIX m = identity();
  m.m[0][0] = 2.0f / (r - l);
  m.m[1][1] = 2.0f / (t - b);
  m.m[2][2] = 1.0f / (zf - zn);
  m.m[3][0] = (l + r) / (l - r);
  m.m[3][1] = (t + b) / (b - t);
  m.m[3][2] = zn / (zn - zf);
  *out = m;
  return out;
}

D3DXMATRIX* MatrixOrthoOffCenterRH(D3DXMATRIX* out, float l, float r, float b, float t, float zn,
                                   float zf) noexcept {
  D3DXMATRIX m = identity();
  m.m[0][0] = 2.0f / (r - l);
  m.m[1][1] = 2.0f / (t - b);
  m.m[2][2] = 1.0f / (zn - zf);
  m.m[3][0] = (l + r) / (l - r);
  m.m[3][1] = (t + b) / (b - t);
  m.m[3][2] = zn / (zn - zf);
  *out = m;
  return out;
}

D3DXMATRIX* MatrixOrthoLH(D3DXMATRIX* out, float w, float h, float zn, float zf) noexcept {
  D3DXMATRIX m = identity();
  m.m[0][0] = 2.0f / w;
  m.m[1][1] = 2.0f / h;
  m.m[2][2] = 1.0f / (zf - zn);
  m.m[3][2] = zn / (zn - zf);
  *out = m;
  return out;
}

D3DXMATRIX* MatrixOrthoRH(D3DXMATRIX* out, float w, float h, float zn, float zf) noexcept {
  D3DXMATRIX m = identity();
  m.m[0][0] = 2.0f / w;
  m.m[1][1] = 2.0f / h;
  m.m[2][2] = 1.0f / (zn - zf);
  m.m[3][2] = zn / (zn - zf);
  *out = m;
  return out;
}

namespace {
D3DXMATRIX perspective(float sx, float sy, float zn, float zf, bool right_handed) {
  D3DXMATRIX m{};
  m.m[0][0] = sx;
  m.m[1][1] = sy;
  m.m[2][2] = right_handed ? zf / (zn - zf) : zf / (zf - zn);
  m.m[2][3] = right_handed ? -1.0f : 1.0f;
  m.m[3][2] = zn * zf / (zn - zf);
  return m;
}
}  // namespace

D3DXMATRIX* MatrixPerspectiveLH(D3DXMATRIX* out, float w, float h, float zn, float zf) noexcept {
  *out = perspective(2.0f * zn / w, 2.0f * zn / h, zn, zf, false);
  return out;
}

D3DXMATRIX* MatrixPerspectiveRH(D3DXMATRIX* out, float w, float h, float zn, float zf) noexcept {
  *out = perspective(2.0f * zn / w, 2.0f * zn / h, zn, zf, true);
  return out;
}

D3DXMATRIX* MatrixPerspectiveFovLH(D3DXMATRIX* out, float fovy, float aspect, float zn, float zf) noexcept {
  const float sy = 1.0f / std::tan(fovy * 0.5f);
  *out = perspective(sy / aspect, sy, zn, zf, false);
  return out;
}

D3DXMATRIX* MatrixPerspectiveFovRH(D3DXMATRIX* out, float fovy, float aspect, float zn, float zf) noexcept {
  const float sy = 1.0f / std::tan(fovy * 0.5f);
  *out = perspective(sy / aspect, sy, zn, zf, true);
  return out;
}

D3DXMATRIX* MatrixPerspectiveOffCenterLH(D3DXMATRIX* out, float l, float r, float b, float t, float zn,
                                         float zf) noexcept {
  D3DXMATRIX m = perspective(2.0f * zn / (r - l), 2.0f * zn / (t - b), zn, zf, false);
  m.m[2][0] = (l + r) / (l - r);
  m.m[2][1] = (t + b) / (b - t);
  *out = m;
  return out;
}

D3DXMATRIX* MatrixPerspectiveOffCenterRH(D3DXMATRIX* out, float l, float r, float b, float t, float zn,
                                         float zf) noexcept {
  D3DXMATRIX m = perspective(2.0f * zn / (r - l), 2.0f * zn / (t - b), zn, zf, true);
  m.m[2][0] = (l + r) / (r - l);
  m.m[2][1] = (t + b) / (t - b);
  *out = m;
  return out;
}

D3DXMATRIX* MatrixReflect(D3DXMATRIX* out, const D3DXPLANE* plane) noexcept {
  D3DXPLANE p;
  PlaneNormalize(&p, plane);
  const float n[4] = {p.a, p.b, p.c, p.d};
  D3DXMATRIX m = identity();
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 3; ++j) m.m[i][j] -= 2.0f * n[i] * n[j];
  }
  *out = m;
  return out;
}

D3DXMATRIX* MatrixShadow(D3DXMATRIX* out, const D3DXVECTOR4* light, const D3DXPLANE* plane) noexcept {
  D3DXPLANE p;
  PlaneNormalize(&p, plane);
  const float n[4] = {p.a, p.b, p.c, p.d};
  const float l[4] = {light->x, light->y, light->z, light->w};
  const float d = n[0] * l[0] + n[1] * l[1] + n[2] * l[2] + n[3] * l[3];
  D3DXMATRIX m;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) m.m[i][j] = (i == j ? d : 0.0f) - n[i] * l[j];
  }
  *out = m;
  return out;
}

D3DXMATRIX* MatrixAffineTransformation(D3DXMATRIX* out, float scaling, const D3DXVECTOR3* rotationCenter,
                                       const D3DXQUATERNION* rotation,
                                       const D3DXVECTOR3* translation) noexcept {
  // scale × (centre⁻¹ × rotation × centre) × translation; every part but the scale is optional.
  D3DXMATRIX m = identity();
  m.m[0][0] = m.m[1][1] = m.m[2][2] = scaling;
  if (rotation) {
    const D3DXMATRIX r = ops::rotation(*rotation);
    if (rotationCenter) {
      const D3DXVECTOR3 c = *rotationCenter;
      m = multiply(multiply(multiply(m, ops::translation(-c.x, -c.y, -c.z)), r),
                   ops::translation(c.x, c.y, c.z));
    } else {
      m = multiply(m, r);
    }
  }
  if (translation) {
    m.m[3][0] += translation->x;
    m.m[3][1] += translation->y;
    m.m[3][2] += translation->z;
  }
  *out = m;
  return out;
}

D3DXMATRIX* MatrixTransformation(D3DXMATRIX* out, const D3DXVECTOR3* scalingCenter,
                                 const D3DXQUATERNION* scalingRotation, const D3DXVECTOR3* scaling,
                                 const D3DXVECTOR3* rotationCenter, const D3DXQUATERNION* rotation,
                                 const D3DXVECTOR3* translation) noexcept {
  // sc⁻¹ × srᵀ × s × sr × sc × rc⁻¹ × r × rc × t; a null part is the identity. Without a scaling
  // vector the whole scaling part is the identity: the scaling rotation is left out with it, as D3DX
  // leaves it out (srᵀ × sr is not the identity for a quaternion of another length than 1).
  const D3DXVECTOR3 sc = scalingCenter ? *scalingCenter : D3DXVECTOR3{0.0f, 0.0f, 0.0f};
  const D3DXVECTOR3 rc = rotationCenter ? *rotationCenter : D3DXVECTOR3{0.0f, 0.0f, 0.0f};
  D3DXMATRIX m = ops::translation(-sc.x, -sc.y, -sc.z);
  D3DXMATRIX s = identity();
  if (scaling) {
    s.m[0][0] = scaling->x;
    s.m[1][1] = scaling->y;
    s.m[2][2] = scaling->z;
  }
  if (scaling && scalingRotation) {
    // As D3DX: the quaternion as given, undone by the transpose of its matrix (its inverse only
    // at unit length).
    const D3DXMATRIX sr = ops::rotation(*scalingRotation);
    D3DXMATRIX sr_transpose;
    MatrixTranspose(&sr_transpose, &sr);
    s = multiply(multiply(sr_transpose, s), sr);
  }
  m = multiply(m, s);
  m.m[3][0] += sc.x;
  m.m[3][1] += sc.y;
  m.m[3][2] += sc.z;
  if (rotation) {
    m = multiply(multiply(multiply(m, ops::translation(-rc.x, -rc.y, -rc.z)), ops::rotation(*rotation)),
                 ops::translation(rc.x, rc.y, rc.z));
  }
  if (translation) {
    m.m[3][0] += translation->x;
    m.m[3][1] += translation->y;
    m.m[3][2] += translation->z;
  }
  *out = m;
  return out;
}

}  // namespace quillon::math
