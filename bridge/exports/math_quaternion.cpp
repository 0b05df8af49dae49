// The quaternion exports: each hands its arguments to the function of the same name.
#include "math/math.h"
#include "quillon.h"

namespace qm = quillon::math;

QUILLON_API D3DXQUATERNION* QuaternionBaryCentric(D3DXQUATERNION* out, const D3DXQUATERNION* q1, const D3DXQUATERNION* q2, const D3DXQUATERNION* q3, float f, float g) noexcept {
  return qm::QuaternionBaryCentric(out, q1, q2, q3, f, g);
}
QUILLON_API void QuaternionConjugate(D3DXQUATERNION* out, const D3DXQUATERNION* q) noexcept {
  qm::QuaternionConjugate(out, q);
}
QUILLON_API float QuaternionDot(const D3DXQUATERNION* a, const D3DXQUATERNION* b) noexcept {
  return qm::QuaternionDot(a, b);
}
QUILLON_API D3DXQUATERNION* QuaternionExp(D3DXQUATERNION* out, const D3DXQUATERNION* q) noexcept {
  return qm::QuaternionExp(out, q);
}
QUILLON_API D3DXQUATERNION* QuaternionIdentity(D3DXQUATERNION* out) noexcept {
  return qm::QuaternionIdentity(out);
}
QUILLON_API D3DXQUATERNION* QuaternionInverse(D3DXQUATERNION* out, const D3DXQUATERNION* q) noexcept {
  return qm::QuaternionInverse(out, q);
}
QUILLON_API std::int32_t QuaternionIsIdentity(const D3DXQUATERNION* q) noexcept {
  return qm::QuaternionIsIdentity(q);
}
QUILLON_API float QuaternionLength(const D3DXQUATERNION* q) noexcept { return qm::QuaternionLength(q); }
QUILLON_API float QuaternionLengthSq(const D3DXQUATERNION* q) noexcept { return qm::QuaternionLengthSq(q); }
QUILLON_API D3DXQUATERNION* QuaternionLn(D3DXQUATERNION* out, const D3DXQUATERNION* q) noexcept {
  return qm::QuaternionLn(out, q);
}
QUILLON_API D3DXQUATERNION* QuaternionMultiply(D3DXQUATERNION* out, const D3DXQUATERNION* q1, const D3DXQUATERNION* q2) noexcept {
  return qm::QuaternionMultiply(out, q1, q2);
}
QUILLON_API D3DXQUATERNION* QuaternionNormalize(D3DXQUATERNION* out, const D3DXQUATERNION* q) noexcept {
  return qm::QuaternionNormalize(out, q);
}
QUILLON_API D3DXQUATERNION* QuaternionRotationAxis(D3DXQUATERNION* out, const D3DXVECTOR3* axis, float angle) noexcept {
  return qm::QuaternionRotationAxis(out, axis, angle);
}
QUILLON_API D3DXQUATERNION* QuaternionRotationMatrix(D3DXQUATERNION* out, const D3DXMATRIX* m) noexcept {
  return qm::QuaternionRotationMatrix(out, m);
}
QUILLON_API D3DXQUATERNION* QuaternionRotationYawPitchRoll(D3DXQUATERNION* out, float yaw, float pitch, float roll) noexcept {
  return qm::QuaternionRotationYawPitchRoll(out, yaw, pitch, roll);
}
QUILLON_API D3DXQUATERNION* QuaternionSlerp(D3DXQUATERNION* out, const D3DXQUATERNION* q1, const D3DXQUATERNION* q2, float t) noexcept {
  return qm::QuaternionSlerp(out, q1, q2, t);
}
QUILLON_API D3DXQUATERNION* QuaternionSquad(D3DXQUATERNION* out, const D3DXQUATERNION* q1, const D3DXQUATERNION* a, const D3DXQUATERNION* b, const D3DXQUATERNION* c, float t) noexcept {
  return qm::QuaternionSquad(out, q1, a, b, c, t);
}
QUILLON_API void QuaternionSquadSetup(D3DXQUATERNION* outA, D3DXQUATERNION* outB, D3DXQUATERNION* outC, const D3DXQUATERNION* q0, const D3DXQUATERNION* q1, const D3DXQUATERNION* q2, const D3DXQUATERNION* q3) noexcept {
  qm::QuaternionSquadSetup(outA, outB, outC, q0, q1, q2, q3);
}
QUILLON_API void QuaternionToAxisAngle(const D3DXQUATERNION* q, D3DXVECTOR3* axis, float* angle) noexcept {
  qm::QuaternionToAxisAngle(q, axis, angle);
}
