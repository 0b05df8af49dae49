// The 216 functions that libQuillon.so exports, as one list.
//
// QUILLON_EXPORTS(X) expands X(return type, name, (parameters), (argument names)) once per export.
// Quillon declares and defines them with C linkage; Korvel turns the same list into functions that
// bind each export by name at its first call (device/bridge.h). Keeping one list keeps the two sides
// in agreement on every signature.
#pragma once

#include "quillon_types.h"

// clang-format off
#define QUILLON_MATH_EXPORTS(X) \
  X(void, Vec2Add, (D3DXVECTOR2* out, const D3DXVECTOR2* a, const D3DXVECTOR2* b), (out, a, b)) \
  X(D3DXVECTOR2*, Vec2BaryCentric, (D3DXVECTOR2* out, const D3DXVECTOR2* v1, const D3DXVECTOR2* v2, const D3DXVECTOR2* v3, float f, float g), (out, v1, v2, v3, f, g)) \
  X(float, Vec2CCW, (const D3DXVECTOR2* a, const D3DXVECTOR2* b), (a, b)) \
  X(D3DXVECTOR2*, Vec2CatmullRom, (D3DXVECTOR2* out, const D3DXVECTOR2* v0, const D3DXVECTOR2* v1, const D3DXVECTOR2* v2, const D3DXVECTOR2* v3, float s), (out, v0, v1, v2, v3, s)) \
  X(float, Vec2Dot, (const D3DXVECTOR2* a, const D3DXVECTOR2* b), (a, b)) \
  X(D3DXVECTOR2*, Vec2Hermite, (D3DXVECTOR2* out, const D3DXVECTOR2* v1, const D3DXVECTOR2* t1, const D3DXVECTOR2* v2, const D3DXVECTOR2* t2, float s), (out, v1, t1, v2, t2, s)) \
  X(float, Vec2Length, (const D3DXVECTOR2* v), (v)) \
  X(float, Vec2LengthSq, (const D3DXVECTOR2* v), (v)) \
  X(void, Vec2Lerp, (D3DXVECTOR2* out, const D3DXVECTOR2* a, const D3DXVECTOR2* b, float s), (out, a, b, s)) \
  X(void, Vec2Maximize, (D3DXVECTOR2* out, const D3DXVECTOR2* a, const D3DXVECTOR2* b), (out, a, b)) \
  X(void, Vec2Minimize, (D3DXVECTOR2* out, const D3DXVECTOR2* a, const D3DXVECTOR2* b), (out, a, b)) \
  X(D3DXVECTOR2*, Vec2Normalize, (D3DXVECTOR2* out, const D3DXVECTOR2* v), (out, v)) \
  X(void, Vec2Scale, (D3DXVECTOR2* out, const D3DXVECTOR2* v, float s), (out, v, s)) \
  X(void, Vec2Subtract, (D3DXVECTOR2* out, const D3DXVECTOR2* a, const D3DXVECTOR2* b), (out, a, b)) \
  X(D3DXVECTOR4*, Vec2Transform, (D3DXVECTOR4* out, const D3DXVECTOR2* v, const D3DXMATRIX* m), (out, v, m)) \
  X(D3DXVECTOR2*, Vec2TransformCoord, (D3DXVECTOR2* out, const D3DXVECTOR2* v, const D3DXMATRIX* m), (out, v, m)) \
  X(D3DXVECTOR2*, Vec2TransformNormal, (D3DXVECTOR2* out, const D3DXVECTOR2* v, const D3DXMATRIX* m), (out, v, m)) \
  X(void, Vec3Add, (D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b), (out, a, b)) \
  X(D3DXVECTOR3*, Vec3BaryCentric, (D3DXVECTOR3* out, const D3DXVECTOR3* v1, const D3DXVECTOR3* v2, const D3DXVECTOR3* v3, float f, float g), (out, v1, v2, v3, f, g)) \
  X(D3DXVECTOR3*, Vec3CatmullRom, (D3DXVECTOR3* out, const D3DXVECTOR3* v0, const D3DXVECTOR3* v1, const D3DXVECTOR3* v2, const D3DXVECTOR3* v3, float s), (out, v0, v1, v2, v3, s)) \
  X(void, Vec3Cross, (D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b), (out, a, b)) \
  X(float, Vec3Dot, (const D3DXVECTOR3* a, const D3DXVECTOR3* b), (a, b)) \
  X(D3DXVECTOR3*, Vec3Hermite, (D3DXVECTOR3* out, const D3DXVECTOR3* v1, const D3DXVECTOR3* t1, const D3DXVECTOR3* v2, const D3DXVECTOR3* t2, float s), (out, v1, t1, v2, t2, s)) \
  X(float, Vec3Length, (const D3DXVECTOR3* v), (v)) \
  X(float, Vec3LengthSq, (const D3DXVECTOR3* v), (v)) \
  X(void, Vec3Lerp, (D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b, float s), (out, a, b, s)) \
  X(void, Vec3Maximize, (D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b), (out, a, b)) \
  X(void, Vec3Minimize, (D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b), (out, a, b)) \
  X(D3DXVECTOR3*, Vec3Normalize, (D3DXVECTOR3* out, const D3DXVECTOR3* v), (out, v)) \
  X(D3DXVECTOR3*, Vec3Project, (D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DVIEWPORT9* viewport, const D3DXMATRIX* proj, const D3DXMATRIX* view, const D3DXMATRIX* world), (out, v, viewport, proj, view, world)) \
  X(void, Vec3Scale, (D3DXVECTOR3* out, const D3DXVECTOR3* v, float s), (out, v, s)) \
  X(void, Vec3Subtract, (D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b), (out, a, b)) \
  X(D3DXVECTOR4*, Vec3Transform, (D3DXVECTOR4* out, const D3DXVECTOR3* v, const D3DXMATRIX* m), (out, v, m)) \
  X(D3DXVECTOR3*, Vec3TransformCoord, (D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m), (out, v, m)) \
  X(D3DXVECTOR3*, Vec3TransformNormal, (D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m), (out, v, m)) \
  X(D3DXVECTOR3*, Vec3Unproject, (D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DVIEWPORT9* viewport, const D3DXMATRIX* proj, const D3DXMATRIX* view, const D3DXMATRIX* world), (out, v, viewport, proj, view, world)) \
  X(void, Vec4Add, (D3DXVECTOR4* out, const D3DXVECTOR4* a, const D3DXVECTOR4* b), (out, a, b)) \
  X(D3DXVECTOR4*, Vec4BaryCentric, (D3DXVECTOR4* out, const D3DXVECTOR4* v1, const D3DXVECTOR4* v2, const D3DXVECTOR4* v3, float f, float g), (out, v1, v2, v3, f, g)) \
  X(D3DXVECTOR4*, Vec4CatmullRom, (D3DXVECTOR4* out, const D3DXVECTOR4* v0, const D3DXVECTOR4* v1, const D3DXVECTOR4* v2, const D3DXVECTOR4* v3, float s), (out, v0, v1, v2, v3, s)) \
  X(D3DXVECTOR4*, Vec4Cross, (D3DXVECTOR4* out, const D3DXVECTOR4* v1, const D3DXVECTOR4* v2, const D3DXVECTOR4* v3), (out, v1, v2, v3)) \
  X(float, Vec4Dot, (const D3DXVECTOR4* a, const D3DXVECTOR4* b), (a, b)) \
  X(D3DXVECTOR4*, Vec4Hermite, (D3DXVECTOR4* out, const D3DXVECTOR4* v1, const D3DXVECTOR4* t1, const D3DXVECTOR4* v2, const D3DXVECTOR4* t2, float s), (out, v1, t1, v2, t2, s)) \
  X(float, Vec4Length, (const D3DXVECTOR4* v), (v)) \
  X(float, Vec4LengthSq, (const D3DXVECTOR4* v), (v)) \
  X(void, Vec4Lerp, (D3DXVECTOR4* out, const D3DXVECTOR4* a, const D3DXVECTOR4* b, float s), (out, a, b, s)) \
  X(void, Vec4Maximize, (D3DXVECTOR4* out, const D3DXVECTOR4* a, const D3DXVECTOR4* b), (out, a, b)) \
  X(void, Vec4Minimize, (D3DXVECTOR4* out, const D3DXVECTOR4* a, const D3DXVECTOR4* b), (out, a, b)) \
  X(D3DXVECTOR4*, Vec4Normalize, (D3DXVECTOR4* out, const D3DXVECTOR4* v), (out, v)) \
  X(void, Vec4Scale, (D3DXVECTOR4* out, const D3DXVECTOR4* v, float s), (out, v, s)) \
  X(void, Vec4Subtract, (D3DXVECTOR4* out, const D3DXVECTOR4* a, const D3DXVECTOR4* b), (out, a, b)) \
  X(D3DXVECTOR4*, Vec4Transform, (D3DXVECTOR4* out, const D3DXVECTOR4* v, const D3DXMATRIX* m), (out, v, m)) \
  X(D3DXMATRIX*, MatrixAffineTransformation, (D3DXMATRIX* out, float scaling, const D3DXVECTOR3* rotationCenter, const D3DXQUATERNION* rotation, const D3DXVECTOR3* translation), (out, scaling, rotationCenter, rotation, translation)) \
  X(float, MatrixDeterminant, (const D3DXMATRIX* m), (m)) \
  X(D3DXMATRIX*, MatrixIdentity, (D3DXMATRIX* out), (out)) \
  X(D3DXMATRIX*, MatrixInverse, (D3DXMATRIX* out, float* determinant, const D3DXMATRIX* m), (out, determinant, m)) \
  X(std::int32_t, MatrixIsIdentity, (const D3DXMATRIX* m), (m)) \
  X(D3DXMATRIX*, MatrixLookAtLH, (D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at, const D3DXVECTOR3* up), (out, eye, at, up)) \
  X(D3DXMATRIX*, MatrixLookAtRH, (D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at, const D3DXVECTOR3* up), (out, eye, at, up)) \
  X(D3DXMATRIX*, MatrixMultiply, (D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b), (out, a, b)) \
  X(D3DXMATRIX*, MatrixMultiplyTranspose, (D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b), (out, a, b)) \
  X(D3DXMATRIX*, MatrixOrthoLH, (D3DXMATRIX* out, float w, float h, float zn, float zf), (out, w, h, zn, zf)) \
  X(D3DXMATRIX*, MatrixOrthoOffCenterLH, (D3DXMATRIX* out, float l, float r, float b, float t, float zn, float zf), (out, l, r, b, t, zn, zf)) \
  X(D3DXMATRIX*, MatrixOrthoOffCenterRH, (D3DXMATRIX* out, float l, float r, float b, float t, float zn, float zf), (out, l, r, b, t, zn, zf)) \
  X(D3DXMATRIX*, MatrixOrthoRH, (D3DXMATRIX* out, float w, float h, float zn, float zf), (out, w, h, zn, zf)) \
  X(D3DXMATRIX*, MatrixPerspectiveFovLH, (D3DXMATRIX* out, float fovy, float aspect, float zn, float zf), (out, fovy, aspect, zn, zf)) \
  X(D3DXMATRIX*, MatrixPerspectiveFovRH, (D3DXMATRIX* out, float fovy, float aspect, float zn, float zf), (out, fovy, aspect, zn, zf)) \
  X(D3DXMATRIX*, MatrixPerspectiveLH, (D3DXMATRIX* out, float w, float h, float zn, float zf), (out, w, h, zn, zf)) \
  X(D3DXMATRIX*, MatrixPerspectiveOffCenterLH, (D3DXMATRIX* out, float l, float r, float b, float t, float zn, float zf), (out, l, r, b, t, zn, zf)) \
  X(D3DXMATRIX*, MatrixPerspectiveOffCenterRH, (D3DXMATRIX* out, float l, float r, float b, float t, float zn, float zf), (out, l, r, b, t, zn, zf)) \
  X(D3DXMATRIX*, MatrixPerspectiveRH, (D3DXMATRIX* out, float w, float h, float zn, float zf), (out, w, h, zn, zf)) \
  X(D3DXMATRIX*, MatrixReflect, (D3DXMATRIX* out, const D3DXPLANE* plane), (out, plane)) \
  X(D3DXMATRIX*, MatrixRotationAxis, (D3DXMATRIX* out, const D3DXVECTOR3* axis, float angle), (out, axis, angle)) \
  X(D3DXMATRIX*, MatrixRotationQuaternion, (D3DXMATRIX* out, const D3DXQUATERNION* q), (out, q)) \
  X(D3DXMATRIX*, MatrixRotationX, (D3DXMATRIX* out, float angle), (out, angle)) \
  X(D3DXMATRIX*, MatrixRotationY, (D3DXMATRIX* out, float angle), (out, angle)) \
  X(D3DXMATRIX*, MatrixRotationYawPitchRoll, (D3DXMATRIX* out, float yaw, float pitch, float roll), (out, yaw, pitch, roll)) \
  X(D3DXMATRIX*, MatrixRotationZ, (D3DXMATRIX* out, float angle), (out, angle)) \
  X(D3DXMATRIX*, MatrixScaling, (D3DXMATRIX* out, float sx, float sy, float sz), (out, sx, sy, sz)) \
  X(D3DXMATRIX*, MatrixShadow, (D3DXMATRIX* out, const D3DXVECTOR4* light, const D3DXPLANE* plane), (out, light, plane)) \
  X(D3DXMATRIX*, MatrixTransformation, (D3DXMATRIX* out, const D3DXVECTOR3* scalingCenter, const D3DXQUATERNION* scalingRotation, const D3DXVECTOR3* scaling, const D3DXVECTOR3* rotationCenter, const D3DXQUATERNION* rotation, const D3DXVECTOR3* translation), (out, scalingCenter, scalingRotation, scaling, rotationCenter, rotation, translation)) \
  X(D3DXMATRIX*, MatrixTranslation, (D3DXMATRIX* out, float x, float y, float z), (out, x, y, z)) \
  X(D3DXMATRIX*, MatrixTranspose, (D3DXMATRIX* out, const D3DXMATRIX* m), (out, m)) \
  X(D3DXQUATERNION*, QuaternionBaryCentric, (D3DXQUATERNION* out, const D3DXQUATERNION* q1, const D3DXQUATERNION* q2, const D3DXQUATERNION* q3, float f, float g), (out, q1, q2, q3, f, g)) \
  X(void, QuaternionConjugate, (D3DXQUATERNION* out, const D3DXQUATERNION* q), (out, q)) \
  X(float, QuaternionDot, (const D3DXQUATERNION* a, const D3DXQUATERNION* b), (a, b)) \
  X(D3DXQUATERNION*, QuaternionExp, (D3DXQUATERNION* out, const D3DXQUATERNION* q), (out, q)) \
  X(D3DXQUATERNION*, QuaternionIdentity, (D3DXQUATERNION* out), (out)) \
  X(D3DXQUATERNION*, QuaternionInverse, (D3DXQUATERNION* out, const D3DXQUATERNION* q), (out, q)) \
  X(std::int32_t, QuaternionIsIdentity, (const D3DXQUATERNION* q), (q)) \
  X(float, QuaternionLength, (const D3DXQUATERNION* q), (q)) \
  X(float, QuaternionLengthSq, (const D3DXQUATERNION* q), (q)) \
  X(D3DXQUATERNION*, QuaternionLn, (D3DXQUATERNION* out, const D3DXQUATERNION* q), (out, q)) \
  X(D3DXQUATERNION*, QuaternionMultiply, (D3DXQUATERNION* out, const D3DXQUATERNION* q1, const D3DXQUATERNION* q2), (out, q1, q2)) \
  X(D3DXQUATERNION*, QuaternionNormalize, (D3DXQUATERNION* out, const D3DXQUATERNION* q), (out, q)) \
  X(D3DXQUATERNION*, QuaternionRotationAxis, (D3DXQUATERNION* out, const D3DXVECTOR3* axis, float angle), (out, axis, angle)) \
  X(D3DXQUATERNION*, QuaternionRotationMatrix, (D3DXQUATERNION* out, const D3DXMATRIX* m), (out, m)) \
  X(D3DXQUATERNION*, QuaternionRotationYawPitchRoll, (D3DXQUATERNION* out, float yaw, float pitch, float roll), (out, yaw, pitch, roll)) \
  X(D3DXQUATERNION*, QuaternionSlerp, (D3DXQUATERNION* out, const D3DXQUATERNION* q1, const D3DXQUATERNION* q2, float t), (out, q1, q2, t)) \
  X(D3DXQUATERNION*, QuaternionSquad, (D3DXQUATERNION* out, const D3DXQUATERNION* q1, const D3DXQUATERNION* a, const D3DXQUATERNION* b, const D3DXQUATERNION* c, float t), (out, q1, a, b, c, t)) \
  X(void, QuaternionSquadSetup, (D3DXQUATERNION* outA, D3DXQUATERNION* outB, D3DXQUATERNION* outC, const D3DXQUATERNION* q0, const D3DXQUATERNION* q1, const D3DXQUATERNION* q2, const D3DXQUATERNION* q3), (outA, outB, outC, q0, q1, q2, q3)) \
  X(void, QuaternionToAxisAngle, (const D3DXQUATERNION* q, D3DXVECTOR3* axis, float* angle), (q, axis, angle)) \
  X(float, PlaneDot, (const D3DXPLANE* p, const D3DXVECTOR4* v), (p, v)) \
  X(float, PlaneDotCoord, (const D3DXPLANE* p, const D3DXVECTOR3* v), (p, v)) \
  X(float, PlaneDotNormal, (const D3DXPLANE* p, const D3DXVECTOR3* v), (p, v)) \
  X(D3DXPLANE*, PlaneFromPointNormal, (D3DXPLANE* out, const D3DXVECTOR3* point, const D3DXVECTOR3* normal), (out, point, normal)) \
  X(D3DXPLANE*, PlaneFromPoints, (D3DXPLANE* out, const D3DXVECTOR3* v1, const D3DXVECTOR3* v2, const D3DXVECTOR3* v3), (out, v1, v2, v3)) \
  X(D3DXVECTOR3*, PlaneIntersectLine, (D3DXVECTOR3* out, const D3DXPLANE* p, const D3DXVECTOR3* v1, const D3DXVECTOR3* v2), (out, p, v1, v2)) \
  X(D3DXPLANE*, PlaneNormalize, (D3DXPLANE* out, const D3DXPLANE* p), (out, p)) \
  X(D3DXPLANE*, PlaneTransform, (D3DXPLANE* out, const D3DXPLANE* p, const D3DXMATRIX* m), (out, p, m)) \
  X(void, ColorAdd, (D3DXCOLOR* out, const D3DXCOLOR* a, const D3DXCOLOR* b), (out, a, b)) \
  X(D3DXCOLOR*, ColorAdjustContrast, (D3DXCOLOR* out, const D3DXCOLOR* c, float s), (out, c, s)) \
  X(D3DXCOLOR*, ColorAdjustSaturation, (D3DXCOLOR* out, const D3DXCOLOR* c, float s), (out, c, s)) \
  X(void, ColorLerp, (D3DXCOLOR* out, const D3DXCOLOR* a, const D3DXCOLOR* b, float s), (out, a, b, s)) \
  X(void, ColorModulate, (D3DXCOLOR* out, const D3DXCOLOR* a, const D3DXCOLOR* b), (out, a, b)) \
  X(void, ColorNegative, (D3DXCOLOR* out, const D3DXCOLOR* c), (out, c)) \
  X(void, ColorScale, (D3DXCOLOR* out, const D3DXCOLOR* c, float s), (out, c, s)) \
  X(void, ColorSubtract, (D3DXCOLOR* out, const D3DXCOLOR* a, const D3DXCOLOR* b), (out, a, b)) \
  X(std::uint32_t, ARGB_, (std::int32_t alpha, std::int32_t red, std::int32_t green, std::int32_t blue), (alpha, red, green, blue)) \
  X(D3DCOLORVALUE*, D3DColorValue_, (D3DCOLORVALUE* out, std::uint32_t color), (out, color))

