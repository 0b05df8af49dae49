// Vector, matrix, quaternion, plane and colour functions behind the math exports.
//
// Each function has the name and the arguments of the export it serves. The component-wise ones
// store each output component as soon as it is computed (x, y, z, w), which is safe when the output
// is one of the inputs because every component reads only its own index. All the others compute
// into a local and store at the end, so any output may alias any input.
#pragma once

#include <cstdint>

#include "quillon_types.h"

namespace quillon::math {

// ------------------------------------------------------------------ 2-vectors
void Vec2Add(D3DXVECTOR2* out, const D3DXVECTOR2* a, const D3DXVECTOR2* b) noexcept;
void Vec2Subtract(D3DXVECTOR2* out, const D3DXVECTOR2* a, const D3DXVECTOR2* b) noexcept;
void Vec2Scale(D3DXVECTOR2* out, const D3DXVECTOR2* v, float s) noexcept;
void Vec2Lerp(D3DXVECTOR2* out, const D3DXVECTOR2* a, const D3DXVECTOR2* b, float s) noexcept;
void Vec2Minimize(D3DXVECTOR2* out, const D3DXVECTOR2* a, const D3DXVECTOR2* b) noexcept;
void Vec2Maximize(D3DXVECTOR2* out, const D3DXVECTOR2* a, const D3DXVECTOR2* b) noexcept;
float Vec2Dot(const D3DXVECTOR2* a, const D3DXVECTOR2* b) noexcept;
float Vec2CCW(const D3DXVECTOR2* a, const D3DXVECTOR2* b) noexcept;
float Vec2Length(const D3DXVECTOR2* v) noexcept;
float Vec2LengthSq(const D3DXVECTOR2* v) noexcept;
D3DXVECTOR2* Vec2Normalize(D3DXVECTOR2* out, const D3DXVECTOR2* v) noexcept;
D3DXVECTOR2* Vec2BaryCentric(D3DXVECTOR2* out, const D3DXVECTOR2* v1, const D3DXVECTOR2* v2,
                             const D3DXVECTOR2* v3, float f, float g) noexcept;
D3DXVECTOR2* Vec2CatmullRom(D3DXVECTOR2* out, const D3DXVECTOR2* v0, const D3DXVECTOR2* v1,
                            const D3DXVECTOR2* v2, const D3DXVECTOR2* v3, float s) noexcept;
D3DXVECTOR2* Vec2Hermite(D3DXVECTOR2* out, const D3DXVECTOR2* v1, const D3DXVECTOR2* t1,
                         const D3DXVECTOR2* v2, const D3DXVECTOR2* t2, float s) noexcept;
D3DXVECTOR4* Vec2Transform(D3DXVECTOR4* out, const D3DXVECTOR2* v, const D3DXMATRIX* m) noexcept;
D3DXVECTOR2* Vec2TransformCoord(D3DXVECTOR2* out, const D3DXVECTOR2* v, const D3DXMATRIX* m) noexcept;
D3DXVECTOR2* Vec2TransformNormal(D3DXVECTOR2* out, const D3DXVECTOR2* v, const D3DXMATRIX* m) noexcept;

// ------------------------------------------------------------------ 3-vectors
void Vec3Add(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) noexcept;
void Vec3Subtract(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) noexcept;
void Vec3Scale(D3DXVECTOR3* out, const D3DXVECTOR3* v, float s) noexcept;
void Vec3Lerp(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b, float s) noexcept;
void Vec3Minimize(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) noexcept;
void Vec3Maximize(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) noexcept;
void Vec3Cross(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) noexcept;
float Vec3Dot(const D3DXVECTOR3* a, const D3DXVECTOR3* b) noexcept;
float Vec3Length(const D3DXVECTOR3* v) noexcept;
float Vec3LengthSq(const D3DXVECTOR3* v) noexcept;
D3DXVECTOR3* Vec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v) noexcept;
D3DXVECTOR3* Vec3BaryCentric(D3DXVECTOR3* out, const D3DXVECTOR3* v1, const D3DXVECTOR3* v2,
                             const D3DXVECTOR3* v3, float f, float g) noexcept;
D3DXVECTOR3* Vec3CatmullRom(D3DXVECTOR3* out, const D3DXVECTOR3* v0, const D3DXVECTOR3* v1,
                            const D3DXVECTOR3* v2, const D3DXVECTOR3* v3, float s) noexcept;
