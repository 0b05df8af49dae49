// Quaternion functions. QuaternionMultiply(q1, q2) is the rotation q1 followed by q2 (the
// product q2·q1), and every composite below is written with it.
#include <algorithm>
#include <cmath>

#include "math/math.h"
#include "math/ops.h"

namespace quillon::math {
using namespace ops;

namespace {

D3DXQUATERNION mul(const D3DXQUATERNION& q1, const D3DXQUATERNION& q2) {
  return {q2.w * q1.x + q2.x * q1.w + q2.y * q1.z - q2.z * q1.y,
          q2.w * q1.y - q2.x * q1.z + q2.y * q1.w + q2.z * q1.x,
          q2.w * q1.z + q2.x * q1.y - q2.y * q1.x + q2.z * q1.w,
          q2.w * q1.w - q2.x * q1.x - q2.y * q1.y - q2.z * q1.z};
}

D3DXQUATERNION inverse(const D3DXQUATERNION& q) {
  const float k = 1.0f / dot(q, q);
  return {-q.x * k, -q.y * k, -q.z * k, q.w * k};
}

D3DXQUATERNION ln(const D3DXQUATERNION& q) {
  // A unit quaternion is (sin θ · v, cos θ) with |v| = 1; its logarithm is (θ · v, 0). Like D3DX,
  // θ and sin θ come from w alone, whatever the quaternion's length, and at |w| >= 1 the vector
  // part is kept as it is.
  if (std::fabs(q.w) >= 1.0f) return {q.x, q.y, q.z, 0.0f};
  const float k = std::acos(q.w) / std::sqrt(1.0f - q.w * q.w);
  return {q.x * k, q.y * k, q.z * k, 0.0f};
}

D3DXQUATERNION exp(const D3DXQUATERNION& q) {
  // The inverse of ln for a pure quaternion (θ · v, 0); w is ignored.
  const float theta = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
  if (theta == 0.0f) return {0.0f, 0.0f, 0.0f, 1.0f};
  const float k = std::sin(theta) / theta;
  return {q.x * k, q.y * k, q.z * k, std::cos(theta)};
}

D3DXQUATERNION slerp(const D3DXQUATERNION& q1, const D3DXQUATERNION& q2, float t) {
  float d = dot(q1, q2);
  float sign = 1.0f;
  if (d < 0.0f) {  // the shorter way round goes to -q2
    d = -d;
    sign = -1.0f;
  }
  float k1 = 1.0f - t, k2 = t;
  if (1.0f - d > 0.001f) {  // close ends interpolate linearly, where sin θ would lose all precision
    const float theta = std::acos(d);
    const float s = std::sin(theta);
    k1 = std::sin(theta * (1.0f - t)) / s;
    k2 = std::sin(theta * t) / s;
  }
  return q1 * k1 + q2 * (k2 * sign);
}

// The neighbour of q that lies on q's side of the sphere.
D3DXQUATERNION near_side(const D3DXQUATERNION& q, const D3DXQUATERNION& neighbour) {
  return dot(q, neighbour) < 0.0f ? -neighbour : neighbour;
}

}  // namespace

D3DXQUATERNION* QuaternionIdentity(D3DXQUATERNION* out) noexcept {
  *out = {0.0f, 0.0f, 0.0f, 1.0f};
  return out;
}

std::int32_t QuaternionIsIdentity(const D3DXQUATERNION* q) noexcept {
  return (q->x == 0.0f && q->y == 0.0f && q->z == 0.0f && q->w == 1.0f) ? -1 : 0;
}

void QuaternionConjugate(D3DXQUATERNION* out, const D3DXQUATERNION* q) noexcept {
  out->x = -q->x;
  out->y = -q->y;
  out->z = -q->z;
  out->w = q->w;
}

float QuaternionDot(const D3DXQUATERNION* a, const D3DXQUATERNION* b) noexcept {
  return a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
}

float QuaternionLengthSq(const D3DXQUATERNION* q) noexcept {
  return q->x * q->x + q->y * q->y + q->z * q->z + q->w * q->w;
}

float QuaternionLength(const D3DXQUATERNION* q) noexcept {
  const float sum = q->x * q->x + q->y * q->y + q->z * q->z + q->w * q->w;
  return std::sqrt(sum);
}

D3DXQUATERNION* QuaternionNormalize(D3DXQUATERNION* out, const D3DXQUATERNION* q) noexcept {
  const float length = QuaternionLength(q);
  if (length == 0.0f) {
    *out = {0.0f, 0.0f, 0.0f, 0.0f};
  } else {
    *out = {q->x / length, q->y / length, q->z / length, q->w / length};
  }
  return out;
}

D3DXQUATERNION* QuaternionInverse(D3DXQUATERNION* out, const D3DXQUATERNION* q) noexcept {
  *out = inverse(*q);
  return out;
}

D3DXQUATERNION* QuaternionMultiply(D3DXQUATERNION* out, const D3DXQUATERNION* q1,
                                   const D3DXQUATERNION* q2) noexcept {
  *out = mul(*q1, *q2);
  return out;
}

D3DXQUATERNION* QuaternionExp(D3DXQUATERNION* out, const D3DXQUATERNION* q) noexcept {
  *out = exp(*q);
  return out;
}

D3DXQUATERNION* QuaternionLn(D3DXQUATERNION* out, const D3DXQUATERNION* q) noexcept {
  *out = ln(*q);
  return out;
}

D3DXQUATERNION* QuaternionRotationAxis(D3DXQUATERNION* out, const D3DXVECTOR3* axis, float angle) noexcept {
  const D3DXVECTOR3 v = normalized(*axis);
  const float s = std::sin(angle * 0.5f);
  *out = {v.x * s, v.y * s, v.z * s, std::cos(angle * 0.5f)};
  return out;
}

D3DXQUATERNION* QuaternionRotationMatrix(D3DXQUATERNION* out, const D3DXMATRIX* matrix) noexcept {
  // Built from the largest of w, x, y, z so that the division stays well away from zero.
  const auto& m = matrix->m;
  const float trace = m[0][0] + m[1][1] + m[2][2];
  D3DXQUATERNION q;
  if (trace > 0.0f) {
    const float s = 2.0f * std::sqrt(trace + 1.0f);
    q = {(m[1][2] - m[2][1]) / s, (m[2][0] - m[0][2]) / s, (m[0][1] - m[1][0]) / s, 0.25f * s};
  } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
    const float s = 2.0f * std::sqrt(1.0f + m[0][0] - m[1][1] - m[2][2]);
    q = {0.25f * s, (m[0][1] + m[1][0]) / s, (m[0][2] + m[2][0]) / s, (m[1][2] - m[2][1]) / s};
  } else if (m[1][1] > m[2][2]) {
    const float s = 2.0f * std::sqrt(1.0f + m[1][1] - m[0][0] - m[2][2]);
    q = {(m[0][1] + m[1][0]) / s, 0.25f * s, (m[1][2] + m[2][1]) / s, (m[2][0] - m[0][2]) / s};
  } else {
    const float s = 2.0f * std::sqrt(1.0f + m[2][2] - m[0][0] - m[1][1]);
    q = {(m[0][2] + m[2][0]) / s, (m[1][2] + m[2][1]) / s, 0.25f * s, (m[0][1] - m[1][0]) / s};
  }
  *out = q;
  return out;
}