#define QUILLON_D3D_EXPORTS(X) \
  X(Handle, d3d_Create, (Handle* out), (out)) \
  X(HRESULT_, d3d_CreateDevice, (Handle d3d, void* focusWindow, std::uint32_t behaviorFlags, D3DPRESENT_PARAMETERS* params, Handle* out), (d3d, focusWindow, behaviorFlags, params, out)) \
  X(HRESULT_, d3d_GetDeviceCaps, (Handle d3d, std::uint32_t adapter, std::int32_t deviceType, D3DCAPS9* caps), (d3d, adapter, deviceType, caps)) \
  X(std::uint32_t, d3d_Release, (Handle d3d), (d3d)) \
  X(HRESULT_, dev_TestCooperativeLevel, (Handle dev), (dev)) \
  X(HRESULT_, dev_Reset, (Handle dev, D3DPRESENT_PARAMETERS* params), (dev, params)) \
  X(std::int32_t, dev_BeginScene, (Handle dev), (dev)) \
  X(HRESULT_, dev_EndScene, (Handle dev), (dev)) \
  X(HRESULT_, dev_Present, (Handle dev), (dev)) \
  X(HRESULT_, dev_Clear, (Handle dev, std::uint32_t flags, std::uint32_t color, float z, std::uint32_t stencil), (dev, flags, color, z, stencil)) \
  X(HRESULT_, dev_CreateTexture, (Handle dev, std::uint32_t width, std::uint32_t height, std::uint32_t levels, std::uint32_t usage, std::int32_t format, std::int32_t pool, Handle* out), (dev, width, height, levels, usage, format, pool, out)) \
  X(HRESULT_, dev_CreateVolumeTexture, (Handle dev, std::uint32_t width, std::uint32_t height, std::uint32_t depth, std::uint32_t levels, std::uint32_t usage, std::int32_t format, std::int32_t pool, Handle* out), (dev, width, height, depth, levels, usage, format, pool, out)) \
  X(HRESULT_, dev_CreateVertexBuffer, (Handle dev, std::uint32_t length, std::uint32_t usage, std::uint32_t fvf, std::int32_t pool, Handle* out), (dev, length, usage, fvf, pool, out)) \
  X(HRESULT_, dev_CreateIndexBuffer, (Handle dev, std::uint32_t length, std::uint32_t usage, std::int32_t format, std::int32_t pool, Handle* out), (dev, length, usage, format, pool, out)) \
  X(HRESULT_, dev_CreateDepthStencilSurface, (Handle dev, std::uint32_t width, std::uint32_t height, std::int32_t format, std::int32_t multiSample, std::uint32_t quality, std::int32_t discard, Handle* out), (dev, width, height, format, multiSample, quality, discard, out)) \
  X(HRESULT_, dev_CreateOffscreenPlainSurface, (Handle dev, std::uint32_t width, std::uint32_t height, std::int32_t format, std::int32_t pool, Handle* out), (dev, width, height, format, pool, out)) \
  X(HRESULT_, dev_CreateVertexDeclaration, (Handle dev, const D3DVERTEXELEMENT9* elements, Handle* out), (dev, elements, out)) \
  X(HRESULT_, dev_CreateVertexShader, (Handle dev, const std::uint32_t* tokens, Handle* out), (dev, tokens, out)) \
  X(HRESULT_, dev_CreatePixelShader, (Handle dev, const std::uint32_t* tokens, Handle* out), (dev, tokens, out)) \
  X(HRESULT_, dev_GetRenderTarget, (Handle dev, std::uint32_t index, Handle* out), (dev, index, out)) \
  X(HRESULT_, dev_SetRenderTarget, (Handle dev, std::uint32_t index, Handle surface), (dev, index, surface)) \
  X(HRESULT_, dev_GetDepthStencilSurface, (Handle dev, Handle* out), (dev, out)) \
  X(HRESULT_, dev_SetDepthStencilSurface, (Handle dev, Handle surface), (dev, surface)) \
  X(HRESULT_, dev_GetRenderTargetData, (Handle dev, Handle renderTarget, Handle destination), (dev, renderTarget, destination)) \
  X(HRESULT_, dev_SetTransform, (Handle dev, std::int32_t state, const D3DMATRIX* matrix), (dev, state, matrix)) \
  X(HRESULT_, dev_GetTransform, (Handle dev, std::int32_t state, D3DMATRIX* matrix), (dev, state, matrix)) \
  X(HRESULT_, dev_MultiplyTransform, (Handle dev, std::int32_t state, const D3DMATRIX* matrix), (dev, state, matrix)) \
  X(HRESULT_, dev_SetMaterial, (Handle dev, const D3DMATERIAL9* material), (dev, material)) \
  X(HRESULT_, dev_SetLight, (Handle dev, std::uint32_t index, const D3DLIGHT9* light), (dev, index, light)) \
  X(HRESULT_, dev_LightEnable, (Handle dev, std::uint32_t index, std::int32_t enable), (dev, index, enable)) \
  X(HRESULT_, dev_SetClipPlane, (Handle dev, std::uint32_t index, const float* plane), (dev, index, plane)) \
  X(HRESULT_, dev_SetRenderState, (Handle dev, std::int32_t state, std::uint32_t value), (dev, state, value)) \
  X(HRESULT_, dev_GetRenderState, (Handle dev, std::int32_t state, std::uint32_t* value), (dev, state, value)) \
  X(HRESULT_, dev_SetTexture, (Handle dev, std::uint32_t stage, Handle texture), (dev, stage, texture)) \
  X(HRESULT_, dev_SetTextureStageState, (Handle dev, std::uint32_t stage, std::int32_t type, std::uint32_t value), (dev, stage, type, value)) \
  X(HRESULT_, dev_GetTextureStageState, (Handle dev, std::uint32_t stage, std::int32_t type, std::uint32_t* value), (dev, stage, type, value)) \
  X(HRESULT_, dev_SetSamplerState, (Handle dev, std::uint32_t sampler, std::int32_t type, std::uint32_t value), (dev, sampler, type, value)) \
  X(HRESULT_, dev_GetSamplerState, (Handle dev, std::uint32_t sampler, std::int32_t type, std::uint32_t* value), (dev, sampler, type, value)) \
  X(HRESULT_, dev_SetFVF, (Handle dev, std::uint32_t fvf), (dev, fvf)) \
  X(HRESULT_, dev_SetVertexDeclaration, (Handle dev, Handle declaration), (dev, declaration)) \
  X(HRESULT_, dev_SetVertexShader, (Handle dev, Handle shader), (dev, shader)) \
  X(HRESULT_, dev_SetPixelShader, (Handle dev, Handle shader), (dev, shader)) \
  X(HRESULT_, dev_SetVertexShaderConstantF, (Handle dev, std::uint32_t start, const float* data, std::uint32_t count), (dev, start, data, count)) \
  X(HRESULT_, dev_SetVertexShaderConstantI, (Handle dev, std::uint32_t start, const std::int32_t* data, std::uint32_t count), (dev, start, data, count)) \
  X(HRESULT_, dev_SetVertexShaderConstantB, (Handle dev, std::uint32_t start, const std::int32_t* data, std::uint32_t count), (dev, start, data, count)) \
  X(HRESULT_, dev_SetPixelShaderConstantF, (Handle dev, std::uint32_t start, const float* data, std::uint32_t count), (dev, start, data, count)) \
  X(HRESULT_, dev_SetPixelShaderConstantI, (Handle dev, std::uint32_t start, const std::int32_t* data, std::uint32_t count), (dev, start, data, count)) \
  X(HRESULT_, dev_SetPixelShaderConstantB, (Handle dev, std::uint32_t start, const std::int32_t* data, std::uint32_t count), (dev, start, data, count)) \
  X(HRESULT_, dev_SetStreamSource, (Handle dev, std::uint32_t stream, Handle buffer, std::uint32_t offset, std::uint32_t stride), (dev, stream, buffer, offset, stride)) \
  X(HRESULT_, dev_SetIndices, (Handle dev, Handle buffer), (dev, buffer)) \
  X(HRESULT_, dev_DrawPrimitive, (Handle dev, std::int32_t type, std::uint32_t startVertex, std::uint32_t primitiveCount), (dev, type, startVertex, primitiveCount)) \
  X(HRESULT_, dev_DrawIndexedPrimitive, (Handle dev, std::int32_t type, std::int32_t baseVertex, std::uint32_t minIndex, std::uint32_t numVertices, std::uint32_t startIndex, std::uint32_t primitiveCount), (dev, type, baseVertex, minIndex, numVertices, startIndex, primitiveCount)) \
  X(HRESULT_, dev_DrawPrimitiveUp, (Handle dev, std::int32_t type, std::uint32_t primitiveCount, const void* vertices, std::uint32_t stride), (dev, type, primitiveCount, vertices, stride)) \
  X(HRESULT_, dev_DrawIndexedPrimitiveUp, (Handle dev, std::int32_t type, std::uint32_t minIndex, std::uint32_t numVertices, std::uint32_t primitiveCount, const void* indices, std::int32_t indexFormat, const void* vertices, std::uint32_t stride), (dev, type, minIndex, numVertices, primitiveCount, indices, indexFormat, vertices, stride)) \
  X(std::uint32_t, dev_Release, (Handle dev), (dev)) \
  X(void, tex_GenerateMipSubLevels, (Handle texture), (texture)) \
  X(HRESULT_, tex_GetLevelDesc, (Handle texture, std::uint32_t level, D3DSURFACE_DESC* desc), (texture, level, desc)) \
  X(HRESULT_, tex_GetSurfaceLevel, (Handle texture, std::uint32_t level, Handle* out), (texture, level, out)) \
  X(std::uint32_t, tex_Release, (Handle texture), (texture)) \
  X(HRESULT_, surf_GetDesc, (Handle surface, D3DSURFACE_DESC* desc), (surface, desc)) \
  X(std::int32_t, surf_SetData, (Handle surface, const RECT_* rect, std::uint32_t byteCount, const void* data), (surface, rect, byteCount, data)) \
  X(std::int32_t, surf_GetData, (Handle surface, const RECT_* rect, std::uint32_t byteCount, void* data), (surface, rect, byteCount, data)) \
  X(std::int32_t, surf_GetPixel, (Handle surface, std::int32_t x, std::int32_t y, std::uint32_t byteCount, void* data), (surface, x, y, byteCount, data)) \
  X(std::uint32_t, surf_Release, (Handle surface), (surface)) \
  X(std::int32_t, vb_SetData, (Handle buffer, std::uint32_t offset, std::uint32_t byteCount, const void* data, std::uint32_t lockFlags), (buffer, offset, byteCount, data, lockFlags)) \
  X(std::int32_t, vb_GetData, (Handle buffer, std::uint32_t offset, std::uint32_t byteCount, void* data, std::uint32_t lockFlags), (buffer, offset, byteCount, data, lockFlags)) \
  X(std::uint32_t, vb_Release, (Handle buffer), (buffer)) \
  X(std::int32_t, ib_SetData, (Handle buffer, std::uint32_t offset, std::uint32_t byteCount, const void* data, std::uint32_t lockFlags), (buffer, offset, byteCount, data, lockFlags)) \
  X(std::int32_t, ib_GetData, (Handle buffer, std::uint32_t offset, std::uint32_t byteCount, void* data, std::uint32_t lockFlags), (buffer, offset, byteCount, data, lockFlags)) \
  X(std::uint32_t, ib_Release, (Handle buffer), (buffer)) \
  X(std::int32_t, vol_SetData, (Handle volume, const D3DBOX* box, std::uint32_t byteCount, const void* data), (volume, box, byteCount, data)) \
  X(std::int32_t, vol_GetData, (Handle volume, const D3DBOX* box, std::uint32_t byteCount, void* data), (volume, box, byteCount, data)) \
  X(std::uint32_t, vol_Release, (Handle volume), (volume)) \
  X(void, vtex_GenerateMipSubLevels, (Handle texture), (texture)) \
  X(HRESULT_, vtex_GetVolumeLevel, (Handle texture, std::uint32_t level, Handle* out), (texture, level, out)) \
  X(std::uint32_t, vtex_Release, (Handle texture), (texture)) \
  X(std::uint32_t, decl_Release, (Handle declaration), (declaration)) \
  X(std::uint32_t, vs_Release, (Handle shader), (shader)) \
  X(std::uint32_t, ps_Release, (Handle shader), (shader))

