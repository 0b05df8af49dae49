// Cross-checks between exports that expose a wrong convention: row vectors, handedness, rotation
// sense, depth range and the order in which composite transforms apply their parts.
#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <vector>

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

struct AxisAngle {
  D3DXVECTOR3 axis;
  float angle;
};

const AxisAngle kRotations[] = {
    {{1, 0, 0}, 0.3f},  {{0, 1, 0}, -1.2f},        {{0, 0, 1}, 2.5f},           {{1, 1, 0}, kPi},
    {{0, 3, 4}, 0.75f}, {{-2, 1, 5}, -2.9f},       {{0.1f, -0.2f, 0.3f}, 4.0f}, {{1, 0, 0}, kPi},
    {{0, 1, 0}, kPi},   {{0, 0, 1}, kPi * 0.999f},
};

class RotationCase : public ::testing::TestWithParam<AxisAngle> {};

TEST_P(RotationCase, QuaternionOfAnAxisGivesTheAxisMatrix) {
  const AxisAngle& c = GetParam();
  D3DXQUATERNION q;
  D3DXMATRIX from_quaternion, from_axis;
  QuaternionRotationAxis(&q, &c.axis, c.angle);
  MatrixRotationQuaternion(&from_quaternion, &q);
  MatrixRotationAxis(&from_axis, &c.axis, c.angle);
  EXPECT_TRUE(MatrixNear(from_quaternion, from_axis, 2e-6f));
}

TEST_P(RotationCase, MatrixBackToQuaternionGivesTheSameRotation) {
  // Angles of π and near π take the branches that do not divide by w.
  const AxisAngle& c = GetParam();
  D3DXMATRIX m, again;
  D3DXQUATERNION q;
  MatrixRotationAxis(&m, &c.axis, c.angle);
  QuaternionRotationMatrix(&q, &m);
  EXPECT_NEAR(QuaternionLength(&q), 1.0f, 1e-5f);
  MatrixRotationQuaternion(&again, &q);
  EXPECT_TRUE(MatrixNear(again, m, 1e-5f));
}

TEST_P(RotationCase, RotationKeepsTheAxisAndTurnsTheRestByTheAngle) {
  const AxisAngle& c = GetParam();
  D3DXMATRIX m;
  MatrixRotationAxis(&m, &c.axis, c.angle);
  D3DXVECTOR3 unit;
  Vec3Normalize(&unit, &c.axis);
  EXPECT_TRUE(VecNear(Coord(c.axis, m), c.axis, 2e-6f));
  // A vector at right angles to the axis turns by the angle.
  const D3DXVECTOR3 helper = std::fabs(unit.x) < 0.9f ? D3DXVECTOR3{1, 0, 0} : D3DXVECTOR3{0, 1, 0};
  D3DXVECTOR3 p, turned;
  Vec3Cross(&p, &unit, &helper);
  Vec3Normalize(&p, &p);
  Vec3TransformNormal(&turned, &p, &m);
  EXPECT_NEAR(Vec3Dot(&p, &turned), std::cos(c.angle), 2e-6f);
}

INSTANTIATE_TEST_SUITE_P(Axes, RotationCase, ::testing::ValuesIn(kRotations));

TEST(RotationSense, QuarterTurnsAboutTheAxesAsInALeftHandedSystem) {
  D3DXMATRIX x, y, z;
  MatrixRotationX(&x, kPi / 2);
  MatrixRotationY(&y, kPi / 2);
  MatrixRotationZ(&z, kPi / 2);
  EXPECT_TRUE(VecNear(Coord({0, 0, 1}, y), {1, 0, 0}));
  EXPECT_TRUE(VecNear(Coord({1, 0, 0}, y), {0, 0, -1}));
  EXPECT_TRUE(VecNear(Coord({0, 1, 0}, x), {0, 0, 1}));
  EXPECT_TRUE(VecNear(Coord({1, 0, 0}, z), {0, 1, 0}));
}