D3DXVECTOR3* Vec3Hermite(D3DXVECTOR3* out, const D3DXVECTOR3* v1, const D3DXVECTOR3* t1,
                         const D3DXVECTOR3* v2, const D3DXVECTOR3* t2, float s) noexcept;
D3DXVECTOR4* Vec3Transform(D3DXVECTOR4* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) noexcept;
D3DXVECTOR3* Vec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) noexcept;
D3DXVECTOR3* Vec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) noexcept;
D3DXVECTOR3* Vec3Project(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DVIEWPORT9* viewport,
                         const D3DXMATRIX* proj, const D3DXMATRIX* view, const D3DXMATRIX* world) noexcept;
D3DXVECTOR3* Vec3Unproject(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DVIEWPORT9* viewport,
                           const D3DXMATRIX* proj, const D3DXMATRIX* view, const D3DXMATRIX* world) noexcept;

// ------------------------------------------------------------------ 4-vectors
void Vec4Add(D3DXVECTOR4* out, const D3DXVECTOR4* a, const D3DXVECTOR4* b) noexcept;
void Vec4Subtract(D3DXVECTOR4* out, const D3DXVECTOR4* a, const D3DXVECTOR4* b) noexcept;
void Vec4Scale(D3DXVECTOR4* out, const D3DXVECTOR4* v, float s) noexcept;
void Vec4Lerp(D3DXVECTOR4* out, const D3DXVECTOR4* a, const D3DXVECTOR4* b, float s) noexcept;
void Vec4Minimize(D3DXVECTOR4* out, const D3DXVECTOR4* a, const D3DXVECTOR4* b) noexcept;
void Vec4Maximize(D3DXVECTOR4* out, const D3DXVECTOR4* a, const D3DXVECTOR4* b) noexcept;
float Vec4Dot(const D3DXVECTOR4* a, const D3DXVECTOR4* b) noexcept;
float Vec4Length(const D3DXVECTOR4* v) noexcept;
float Vec4LengthSq(const D3DXVECTOR4* v) noexcept;
D3DXVECTOR4* Vec4Normalize(D3DXVECTOR4* out, const D3DXVECTOR4* v) noexcept;
D3DXVECTOR4* Vec4Cross(D3DXVECTOR4* out, const D3DXVECTOR4* v1, const D3DXVECTOR4* v2,
                       const D3DXVECTOR4* v3) noexcept;
D3DXVECTOR4* Vec4BaryCentric(D3DXVECTOR4* out, const D3DXVECTOR4* v1, const D3DXVECTOR4* v2,
                             const D3DXVECTOR4* v3, float f, float g) noexcept;
D3DXVECTOR4* Vec4CatmullRom(D3DXVECTOR4* out, const D3DXVECTOR4* v0, const D3DXVECTOR4* v1,
                            const D3DXVECTOR4* v2, const D3DXVECTOR4* v3, float s) noexcept;
D3DXVECTOR4* Vec4Hermite(D3DXVECTOR4* out, const D3DXVECTOR4* v1, const D3DXVECTOR4* t1,
                         const D3DXVECTOR4* v2, const D3DXVECTOR4* t2, float s) noexcept;
D3DXVECTOR4* Vec4Transform(D3DXVECTOR4* out, const D3DXVECTOR4* v, const D3DXMATRIX* m) noexcept;