#define QUILLON_SOUND_EXPORTS(X) \
  X(HRESULT_, ds_Create, (Handle* out), (out)) \
  X(HRESULT_, ds_SetCooperativeLevel, (Handle ds, void* window, std::uint32_t level), (ds, window, level)) \
  X(HRESULT_, ds_CreateSoundBuffer, (Handle ds, std::int32_t channels, std::int32_t bitsPerSample, std::int32_t samplesPerSecond, std::int32_t bufferBytes, std::uint32_t flags, Handle* out), (ds, channels, bitsPerSample, samplesPerSecond, bufferBytes, flags, out)) \
  X(HRESULT_, ds_DuplicateSoundBuffer, (Handle ds, Handle source, Handle* out), (ds, source, out)) \
  X(std::uint32_t, ds_Release, (Handle ds), (ds)) \
  X(HRESULT_, dsb_SetVolume, (Handle buffer, std::int32_t volume), (buffer, volume)) \
  X(HRESULT_, dsb_SetPan, (Handle buffer, std::int32_t pan), (buffer, pan)) \
  X(HRESULT_, dsb_SetFrequency, (Handle buffer, std::uint32_t frequency), (buffer, frequency)) \
  X(HRESULT_, dsb_SetCurrentPosition, (Handle buffer, std::uint32_t position), (buffer, position)) \
  X(HRESULT_, dsb_Play, (Handle buffer, std::uint32_t flags), (buffer, flags)) \
  X(HRESULT_, dsb_Stop, (Handle buffer), (buffer)) \
  X(std::int32_t, dsb_SetData, (Handle buffer, std::uint32_t offset, std::uint32_t byteCount, const void* data), (buffer, offset, byteCount, data)) \
  X(std::int32_t, dsb_GetData, (Handle buffer, std::uint32_t offset, std::uint32_t byteCount, void* data), (buffer, offset, byteCount, data)) \
  X(std::uint32_t, dsb_Release, (Handle buffer), (buffer))