TEST(RotationSense, AxisRotationAboutEachAxisIsTheAxisRotation) {
  const float angle = 0.7f;
  D3DXMATRIX axis_form, named;
  const D3DXVECTOR3 ex{1, 0, 0}, ey{0, 2, 0}, ez{0, 0, 0.5f};
  MatrixRotationAxis(&axis_form, &ex, angle);
  MatrixRotationX(&named, angle);
  EXPECT_TRUE(MatrixNear(axis_form, named));
  MatrixRotationAxis(&axis_form, &ey, angle);
  MatrixRotationY(&named, angle);
  EXPECT_TRUE(MatrixNear(axis_form, named));
  MatrixRotationAxis(&axis_form, &ez, angle);
  MatrixRotationZ(&named, angle);
  EXPECT_TRUE(MatrixNear(axis_form, named));
}

TEST(RotationSense, YawPitchRollRollsThenPitchesThenYaws) {
  const float yaw = 0.4f, pitch = -0.9f, roll = 1.3f;
  D3DXMATRIX x, y, z, m;
  MatrixRotationX(&x, pitch);
  MatrixRotationY(&y, yaw);
  MatrixRotationZ(&z, roll);
  MatrixRotationYawPitchRoll(&m, yaw, pitch, roll);
  EXPECT_TRUE(MatrixNear(m, Mul(Mul(z, x), y), 1e-6f));

  D3DXQUATERNION q;
  D3DXMATRIX from_quaternion;
  QuaternionRotationYawPitchRoll(&q, yaw, pitch, roll);
  MatrixRotationQuaternion(&from_quaternion, &q);
  EXPECT_TRUE(MatrixNear(from_quaternion, m, 2e-6f));
}

TEST(RotationSense, QuaternionProductAppliesTheFirstRotationFirst) {
  const D3DXVECTOR3 a1{1, 2, 3}, a2{-1, 0, 2};
  D3DXQUATERNION q1, q2, q;
  QuaternionRotationAxis(&q1, &a1, 0.8f);
  QuaternionRotationAxis(&q2, &a2, -1.7f);
  QuaternionMultiply(&q, &q1, &q2);
  D3DXMATRIX m1, m2, m;
  MatrixRotationQuaternion(&m1, &q1);
  MatrixRotationQuaternion(&m2, &q2);
  MatrixRotationQuaternion(&m, &q);
  EXPECT_TRUE(MatrixNear(m, Mul(m1, m2), 2e-6f));
}

TEST(RowVectors, TranslationIsTheFourthRowAndProductsApplyLeftFirst) {
  D3DXMATRIX t, s;
  MatrixTranslation(&t, 1, 2, 3);
  MatrixScaling(&s, 2, 2, 2);
  EXPECT_EQ(t.m[3][0], 1.0f);
  EXPECT_EQ(t.m[3][2], 3.0f);
  // Translate, then scale: (1,1,1) → (2,3,4) → (4,6,8).
  EXPECT_TRUE(VecNear(Coord({1, 1, 1}, Mul(t, s)), {4, 6, 8}));
  EXPECT_TRUE(VecNear(Coord({1, 1, 1}, Mul(s, t)), {3, 4, 5}));
  // Directions ignore the translation.
  D3DXVECTOR3 n{1, 1, 1}, r;
  Vec3TransformNormal(&r, &n, &t);
  EXPECT_TRUE(VecNear(r, n));
}

// ------------------------------------------------------------------ views
struct ViewCase {
  D3DXVECTOR3 eye, at, up;
};

