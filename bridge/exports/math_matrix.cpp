// The matrix exports: each hands its arguments to the function of the same name.
#include "math/math.h"
#include "quillon.h"

namespace qm = quillon::math;

QUILLON_API D3DXMATRIX* MatrixAffineTransformation(D3DXMATRIX* out, float scaling, const D3DXVECTOR3* rotationCenter, const D3DXQUATERNION* rotation, const D3DXVECTOR3* translation) noexcept {
  return qm::MatrixAffineTransformation(out, scaling, rotationCenter, rotation, translation);
}
QUILLON_API float MatrixDeterminant(const D3DXMATRIX* m) noexcept { return qm::MatrixDeterminant(m); }
QUILLON_API D3DXMATRIX* MatrixIdentity(D3DXMATRIX* out) noexcept { return qm::MatrixIdentity(out); }
QUILLON_API D3DXMATRIX* MatrixInverse(D3DXMATRIX* out, float* determinant, const D3DXMATRIX* m) noexcept {
  return qm::MatrixInverse(out, determinant, m);
}
QUILLON_API std::int32_t MatrixIsIdentity(const D3DXMATRIX* m) noexcept { return qm::MatrixIsIdentity(m); }
QUILLON_API D3DXMATRIX* MatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at, const D3DXVECTOR3* up) noexcept {
  return qm::MatrixLookAtLH(out, eye, at, up);
}
QUILLON_API D3DXMATRIX* MatrixLookAtRH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at, const D3DXVECTOR3* up) noexcept {
  return qm::MatrixLookAtRH(out, eye, at, up);
}
QUILLON_API D3DXMATRIX* MatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) noexcept {
  return qm::MatrixMultiply(out, a, b);
}
QUILLON_API D3DXMATRIX* MatrixMultiplyTranspose(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) noexcept {
  return qm::MatrixMultiplyTranspose(out, a, b);
}
QUILLON_API D3DXMATRIX* MatrixOrthoLH(D3DXMATRIX* out, float w, float h, float zn, float zf) noexcept {
  return qm::MatrixOrthoLH(out, w, h, zn, zf);
}
QUILLON_API D3DXMATRIX* MatrixOrthoOffCenterLH(D3DXMATRIX* out, float l, float r, float b, float t, float zn, float zf) noexcept {
  return qm::MatrixOrthoOffCenterLH(out, l, r, b, t, zn, zf);
}
QUILLON_API D3DXMATRIX* MatrixOrthoOffCenterRH(D3DXMATRIX* out, float l, float r, float b, float t, float zn, float zf) noexcept {
  return qm::MatrixOrthoOffCenterRH(out, l, r, b, t, zn, zf);
}
QUILLON_API D3DXMATRIX* MatrixOrthoRH(D3DXMATRIX* out, float w, float h, float zn, float zf) noexcept {
  return qm::MatrixOrthoRH(out, w, h, zn, zf);
}
QUILLON_API D3DXMATRIX* MatrixPerspectiveFovLH(D3DXMATRIX* out, float fovy, float aspect, float zn, float zf) noexcept {
  return qm::MatrixPerspectiveFovLH(out, fovy, aspect, zn, zf);
}
QUILLON_API D3DXMATRIX* MatrixPerspectiveFovRH(D3DXMATRIX* out, float fovy, float aspect, float zn, float zf) noexcept {
  return qm::MatrixPerspectiveFovRH(out, fovy, aspect, zn, zf);
}
QUILLON_API D3DXMATRIX* MatrixPerspectiveLH(D3DXMATRIX* out, float w, float h, float zn, float zf) noexcept {
  return qm::MatrixPerspectiveLH(out, w, h, zn, zf);
}
QUILLON_API D3DXMATRIX* MatrixPerspectiveOffCenterLH(D3DXMATRIX* out, float l, float r, float b, float t, float zn, float zf) noexcept {
  return qm::MatrixPerspectiveOffCenterLH(out, l, r, b, t, zn, zf);
}
QUILLON_API D3DXMATRIX* MatrixPerspectiveOffCenterRH(D3DXMATRIX* out, float l, float r, float b, float t, float zn, float zf) noexcept {
  return qm::MatrixPerspectiveOffCenterRH(out, l, r, b, t, zn, zf);
}
QUILLON_API D3DXMATRIX* MatrixPerspectiveRH(D3DXMATRIX* out, float w, float h, float zn, float zf) noexcept {
  return qm::MatrixPerspectiveRH(out, w, h, zn, zf);
}
QUILLON_API D3DXMATRIX* MatrixReflect(D3DXMATRIX* out, const D3DXPLANE* plane) noexcept {
  return qm::MatrixReflect(out, plane);
}
QUILLON_API D3DXMATRIX* MatrixRotationAxis(D3DXMATRIX* out, const D3DXVECTOR3* axis, float angle) noexcept {
  return qm::MatrixRotationAxis(out, axis, angle);
}
QUILLON_API D3DXMATRIX* MatrixRotationQuaternion(D3DXMATRIX* out, const D3DXQUATERNION* q) noexcept {
  return qm::MatrixRotationQuaternion(out, q);
}
QUILLON_API D3DXMATRIX* MatrixRotationX(D3DXMATRIX* out, float angle) noexcept {
  return qm::MatrixRotationX(out, angle);
}
QUILLON_API D3DXMATRIX* MatrixRotationY(D3DXMATRIX* out, float angle) noexcept {
  return qm::MatrixRotationY(out, angle);
}
QUILLON_API D3DXMATRIX* MatrixRotationYawPitchRoll(D3DXMATRIX* out, float yaw, float pitch, float roll) noexcept {
  return qm::MatrixRotationYawPitchRoll(out, yaw, pitch, roll);
}
QUILLON_API D3DXMATRIX* MatrixRotationZ(D3DXMATRIX* out, float angle) noexcept {
  return qm::MatrixRotationZ(out, angle);
}
QUILLON_API D3DXMATRIX* MatrixScaling(D3DXMATRIX* out, float sx, float sy, float sz) noexcept {
  return qm::MatrixScaling(out, sx, sy, sz);
}
QUILLON_API D3DXMATRIX* MatrixShadow(D3DXMATRIX* out, const D3DXVECTOR4* light, const D3DXPLANE* plane) noexcept {
  return qm::MatrixShadow(out, light, plane);
}
QUILLON_API D3DXMATRIX* MatrixTransformation(D3DXMATRIX* out, const D3DXVECTOR3* scalingCenter, const D3DXQUATERNION* scalingRotation, const D3DXVECTOR3* scaling, const D3DXVECTOR3* rotationCenter, const D3DXQUATERNION* rotation, const D3DXVECTOR3* translation) noexcept {
  return qm::MatrixTransformation(out, scalingCenter, scalingRotation, scaling, rotationCenter, rotation, translation);
}
QUILLON_API D3DXMATRIX* MatrixTranslation(D3DXMATRIX* out, float x, float y, float z) noexcept {
  return qm::MatrixTranslation(out, x, y, z);
}
QUILLON_API D3DXMATRIX* MatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m) noexcept {
  return qm::MatrixTranspose(out, m);
}