// ------------------------------------------------------------------ matrices
D3DXMATRIX* MatrixIdentity(D3DXMATRIX* out) noexcept;
std::int32_t MatrixIsIdentity(const D3DXMATRIX* m) noexcept;
float MatrixDeterminant(const D3DXMATRIX* m) noexcept;
D3DXMATRIX* MatrixInverse(D3DXMATRIX* out, float* determinant, const D3DXMATRIX* m) noexcept;
D3DXMATRIX* MatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) noexcept;
D3DXMATRIX* MatrixMultiplyTranspose(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) noexcept;
D3DXMATRIX* MatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m) noexcept;
D3DXMATRIX* MatrixScaling(D3DXMATRIX* out, float sx, float sy, float sz) noexcept;
D3DXMATRIX* MatrixTranslation(D3DXMATRIX* out, float x, float y, float z) noexcept;
D3DXMATRIX* MatrixRotationX(D3DXMATRIX* out, float angle) noexcept;
D3DXMATRIX* MatrixRotationY(D3DXMATRIX* out, float angle) noexcept;
D3DXMATRIX* MatrixRotationZ(D3DXMATRIX* out, float angle) noexcept;
D3DXMATRIX* MatrixRotationAxis(D3DXMATRIX* out, const D3DXVECTOR3* axis, float angle) noexcept;
D3DXMATRIX* MatrixRotationQuaternion(D3DXMATRIX* out, const D3DXQUATERNION* q) noexcept;
D3DXMATRIX* MatrixRotationYawPitchRoll(D3DXMATRIX* out, float yaw, float pitch, float roll) noexcept;
D3DXMATRIX* MatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                           const D3DXVECTOR3* up) noexcept;
D3DXMATRIX* MatrixLookAtRH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                           const D3DXVECTOR3* up) noexcept;
D3DXMATRIX* MatrixOrthoLH(D3DXMATRIX* out, float w, float h, float zn, float zf) noexcept;
D3DXMATRIX* MatrixOrthoRH(D3DXMATRIX* out, float w, float h, float zn, float zf) noexcept;
D3DXMATRIX* MatrixOrthoOffCenterLH(D3DXMATRIX* out, float l, float r, float b, float t, float zn,
                                   float zf) noexcept;
D3DXMATRIX* MatrixOrthoOffCenterRH(D3DXMATRIX* out, float l, float r, float b, float t, float zn,
                                   float zf) noexcept;
D3DXMATRIX* MatrixPerspectiveLH(D3DXMATRIX* out, float w, float h, float zn, float zf) noexcept;
D3DXMATRIX* MatrixPerspectiveRH(D3DXMATRIX* out, float w, float h, float zn, float zf) noexcept;
D3DXMATRIX* MatrixPerspectiveFovLH(D3DXMATRIX* out, float fovy, float aspect, float zn, float zf) noexcept;
D3DXMATRIX* MatrixPerspectiveFovRH(D3DXMATRIX* out, float fovy, float aspect, float zn, float zf) noexcept;
D3DXMATRIX* MatrixPerspectiveOffCenterLH(D3DXMATRIX* out, float l, float r, float b, float t, float zn,
                                         float zf) noexcept;
D3DXMATRIX* MatrixPerspectiveOffCenterRH(D3DXMATRIX* out, float l, float r, float b, float t, float zn,
                                         float zf) noexcept;
D3DXMATRIX* MatrixReflect(D3DXMATRIX* out, const D3DXPLANE* plane) noexcept;
D3DXMATRIX* MatrixShadow(D3DXMATRIX* out, const D3DXVECTOR4* light, const D3DXPLANE* plane) noexcept;
D3DXMATRIX* MatrixAffineTransformation(D3DXMATRIX* out, float scaling, const D3DXVECTOR3* rotationCenter,
                                       const D3DXQUATERNION* rotation,
                                       const D3DXVECTOR3* translation) noexcept;
D3DXMATRIX* MatrixTransformation(D3DXMATRIX* out, const D3DXVECTOR3* scalingCenter,
                                 const D3DXQUATERNION* scalingRotation, const D3DXVECTOR3* scaling,
                                 const D3DXVECTOR3* rotationCenter, const D3DXQUATERNION* rotation,
                                 const D3DXVECTOR3* translation) noexcept;

// ------------------------------------------------------------------ quaternions
D3DXQUATERNION* QuaternionIdentity(D3DXQUATERNION* out) noexcept;
std::int32_t QuaternionIsIdentity(const D3DXQUATERNION* q) noexcept;
void QuaternionConjugate(D3DXQUATERNION* out, const D3DXQUATERNION* q) noexcept;
float QuaternionDot(const D3DXQUATERNION* a, const D3DXQUATERNION* b) noexcept;
float QuaternionLength(const D3DXQUATERNION* q) noexcept;
float QuaternionLengthSq(const D3DXQUATERNION* q) noexcept;
D3DXQUATERNION* QuaternionNormalize(D3DXQUATERNION* out, const D3DXQUATERNION* q) noexcept;
D3DXQUATERNION* QuaternionInverse(D3DXQUATERNION* out, const D3DXQUATERNION* q) noexcept;
D3DXQUATERNION* QuaternionMultiply(D3DXQUATERNION* out, const D3DXQUATERNION* q1,
                                   const D3DXQUATERNION* q2) noexcept;
