// Value arithmetic on the math records, for the functions that compute into a local before storing.
#pragma once

#include <cmath>

#include "quillon_types.h"

namespace quillon::math::ops {

inline D3DXVECTOR2 operator+(D3DXVECTOR2 a, D3DXVECTOR2 b) { return {a.x + b.x, a.y + b.y}; }
inline D3DXVECTOR2 operator-(D3DXVECTOR2 a, D3DXVECTOR2 b) { return {a.x - b.x, a.y - b.y}; }
inline D3DXVECTOR2 operator*(D3DXVECTOR2 a, float s) { return {a.x * s, a.y * s}; }

inline D3DXVECTOR3 operator+(D3DXVECTOR3 a, D3DXVECTOR3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline D3DXVECTOR3 operator-(D3DXVECTOR3 a, D3DXVECTOR3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline D3DXVECTOR3 operator-(D3DXVECTOR3 a) { return {-a.x, -a.y, -a.z}; }
inline D3DXVECTOR3 operator*(D3DXVECTOR3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }

inline D3DXVECTOR4 operator+(D3DXVECTOR4 a, D3DXVECTOR4 b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
inline D3DXVECTOR4 operator-(D3DXVECTOR4 a, D3DXVECTOR4 b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
inline D3DXVECTOR4 operator*(D3DXVECTOR4 a, float s) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }

inline D3DXQUATERNION operator+(D3DXQUATERNION a, D3DXQUATERNION b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
inline D3DXQUATERNION operator-(D3DXQUATERNION a, D3DXQUATERNION b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
inline D3DXQUATERNION operator-(D3DXQUATERNION a) { return {-a.x, -a.y, -a.z, -a.w}; }
inline D3DXQUATERNION operator*(D3DXQUATERNION a, float s) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }

inline float dot(D3DXVECTOR3 a, D3DXVECTOR3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float dot(D3DXQUATERNION a, D3DXQUATERNION b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
inline D3DXVECTOR3 cross(D3DXVECTOR3 a, D3DXVECTOR3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Unit vector in the direction of v; the zero vector stays zero.
inline D3DXVECTOR3 normalized(D3DXVECTOR3 v) {
  const float length = std::sqrt(dot(v, v));
  if (length == 0.0f) return {0.0f, 0.0f, 0.0f};
  return v * (1.0f / length);
}

// Row vector (x, y, z, w) times m.
inline D3DXVECTOR4 transform(float x, float y, float z, float w, const D3DXMATRIX& m) {
  return {x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + w * m.m[3][0],
          x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + w * m.m[3][1],
          x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + w * m.m[3][2],
          x * m.m[0][3] + y * m.m[1][3] + z * m.m[2][3] + w * m.m[3][3]};
}

inline D3DXMATRIX identity() {
  return {{{1.0f, 0.0f, 0.0f, 0.0f},
           {0.0f, 1.0f, 0.0f, 0.0f},
           {0.0f, 0.0f, 1.0f, 0.0f},
           {0.0f, 0.0f, 0.0f, 1.0f}}};
}

inline D3DXMATRIX multiply(const D3DXMATRIX& a, const D3DXMATRIX& b) {
  D3DXMATRIX r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      r.m[i][j] =
          a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    }
  }
  return r;
}

inline D3DXMATRIX translation(float x, float y, float z) {
  D3DXMATRIX r = identity();
  r.m[3][0] = x;
  r.m[3][1] = y;
  r.m[3][2] = z;
  return r;
}

// The rotation matrix of a quaternion taken as given (not normalised; a rotation at unit length), for
// row vectors.
inline D3DXMATRIX rotation(const D3DXQUATERNION& q) {
  const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  return {{{1.0f - 2.0f * (yy + zz), 2.0f * (xy + wz), 2.0f * (xz - wy), 0.0f},
           {2.0f * (xy - wz), 1.0f - 2.0f * (xx + zz), 2.0f * (yz + wx), 0.0f},
           {2.0f * (xz + wy), 2.0f * (yz - wx), 1.0f - 2.0f * (xx + yy), 0.0f},
           {0.0f, 0.0f, 0.0f, 1.0f}}};
}

// Cofactor inverse; returns false (and leaves inv alone) when the determinant is 0.
bool invert(const D3DXMATRIX& m, D3DXMATRIX& inv, float& det);

}  // namespace quillon::math::ops
