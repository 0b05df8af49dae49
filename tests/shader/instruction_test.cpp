// Each instruction, modifier, mask and flow-control form is assembled, translated, compiled and
// run on one quad; the float result is read back and compared with what Direct3D defines.
#include <gtest/gtest.h>

#include <cmath>

#include "gl_runner.h"

namespace shadertest {
namespace {

constexpr float kInf = INFINITY;

// Pixel-program inputs every case can use.
Uniforms PixelConstants() {
  Uniforms u;
  u.pc = {{0, {1, 2, 3, 4}},
          {1, {0.5f, -1, 2, -3}},
          {2, {0.25f, 0.5f, 0.75f, 1}},
          {3, {0, 0, 0, 0}},
          {4, {1, 5, -1, 2}},
          {5, {1.25f, -0.25f, 3.5f, 0}},
          {6, {3, 0, 4, 2}},
          {7, {-2, 3, -8, 0}},
          {8, {1, 0, 0, 0}},
          {9, {0, 2, 0, 0}},
          {10, {0, 0, 3, 0}},
          {11, {1, 1, 1, 1}},
          {12, {0.52359878f, 0, 0, 0}},
          {13, {0.5f, 0.25f, 0, 2}},
          {14, {-1, 0.5f, 0, 2}},
          {15, {1, 1, 1, 1}},
          {16, {1, 0, 0, 0}},
          {17, {2, 0, 0, 0}},
          {18, {4, 0, 0, 0}},
          {19, {8, 0, 0, 0}},
          {20, {16, 0, 0, 0}},
          {21, {32, 0, 0, 0}},
          {22, {64, 0, 0, 0}},
          {23, {128, 0, 0, 0}}};
  return u;
}

const char kPassVs[] =
    "vs_3_0\n"
    "dcl_position v0\n"
    "dcl_position o0\n"
    "mov o0, v0\n";

struct Case {
  const char* name;
  const char* body;  // ps_3_0 statements writing oC0
  Vec4 expected;
};

void ExpectNear(const Vec4& got, const Vec4& want, const std::string& what) {
  for (int i = 0; i < 4; ++i) {
    if (std::isinf(want[i]))
      EXPECT_EQ(got[i], want[i]) << what << " component " << i;
    else
      EXPECT_NEAR(got[i], want[i], 1e-4f * std::max(1.0f, std::fabs(want[i]))) << what << " component " << i;
  }
}

class PixelInstruction : public ::testing::TestWithParam<Case> {};

TEST_P(PixelInstruction, GivesDirect3DResult) {
  GlRunner& gl = GlRunner::Get();
  ASSERT_TRUE(gl.ok()) << "no GL 3.3 context";
  const Case& c = GetParam();
  std::string ps = std::string("ps_3_0\n") + c.body;
  std::string error;
  ASSERT_TRUE(gl.Draw(kPassVs, ps, PixelConstants(), &error)) << error;
  ExpectNear(gl.Pixel(1, 2), c.expected, c.name);
}

const Case kArithmetic[] = {
    {"mov", "mov oC0, c0", {1, 2, 3, 4}},
    {"add", "add oC0, c0, c1", {1.5f, 1, 5, 1}},
    {"sub", "sub oC0, c0, c1", {0.5f, 3, 1, 7}},
    {"mul", "mul oC0, c0, c1", {0.5f, -2, 6, -12}},
    {"mad", "mad oC0, c0, c1, c2", {0.75f, -1.5f, 6.75f, -11}},
    {"dp3", "dp3 oC0, c0, c1", {4.5f, 4.5f, 4.5f, 4.5f}},
    {"dp4", "dp4 oC0, c0, c1", {-7.5f, -7.5f, -7.5f, -7.5f}},
    {"rcp", "rcp oC0, c0.y", {0.5f, 0.5f, 0.5f, 0.5f}},
    {"rcp_zero_is_inf", "rcp oC0, c3.x", {kInf, kInf, kInf, kInf}},
    {"rcp_unswizzled_reads_w", "rcp oC0, c0", {0.25f, 0.25f, 0.25f, 0.25f}},
    {"rsq", "rsq oC0, c0.w", {0.5f, 0.5f, 0.5f, 0.5f}},
    {"rsq_uses_abs", "rsq oC0, -c0.w", {0.5f, 0.5f, 0.5f, 0.5f}},
    {"rsq_zero_is_inf", "rsq oC0, c3.x", {kInf, kInf, kInf, kInf}},
    {"min", "min oC0, c0, c4", {1, 2, -1, 2}},
    {"max", "max oC0, c0, c4", {1, 5, 3, 4}},
    {"slt", "slt oC0, c0, c4", {0, 1, 0, 0}},
    {"sge", "sge oC0, c0, c4", {1, 0, 1, 1}},
    {"exp", "exp oC0, c0.y", {4, 4, 4, 4}},
    {"expp", "expp oC0, c0.z", {8, 8, 8, 8}},
    {"log", "log oC0, c0.w", {2, 2, 2, 2}},
    {"log_uses_abs", "log oC0, c7.z", {3, 3, 3, 3}},
    {"log_zero_is_minus_inf", "log oC0, c3.x", {-kInf, -kInf, -kInf, -kInf}},
    {"logp", "logp oC0, c0.w", {2, 2, 2, 2}},
    {"frc", "frc oC0, c5", {0.25f, 0.75f, 0.5f, 0}},
    {"lrp", "lrp oC0, c2, c0, c1", {0.625f, 0.5f, 2.75f, 4}},
    {"abs", "abs oC0, c1", {0.5f, 1, 2, 3}},
    {"nrm", "nrm oC0, c6", {0.6f, 0, 0.8f, 0.4f}},
    {"pow", "pow oC0, c0.y, c0.z", {8, 8, 8, 8}},
    {"pow_uses_abs_of_base", "pow oC0, c7.x, c7.y", {8, 8, 8, 8}},
    {"cmp", "cmp oC0, c1, c0, c2", {1, 0.5f, 3, 1}},
    {"m4x4", "m4x4 oC0, c0, c8", {1, 4, 9, 10}},
    {"m4x3", "mov oC0, c2\nm4x3 oC0.xyz, c0, c8", {1, 4, 9, 1}},
    {"m3x4", "m3x4 oC0, c0, c8", {1, 4, 9, 6}},
    {"m3x3", "mov oC0, c2\nm3x3 oC0.xyz, c0, c8", {1, 4, 9, 1}},
    {"m3x2", "mov oC0, c2\nm3x2 oC0.xy, c0, c8", {1, 4, 0.75f, 1}},
    {"crs", "mov oC0, c2\ncrs oC0.xyz, c0, c6", {8, 5, -6, 1}},
    {"sgn", "sgn oC0, c1", {1, -1, 1, -1}},
    {"sincos", "mov oC0, c2\nsincos oC0.xy, c12.x", {0.8660254f, 0.5f, 0.75f, 1}},
    {"dst", "dst oC0, c0, c1", {1, -2, 3, -3}},
    {"lit", "lit oC0, c13", {1, 0.5f, 0.0625f, 1}},
    {"lit_facing_away", "lit oC0, c14", {1, 0, 0, 1}},
    {"dp2add", "dp2add oC0, c0, c1, c2.x", {-1.25f, -1.25f, -1.25f, -1.25f}},
    {"temporaries_start_at_zero", "mov oC0, r5", {0, 0, 0, 0}},
    {"matrix_aliasing_its_source", "mov r0, c0\nm4x4 r0, r0, c8\nmov oC0, r0", {1, 4, 9, 10}},
};
INSTANTIATE_TEST_SUITE_P(Arithmetic, PixelInstruction, ::testing::ValuesIn(kArithmetic),
                         [](const auto& info) { return std::string(info.param.name); });

const Case kModifiers[] = {
    {"negate", "mov oC0, -c0", {-1, -2, -3, -4}},
    {"abs", "mov oC0, c1_abs", {0.5f, 1, 2, 3}},
    {"negated_abs", "mov oC0, -c1_abs", {-0.5f, -1, -2, -3}},
    {"swizzle", "mov oC0, c0.wzyx", {4, 3, 2, 1}},
    {"replicate", "mov oC0, c0.y", {2, 2, 2, 2}},
    {"short_swizzle_repeats_last", "mov oC0, c0.zx", {3, 1, 1, 1}},
    {"write_mask", "mov oC0, c2\nmov oC0.yw, c0", {0.25f, 2, 0.75f, 4}},
    {"saturate", "mov_sat oC0, c1", {0.5f, 0, 1, 0}},
    {"saturate_after_arithmetic", "add_sat oC0, c1, c2", {0.75f, 0, 1, 0}},
    {"bias", "mov oC0, c2_bias", {-0.25f, 0, 0.25f, 0.5f}},
    {"sign", "mov oC0, c2_bx2", {-0.5f, 0, 0.5f, 1}},
    {"times_two", "mov oC0, c2_x2", {0.5f, 1, 1.5f, 2}},
    {"complement", "mov oC0, 1 - c2", {0.75f, 0.5f, 0.25f, 0}},
    {"result_shift_x2", "mul_x2 oC0, c0, c2", {0.5f, 2, 4.5f, 8}},
    {"result_shift_d2", "mov_d2 oC0, c0", {0.5f, 1, 1.5f, 2}},
    {"partial_precision_is_full", "mul_pp oC0, c0, c1", {0.5f, -2, 6, -12}},
    {"def_overrides_the_constant", "def c0, 9, 8, 7, 6\nmov oC0, c0", {9, 8, 7, 6}},
    {"def_of_exact_values", "def c3, 0.1, -1e-20, 3.4e38, -0\nmov oC0, c3", {0.1f, -1e-20f, 3.4e38f, 0}},
};
INSTANTIATE_TEST_SUITE_P(Modifiers, PixelInstruction, ::testing::ValuesIn(kModifiers),
                         [](const auto& info) { return std::string(info.param.name); });

const Case kFlow[] = {
    {"predicated_write", "setp_gt p0, c0, c6\nmov oC0, c2\n(p0) mov oC0, c0", {0.25f, 2, 0.75f, 4}},
    {"negated_predicate", "setp_gt p0, c0, c6\nmov oC0, c2\n(!p0) mov oC0, c0", {1, 0.5f, 3, 1}},
    {"predicate_swizzle", "setp_gt p0, c0, c6\nmov oC0, c2\n(p0.y) mov oC0, c0", {1, 2, 3, 4}},
    {"setp_mask", "setp_lt p0.x, c3, c15\nmov oC0, c3\nif p0.x\nmov oC0, c0\nendif", {1, 2, 3, 4}},
    {"ifc_taken", "mov oC0, c2\nifc_lt c0.x, c0.y\nmov oC0, c0\nendif", {1, 2, 3, 4}},
    {"ifc_else", "ifc_eq c0.x, c0.y\nmov oC0, c0\nelse\nmov oC0, c1\nendif", {0.5f, -1, 2, -3}},
    {"if_defb_false", "defb b3, false\nmov oC0, c2\nif b3\nmov oC0, c0\nendif", {0.25f, 0.5f, 0.75f, 1}},
    {"if_defb_true", "defb b3, true\nmov oC0, c2\nif b3\nmov oC0, c0\nendif", {1, 2, 3, 4}},
    {"if_not_predicate", "setp_ge p0, c3, c15\nmov oC0, c2\nif !p0.x\nmov oC0, c0\nendif", {1, 2, 3, 4}},
    {"rep",
     "defi i1, 5, 0, 0, 0\nmov r0, c3\nrep i1\nadd r0, r0, c2\nendrep\nmov oC0, r0",
     {1.25f, 2.5f, 3.75f, 5}},
    {"loop_with_aL_addressing",
     "defi i0, 3, 16, 2, 0\nmov r0, c3\nloop aL, i0\nadd r0, r0, c[aL]\nendloop\nmov oC0, r0",
     {21, 0, 0, 0}},
    {"loop_aL_offset",
     "defi i0, 2, 16, 1, 0\nmov r0, c3\nloop aL, i0\nadd r0, r0, c[aL + 4]\nendloop\nmov oC0, r0",
     {48, 0, 0, 0}},
    {"nested_loops",
     "defi i0, 2, 16, 1, 0\ndefi i1, 3, 0, 0, 0\nmov r0, c3\nloop aL, i0\nrep i1\nadd r0, r0, "
     "c[aL]\nendrep\nendloop\nmov oC0, r0",
     {9, 0, 0, 0}},
    {"breakc",
     "defi i1, 10, 0, 0, 0\nmov r0, c3\nrep i1\nadd r0, r0, c15\nbreakc_ge r0.x, c0.z\nendrep\nmov oC0, r0",
     {3, 3, 3, 3}},
    {"break",
     "defi i1, 10, 0, 0, 0\nmov r0, c3\nrep i1\nadd r0, r0, c15\nifc_ge r0.x, "
     "c0.y\nbreak\nendif\nendrep\nmov oC0, r0",
     {2, 2, 2, 2}},
    {"breakp",
     "defi i1, 10, 0, 0, 0\nmov r0, c3\nrep i1\nadd r0, r0, c15\nsetp_ge p0, r0, c0.w\nbreakp "
     "p0.x\nendrep\nmov oC0, r0",
     {4, 4, 4, 4}},
    {"loop_count_limited_to_255",
     "defi i1, 1000, 0, 0, 0\nmov r0, c3\nrep i1\nadd r0, r0, c15\nendrep\nmov oC0, r0",
     {255, 255, 255, 255}},
    {"call", "mov oC0, c2\ncall l0\nret\nlabel l0\nmov oC0, c0\nret", {1, 2, 3, 4}},
    {"callnz_false",
     "defb b0, false\nmov oC0, c2\ncallnz l1, b0\nret\nlabel l1\nmov oC0, c0\nret",
     {0.25f, 0.5f, 0.75f, 1}},
    {"callnz_predicate",
     "setp_gt p0.x, c0, c3\nmov oC0, c2\ncallnz l1, p0.x\nret\nlabel l1\nmov oC0, c0\nret",
     {1, 2, 3, 4}},
    {"subroutine_calls_subroutine",
     "mov r0, c3\ncall l2\nmov oC0, r0\nret\nlabel l2\nadd r0, r0, c15\ncall l3\nret\nlabel l3\nadd r0, r0, "
     "c0\nret",
     {2, 3, 4, 5}},
};
INSTANTIATE_TEST_SUITE_P(Flow, PixelInstruction, ::testing::ValuesIn(kFlow),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PixelFlow, UniformBooleansAndIntegersSteerTheProgram) {
  GlRunner& gl = GlRunner::Get();
  ASSERT_TRUE(gl.ok());
  const char* ps =
      "ps_3_0\n"
      "mov r0, c3\n"
      "rep i2\n"
      "add r0, r0, c15\n"
      "endrep\n"
      "if b1\n"
      "add r0, r0, c0\n"
      "endif\n"
      "mov oC0, r0\n";
  for (int on = 0; on < 2; ++on) {
    Uniforms u = PixelConstants();
    u.pi = {{2, {3, 0, 0, 0}}};
    u.pb = {{1, on}};
    std::string error;
    ASSERT_TRUE(gl.Draw(kPassVs, ps, u, &error)) << error;
    ExpectNear(gl.Pixel(0, 0), on ? Vec4{4, 5, 6, 7} : Vec4{3, 3, 3, 3}, "b1 = " + std::to_string(on));
  }
}

TEST(PixelKill, TexkillDiscardsOnlyWhenAComponentIsNegative) {
  GlRunner& gl = GlRunner::Get();
  ASSERT_TRUE(gl.ok());
  std::string error;
  ASSERT_TRUE(gl.Draw(kPassVs, "ps_3_0\nmov r0, c1\ntexkill r0\nmov oC0, c0\n", PixelConstants(), &error))
      << error;
  ExpectNear(gl.Pixel(0, 0), {kClear, kClear, kClear, kClear}, "killed");
  ASSERT_TRUE(gl.Draw(kPassVs, "ps_3_0\nmov r0, c1\ntexkill r0.xz\nmov oC0, c0\n", PixelConstants(), &error))
      << error;
  ExpectNear(gl.Pixel(0, 0), {1, 2, 3, 4}, "mask leaves out the negative components");
}

TEST(PixelRegisters, VPosCountsPixelsFromTheTopLeftAndDerivativesFollowIt) {
  GlRunner& gl = GlRunner::Get();
  ASSERT_TRUE(gl.ok());
  std::string error;
  ASSERT_TRUE(gl.Draw(kPassVs,
                      "ps_3_0\ndcl vPos.xy\nmov oC0, c3\nmov oC0.xy, vPos\ndsx r0, vPos\ndsy r1, vPos\nmov "
                      "oC0.z, r0.x\nmov oC0.w, r1.y\n",
                      PixelConstants(), &error))
      << error;
  ExpectNear(gl.Pixel(2, 1), {2, 1, 1, 1}, "pixel (2, 1)");
  ExpectNear(gl.Pixel(0, 3), {0, 3, 1, 1}, "pixel (0, 3)");
}

TEST(PixelRegisters, VFaceFollowsTheFrontSign) {
  GlRunner& gl = GlRunner::Get();
  ASSERT_TRUE(gl.ok());
  // The quad runs counter-clockwise on the screen as Direct3D counts it: a back face.
  for (float sign : {1.0f, -1.0f}) {
    Uniforms u = PixelConstants();
    u.frontSign = sign;
    std::string error;
    ASSERT_TRUE(gl.Draw(kPassVs, "ps_3_0\ndcl vFace\nmov oC0, vFace\n", u, &error)) << error;
    ExpectNear(gl.Pixel(0, 0), {-sign, -sign, -sign, -sign}, "vFace");
  }
}

TEST(PixelRegisters, SeveralColourOutputs) {
  GlRunner& gl = GlRunner::Get();
  ASSERT_TRUE(gl.ok());
  std::string error;
  ASSERT_TRUE(gl.Draw(kPassVs, "ps_3_0\nmov oC0, c0\nmov oC1, c1\nmov oC3, c2\n", PixelConstants(), &error))
      << error;
  ExpectNear(gl.Pixel(0, 0, 0), {1, 2, 3, 4}, "oC0");
  ExpectNear(gl.Pixel(0, 0, 1), {0.5f, -1, 2, -3}, "oC1");
  ExpectNear(gl.Pixel(0, 0, 3), {0.25f, 0.5f, 0.75f, 1}, "oC3");
}

const Vec4 kTexels[2][2] = {{{1, 2, 3, 4}, {5, 6, 7, 8}}, {{9, 10, 11, 12}, {13, 14, 15, 16}}};

TEST(PixelTexture, Texld2DReadsRowZeroAtVZero) {
  GlRunner& gl = GlRunner::Get();
  ASSERT_TRUE(gl.ok());
  gl.Texture2D(3, kTexels);
  Uniforms u = PixelConstants();
  u.pc.push_back({30, {0.75f, 0.25f, 0, 2}});
  u.pc.push_back({31, {1.5f, 0.5f, 0, 2}});
  struct {
    const char* body;
    Vec4 want;
  } cases[] = {
      {"texld oC0, c30, s3", {5, 6, 7, 8}},          {"texldp oC0, c31, s3", {5, 6, 7, 8}},
      {"texld oC0, c30.yxzw, s3", {9, 10, 11, 12}},  {"texld oC0, c30, s3.wzyx", {8, 7, 6, 5}},
      {"texldl oC0, c30, s3", {5, 6, 7, 8}},         {"texldb oC0, c30, s3", {5, 6, 7, 8}},
      {"texldd oC0, c30, s3, c3, c3", {5, 6, 7, 8}},
  };
  for (auto& c : cases) {
    std::string error;
    ASSERT_TRUE(gl.Draw(kPassVs, std::string("ps_3_0\ndcl_2d s3\n") + c.body + "\n", u, &error)) << error;
    ExpectNear(gl.Pixel(0, 0), c.want, c.body);
  }
}

TEST(PixelTexture, LodAndBiasChooseTheMipLevel) {
  GlRunner& gl = GlRunner::Get();
  ASSERT_TRUE(gl.ok());
  gl.Texture2D(0, kTexels, true);
  Uniforms u = PixelConstants();
  u.pc.push_back({30, {0.75f, 0.25f, 0, 1}});
  std::string error;
  ASSERT_TRUE(gl.Draw(kPassVs, "ps_3_0\ndcl_2d s0\ntexldl oC0, c30, s0\n", u, &error)) << error;
  ExpectNear(gl.Pixel(0, 0), {10, 20, 30, 40}, "texldl level 1");
  ASSERT_TRUE(gl.Draw(kPassVs, "ps_3_0\ndcl_2d s0\ntexldd oC0, c30, s0, c15, c15\n", u, &error)) << error;
  ExpectNear(gl.Pixel(0, 0), {10, 20, 30, 40}, "texldd with large gradients");
}

TEST(PixelTexture, CubeAndVolumeSamplers) {
  GlRunner& gl = GlRunner::Get();
  ASSERT_TRUE(gl.ok());
  gl.TextureCube(1);
  gl.TextureVolume(2);
  Uniforms u = PixelConstants();
  u.pc.push_back({30, {0, -1, 0, 0}});           // towards -y: face 3
  u.pc.push_back({31, {0.5f, 0.5f, 0.75f, 0}});  // second slice
  std::string error;
  ASSERT_TRUE(gl.Draw(kPassVs, "ps_3_0\ndcl_cube s1\ntexld oC0, c30, s1\n", u, &error)) << error;
  ExpectNear(gl.Pixel(0, 0), {3, 3, 3, 1}, "cube");
  ASSERT_TRUE(gl.Draw(kPassVs, "ps_3_0\ndcl_volume s2\ntexld oC0, c31, s2\n", u, &error)) << error;
  ExpectNear(gl.Pixel(0, 0), {0, 1, 0, 1}, "volume");
}

// Vertex programs: the result travels in TEXCOORD0 to a pixel program that writes it out.
const char kPassPs[] =
    "ps_3_0\n"
    "dcl_texcoord0 v0\n"
    "mov oC0, v0\n";

struct VertexCase {
  const char* name;
  const char* body;  // vs_3_0 statements writing o1 (TEXCOORD0)
  Vec4 expected;
};

class VertexInstruction : public ::testing::TestWithParam<VertexCase> {};

TEST_P(VertexInstruction, GivesDirect3DResult) {
  GlRunner& gl = GlRunner::Get();
  ASSERT_TRUE(gl.ok());
  const VertexCase& c = GetParam();
  std::string vs = std::string(
                       "vs_3_0\n"
                       "dcl_position v0\n"
                       "dcl_texcoord0 v1\n"
                       "dcl_position o0\n"
                       "dcl_texcoord0 o1\n"
                       "dcl_texcoord1 o2\n"
                       "mov o0, v0\n") +
                   c.body;
  Uniforms u;
  for (int i = 0; i < 16; ++i) u.vc.push_back({i, {float(i), float(i) + 0.5f, -float(i), 1}});
  std::string error;
  ASSERT_TRUE(gl.Draw(vs, kPassPs, u, &error)) << error;
  ExpectNear(gl.Pixel(3, 0), c.expected, c.name);
}

const VertexCase kVertexCases[] = {
    {"input_register", "mov o1, v1", {1 / 8.0f, 2 / 8.0f, 3 / 8.0f, 4 / 8.0f}},
    {"m4x4_of_constants",
     "m4x4 o1, c1, c2",
     {2 * 1 + 2.5f * 1.5f - 2 * -1 + 1, 3 + 3.5f * 1.5f + 3 + 1, 4 + 4.5f * 1.5f + 4 + 1,
      5 + 5.5f * 1.5f + 5 + 1}},
    {"mova_relative_constant", "mova a0.x, c2.x\nmov o1, c[a0.x + 3]", {5, 5.5f, -5, 1}},
    {"mova_rounds_to_nearest", "mova a0.y, c1.y\nmov o1, c[a0.y]", {2, 2.5f, -2, 1}},
    {"mova_negative_offset_base", "mova a0.x, c2.z\nmov o1, c[a0.x + 6]", {4, 4.5f, -4, 1}},
    {"relative_out_of_range_reads_zero", "mova a0.x, c15.x\nmov o1, c[a0.x + 250]", {0, 0, 0, 0}},
    {"relative_def_constant",
     "def c7, 70, 71, 72, 73\nmova a0.x, c3.x\nmov o1, c[a0.x + 4]",
     {70, 71, 72, 73}},
    {"relative_output", "defi i0, 1, 1, 1, 0\nloop aL, i0\nmov o[aL], c9\nendloop", {9, 9.5f, -9, 1}},
    {"sgn_with_scratch_registers", "sgn o1, -c3, r1, r2", {-1, -1, 1, -1}},
    {"lit", "def c20, 0.5, 0.25, 0, 2\nlit o1, c20", {1, 0.5f, 0.0625f, 1}},
    {"loop_counter",
     "defi i0, 4, 1, 2, 0\nmov r0, c0\nloop aL, i0\nadd r0, r0, c[aL]\nendloop\nmov o1, r0",
     {16, 18.5f, -16, 5}},
    {"static_if_uniform_false", "mov o1, c1\nif b2\nmov o1, c2\nendif", {1, 1.5f, -1, 1}},
};
INSTANTIATE_TEST_SUITE_P(Vertex, VertexInstruction, ::testing::ValuesIn(kVertexCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VertexTexture, TexldlFetchesInTheVertexProgram) {
  GlRunner& gl = GlRunner::Get();
  ASSERT_TRUE(gl.ok());
  gl.Texture2D(16 + 2, kTexels);
  Uniforms u;
  u.vc.push_back({0, {0.25f, 0.75f, 0, 0}});
  std::string error;
  ASSERT_TRUE(
      gl.Draw("vs_3_0\ndcl_position v0\ndcl_2d s2\ndcl_position o0\ndcl_texcoord0 o1\nmov o0, v0\ntexldl o1, "
              "c0, s2\n",
              kPassPs, u, &error))
      << error;
  ExpectNear(gl.Pixel(0, 0), {9, 10, 11, 12}, "vertex fetch");
}

TEST(ShaderModel2, VertexOutputsMeetPixelInputsBySemantic) {
  GlRunner& gl = GlRunner::Get();
  ASSERT_TRUE(gl.ok());
  const char* vs =
      "vs_2_0\n"
      "dcl_position v0\n"
      "mov oPos, v0\n"
      "mov oT0, c0\n"
      "mov oT3, c2\n"
      "mov oD0, c1\n";
  const char* ps =
      "ps_2_0\n"
      "dcl t0\n"
      "dcl t3\n"
      "dcl v0\n"
      "add r0, t0, v0\n"
      "add r0, r0, t3\n"
      "mov oC0, r0\n";
  Uniforms u;
  u.vc = {{0, {1, 2, 3, 4}}, {1, {2, -1, 0.5f, 0.25f}}, {2, {10, 20, 30, 40}}};
  std::string error;
  ASSERT_TRUE(gl.Draw(vs, ps, u, &error)) << error;
  // oD0 is saturated on its way out: (2, -1) become (1, 0).
  ExpectNear(gl.Pixel(0, 0), {12, 22, 33.5f, 44.25f}, "t0 + v0 + t3");
}

TEST(ShaderModel2, PixelInputTheVertexProgramDoesNotWriteIsZero) {
  GlRunner& gl = GlRunner::Get();
  ASSERT_TRUE(gl.ok());
  std::string error;
  ASSERT_TRUE(gl.Draw("vs_2_0\ndcl_position v0\nmov oPos, v0\n", "ps_2_0\ndcl t5\nmov r0, t5\nmov oC0, r0\n",
                      Uniforms{}, &error))
      << error;
  ExpectNear(gl.Pixel(0, 0), {0, 0, 0, 0}, "t5");
}

TEST(ShaderModel2, SincosWithItsConstantsAndTexld) {
  GlRunner& gl = GlRunner::Get();
  ASSERT_TRUE(gl.ok());
  gl.Texture2D(0, kTexels);
  Uniforms u;
  u.pc = {{0, {0.52359878f, 0, 0, 0}}, {1, {0.75f, 0.75f, 0, 1}}};
  std::string error;
  ASSERT_TRUE(
      gl.Draw(kPassVs,
              "ps_2_0\ndcl_2d s0\ndef c5, -1.55009923e-006, -2.17013894e-005, 0.00260416674, 0.00026041668\n"
              "def c6, -0.020833334, -0.125, 1, 0.5\ntexld r1, c1, s0\nsincos r0.xy, c0.x, c5, c6\n"
              "mov r1.xy, r0\nmov oC0, r1\n",
              u, &error))
      << error;
  ExpectNear(gl.Pixel(0, 0), {0.8660254f, 0.5f, 15, 16}, "sincos and texel (1, 1)");
}

std::vector<std::uint32_t> ReadTokens(const std::string& name) {
  std::string path = std::string(KORVEL_SOURCE_DIR) + "/fuzz/shader/corpus/" + name;
  std::vector<std::uint32_t> t;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    std::uint32_t w;
    while (std::fread(&w, 4, 1, f) == 1) t.push_back(w);
    std::fclose(f);
  }
  return t;
}

// The fuzzing seeds use most features at once (vFace, vPos, cube texldp, oDepth, loops, calls,
// vertex texture fetch, vs_2_0 fog and colour): they must translate, compile and link.
TEST(SeedPrograms, TranslateCompileAndLink) {
  GlRunner& gl = GlRunner::Get();
  ASSERT_TRUE(gl.ok());
  for (auto [v, p] :
       {std::pair{"vertex3.shader", "pixel3.shader"}, std::pair{"vertex2.shader", "pixel2.shader"}}) {
    auto vt = ReadTokens(v), pt = ReadTokens(p);
    ASSERT_FALSE(vt.empty() || pt.empty());
    std::string error;
    EXPECT_TRUE(gl.DrawTokens(vt, pt, Uniforms{}, &error)) << v << " + " << p << ": " << error;
  }
}

}  // namespace
}  // namespace shadertest