const ViewCase kViews[] = {
    {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {{380, 12, 1000}, {390, 11, 1040}, {0, 1, 0}},
    {{-5, 3, 2}, {4, -1, 7}, {0.2f, 1, -0.1f}},
    {{1, 1, 1}, {1, 10, 1.5f}, {0, 0, 1}},
};

class ViewMatrix : public ::testing::TestWithParam<ViewCase> {};

TEST_P(ViewMatrix, LookAtLHIsOrthonormalAndPutsTheTargetOnPlusZ) {
  const ViewCase& c = GetParam();
  D3DXMATRIX v, transposed;
  MatrixLookAtLH(&v, &c.eye, &c.at, &c.up);
  MatrixTranspose(&transposed, &v);
  D3DXMATRIX rotation_part = v;
  rotation_part.m[3][0] = rotation_part.m[3][1] = rotation_part.m[3][2] = 0;
  D3DXMATRIX rotation_transposed = transposed;
  rotation_transposed.m[0][3] = rotation_transposed.m[1][3] = rotation_transposed.m[2][3] = 0;
  EXPECT_TRUE(MatrixNear(Mul(rotation_part, rotation_transposed), Identity(), 2e-6f));
  float det = MatrixDeterminant(&rotation_part);
  EXPECT_NEAR(det, 1.0f, 1e-5f);  // a rotation, not a mirror

  D3DXVECTOR3 d;
  Vec3Subtract(&d, &c.at, &c.eye);
  const float distance = Vec3Length(&d);
  EXPECT_TRUE(VecNear(Coord(c.eye, v), {0, 0, 0}, 1e-3f));
  EXPECT_TRUE(VecNear(Coord(c.at, v), {0, 0, distance}, 1e-3f));
  // Up stays in the upper half of the view, with no sideways part.
  D3DXVECTOR3 up_in_view;
  Vec3TransformNormal(&up_in_view, &c.up, &v);
  EXPECT_GT(up_in_view.y, 0.0f);
  EXPECT_NEAR(up_in_view.x, 0.0f, 1e-5f);
}

TEST_P(ViewMatrix, LookAtRHPutsTheTargetOnMinusZAndMirrorsLH) {
  const ViewCase& c = GetParam();
  D3DXMATRIX lh, rh;
  MatrixLookAtLH(&lh, &c.eye, &c.at, &c.up);
  MatrixLookAtRH(&rh, &c.eye, &c.at, &c.up);
  D3DXVECTOR3 d;
  Vec3Subtract(&d, &c.at, &c.eye);
  EXPECT_TRUE(VecNear(Coord(c.at, rh), {0, 0, -Vec3Length(&d)}, 1e-3f));
  EXPECT_TRUE(MatrixNear(rh, Mul(lh, Scaling(-1, 1, -1)), 1e-6f));
}

INSTANTIATE_TEST_SUITE_P(Views, ViewMatrix, ::testing::ValuesIn(kViews));

// ------------------------------------------------------------------ projections
TEST(Projection, PerspectiveFovLHMapsNearToDepthZeroAndFarToOne) {
  const float fovy = 0.45f * kPi, aspect = 4.0f / 3.0f, zn = 0.01f, zf = 255.0f;
  D3DXMATRIX p;
  MatrixPerspectiveFovLH(&p, fovy, aspect, zn, zf);
  EXPECT_NEAR(Coord({0, 0, zn}, p).z, 0.0f, 1e-6f);
  EXPECT_NEAR(Coord({0, 0, zf}, p).z, 1.0f, 1e-6f);
  EXPECT_GT(Coord({0, 0, 1}, p).z, 0.0f);
  // The top edge of the field of view is y = 1, the right edge x = 1.
  const float half = std::tan(fovy / 2);
  const D3DXVECTOR3 top = Coord({0, 10 * half, 10}, p), right = Coord({10 * half * aspect, 0, 10}, p);
  EXPECT_NEAR(top.y, 1.0f, 1e-5f);
  EXPECT_NEAR(right.x, 1.0f, 1e-5f);
  // w is the view depth.
  D3DXVECTOR4 clip;
  const D3DXVECTOR3 point{1, 2, 7};
  Vec3Transform(&clip, &point, &p);
  EXPECT_FLOAT_EQ(clip.w, 7.0f);
}

TEST(Projection, PerspectiveLHAndOffCenterLHMapTheNearRectangleToTheUnitSquare) {
  const float w = 4, h = 2, zn = 1, zf = 100;
  D3DXMATRIX p, off;
  MatrixPerspectiveLH(&p, w, h, zn, zf);
  EXPECT_TRUE(VecNear(Coord({w / 2, h / 2, zn}, p), {1, 1, 0}, 1e-6f));
  EXPECT_NEAR(Coord({0, 0, zf}, p).z, 1.0f, 1e-6f);
  MatrixPerspectiveOffCenterLH(&off, -1, 3, -2, 0, zn, zf);
  EXPECT_TRUE(VecNear(Coord({-1, -2, zn}, off), {-1, -1, 0}, 1e-6f));
  EXPECT_TRUE(VecNear(Coord({3, 0, zn}, off), {1, 1, 0}, 1e-6f));
  EXPECT_TRUE(VecNear(Coord({3 * zf, 0, zf}, off), {1, 1, 1}, 1e-5f));
}

TEST(Projection, OrthoLHAndOffCenterLHMapTheBoxToTheUnitCube) {
  D3DXMATRIX o, off;
  MatrixOrthoLH(&o, 640, 480, 1, 11);
  EXPECT_TRUE(VecNear(Coord({320, -240, 1}, o), {1, -1, 0}));
  EXPECT_TRUE(VecNear(Coord({-320, 240, 11}, o), {-1, 1, 1}));
  MatrixOrthoOffCenterLH(&off, 0, 640, 480, 0, 0, 1);  // screen pixels, y down
  EXPECT_TRUE(VecNear(Coord({0, 0, 0}, off), {-1, 1, 0}));
  EXPECT_TRUE(VecNear(Coord({640, 480, 1}, off), {1, -1, 1}));
}

TEST(Projection, RightHandedFormsAreTheLeftHandedOnesSeenThroughAMirroredZ) {
  const D3DXMATRIX flip = Scaling(1, 1, -1);
  D3DXMATRIX lh, rh;
  MatrixPerspectiveFovLH(&lh, 1.1f, 1.6f, 0.5f, 300);
  MatrixPerspectiveFovRH(&rh, 1.1f, 1.6f, 0.5f, 300);
  EXPECT_TRUE(MatrixNear(rh, Mul(flip, lh)));
  MatrixPerspectiveLH(&lh, 3, 2, 0.5f, 300);
  MatrixPerspectiveRH(&rh, 3, 2, 0.5f, 300);
  EXPECT_TRUE(MatrixNear(rh, Mul(flip, lh)));
  MatrixPerspectiveOffCenterLH(&lh, -1, 3, -2, 0.5f, 0.5f, 300);
  MatrixPerspectiveOffCenterRH(&rh, -1, 3, -2, 0.5f, 0.5f, 300);
  EXPECT_TRUE(MatrixNear(rh, Mul(flip, lh)));
  MatrixOrthoLH(&lh, 8, 6, 1, 50);
  MatrixOrthoRH(&rh, 8, 6, 1, 50);
  EXPECT_TRUE(MatrixNear(rh, Mul(flip, lh)));
  MatrixOrthoOffCenterLH(&lh, -1, 3, -2, 4, 1, 50);
  MatrixOrthoOffCenterRH(&rh, -1, 3, -2, 4, 1, 50);
  EXPECT_TRUE(MatrixNear(rh, Mul(flip, lh)));
  // And so the right-handed ones look down -z.
  MatrixPerspectiveFovRH(&rh, 1.1f, 1.6f, 0.5f, 300);
  EXPECT_NEAR(Coord({0, 0, -0.5f}, rh).z, 0.0f, 1e-6f);
  EXPECT_NEAR(Coord({0, 0, -300}, rh).z, 1.0f, 1e-6f);
}

// ------------------------------------------------------------------ inverse
D3DXMATRIX Composite(float sx, float sy, float sz, const D3DXVECTOR3& axis, float angle, float tx, float ty,
                     float tz) {
  D3DXMATRIX r, t;
  MatrixRotationAxis(&r, &axis, angle);
  MatrixTranslation(&t, tx, ty, tz);
  return Mul(Mul(Scaling(sx, sy, sz), r), t);
}

std::vector<D3DXMATRIX> WellConditioned() {
  std::vector<D3DXMATRIX> list = {
      Identity(),
      Composite(1, 1, 1, {0, 1, 0}, 0.6f, 3.8f, 2.5f, -10),
      Composite(2, 0.5f, 3, {1, 2, 3}, -2.0f, -4, 5, 6),
      Composite(-1, 1, 1, {1, 0, 1}, 1.0f, 0, 0, 0),                     // a mirror
      {{{2, 1, 0, 0.5f}, {1, 3, 1, 0}, {0, 1, 4, 1}, {0.5f, 0, 1, 5}}},  // general, diagonally dominant
  };
  D3DXMATRIX p;
  MatrixPerspectiveFovLH(&p, 1.2f, 1.3f, 1, 10);
  list.push_back(p);
  return list;
}

TEST(Inverse, InverseTimesMatrixIsTheIdentity) {
  // Condition numbers stay below about 100, so single precision keeps the product within 1e-5.
  int index = 0;
  for (const D3DXMATRIX& m : WellConditioned()) {
    D3DXMATRIX inverse;
    ASSERT_EQ(MatrixInverse(&inverse, nullptr, &m), &inverse) << "matrix " << index;
    EXPECT_TRUE(MatrixNear(Mul(inverse, m), Identity(), 1e-5f)) << "matrix " << index;
    EXPECT_TRUE(MatrixNear(Mul(m, inverse), Identity(), 1e-5f)) << "matrix " << index;
    ++index;
  }
}

TEST(Inverse, DeterminantIsTheProductOfTheScalesAndIsReported) {
  const D3DXMATRIX m = Composite(2, 0.5f, -3, {1, 2, 3}, 0.9f, 7, 8, 9);
  EXPECT_NEAR(MatrixDeterminant(&m), -3.0f, 1e-5f);
  float det = 0;
  D3DXMATRIX inverse;
  MatrixInverse(&inverse, &det, &m);
  EXPECT_NEAR(det, -3.0f, 1e-5f);
  EXPECT_NEAR(MatrixDeterminant(&inverse), -1.0f / 3.0f, 1e-6f);
}

TEST(Inverse, InvertsInPlace) {
  const D3DXMATRIX m = Composite(2, 3, 4, {0, 1, 1}, 0.3f, 1, 2, 3);
  D3DXMATRIX separate, in_place = m;
  MatrixInverse(&separate, nullptr, &m);
  EXPECT_EQ(MatrixInverse(&in_place, nullptr, &in_place), &in_place);
  EXPECT_TRUE(MatrixNear(in_place, separate, 0));
}

// ------------------------------------------------------------------ composite transforms
TEST(AffineTransformation, RotationCentreStaysWhereItIs) {
  const D3DXVECTOR3 centre{10, -4, 3}, axis{0.3f, 1, -0.2f};
  D3DXQUATERNION q;
  QuaternionRotationAxis(&q, &axis, 1.1f);
  D3DXMATRIX m;
  MatrixAffineTransformation(&m, 1.0f, &centre, &q, nullptr);
  EXPECT_TRUE(VecNear(Coord(centre, m), centre, 1e-5f));
  // A point beside the centre turns about it.
  D3DXMATRIX r;
  MatrixRotationQuaternion(&r, &q);
  const D3DXVECTOR3 offset{1, 2, 3}, point{11, -2, 6};
  D3DXVECTOR3 expected = Coord(offset, r);
  Vec3Add(&expected, &expected, &centre);
  EXPECT_TRUE(VecNear(Coord(point, m), expected, 1e-5f));
}

TEST(AffineTransformation, ScalesThenRotatesThenTranslates) {
  const D3DXVECTOR3 axis{0, 1, 0}, move{5, 6, 7};
  D3DXQUATERNION q;
  QuaternionRotationAxis(&q, &axis, 0.5f);
  D3DXMATRIX m, r, t;
  MatrixAffineTransformation(&m, 2.0f, nullptr, &q, &move);
  MatrixRotationQuaternion(&r, &q);
  MatrixTranslation(&t, 5, 6, 7);
  EXPECT_TRUE(MatrixNear(m, Mul(Mul(Scaling(2, 2, 2), r), t)));
  // Every part left out is the identity.
  MatrixAffineTransformation(&m, 3.0f, nullptr, nullptr, nullptr);
  EXPECT_TRUE(MatrixNear(m, Scaling(3, 3, 3), 0));
  const D3DXVECTOR3 centre{1, 2, 3};
  MatrixAffineTransformation(&m, 1.0f, &centre, nullptr, &move);
  EXPECT_TRUE(MatrixNear(m, t, 0));
}

TEST(Transformation, FollowsTheDocumentedChain) {
  const D3DXVECTOR3 sc{1, 2, 3}, s{2, 3, 0.5f}, rc{-4, 0, 2}, tr{10, 20, 30};
  const D3DXVECTOR3 a1{1, 1, 0}, a2{0, 1, 2};
  D3DXQUATERNION sr, r;
  QuaternionRotationAxis(&sr, &a1, 0.7f);
  QuaternionRotationAxis(&r, &a2, -1.3f);
  D3DXMATRIX m;
  MatrixTransformation(&m, &sc, &sr, &s, &rc, &r, &tr);

  D3DXMATRIX to_sc, from_sc, msr, msr_inverse, to_rc, from_rc, mr, mt;
  MatrixTranslation(&to_sc, -sc.x, -sc.y, -sc.z);
  MatrixTranslation(&from_sc, sc.x, sc.y, sc.z);
  MatrixRotationQuaternion(&msr, &sr);
  MatrixInverse(&msr_inverse, nullptr, &msr);
  MatrixTranslation(&to_rc, -rc.x, -rc.y, -rc.z);
  MatrixTranslation(&from_rc, rc.x, rc.y, rc.z);
  MatrixRotationQuaternion(&mr, &r);
  MatrixTranslation(&mt, tr.x, tr.y, tr.z);
  const D3DXMATRIX ms = Scaling(s.x, s.y, s.z);
  D3DXMATRIX expected = to_sc;
  for (const D3DXMATRIX* f : std::initializer_list<const D3DXMATRIX*>{&msr_inverse, &ms, &msr, &from_sc,
                                                                      &to_rc, &mr, &from_rc, &mt}) {
    expected = Mul(expected, *f);
  }
  EXPECT_TRUE(MatrixNear(m, expected, 1e-4f));
}

TEST(Transformation, NullPartsAreTheIdentityAndCentresStayFixed) {
  D3DXMATRIX m;
  MatrixTransformation(&m, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_TRUE(MatrixNear(m, Identity(), 0));
  const D3DXVECTOR3 sc{3, 4, 5}, s{2, 2, 2};
  MatrixTransformation(&m, &sc, nullptr, &s, nullptr, nullptr, nullptr);
  EXPECT_TRUE(VecNear(Coord(sc, m), sc, 1e-5f));
  EXPECT_TRUE(VecNear(Coord({4, 4, 5}, m), {5, 4, 5}, 1e-5f));
  const D3DXVECTOR3 rc{-1, 7, 2}, axis{0, 0, 1};
  D3DXQUATERNION r;
  QuaternionRotationAxis(&r, &axis, 2.0f);
  MatrixTransformation(&m, nullptr, nullptr, nullptr, &rc, &r, nullptr);
  EXPECT_TRUE(VecNear(Coord(rc, m), rc, 1e-5f));
}

// A scaling rotation is taken as given, not normalised, and undone by the transpose of its matrix
// (exact for a unit quaternion). Reference in double: row vectors, null parts the identity.
using Mat4 = std::array<std::array<double, 4>, 4>;

Mat4 RefIdentity() {
  Mat4 m{};
  for (int i = 0; i < 4; ++i) m[i][i] = 1;
  return m;
}
Mat4 RefMul(const Mat4& a, const Mat4& b) {
  Mat4 m{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) m[i][j] += a[i][k] * b[k][j];
  return m;
}
Mat4 RefTranslation(double x, double y, double z) {
  Mat4 m = RefIdentity();
  m[3] = {x, y, z, 1};
  return m;
}
// The published quaternion-to-matrix formula, for any length.
Mat4 RefRotation(const D3DXQUATERNION& q) {
  const double x = q.x, y = q.y, z = q.z, w = q.w;
  Mat4 m = RefIdentity();
  m[0] = {1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0};
  m[1] = {2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0};
  m[2] = {2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y), 0};
  return m;
}
Mat4 RefTranspose(const Mat4& a) {
  Mat4 m{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m[i][j] = a[j][i];
  return m;
}

struct TransformationCase {
  const char* name;
  D3DXVECTOR3 sc;
  D3DXQUATERNION sr;
  bool has_scaling;
  D3DXVECTOR3 s;
  D3DXVECTOR3 rc;
  D3DXQUATERNION r;
  D3DXVECTOR3 t;
};

TEST(Transformation, ScalingRotationIsUsedAsGivenAndUndoneByItsTranspose) {
  const TransformationCase cases[] = {
      {"long quaternion",
       {1, 2, 3},
       {0.3f, 0.6f, 0.1f, 1.5f},
       true,
       {2, 3, 0.5f},
       {-4, 0, 2},
       {0, 0.6f, 0, 0.8f},
       {10, 20, 30}},
      {"short quaternion",
       {0, 0, 0},
       {0.1f, -0.2f, 0.05f, 0.4f},
       true,
       {4, 1, 1},
       {0, 0, 0},
       {0, 0, 0, 1},
       {0, 0, 0}},
      {"pure vector",
       {-2, 5, 1},
       {1, 1, 0, 0},
       true,
       {0.5f, 2, 7},
       {3, 3, 3},
       {0.6f, 0, 0, 0.8f},
       {-1, 0, 4}},
      {"no scaling", {2, 0, 0}, {0.5f, 0.5f, 0.5f, 1.5f}, false, {}, {0, 0, 0}, {0, 0, 0, 1}, {1, 2, 3}},
  };
  for (const TransformationCase& c : cases) {
    SCOPED_TRACE(c.name);
    D3DXMATRIX m;
    MatrixTransformation(&m, &c.sc, &c.sr, c.has_scaling ? &c.s : nullptr, &c.rc, &c.r, &c.t);

    Mat4 ms = RefIdentity();
    if (c.has_scaling) {
      ms[0][0] = c.s.x;
      ms[1][1] = c.s.y;
      ms[2][2] = c.s.z;
    }
    // Without a scaling vector the scaling rotation is left out (see the test below).
    const Mat4 msr = c.has_scaling ? RefRotation(c.sr) : RefIdentity();
    Mat4 e = RefTranslation(-c.sc.x, -c.sc.y, -c.sc.z);
    for (const Mat4& f : {RefTranspose(msr), ms, msr, RefTranslation(c.sc.x, c.sc.y, c.sc.z),
                          RefTranslation(-c.rc.x, -c.rc.y, -c.rc.z), RefRotation(c.r),
                          RefTranslation(c.rc.x, c.rc.y, c.rc.z), RefTranslation(c.t.x, c.t.y, c.t.z)}) {
      e = RefMul(e, f);
    }
    D3DXMATRIX expected;
    double largest = 0;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        expected.m[i][j] = static_cast<float>(e[i][j]);
        largest = std::max(largest, std::fabs(e[i][j]));
      }
    EXPECT_TRUE(MatrixNear(m, expected, static_cast<float>(largest * 1e-5)));
  }
}

// Without a scaling vector D3DX leaves the scaling rotation out entirely: a scaling rotation alone,
// or with its centre, is the identity, and in every combination of the other parts it changes
// nothing. The quaternion is not of unit length, so srᵀ × sr would show.
TEST(Transformation, WithoutScalingTheScalingRotationIsLeftOut) {
  const D3DXVECTOR3 sc{1, -2, 3}, rc{-4, 0, 2}, tr{10, 20, 30};
  const D3DXQUATERNION sr{0.3f, 0.6f, 0.1f, 1.5f}, r{0, 0.6f, 0, 0.8f};
  struct Case {
    const char* name;
    bool sc, rc, r, t;
  };
  const Case cases[] = {
      {"scaling rotation alone", false, false, false, false},
      {"with the scaling centre", true, false, false, false},
      {"with the rotation centre", false, true, false, false},
      {"with the rotation", false, false, true, false},
      {"with the translation", false, false, false, true},
      {"with both centres", true, true, false, false},
      {"with the rotation about its centre", false, true, true, false},
      {"with the scaling centre and the rotation", true, false, true, false},
      {"with the scaling centre and the translation", true, false, false, true},
      {"with the rotation and the translation", false, false, true, true},
      {"with everything but the scaling", true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    D3DXMATRIX with, without;
    MatrixTransformation(&with, c.sc ? &sc : nullptr, &sr, nullptr, c.rc ? &rc : nullptr, c.r ? &r : nullptr,
                         c.t ? &tr : nullptr);
    MatrixTransformation(&without, c.sc ? &sc : nullptr, nullptr, nullptr, c.rc ? &rc : nullptr,
                         c.r ? &r : nullptr, c.t ? &tr : nullptr);
    EXPECT_TRUE(MatrixNear(with, without, 0));
    // And that is the rotation about its centre followed by the translation.
    const D3DXVECTOR3 centre = c.rc ? rc : D3DXVECTOR3{0, 0, 0};
    Mat4 e = RefIdentity();
    if (c.r)
      e = RefMul(RefMul(RefTranslation(-centre.x, -centre.y, -centre.z), RefRotation(r)),
                 RefTranslation(centre.x, centre.y, centre.z));
    if (c.t) e = RefMul(e, RefTranslation(tr.x, tr.y, tr.z));
    D3DXMATRIX expected;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) expected.m[i][j] = static_cast<float>(e[i][j]);
    EXPECT_TRUE(MatrixNear(with, expected, 1e-4f));
    if (!c.rc && !c.r && !c.t) {
      EXPECT_TRUE(MatrixNear(with, Identity(), 0));
    }
  }
}

// ------------------------------------------------------------------ screen projection
TEST(ScreenProjection, ProjectGoesToViewportPixelsAndUnprojectComesBack) {
  const D3DVIEWPORT9 viewport{10, 20, 320, 240, 0.25f, 0.75f};
  D3DXMATRIX proj, view, world;
  MatrixPerspectiveFovLH(&proj, kPi / 3, 320.0f / 240.0f, 1, 100);
  const D3DXVECTOR3 eye{0, 5, -10}, at{0, 5, 0}, up{0, 1, 0};
  MatrixLookAtLH(&view, &eye, &at, &up);
  MatrixTranslation(&world, 0, 0, 0);

  D3DXVECTOR3 screen;
  const D3DXVECTOR3 centre{0, 5, 0};
  ASSERT_EQ(Vec3Project(&screen, &centre, &viewport, &proj, &view, &world), &screen);
  EXPECT_NEAR(screen.x, 10 + 160, 1e-3f);
  EXPECT_NEAR(screen.y, 20 + 120, 1e-3f);
  EXPECT_GT(screen.z, 0.25f);
  EXPECT_LT(screen.z, 0.75f);
  // Up in the world is up on the screen, which is smaller y.
  const D3DXVECTOR3 above{0, 6, 0};
  D3DXVECTOR3 screen_above;
  Vec3Project(&screen_above, &above, &viewport, &proj, &view, &world);
  EXPECT_LT(screen_above.y, screen.y);

  const D3DXVECTOR3 point{2, 3, 4};
  D3DXVECTOR3 projected, back;
  Vec3Project(&projected, &point, &viewport, &proj, &view, &world);
  ASSERT_EQ(Vec3Unproject(&back, &projected, &viewport, &proj, &view, &world), &back);
  EXPECT_TRUE(VecNear(back, point, 1e-3f));
  // The near and far planes go to the viewport's depth limits.
  const D3DXVECTOR3 near_point{0, 5, -9}, far_point{0, 5, 90};
  Vec3Project(&projected, &near_point, &viewport, &proj, &view, nullptr);
  EXPECT_NEAR(projected.z, 0.25f, 1e-5f);
  Vec3Project(&projected, &far_point, &viewport, &proj, &view, nullptr);
  EXPECT_NEAR(projected.z, 0.75f, 1e-5f);
}

TEST(ScreenProjection, UnprojectWithASingularTransformIsNull) {
  const D3DVIEWPORT9 viewport{0, 0, 320, 240, 0, 1};
  const D3DXMATRIX flat = Scaling(1, 1, 0);
  const D3DXVECTOR3 v{1, 2, 0.5f};
  D3DXVECTOR3 out{9, 9, 9};
  EXPECT_EQ(Vec3Unproject(&out, &v, &viewport, &flat, nullptr, nullptr), nullptr);
  EXPECT_TRUE(VecNear(out, {9, 9, 9}, 0));
}

}  // namespace
