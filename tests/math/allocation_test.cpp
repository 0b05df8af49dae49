// No math export allocates: they sit on the per-step and per-frame paths. Every export is called
// once while the global allocation functions count.
#include <atomic>
#include <cstdlib>
#include <new>

#include "math_test_util.h"

namespace {
std::atomic<bool> counting{false};
std::atomic<int> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  if (counting) ++allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

TEST(MathAllocation, NoExportAllocates) {
  D3DXVECTOR2 a2{1, 2}, b2{3, -1}, c2{0.5f, 4}, d2{2, 2}, o2;
  D3DXVECTOR3 a3{1, 2, 3}, b3{-2, 0.5f, 4}, c3{0, 1, 0}, d3{3, 3, -1}, o3;
  D3DXVECTOR4 a4{1, 2, 3, 1}, b4{0, -1, 2, 1}, c4{4, 0, 1, 0}, d4{1, 1, 1, 1}, o4;
  D3DXMATRIX m = mathtest::Scaling(2, 3, 4), n, o;
  D3DXQUATERNION q{0.1f, 0.2f, 0.3f, 0.9f}, p{0, 0.6f, 0, 0.8f}, r{0.5f, 0.5f, 0.5f, 0.5f}, s{0, 0, 0, 1}, oq,
      oa, ob;
  D3DXPLANE pl{0, 1, 0, -1}, opl;
  D3DXCOLOR ca{0.1f, 0.2f, 0.3f, 0.4f}, cb{0.5f, 0.6f, 0.7f, 0.8f}, oc;
  const D3DVIEWPORT9 vp{0, 0, 320, 240, 0, 1};
  float f = 0;
  MatrixTranslation(&n, 1, 2, 3);

  allocations = 0;
  counting = true;
  Vec2Add(&o2, &a2, &b2);
  Vec2BaryCentric(&o2, &a2, &b2, &c2, 0.2f, 0.3f);
  f += Vec2CCW(&a2, &b2);
  Vec2CatmullRom(&o2, &a2, &b2, &c2, &d2, 0.5f);
  f += Vec2Dot(&a2, &b2);
  Vec2Hermite(&o2, &a2, &b2, &c2, &d2, 0.5f);
  f += Vec2Length(&a2) + Vec2LengthSq(&a2);
  Vec2Lerp(&o2, &a2, &b2, 0.5f);
  Vec2Maximize(&o2, &a2, &b2);
  Vec2Minimize(&o2, &a2, &b2);
  Vec2Normalize(&o2, &a2);
  Vec2Scale(&o2, &a2, 2);
  Vec2Subtract(&o2, &a2, &b2);
  Vec2Transform(&o4, &a2, &m);
  Vec2TransformCoord(&o2, &a2, &m);
  Vec2TransformNormal(&o2, &a2, &m);
  Vec3Add(&o3, &a3, &b3);
  Vec3BaryCentric(&o3, &a3, &b3, &c3, 0.2f, 0.3f);
  Vec3CatmullRom(&o3, &a3, &b3, &c3, &d3, 0.5f);
  Vec3Cross(&o3, &a3, &b3);
  f += Vec3Dot(&a3, &b3);
  Vec3Hermite(&o3, &a3, &b3, &c3, &d3, 0.5f);
  f += Vec3Length(&a3) + Vec3LengthSq(&a3);
  Vec3Lerp(&o3, &a3, &b3, 0.5f);
  Vec3Maximize(&o3, &a3, &b3);
  Vec3Minimize(&o3, &a3, &b3);
  Vec3Normalize(&o3, &a3);
  Vec3Project(&o3, &a3, &vp, &m, &n, &m);
  Vec3Scale(&o3, &a3, 2);
  Vec3Subtract(&o3, &a3, &b3);
  Vec3Transform(&o4, &a3, &m);
  Vec3TransformCoord(&o3, &a3, &m);
  Vec3TransformNormal(&o3, &a3, &m);
  Vec3Unproject(&o3, &a3, &vp, &m, &n, &m);
  Vec4Add(&o4, &a4, &b4);
  Vec4BaryCentric(&o4, &a4, &b4, &c4, 0.2f, 0.3f);
  Vec4CatmullRom(&o4, &a4, &b4, &c4, &d4, 0.5f);
  Vec4Cross(&o4, &a4, &b4, &c4);
  f += Vec4Dot(&a4, &b4);
  Vec4Hermite(&o4, &a4, &b4, &c4, &d4, 0.5f);
  f += Vec4Length(&a4) + Vec4LengthSq(&a4);
  Vec4Lerp(&o4, &a4, &b4, 0.5f);
  Vec4Maximize(&o4, &a4, &b4);
  Vec4Minimize(&o4, &a4, &b4);
  Vec4Normalize(&o4, &a4);
  Vec4Scale(&o4, &a4, 2);
  Vec4Subtract(&o4, &a4, &b4);
  Vec4Transform(&o4, &a4, &m);
  MatrixAffineTransformation(&o, 2, &a3, &q, &b3);
  f += MatrixDeterminant(&m);
  MatrixIdentity(&o);
  MatrixInverse(&o, &f, &m);
  f += float(MatrixIsIdentity(&m));
  MatrixLookAtLH(&o, &a3, &b3, &c3);
  MatrixLookAtRH(&o, &a3, &b3, &c3);
  MatrixMultiply(&o, &m, &n);
  MatrixMultiplyTranspose(&o, &m, &n);
  MatrixOrthoLH(&o, 4, 3, 1, 10);
  MatrixOrthoOffCenterLH(&o, -1, 1, -1, 1, 1, 10);
  MatrixOrthoOffCenterRH(&o, -1, 1, -1, 1, 1, 10);
  MatrixOrthoRH(&o, 4, 3, 1, 10);
  MatrixPerspectiveFovLH(&o, 1, 1.3f, 1, 10);
  MatrixPerspectiveFovRH(&o, 1, 1.3f, 1, 10);
  MatrixPerspectiveLH(&o, 4, 3, 1, 10);
  MatrixPerspectiveOffCenterLH(&o, -1, 1, -1, 1, 1, 10);
  MatrixPerspectiveOffCenterRH(&o, -1, 1, -1, 1, 1, 10);
  MatrixPerspectiveRH(&o, 4, 3, 1, 10);
  MatrixReflect(&o, &pl);
  MatrixRotationAxis(&o, &a3, 0.5f);
  MatrixRotationQuaternion(&o, &q);
  MatrixRotationX(&o, 0.5f);
  MatrixRotationY(&o, 0.5f);
  MatrixRotationYawPitchRoll(&o, 0.1f, 0.2f, 0.3f);
  MatrixRotationZ(&o, 0.5f);
  MatrixScaling(&o, 1, 2, 3);
  MatrixShadow(&o, &a4, &pl);
  MatrixTransformation(&o, &a3, &q, &b3, &c3, &p, &d3);
  MatrixTranslation(&o, 1, 2, 3);
  MatrixTranspose(&o, &m);
  QuaternionBaryCentric(&oq, &q, &p, &r, 0.2f, 0.3f);
  QuaternionConjugate(&oq, &q);
  f += QuaternionDot(&q, &p);
  QuaternionExp(&oq, &q);
  QuaternionIdentity(&oq);
  QuaternionInverse(&oq, &q);
  f += float(QuaternionIsIdentity(&q));
  f += QuaternionLength(&q) + QuaternionLengthSq(&q);
  QuaternionLn(&oq, &q);
  QuaternionMultiply(&oq, &q, &p);
  QuaternionNormalize(&oq, &q);
  QuaternionRotationAxis(&oq, &a3, 0.5f);
  QuaternionRotationMatrix(&oq, &m);
  QuaternionRotationYawPitchRoll(&oq, 0.1f, 0.2f, 0.3f);
  QuaternionSlerp(&oq, &q, &p, 0.5f);
  QuaternionSquad(&oq, &q, &p, &r, &s, 0.5f);
  QuaternionSquadSetup(&oa, &ob, &oq, &q, &p, &r, &s);
  QuaternionToAxisAngle(&q, &o3, &f);
  f += PlaneDot(&pl, &a4) + PlaneDotCoord(&pl, &a3) + PlaneDotNormal(&pl, &a3);
  PlaneFromPointNormal(&opl, &a3, &b3);
  PlaneFromPoints(&opl, &a3, &b3, &c3);
  PlaneIntersectLine(&o3, &pl, &a3, &b3);
  PlaneNormalize(&opl, &pl);
  PlaneTransform(&opl, &pl, &m);
  ColorAdd(&oc, &ca, &cb);
  ColorAdjustContrast(&oc, &ca, 0.5f);
  ColorAdjustSaturation(&oc, &ca, 0.5f);
  ColorLerp(&oc, &ca, &cb, 0.5f);
  ColorModulate(&oc, &ca, &cb);
  ColorNegative(&oc, &ca);
  ColorScale(&oc, &ca, 2);
  ColorSubtract(&oc, &ca, &cb);
  f += float(ARGB_(1, 2, 3, 4));
  D3DColorValue_(&oc, 0x11223344u);
  counting = false;

  EXPECT_EQ(allocations.load(), 0);
  EXPECT_TRUE(std::isfinite(f));
}

TEST(MathAllocation, TheCounterSeesAnAllocation) {
  // Guards the test above against an operator new that is never reached.
  allocations = 0;
  counting = true;
  int* volatile p = new int(3);
  counting = false;
  delete p;
  EXPECT_EQ(allocations.load(), 1);
}

}  // namespace