D3DXQUATERNION* QuaternionRotationYawPitchRoll(D3DXQUATERNION* out, float yaw, float pitch,
                                               float roll) noexcept {
  // Roll about z, then pitch about x, then yaw about y, as MatrixRotationYawPitchRoll.
  const D3DXQUATERNION z{0.0f, 0.0f, std::sin(roll * 0.5f), std::cos(roll * 0.5f)};
  const D3DXQUATERNION x{std::sin(pitch * 0.5f), 0.0f, 0.0f, std::cos(pitch * 0.5f)};
  const D3DXQUATERNION y{0.0f, std::sin(yaw * 0.5f), 0.0f, std::cos(yaw * 0.5f)};
  *out = mul(mul(z, x), y);
  return out;
}

D3DXQUATERNION* QuaternionSlerp(D3DXQUATERNION* out, const D3DXQUATERNION* q1, const D3DXQUATERNION* q2,
                                float t) noexcept {
  *out = slerp(*q1, *q2, t);
  return out;
}

D3DXQUATERNION* QuaternionSquad(D3DXQUATERNION* out, const D3DXQUATERNION* q1, const D3DXQUATERNION* a,
                                const D3DXQUATERNION* b, const D3DXQUATERNION* c, float t) noexcept {
  *out = slerp(slerp(*q1, *c, t), slerp(*a, *b, t), 2.0f * t * (1.0f - t));
  return out;
}

void QuaternionSquadSetup(D3DXQUATERNION* outA, D3DXQUATERNION* outB, D3DXQUATERNION* outC,
                          const D3DXQUATERNION* q0, const D3DXQUATERNION* q1, const D3DXQUATERNION* q2,
                          const D3DXQUATERNION* q3) noexcept {
  // Every key is moved to its predecessor's side of the sphere, then the control points are
  // a = q1 · exp(-(ln(q1⁻¹ · q2) + ln(q1⁻¹ · q0)) / 4) and likewise b around q2.
  const D3DXQUATERNION k1 = *q1;
  const D3DXQUATERNION k0 = near_side(k1, *q0);
  const D3DXQUATERNION k2 = near_side(k1, *q2);
  const D3DXQUATERNION k3 = near_side(k2, *q3);
  const D3DXQUATERNION k1i = inverse(k1), k2i = inverse(k2);
  const D3DXQUATERNION a = mul(k1, exp((ln(mul(k1i, k2)) + ln(mul(k1i, k0))) * -0.25f));
  const D3DXQUATERNION b = mul(k2, exp((ln(mul(k2i, k3)) + ln(mul(k2i, k1))) * -0.25f));
  *outA = a;
  *outB = b;
  *outC = k2;
}

D3DXQUATERNION* QuaternionBaryCentric(D3DXQUATERNION* out, const D3DXQUATERNION* q1, const D3DXQUATERNION* q2,
                                      const D3DXQUATERNION* q3, float f, float g) noexcept {
  const float fg = f + g;
  if (fg == 0.0f) {
    *out = *q1;
  } else {
    *out = slerp(slerp(*q1, *q2, fg), slerp(*q1, *q3, fg), g / fg);
  }
  return out;
}

void QuaternionToAxisAngle(const D3DXQUATERNION* q, D3DXVECTOR3* axis, float* angle) noexcept {
  // The axis is the vector part as it is (of length sin(angle / 2) for a unit quaternion). w is
  // clamped because rounding can put a unit quaternion's w just past ±1.
  const D3DXQUATERNION v = *q;
  if (axis) *axis = {v.x, v.y, v.z};
  if (angle) *angle = 2.0f * std::acos(std::clamp(v.w, -1.0f, 1.0f));
}

}  // namespace quillon::math
