// Comparisons and builders shared by the math tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "quillon.h"

namespace mathtest {

constexpr float kPi = 3.14159265358979f;

inline D3DXMATRIX Identity() {
  D3DXMATRIX m;
  MatrixIdentity(&m);
  return m;
}

inline D3DXMATRIX Mul(const D3DXMATRIX& a, const D3DXMATRIX& b) {
  D3DXMATRIX m;
  MatrixMultiply(&m, &a, &b);
  return m;
}

inline D3DXMATRIX Scaling(float x, float y, float z) {
  D3DXMATRIX m;
  MatrixScaling(&m, x, y, z);
  return m;
}

inline D3DXVECTOR3 Coord(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
  D3DXVECTOR3 r;
  Vec3TransformCoord(&r, &v, &m);
  return r;
}

inline ::testing::AssertionResult Near(const float* a, const float* b, int n, float tolerance) {
  for (int i = 0; i < n; ++i) {
    if (!(std::fabs(a[i] - b[i]) <= tolerance)) {
      ::testing::AssertionResult r = ::testing::AssertionFailure();
      r << "element " << i << ": " << a[i] << " vs " << b[i] << " (tolerance " << tolerance << ")\n";
      for (int k = 0; k < n; ++k) r << a[k] << (k + 1 < n ? ", " : "  vs  ");
      for (int k = 0; k < n; ++k) r << b[k] << (k + 1 < n ? ", " : "");
      return r;
    }
  }
  return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult MatrixNear(const D3DXMATRIX& a, const D3DXMATRIX& b,
                                             float tolerance = 1e-6f) {
  return Near(&a.m[0][0], &b.m[0][0], 16, tolerance);
}
inline ::testing::AssertionResult VecNear(const D3DXVECTOR3& a, const D3DXVECTOR3& b,
                                          float tolerance = 1e-6f) {
  const float x[3] = {a.x, a.y, a.z}, y[3] = {b.x, b.y, b.z};
  return Near(x, y, 3, tolerance);
}
inline ::testing::AssertionResult QuatNear(const D3DXQUATERNION& a, const D3DXQUATERNION& b,
                                           float tolerance = 1e-6f) {
  const float x[4] = {a.x, a.y, a.z, a.w}, y[4] = {b.x, b.y, b.z, b.w};
  return Near(x, y, 4, tolerance);
}

}  // namespace mathtest
