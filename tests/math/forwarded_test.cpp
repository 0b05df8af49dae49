// The functions with a published definition: curves, quaternion interpolation and logarithms,
// planes, shadows and reflections, colour adjustments, and outputs that alias their inputs.
#include <cmath>
#include <functional>
#include <string>

#include "math_test_util.h"

namespace {

using mathtest::Coord;
using mathtest::Identity;
using mathtest::kPi;
using mathtest::MatrixNear;
using mathtest::Mul;
using mathtest::QuatNear;
using mathtest::Scaling;
using mathtest::VecNear;

D3DXQUATERNION Rotation(D3DXVECTOR3 axis, float angle) {
  D3DXQUATERNION q;
  QuaternionRotationAxis(&q, &axis, angle);
  return q;
}

// ------------------------------------------------------------------ curves
TEST(Curves, HermiteMeetsItsEndsWithTheGivenTangents) {
  const D3DXVECTOR3 v1{1, 2, 3}, t1{4, 0, -2}, v2{-3, 5, 1}, t2{0, 1, 1};
  D3DXVECTOR3 r;
  Vec3Hermite(&r, &v1, &t1, &v2, &t2, 0);
  EXPECT_TRUE(VecNear(r, v1));
  Vec3Hermite(&r, &v1, &t1, &v2, &t2, 1);
  EXPECT_TRUE(VecNear(r, v2));
  // The slope at the start is t1.
  const float h = 1e-3f;
  D3DXVECTOR3 step;
  Vec3Hermite(&step, &v1, &t1, &v2, &t2, h);
  Vec3Subtract(&step, &step, &v1);
  Vec3Scale(&step, &step, 1 / h);
  EXPECT_TRUE(VecNear(step, t1, 2e-2f));
  // Along a straight line with matching tangents it moves uniformly.
  const D3DXVECTOR2 a{0, 0}, ta{2, 2}, b{2, 2};
  D3DXVECTOR2 mid;
  Vec2Hermite(&mid, &a, &ta, &b, &ta, 0.25f);
  EXPECT_FLOAT_EQ(mid.x, 0.5f);
  EXPECT_FLOAT_EQ(mid.y, 0.5f);
}

TEST(Curves, CatmullRomRunsFromTheSecondPointToTheThird) {
  const D3DXVECTOR4 p0{0, 0, 0, 0}, p1{1, 2, 0, 1}, p2{3, 1, 1, 1}, p3{4, 4, 2, 0};
  D3DXVECTOR4 r;
  Vec4CatmullRom(&r, &p0, &p1, &p2, &p3, 0);
  EXPECT_FLOAT_EQ(r.x, 1);
  EXPECT_FLOAT_EQ(r.y, 2);
  Vec4CatmullRom(&r, &p0, &p1, &p2, &p3, 1);
  EXPECT_FLOAT_EQ(r.x, 3);
  EXPECT_FLOAT_EQ(r.z, 1);
  // Evenly spaced points on a line give linear interpolation.
  const D3DXVECTOR3 q0{0, 0, 0}, q1{1, 10, -1}, q2{2, 20, -2}, q3{3, 30, -3};
  D3DXVECTOR3 m;
  Vec3CatmullRom(&m, &q0, &q1, &q2, &q3, 0.25f);
  EXPECT_TRUE(VecNear(m, {1.25f, 12.5f, -1.25f}, 1e-5f));
  // The tangent at p1 is (p2 - p0) / 2.
  const D3DXVECTOR2 a{0, 0}, b{1, 0}, c{1, 1}, d{5, 5};
  D3DXVECTOR2 s0, s1;
  Vec2CatmullRom(&s0, &a, &b, &c, &d, 0);
  Vec2CatmullRom(&s1, &a, &b, &c, &d, 1e-3f);
  EXPECT_NEAR((s1.x - s0.x) / 1e-3f, 0.5f, 1e-2f);
  EXPECT_NEAR((s1.y - s0.y) / 1e-3f, 0.5f, 1e-2f);
}

TEST(Curves, BaryCentricWeighsTheCorners) {
  const D3DXVECTOR3 v1{0, 0, 0}, v2{4, 0, 0}, v3{0, 8, 0};
  D3DXVECTOR3 r;
  Vec3BaryCentric(&r, &v1, &v2, &v3, 1, 0);
  EXPECT_TRUE(VecNear(r, v2));
  Vec3BaryCentric(&r, &v1, &v2, &v3, 0, 1);
  EXPECT_TRUE(VecNear(r, v3));
  Vec3BaryCentric(&r, &v1, &v2, &v3, 0.25f, 0.5f);
  EXPECT_TRUE(VecNear(r, {1, 4, 0}));
  const D3DXVECTOR2 a{1, 1}, b{3, 1}, c{1, 5};
  D3DXVECTOR2 r2;
  Vec2BaryCentric(&r2, &a, &b, &c, 0.5f, 0.5f);
  EXPECT_FLOAT_EQ(r2.x, 2);
  EXPECT_FLOAT_EQ(r2.y, 3);
  const D3DXVECTOR4 p{1, 1, 1, 1}, q{2, 1, 1, 1}, s{1, 1, 1, 3};
  D3DXVECTOR4 r4;
  Vec4BaryCentric(&r4, &p, &q, &s, 1, 1);
  EXPECT_FLOAT_EQ(r4.x, 2);
  EXPECT_FLOAT_EQ(r4.w, 3);
}

// ------------------------------------------------------------------ vector transforms
TEST(VectorTransforms, TransformCoordDividesByW) {
  D3DXMATRIX p;
  MatrixPerspectiveFovLH(&p, 1.0f, 1.5f, 1, 50);
  const D3DXVECTOR3 v{3, -2, 9};
  D3DXVECTOR4 clip;
  Vec3Transform(&clip, &v, &p);
  const D3DXVECTOR3 coord = Coord(v, p);
  EXPECT_TRUE(VecNear(coord, {clip.x / clip.w, clip.y / clip.w, clip.z / clip.w}));
  const D3DXVECTOR2 v2{3, -2};
  D3DXVECTOR2 c2;
  D3DXVECTOR4 clip2;
  D3DXMATRIX m = Identity();
  m.m[0][3] = 1;  // w = x + 1
  Vec2TransformCoord(&c2, &v2, &m);
  Vec2Transform(&clip2, &v2, &m);
  EXPECT_FLOAT_EQ(clip2.w, 4);
  EXPECT_FLOAT_EQ(c2.x, 0.75f);
  EXPECT_FLOAT_EQ(c2.y, -0.5f);
}

TEST(VectorTransforms, NormalsIgnoreTranslationAndVec4UsesItsW) {
  D3DXMATRIX m;
  MatrixTranslation(&m, 5, 6, 7);
  m.m[0][0] = 2;
  const D3DXVECTOR2 n2{1, 1};
  D3DXVECTOR2 r2;
  Vec2TransformNormal(&r2, &n2, &m);
  EXPECT_FLOAT_EQ(r2.x, 2);
  EXPECT_FLOAT_EQ(r2.y, 1);
  const D3DXVECTOR4 point{1, 1, 1, 1}, direction{1, 1, 1, 0};
  D3DXVECTOR4 r;
  Vec4Transform(&r, &point, &m);
  EXPECT_FLOAT_EQ(r.x, 7);
  EXPECT_FLOAT_EQ(r.z, 8);
  Vec4Transform(&r, &direction, &m);
  EXPECT_FLOAT_EQ(r.x, 2);
  EXPECT_FLOAT_EQ(r.w, 0);
}

TEST(VectorTransforms, Vec4CrossIsOrthogonalToAllThree) {
  const D3DXVECTOR4 a{1, 2, 3, 4}, b{-1, 0, 2, 1}, c{3, 1, -2, 5};
  D3DXVECTOR4 r;
  ASSERT_EQ(Vec4Cross(&r, &a, &b, &c), &r);
  EXPECT_NEAR(Vec4Dot(&r, &a), 0, 1e-4f);
  EXPECT_NEAR(Vec4Dot(&r, &b), 0, 1e-4f);
  EXPECT_NEAR(Vec4Dot(&r, &c), 0, 1e-4f);
  EXPECT_GT(Vec4Length(&r), 1.0f);
  // The unit vectors x, y, z give the cofactor of w in the determinant [e; x; y; z], which is -1.
  const D3DXVECTOR4 ex{1, 0, 0, 0}, ey{0, 1, 0, 0}, ez{0, 0, 1, 0};
  Vec4Cross(&r, &ex, &ey, &ez);
  EXPECT_FLOAT_EQ(r.x, 0);
  EXPECT_FLOAT_EQ(r.y, 0);
  EXPECT_FLOAT_EQ(r.z, 0);
  EXPECT_FLOAT_EQ(r.w, -1);
}

TEST(VectorTransforms, NormalizeGivesUnitLength) {
  D3DXVECTOR2 v2{3, 4};
  Vec2Normalize(&v2, &v2);
  EXPECT_FLOAT_EQ(v2.x, 0.6f);
  EXPECT_FLOAT_EQ(v2.y, 0.8f);
  D3DXVECTOR4 v4{1, 1, 1, 1}, zero{0, 0, 0, 0};
  Vec4Normalize(&v4, &v4);
  EXPECT_FLOAT_EQ(v4.w, 0.5f);
  Vec4Normalize(&v4, &zero);
  EXPECT_EQ(Vec4LengthSq(&v4), 0.0f);
}

// ------------------------------------------------------------------ quaternions
TEST(Quaternions, SlerpMeetsItsEndsAndHalvesTheAngle) {
  const D3DXQUATERNION a = Rotation({0, 1, 0}, 0.2f), b = Rotation({0, 1, 0}, 1.4f);
  D3DXQUATERNION r;
  QuaternionSlerp(&r, &a, &b, 0);
  EXPECT_TRUE(QuatNear(r, a));
  QuaternionSlerp(&r, &a, &b, 1);
  EXPECT_TRUE(QuatNear(r, b));
  QuaternionSlerp(&r, &a, &b, 0.5f);
  EXPECT_TRUE(QuatNear(r, Rotation({0, 1, 0}, 0.8f)));
  QuaternionSlerp(&r, &a, &b, 0.25f);
  EXPECT_TRUE(QuatNear(r, Rotation({0, 1, 0}, 0.5f)));
  EXPECT_NEAR(QuaternionLength(&r), 1.0f, 1e-6f);
}

TEST(Quaternions, SlerpTakesTheShortWayRound) {
  // b is the same rotation as -b; going to -b is the shorter arc.
  const D3DXQUATERNION a = Rotation({1, 0, 0}, 0.3f);
  D3DXQUATERNION b = Rotation({1, 0, 0}, 0.9f);
  const D3DXQUATERNION minus_b{-b.x, -b.y, -b.z, -b.w};
  D3DXQUATERNION r;
  QuaternionSlerp(&r, &a, &minus_b, 1);
  EXPECT_TRUE(QuatNear(r, b));
  QuaternionSlerp(&r, &a, &minus_b, 0.5f);
  EXPECT_TRUE(QuatNear(r, Rotation({1, 0, 0}, 0.6f)));
}

TEST(Quaternions, SlerpOfNearlyEqualEndsStaysFinite) {
  const D3DXQUATERNION a = Rotation({0, 0, 1}, 0.5f), b = Rotation({0, 0, 1}, 0.5f + 1e-6f);
  D3DXQUATERNION r;
  QuaternionSlerp(&r, &a, &b, 0.5f);
  EXPECT_TRUE(QuatNear(r, a, 1e-5f));
}

TEST(Quaternions, SquadPassesThroughItsKeys) {
  const D3DXQUATERNION q0 = Rotation({0, 1, 0}, 0.0f), q1 = Rotation({0, 1, 0}, 0.5f),
                       q2 = Rotation({1, 1, 0}, 1.0f), q3 = Rotation({1, 0, 0}, 1.5f);
  D3DXQUATERNION a, b, c, r;
  QuaternionSquadSetup(&a, &b, &c, &q0, &q1, &q2, &q3);
  EXPECT_TRUE(QuatNear(c, q2));
  QuaternionSquad(&r, &q1, &a, &b, &c, 0);
  EXPECT_TRUE(QuatNear(r, q1, 1e-6f));
  QuaternionSquad(&r, &q1, &a, &b, &c, 1);
  EXPECT_TRUE(QuatNear(r, q2, 1e-6f));
  QuaternionSquad(&r, &q1, &a, &b, &c, 0.5f);
  EXPECT_NEAR(QuaternionLength(&r), 1.0f, 1e-5f);
}

TEST(Quaternions, SquadOfEvenStepsAboutOneAxisMovesEvenly) {
  const D3DXVECTOR3 axis{0, 0, 1};
  const D3DXQUATERNION q0 = Rotation(axis, 0.0f), q1 = Rotation(axis, 0.4f), q2 = Rotation(axis, 0.8f),
                       q3 = Rotation(axis, 1.2f);
  D3DXQUATERNION a, b, c, r;
  QuaternionSquadSetup(&a, &b, &c, &q0, &q1, &q2, &q3);
  EXPECT_TRUE(QuatNear(a, q1, 1e-6f));  // no bend is needed
  EXPECT_TRUE(QuatNear(b, q2, 1e-6f));
  QuaternionSquad(&r, &q1, &a, &b, &c, 0.25f);
  EXPECT_TRUE(QuatNear(r, Rotation(axis, 0.5f), 1e-6f));
}

TEST(Quaternions, SquadSetupMovesKeysToOneSideOfTheSphere) {
  const D3DXVECTOR3 axis{0, 1, 0};
  const D3DXQUATERNION q0 = Rotation(axis, 0.0f), q1 = Rotation(axis, 0.4f), q3 = Rotation(axis, 1.2f);
  const D3DXQUATERNION q2 = Rotation(axis, 0.8f), minus_q2{-q2.x, -q2.y, -q2.z, -q2.w};
  D3DXQUATERNION a, b, c;
  QuaternionSquadSetup(&a, &b, &c, &q0, &q1, &minus_q2, &q3);
  EXPECT_TRUE(QuatNear(c, q2, 1e-6f));
}

TEST(Quaternions, LnAndExpAreInverse) {
  const D3DXQUATERNION q = Rotation({1, -2, 2}, 1.2f);
  D3DXQUATERNION l, e;
  QuaternionLn(&l, &q);
  // ln of (sin θ · v, cos θ) is (θ · v, 0), θ being half the rotation angle.
  EXPECT_TRUE(QuatNear(l, {0.6f / 3, -1.2f / 3, 1.2f / 3, 0}));
  QuaternionExp(&e, &l);
  EXPECT_TRUE(QuatNear(e, q));
  const D3DXQUATERNION identity{0, 0, 0, 1}, zero{0, 0, 0, 0};
  QuaternionLn(&l, &identity);
  EXPECT_TRUE(QuatNear(l, zero, 0));
  QuaternionExp(&e, &zero);
  EXPECT_TRUE(QuatNear(e, identity, 0));
}

// Quaternion reference in double. QuaternionMultiply(a, b) is a then b: the Hamilton product b·a.
struct RefQuat {
  double x, y, z, w;
};
RefQuat Ref(const D3DXQUATERNION& q) { return {q.x, q.y, q.z, q.w}; }
RefQuat RefMultiply(const RefQuat& a, const RefQuat& b) {
  const RefQuat& p = b;
  const RefQuat& q = a;
  return {p.w * q.x + q.w * p.x + (p.y * q.z - p.z * q.y), p.w * q.y + q.w * p.y + (p.z * q.x - p.x * q.z),
          p.w * q.z + q.w * p.z + (p.x * q.y - p.y * q.x), p.w * q.w - (p.x * q.x + p.y * q.y + p.z * q.z)};
}
RefQuat RefInverse(const RefQuat& q) {
  const double n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
  return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}
// The logarithm from w alone: at |w| >= 1 the vector part as it is, otherwise scaled by
// acos(w) / sqrt(1 - w²), whatever the quaternion's length.
RefQuat RefLn(const RefQuat& q) {
  if (std::fabs(q.w) >= 1) return {q.x, q.y, q.z, 0};
  const double t = std::acos(q.w) / std::sqrt(1 - q.w * q.w);
  return {t * q.x, t * q.y, t * q.z, 0};
}
RefQuat RefExp(const RefQuat& q) {
  const double theta = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
  const double k = theta == 0 ? 1 : std::sin(theta) / theta;
  return {k * q.x, k * q.y, k * q.z, std::cos(theta)};
}
RefQuat RefScale(const RefQuat& q, double k) { return {q.x * k, q.y * k, q.z * k, q.w * k}; }
RefQuat RefAdd(const RefQuat& a, const RefQuat& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
double RefDot(const RefQuat& a, const RefQuat& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
D3DXQUATERNION ToFloat(const RefQuat& q) {
  return {static_cast<float>(q.x), static_cast<float>(q.y), static_cast<float>(q.z), static_cast<float>(q.w)};
}

TEST(Quaternions, LnIsComputedFromWAloneWhateverTheLength) {
  const D3DXQUATERNION cases[] = {
      {0, 0, 0, 1},    {0, 0, 0, -1},         {1, 2, 3, -1},       {0.5f, 0, 0, 2}, {0.2f, -0.1f, 0.3f, 1},
      {2, 0, 0, 0.5f}, {0.1f, 0.1f, 0, 0.3f}, {0.6f, 0, 0, -0.8f}, {3, -4, 0, 0},   {0.25f, 0.5f, -1, -0.9f},
  };
  for (const D3DXQUATERNION& q : cases) {
    SCOPED_TRACE(::testing::Message() << q.x << ", " << q.y << ", " << q.z << ", " << q.w);
    D3DXQUATERNION l;
    EXPECT_EQ(QuaternionLn(&l, &q), &l);
    EXPECT_TRUE(QuatNear(l, ToFloat(RefLn(Ref(q))), 2e-6f));
  }
}

TEST(Quaternions, SquadSetupFollowsItsPublishedDefinition) {
  struct Keys {
    const char* name;
    D3DXQUATERNION q0, q1, q2, q3;
  };
  const Keys cases[] = {
      {"unit keys", Rotation({0, 1, 0}, 0.1f), Rotation({1, 1, 0}, 0.9f), Rotation({0, 0, 1}, 1.7f),
       Rotation({1, 0, 2}, -0.6f)},
      {"keys of other lengths",
       {0.1f, 0.2f, 0.3f, 0.9f},
       {0.4f, -0.1f, 0.2f, 1.3f},
       {-0.3f, 0.5f, 0.1f, 0.6f},
       {0.2f, 0.2f, -0.7f, 1.1f}},
      {"keys on the far side",
       {0, 0.3f, 0, -0.95f},
       {0.2f, 0.1f, 0, 0.8f},
       {-0.1f, -0.4f, 0.2f, -0.7f},
       {0.5f, 0, 0.5f, 0.9f}},
  };
  for (const Keys& c : cases) {
    SCOPED_TRACE(c.name);
    RefQuat q0 = Ref(c.q0), q2 = Ref(c.q2), q3 = Ref(c.q3);
    const RefQuat q1 = Ref(c.q1);
    if (RefDot(q0, q1) < 0) q0 = RefScale(q0, -1);
    if (RefDot(q1, q2) < 0) q2 = RefScale(q2, -1);
    if (RefDot(q2, q3) < 0) q3 = RefScale(q3, -1);
    const RefQuat i1 = RefInverse(q1), i2 = RefInverse(q2);
    const RefQuat a = RefMultiply(
        q1, RefExp(RefScale(RefAdd(RefLn(RefMultiply(i1, q2)), RefLn(RefMultiply(i1, q0))), -0.25)));
    const RefQuat b = RefMultiply(
        q2, RefExp(RefScale(RefAdd(RefLn(RefMultiply(i2, q3)), RefLn(RefMultiply(i2, q1))), -0.25)));

    D3DXQUATERNION oa, ob, oc;
    QuaternionSquadSetup(&oa, &ob, &oc, &c.q0, &c.q1, &c.q2, &c.q3);
    EXPECT_TRUE(QuatNear(oa, ToFloat(a), 1e-5f));
    EXPECT_TRUE(QuatNear(ob, ToFloat(b), 1e-5f));
    EXPECT_TRUE(QuatNear(oc, ToFloat(q2), 0));

    // Outputs that are also inputs give the same values.
    D3DXQUATERNION k0 = c.q0, k1 = c.q1, k2 = c.q2, k3 = c.q3;
    QuaternionSquadSetup(&k1, &k2, &k3, &k0, &k1, &k2, &k3);
    EXPECT_TRUE(QuatNear(k1, oa, 0));
    EXPECT_TRUE(QuatNear(k2, ob, 0));
    EXPECT_TRUE(QuatNear(k3, oc, 0));
  }
}

TEST(Quaternions, ToAxisAngleGivesTheVectorPartAndTheAngle) {
  const D3DXQUATERNION q = Rotation({0, 0, 2}, 1.2f);
  D3DXVECTOR3 axis;
  float angle = 0;
  QuaternionToAxisAngle(&q, &axis, &angle);
  EXPECT_NEAR(angle, 1.2f, 1e-6f);
  EXPECT_TRUE(VecNear(axis, {0, 0, std::sin(0.6f)}));
  // w a hair past 1 from rounding still gives angle 0, not NaN.
  const D3DXQUATERNION past{0, 0, 0, std::nextafter(1.0f, 2.0f)};
  QuaternionToAxisAngle(&past, &axis, &angle);
  EXPECT_EQ(angle, 0.0f);
  QuaternionToAxisAngle(&q, nullptr, &angle);
  QuaternionToAxisAngle(&q, &axis, nullptr);
}

TEST(Quaternions, InverseUndoesAndNormalizeScales) {
  const D3DXQUATERNION q{1, 2, 3, 4};
  D3DXQUATERNION inv, product, n;
  QuaternionInverse(&inv, &q);
  QuaternionMultiply(&product, &q, &inv);
  EXPECT_TRUE(QuatNear(product, {0, 0, 0, 1}));
  QuaternionNormalize(&n, &q);
  EXPECT_NEAR(QuaternionLength(&n), 1.0f, 1e-6f);
  EXPECT_NEAR(n.w / n.x, 4.0f, 1e-5f);
  D3DXQUATERNION conjugate;
  QuaternionConjugate(&conjugate, &q);
  EXPECT_TRUE(QuatNear(conjugate, {-1, -2, -3, 4}, 0));
  EXPECT_FLOAT_EQ(QuaternionDot(&q, &q), QuaternionLengthSq(&q));
}

TEST(Quaternions, BaryCentricMeetsItsCorners) {
  const D3DXQUATERNION q1 = Rotation({0, 1, 0}, 0.1f), q2 = Rotation({1, 0, 0}, 0.7f),
                       q3 = Rotation({0, 0, 1}, -0.4f);
  D3DXQUATERNION r;
  QuaternionBaryCentric(&r, &q1, &q2, &q3, 0, 0);
  EXPECT_TRUE(QuatNear(r, q1));
  QuaternionBaryCentric(&r, &q1, &q2, &q3, 1, 0);
  EXPECT_TRUE(QuatNear(r, q2, 1e-6f));
  QuaternionBaryCentric(&r, &q1, &q2, &q3, 0, 1);
  EXPECT_TRUE(QuatNear(r, q3, 1e-6f));
}

// ------------------------------------------------------------------ planes
TEST(Planes, FromPointsAndFromPointNormalContainTheirPoints) {
  const D3DXVECTOR3 a{1, 2, 3}, b{4, 2, 3}, c{1, 2, 9};
  D3DXPLANE p;
  PlaneFromPoints(&p, &a, &b, &c);
  for (const D3DXVECTOR3& v : {a, b, c}) EXPECT_NEAR(PlaneDotCoord(&p, &v), 0, 1e-5f);
  // (b - a) × (c - a) = x × z = -y.
  EXPECT_NEAR(p.b, -1, 1e-6f);
  EXPECT_NEAR(p.d, 2, 1e-6f);
  const D3DXVECTOR3 point{0, 5, 0}, normal{0, 2, 0};
  D3DXPLANE q;
  PlaneFromPointNormal(&q, &point, &normal);
  EXPECT_FLOAT_EQ(q.b, 2);
  EXPECT_FLOAT_EQ(q.d, -10);
}

TEST(Planes, IntersectLineFindsThePointOnTheWholeLine) {
  const D3DXPLANE ground{0, 1, 0, -2};  // y = 2
  const D3DXVECTOR3 a{0, 10, 0}, b{1, 6, 2};
  D3DXVECTOR3 hit;
  ASSERT_EQ(PlaneIntersectLine(&hit, &ground, &a, &b), &hit);
  EXPECT_TRUE(VecNear(hit, {2, 2, 4}, 1e-5f));  // beyond b
}

TEST(Planes, NormalizeAndTransform) {
  const D3DXPLANE p{0, 3, 4, 10};
  D3DXPLANE n;
  PlaneNormalize(&n, &p);
  EXPECT_FLOAT_EQ(n.b, 0.6f);
  EXPECT_FLOAT_EQ(n.c, 0.8f);
  EXPECT_FLOAT_EQ(n.d, 2);
  // Moving the plane y = 0 up by 3 with the inverse transpose of the translation gives y = 3.
  D3DXMATRIX t, inverse, it;
  MatrixTranslation(&t, 0, 3, 0);
  MatrixInverse(&inverse, nullptr, &t);
  MatrixTranspose(&it, &inverse);
  const D3DXPLANE ground{0, 1, 0, 0};
  D3DXPLANE moved;
  PlaneTransform(&moved, &ground, &it);
  const D3DXVECTOR3 on{5, 3, 5};
  EXPECT_FLOAT_EQ(PlaneDotCoord(&moved, &on), 0);
}

TEST(Planes, ReflectMirrorsAcrossTheNormalizedPlane) {
  const D3DXPLANE plane{0, 2, 0, -2};  // y = 1, not normalized
  D3DXMATRIX m;
  MatrixReflect(&m, &plane);
  EXPECT_TRUE(VecNear(Coord({3, 5, 7}, m), {3, -3, 7}, 1e-5f));
  EXPECT_TRUE(MatrixNear(Mul(m, m), Identity(), 1e-6f));
}

TEST(Planes, ShadowProjectsAlongTheLightOntoThePlane) {
  const D3DXPLANE ground{0, 2, 0, 0};
  D3DXMATRIX m;
  const D3DXVECTOR4 overhead{0, 1, 0, 0}, slanted{1, 1, 0, 0}, lamp{0, 10, 0, 1};
  MatrixShadow(&m, &overhead, &ground);
  EXPECT_TRUE(VecNear(Coord({1, 2, 3}, m), {1, 0, 3}, 1e-6f));
  MatrixShadow(&m, &slanted, &ground);  // a direction towards the light
  EXPECT_TRUE(VecNear(Coord({0, 2, 0}, m), {-2, 0, 0}, 1e-6f));
  MatrixShadow(&m, &lamp, &ground);  // a point light at height 10
  EXPECT_TRUE(VecNear(Coord({1, 5, 0}, m), {2, 0, 0}, 1e-6f));
}

// ------------------------------------------------------------------ colours
TEST(Colours, ContrastAndSaturationKeepAlpha) {
  const D3DXCOLOR c{0.8f, 0.4f, 0.1f, 0.3f};
  D3DXCOLOR r;
  ColorAdjustContrast(&r, &c, 0);
  EXPECT_FLOAT_EQ(r.r, 0.5f);
  EXPECT_FLOAT_EQ(r.b, 0.5f);
  EXPECT_FLOAT_EQ(r.a, 0.3f);
  ColorAdjustContrast(&r, &c, 2);
  EXPECT_NEAR(r.r, 1.1f, 1e-6f);
  EXPECT_NEAR(r.b, -0.3f, 1e-6f);
  ColorAdjustSaturation(&r, &c, 0);
  const float grey = 0.8f * 0.2125f + 0.4f * 0.7154f + 0.1f * 0.0721f;
  EXPECT_NEAR(r.r, grey, 1e-6f);
  EXPECT_NEAR(r.g, grey, 1e-6f);
  EXPECT_NEAR(r.b, grey, 1e-6f);
  EXPECT_FLOAT_EQ(r.a, 0.3f);
  ColorAdjustSaturation(&r, &c, 1);
  EXPECT_NEAR(r.r, 0.8f, 1e-6f);
  EXPECT_NEAR(r.g, 0.4f, 1e-6f);
}

TEST(Colours, LerpAddSubtract) {
  const D3DXCOLOR a{0, 0.5f, 1, 1}, b{1, 0.5f, 0, 0};
  D3DXCOLOR r;
  ColorLerp(&r, &a, &b, 0.25f);
  EXPECT_FLOAT_EQ(r.r, 0.25f);
  EXPECT_FLOAT_EQ(r.b, 0.75f);
  EXPECT_FLOAT_EQ(r.a, 0.75f);
  ColorAdd(&r, &a, &b);
  EXPECT_FLOAT_EQ(r.g, 1);
  EXPECT_FLOAT_EQ(r.a, 1);
  ColorSubtract(&r, &a, &b);
  EXPECT_FLOAT_EQ(r.r, -1);
  EXPECT_FLOAT_EQ(r.a, 1);
}

// ------------------------------------------------------------------ aliasing
// Every output that is also an input gives what a separate output gives.
struct AliasCase {
  std::string name;
  std::function<void(D3DXMATRIX& out, const D3DXMATRIX& in)> separate;
  std::function<void(D3DXMATRIX& inout)> in_place;
};

const D3DXMATRIX kSample{{{1, 2, 0, 0.5f}, {0, 3, 1, 0}, {1, 0, 4, 0}, {2, 1, 3, 1}}};
const D3DXMATRIX kOther{{{0.5f, 0, 1, 0}, {1, 2, 0, 0}, {0, 1, 1, 0.25f}, {4, 5, 6, 1}}};

const AliasCase kAliasCases[] = {
    {"MatrixMultiply first", [](D3DXMATRIX& o, const D3DXMATRIX& i) { MatrixMultiply(&o, &i, &kOther); },
     [](D3DXMATRIX& m) { MatrixMultiply(&m, &m, &kOther); }},
    {"MatrixMultiply second", [](D3DXMATRIX& o, const D3DXMATRIX& i) { MatrixMultiply(&o, &kOther, &i); },
     [](D3DXMATRIX& m) { MatrixMultiply(&m, &kOther, &m); }},
    {"MatrixMultiply both", [](D3DXMATRIX& o, const D3DXMATRIX& i) { MatrixMultiply(&o, &i, &i); },
     [](D3DXMATRIX& m) { MatrixMultiply(&m, &m, &m); }},
    {"MatrixMultiplyTranspose",
     [](D3DXMATRIX& o, const D3DXMATRIX& i) { MatrixMultiplyTranspose(&o, &i, &kOther); },
     [](D3DXMATRIX& m) { MatrixMultiplyTranspose(&m, &m, &kOther); }},
    {"MatrixTranspose", [](D3DXMATRIX& o, const D3DXMATRIX& i) { MatrixTranspose(&o, &i); },
     [](D3DXMATRIX& m) { MatrixTranspose(&m, &m); }},
    {"MatrixInverse", [](D3DXMATRIX& o, const D3DXMATRIX& i) { MatrixInverse(&o, nullptr, &i); },
     [](D3DXMATRIX& m) { MatrixInverse(&m, nullptr, &m); }},
    {"Vec4Transform of a row",
     [](D3DXMATRIX& o, const D3DXMATRIX& i) {
       o = i;
       D3DXVECTOR4 row{i.m[1][0], i.m[1][1], i.m[1][2], i.m[1][3]}, r;
       Vec4Transform(&r, &row, &i);
       o.m[1][0] = r.x, o.m[1][1] = r.y, o.m[1][2] = r.z, o.m[1][3] = r.w;
     },
     [](D3DXMATRIX& m) {
       D3DXMATRIX copy = m;
       D3DXVECTOR4 row{m.m[1][0], m.m[1][1], m.m[1][2], m.m[1][3]};
       Vec4Transform(&row, &row, &copy);
       m.m[1][0] = row.x, m.m[1][1] = row.y, m.m[1][2] = row.z, m.m[1][3] = row.w;
     }},
    {"Vec3TransformCoord of a row",
     [](D3DXMATRIX& o, const D3DXMATRIX& i) {
       o = i;
       D3DXVECTOR3 row{i.m[2][0], i.m[2][1], i.m[2][2]}, r;
       Vec3TransformCoord(&r, &row, &i);
       o.m[2][0] = r.x, o.m[2][1] = r.y, o.m[2][2] = r.z;
     },
     [](D3DXMATRIX& m) {
       D3DXMATRIX copy = m;
       D3DXVECTOR3 row{m.m[2][0], m.m[2][1], m.m[2][2]};
       Vec3TransformCoord(&row, &row, &copy);
       m.m[2][0] = row.x, m.m[2][1] = row.y, m.m[2][2] = row.z;
     }},
};

class Aliasing : public ::testing::TestWithParam<AliasCase> {};

TEST_P(Aliasing, OutputMayBeAnInput) {
  const AliasCase& c = GetParam();
  D3DXMATRIX separate, in_place = kSample;
  c.separate(separate, kSample);
  c.in_place(in_place);
  EXPECT_TRUE(MatrixNear(in_place, separate, 0)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, Aliasing, ::testing::ValuesIn(kAliasCases));

TEST(AliasingQuaternion, MultiplyAndSlerpIntoAnInput) {
  const D3DXQUATERNION p = Rotation({1, 2, 0}, 0.9f), q = Rotation({0, 1, 3}, -0.4f);
  D3DXQUATERNION expected, in_place = p;
  QuaternionMultiply(&expected, &p, &q);
  QuaternionMultiply(&in_place, &in_place, &q);
  EXPECT_TRUE(QuatNear(in_place, expected, 0));
  in_place = q;
  QuaternionMultiply(&expected, &p, &q);
  QuaternionMultiply(&in_place, &p, &in_place);
  EXPECT_TRUE(QuatNear(in_place, expected, 0));
  in_place = q;
  QuaternionSlerp(&expected, &p, &q, 0.3f);
  QuaternionSlerp(&in_place, &p, &in_place, 0.3f);
  EXPECT_TRUE(QuatNear(in_place, expected, 0));
}

TEST(MatrixProducts, MultiplyTransposeIsTheTransposedProduct) {
  D3DXMATRIX mt, t;
  MatrixMultiplyTranspose(&mt, &kSample, &kOther);
  const D3DXMATRIX product = Mul(kSample, kOther);
  MatrixTranspose(&t, &product);
  EXPECT_TRUE(MatrixNear(mt, t, 0));
  EXPECT_EQ(mt.m[0][3], product.m[3][0]);
  // Row 0 of A × B by hand: (1,2,0,0.5) × B.
  EXPECT_FLOAT_EQ(product.m[0][0], 1 * 0.5f + 2 * 1 + 0 + 0.5f * 4);
  EXPECT_FLOAT_EQ(product.m[0][3], 0.5f * 1);
}

}  // namespace