D3DXQUATERNION* QuaternionExp(D3DXQUATERNION* out, const D3DXQUATERNION* q) noexcept;
D3DXQUATERNION* QuaternionLn(D3DXQUATERNION* out, const D3DXQUATERNION* q) noexcept;
D3DXQUATERNION* QuaternionRotationAxis(D3DXQUATERNION* out, const D3DXVECTOR3* axis, float angle) noexcept;
D3DXQUATERNION* QuaternionRotationMatrix(D3DXQUATERNION* out, const D3DXMATRIX* m) noexcept;
D3DXQUATERNION* QuaternionRotationYawPitchRoll(D3DXQUATERNION* out, float yaw, float pitch,
                                               float roll) noexcept;
D3DXQUATERNION* QuaternionSlerp(D3DXQUATERNION* out, const D3DXQUATERNION* q1, const D3DXQUATERNION* q2,
                                float t) noexcept;
D3DXQUATERNION* QuaternionSquad(D3DXQUATERNION* out, const D3DXQUATERNION* q1, const D3DXQUATERNION* a,
                                const D3DXQUATERNION* b, const D3DXQUATERNION* c, float t) noexcept;
void QuaternionSquadSetup(D3DXQUATERNION* outA, D3DXQUATERNION* outB, D3DXQUATERNION* outC,
                          const D3DXQUATERNION* q0, const D3DXQUATERNION* q1, const D3DXQUATERNION* q2,
                          const D3DXQUATERNION* q3) noexcept;
D3DXQUATERNION* QuaternionBaryCentric(D3DXQUATERNION* out, const D3DXQUATERNION* q1, const D3DXQUATERNION* q2,
                                      const D3DXQUATERNION* q3, float f, float g) noexcept;
void QuaternionToAxisAngle(const D3DXQUATERNION* q, D3DXVECTOR3* axis, float* angle) noexcept;

// ------------------------------------------------------------------ planes
float PlaneDot(const D3DXPLANE* p, const D3DXVECTOR4* v) noexcept;
float PlaneDotCoord(const D3DXPLANE* p, const D3DXVECTOR3* v) noexcept;
float PlaneDotNormal(const D3DXPLANE* p, const D3DXVECTOR3* v) noexcept;
D3DXPLANE* PlaneFromPointNormal(D3DXPLANE* out, const D3DXVECTOR3* point, const D3DXVECTOR3* normal) noexcept;
D3DXPLANE* PlaneFromPoints(D3DXPLANE* out, const D3DXVECTOR3* v1, const D3DXVECTOR3* v2,
                           const D3DXVECTOR3* v3) noexcept;
D3DXVECTOR3* PlaneIntersectLine(D3DXVECTOR3* out, const D3DXPLANE* p, const D3DXVECTOR3* v1,
                                const D3DXVECTOR3* v2) noexcept;
D3DXPLANE* PlaneNormalize(D3DXPLANE* out, const D3DXPLANE* p) noexcept;
D3DXPLANE* PlaneTransform(D3DXPLANE* out, const D3DXPLANE* p, const D3DXMATRIX* m) noexcept;

// ------------------------------------------------------------------ colours
void ColorAdd(D3DXCOLOR* out, const D3DXCOLOR* a, const D3DXCOLOR* b) noexcept;
void ColorSubtract(D3DXCOLOR* out, const D3DXCOLOR* a, const D3DXCOLOR* b) noexcept;
void ColorScale(D3DXCOLOR* out, const D3DXCOLOR* c, float s) noexcept;
void ColorLerp(D3DXCOLOR* out, const D3DXCOLOR* a, const D3DXCOLOR* b, float s) noexcept;
void ColorModulate(D3DXCOLOR* out, const D3DXCOLOR* a, const D3DXCOLOR* b) noexcept;
void ColorNegative(D3DXCOLOR* out, const D3DXCOLOR* c) noexcept;
D3DXCOLOR* ColorAdjustContrast(D3DXCOLOR* out, const D3DXCOLOR* c, float s) noexcept;
D3DXCOLOR* ColorAdjustSaturation(D3DXCOLOR* out, const D3DXCOLOR* c, float s) noexcept;
std::uint32_t ARGB_(std::int32_t alpha, std::int32_t red, std::int32_t green, std::int32_t blue) noexcept;
D3DCOLORVALUE* D3DColorValue_(D3DCOLORVALUE* out, std::uint32_t color) noexcept;

}  // namespace quillon::math
