// The behaviours callers rely on at the edges: identity tests, packed colours, min/max ties,
// aliasing outputs, zero vectors and the exports that refuse with null.
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "math_test_util.h"

namespace {

using Values = std::vector<double>;

std::vector<double> V(const D3DXVECTOR2& v) { return {v.x, v.y}; }
std::vector<double> V(const D3DXVECTOR3& v) { return {v.x, v.y, v.z}; }
std::vector<double> V(const D3DXVECTOR4& v) { return {v.x, v.y, v.z, v.w}; }
std::vector<double> V(const D3DXCOLOR& c) { return {c.r, c.g, c.b, c.a}; }

struct EdgeCase {
  std::string name;
  std::function<Values()> actual;
  Values expected;
};

void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }

D3DXMATRIX IdentityWith(int row, int column, float value) {
  D3DXMATRIX m = mathtest::Identity();
  m.m[row][column] = value;
  return m;
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();

const EdgeCase kEdgeCases[] = {
    {"MatrixIsIdentity of the identity is -1",
     [] {
       const D3DXMATRIX m = mathtest::Identity();
       return Values{double(MatrixIsIdentity(&m))};
     },
     {-1}},
    {"MatrixIsIdentity with a diagonal element one step above 1 is 0",
     [] {
       const D3DXMATRIX m = IdentityWith(2, 2, std::nextafter(1.0f, 2.0f));
       return Values{double(MatrixIsIdentity(&m))};
     },
     {0}},
    {"MatrixIsIdentity with the smallest denormal off the diagonal is 0",
     [] {
       const D3DXMATRIX m = IdentityWith(3, 0, std::numeric_limits<float>::denorm_min());
       return Values{double(MatrixIsIdentity(&m))};
     },
     {0}},
    {"MatrixIsIdentity counts -0 as 0",
     [] {
       const D3DXMATRIX m = IdentityWith(1, 3, -0.0f);
       return Values{double(MatrixIsIdentity(&m))};
     },
     {-1}},
    {"MatrixIsIdentity with a NaN is 0",
     [] {
       const D3DXMATRIX m = IdentityWith(0, 1, kNaN);
       return Values{double(MatrixIsIdentity(&m))};
     },
     {0}},
    {"QuaternionIsIdentity of (0,0,0,1) is -1",
     [] {
       const D3DXQUATERNION q{0, 0, 0, 1};
       return Values{double(QuaternionIsIdentity(&q))};
     },
     {-1}},
    {"QuaternionIsIdentity of (0,0,0,-1) is 0",
     [] {
       const D3DXQUATERNION q{0, 0, 0, -1};
       return Values{double(QuaternionIsIdentity(&q))};
     },
     {0}},
    {"QuaternionIsIdentity counts -0 as 0",
     [] {
       const D3DXQUATERNION q{-0.0f, 0, -0.0f, 1};
       return Values{double(QuaternionIsIdentity(&q))};
     },
     {-1}},
    {"QuaternionIsIdentity with a NaN is 0",
     [] {
       const D3DXQUATERNION q{0, kNaN, 0, 1};
       return Values{double(QuaternionIsIdentity(&q))};
     },
     {0}},
    {"ARGB_ keeps the low byte of each argument",
     [] { return Values{double(ARGB_(0x1FF, 0x12, 0x34, 0x56))}; },
     {double(0xFF123456u)}},
    {"ARGB_ of -1 alpha and 256 red",
     [] { return Values{double(ARGB_(-1, 256, 0x100 + 7, -256))}; },
     {double(0xFF000700u)}},
    {"D3DColorValue_ spreads the bytes unscaled",
     [] {
       D3DCOLORVALUE c{};
       const bool returns_out = D3DColorValue_(&c, 0x80FF4000u) == &c;
       Values v = V(c);
       v.push_back(returns_out);
       return v;
     },
     {255, 64, 0, 128, 1}},
    {"Vec2Minimize of (1,5) and (1,2)",
     [] {
       D3DXVECTOR2 a{1, 5}, b{1, 2}, r;
       Vec2Minimize(&r, &a, &b);
       return V(r);
     },
     {1, 2}},
    {"Vec2Maximize of (1,5) and (1,2)",
     [] {
       D3DXVECTOR2 a{1, 5}, b{1, 2}, r;
       Vec2Maximize(&r, &a, &b);
       return V(r);
     },
     {1, 5}},
    // +0 and -0 are equal, so only the sign of the result shows which vector gave it.
    {"Vec3Minimize of equal components takes the second's",
     [] {
       D3DXVECTOR3 a{0.0f, -0.0f, 2}, b{-0.0f, 0.0f, 2}, r;
       Vec3Minimize(&r, &a, &b);
       return V(r);
     },
     {-0.0, 0.0, 2}},
    {"Vec4Maximize of equal components takes the second's",
     [] {
       D3DXVECTOR4 a{0.0f, -0.0f, 1, 1}, b{-0.0f, 0.0f, 1, 1}, r;
       Vec4Maximize(&r, &a, &b);
       return V(r);
     },
     {-0.0, 0.0, 1, 1}},
    {"Vec3Cross into its first input",
     [] {
       D3DXVECTOR3 a{1, 2, 3}, b{4, 5, 6};
       Vec3Cross(&a, &a, &b);
       return V(a);
     },
     {-3, 6, -3}},
    {"Vec3Cross into its second input",
     [] {
       D3DXVECTOR3 a{1, 2, 3}, b{4, 5, 6};
       Vec3Cross(&b, &a, &b);
       return V(b);
     },
     {-3, 6, -3}},
    {"Vec3Length of (3,4,0)",
     [] {
       const D3DXVECTOR3 v{3, 4, 0};
       return Values{Vec3Length(&v)};
     },
     {5}},
    {"Vec2CCW of x and y is 1",
     [] {
       const D3DXVECTOR2 x{1, 0}, y{0, 1};
       return Values{Vec2CCW(&x, &y), Vec2CCW(&y, &x)};
     },
     {1, -1}},
    {"Vec3Lerp is p + s(q - p), also beyond the ends",
     [] {
       D3DXVECTOR3 p{1, 2, 3}, q{3, 6, 11}, r;
       Vec3Lerp(&r, &p, &q, 1.5f);
       return V(r);
     },
     {4, 8, 15}},
    {"Vec4Add into its own input",
     [] {
       D3DXVECTOR4 a{1, 2, 3, 4}, b{10, 20, 30, 40};
       Vec4Add(&a, &a, &b);
       return V(a);
     },
     {11, 22, 33, 44}},
    {"ColorScale scales alpha too",
     [] {
       D3DXCOLOR c{1, 0.5f, 0.25f, 0.75f}, r;
       ColorScale(&r, &c, 2);
       return V(r);
     },
     {2, 1, 0.5, 1.5}},
    {"ColorNegative leaves alpha unchanged",
     [] {
       D3DXCOLOR c{0.25f, 0.5f, 1, 0.75f}, r;
       ColorNegative(&r, &c);
       return V(r);
     },
     {0.75, 0.5, 0, 0.75}},
    {"ColorModulate multiplies alpha too",
     [] {
       D3DXCOLOR a{0.5f, 1, 0, 0.5f}, b{0.5f, 0.25f, 1, 0.5f}, r;
       ColorModulate(&r, &a, &b);
       return V(r);
     },
     {0.25, 0.25, 0, 0.25}},
    {"Vec3Normalize of the zero vector is zero",
     [] {
       D3DXVECTOR3 v{0, 0, 0}, r{7, 7, 7};
       Vec3Normalize(&r, &v);
       return V(r);
     },
     {0, 0, 0}},
    {"MatrixInverse of a singular matrix is null, writes the determinant 0 and leaves out alone",
     [] {
       D3DXMATRIX m = mathtest::Scaling(1, 0, 1), out = mathtest::Scaling(7, 7, 7);
       float det = 5;
       const bool is_null = MatrixInverse(&out, &det, &m) == nullptr;
       return Values{double(is_null), det, out.m[0][0], out.m[1][1]};
     },
     {1, 0, 7, 7}},
    {"MatrixInverse takes a null determinant address",
     [] {
       D3DXMATRIX m = mathtest::Scaling(2, 4, 8), out;
       const bool returns_out = MatrixInverse(&out, nullptr, &m) == &out;
       return Values{double(returns_out), out.m[0][0], out.m[1][1], out.m[2][2]};
     },
     {1, 0.5, 0.25, 0.125}},
    {"PlaneIntersectLine of a line parallel to the plane is null",
     [] {
       const D3DXPLANE ground{0, 1, 0, 0};
       D3DXVECTOR3 a{0, 1, 0}, b{5, 1, 3}, out{9, 9, 9};
       const bool is_null = PlaneIntersectLine(&out, &ground, &a, &b) == nullptr;
       Values v = V(out);
       v.push_back(is_null);
       return v;
     },
     {9, 9, 9, 1}},
    {"PlaneDotCoord adds d, PlaneDotNormal does not",
     [] {
       const D3DXPLANE p{1, 2, 3, 4};
       const D3DXVECTOR3 v{1, 1, 1};
       const D3DXVECTOR4 w{1, 1, 1, 2};
       return Values{PlaneDotCoord(&p, &v), PlaneDotNormal(&p, &v), PlaneDot(&p, &w)};
     },
     {10, 6, 14}},
};

// Equal as values and in sign, so that -0 and +0 are told apart.
bool SameValue(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return a == b && std::signbit(a) == std::signbit(b);
}

class MathEdgeCase : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(MathEdgeCase, GivesTheDocumentedResult) {
  const EdgeCase& c = GetParam();
  const Values got = c.actual();
  ASSERT_EQ(got.size(), c.expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_TRUE(SameValue(got[i], c.expected[i]))
        << "value " << i << ": got " << got[i] << ", expected " << c.expected[i];
  }
}

INSTANTIATE_TEST_SUITE_P(Table, MathEdgeCase, ::testing::ValuesIn(kEdgeCases),
                         [](const ::testing::TestParamInfo<EdgeCase>& info) {
                           return "case" + std::to_string(info.index);
                         });

TEST(MathIdentityTest, EveryElementOfTheMatrixIsCompared) {
  for (int i = 0; i < 16; ++i) {
    const float base = (i % 5 == 0) ? 1.0f : 0.0f;
    for (float off : {std::nextafter(base, 2.0f), std::nextafter(base, -2.0f)}) {
      const D3DXMATRIX m = IdentityWith(i / 4, i % 4, off);
      EXPECT_EQ(MatrixIsIdentity(&m), 0) << "element " << i << " = " << off;
    }
  }
}

TEST(MathIdentityTest, IdentityBuildersGiveWhatTheTestsAccept) {
  D3DXMATRIX m = mathtest::Scaling(3, 3, 3);
  D3DXQUATERNION q{1, 2, 3, 4};
  EXPECT_EQ(MatrixIdentity(&m), &m);
  EXPECT_EQ(QuaternionIdentity(&q), &q);
  EXPECT_EQ(MatrixIsIdentity(&m), -1);
  EXPECT_EQ(QuaternionIsIdentity(&q), -1);
}

}  // namespace