#define QUILLON_IMAGE_EXPORTS(X) \
  X(HRESULT_, D3DX_CreateTextureFromFile, (Handle dev, const char16_t* path, Handle* out), (dev, path, out)) \
  X(HRESULT_, D3DX_CreateTextureFromFileEx, (Handle dev, const char16_t* path, std::uint32_t width, std::uint32_t height, std::uint32_t mipLevels, std::uint32_t usage, std::int32_t format, std::int32_t pool, std::uint32_t filter, std::uint32_t mipFilter, std::uint32_t colorKey, D3DXIMAGE_INFO* info, PALETTEENTRY_* palette, Handle* out), (dev, path, width, height, mipLevels, usage, format, pool, filter, mipFilter, colorKey, info, palette, out)) \
  X(HRESULT_, D3DX_GetImageInfoFromFile, (const char16_t* path, D3DXIMAGE_INFO* info), (path, info)) \
  X(HRESULT_, D3DX_PrefetchTextureFromFileEx, (const char16_t* path, std::uint32_t width, std::uint32_t height, std::uint32_t mipLevels, std::int32_t format, std::uint32_t filter, std::uint32_t mipFilter, std::uint32_t colorKey), (path, width, height, mipLevels, format, filter, mipFilter, colorKey))

#define QUILLON_EXPORTS(X) \
  QUILLON_MATH_EXPORTS(X) \
  QUILLON_D3D_EXPORTS(X) \
  QUILLON_SOUND_EXPORTS(X) \
  QUILLON_IMAGE_EXPORTS(X)
// clang-format on
