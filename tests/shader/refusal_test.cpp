// Malformed and unsupported token streams are refused with one line naming the reason; nothing is
// read beyond the stream, and nothing from a comment reaches the GLSL.
#include <gtest/gtest.h>

#include <random>

#include "assembler.h"
#include "shader/translator.h"

namespace {

using quillon::shader::Program;
using quillon::shader::Translate;
using Tokens = std::vector<std::uint32_t>;

constexpr std::uint32_t kEnd = 0x0000FFFF;
constexpr std::uint32_t kPs30 = 0xFFFF0300, kVs30 = 0xFFFE0300, kVs20 = 0xFFFE0200, kPs20 = 0xFFFF0200;
// mov oC0, c0
constexpr std::uint32_t kMov = 0x02000001, kDstOC0 = 0x800F0800, kSrcC0 = 0xA0E40000;

Tokens Asm(const char* text) {
  Tokens t;
  std::string error;
  EXPECT_TRUE(shaderc::Assemble(text, &t, &error)) << error;
  return t;
}

// Translates from a copy of exactly `n` tokens, so a read past them is a fault the sanitizer sees.
bool TranslatePrefix(const Tokens& t, std::size_t n, std::string* error) {
  std::vector<std::uint32_t> copy(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(std::min(n, t.size())));
  Program p;
  return Translate(copy.empty() ? nullptr : copy.data(), copy.size(), &p, error);
}

struct Refusal {
  const char* name;
  Tokens tokens;
  const char* reason;  // part of the one-line message
};

class Refused : public ::testing::TestWithParam<Refusal> {};

TEST_P(Refused, WithAOneLineReason) {
  const Refusal& r = GetParam();
  std::string error;
  Program p;
  p.glsl = "untouched";
  EXPECT_FALSE(Translate(r.tokens.data(), r.tokens.size(), &p, &error));
  EXPECT_NE(error.find(r.reason), std::string::npos) << "got: " << error;
  EXPECT_EQ(error.find('\n'), std::string::npos);
  EXPECT_EQ(p.glsl, "untouched");
}

const Refusal kRefusals[] = {
    {"vs_1_1", {0xFFFE0101, 0x00000001, 0xC00F0000, 0x90E40000, kEnd}, "shader model 1"},
    {"ps_1_4", {0xFFFF0104, kEnd}, "shader model 1"},
    {"ps_4_0", {0xFFFF0400, kEnd}, "unsupported shader version"},
    {"vs_2_sw", {0xFFFE02FF, kEnd}, "unsupported shader version"},
    {"not_a_version", {0x12345678, kEnd}, "not a shader version token"},
    {"no_end_token", {kPs30, kMov, kDstOC0, kSrcC0}, "no end token"},
    {"length_past_the_end", {kPs30, 0x05000001, kDstOC0, kSrcC0, kEnd}, "runs past the end"},
    {"length_too_short", {kPs30, 0x01000001, kDstOC0, kEnd}, "wrong number of parameters"},
    {"length_swallows_end", {kPs30, 0x03000001, kDstOC0, kSrcC0, kEnd}, "expected a parameter token"},
    {"temp_out_of_range", {kPs30, kMov, kDstOC0, 0x80E40028, kEnd}, "r40 is out of range"},
    {"ps_2_0_temp_out_of_range", {kPs20, kMov, kDstOC0, 0x80E4000C, kEnd}, "r12 is out of range"},
    {"ps_2_0_constant_out_of_range", {kPs20, kMov, kDstOC0, 0xA0E40020, kEnd}, "c32 is out of range"},
    {"vertex_constant_out_of_range", {kVs30, kMov, 0x800F0000, 0xA0E4012C, kEnd}, "c300 is out of range"},
    {"colour_output_out_of_range", {kPs30, kMov, 0x800F0805, kSrcC0, kEnd}, "oC5 is out of range"},
    {"matrix_rows_past_the_constants",
     {kPs30, 0x03000014, kDstOC0, kSrcC0, 0xA0E400DE, kEnd},
     "out of range"},
    {"unknown_opcode", {kPs30, 0x02000063, kDstOC0, kSrcC0, kEnd}, "unknown or unsupported opcode 99"},
    {"shader_model_1_opcode", {kPs30, 0x01000040, 0x800F0000, kEnd}, "unknown or unsupported opcode 64"},
    {"undeclared_sampler",
     {kPs30, 0x03000042, 0x800F0000, kSrcC0, 0xA0E40800, kEnd},
     "s0 is used but not declared"},
    {"undeclared_input", {kPs30, kMov, kDstOC0, 0x90E40000, kEnd}, "v0 is read but not declared"},
    {"comment_past_the_end", {kPs30, 0x7FFFFFFE, kEnd}, "comment runs past"},
    {"co_issue", {kPs30, 0x42000001, kDstOC0, kSrcC0, kEnd}, "co-issue"},
    {"parameter_in_place_of_instruction", {kPs30, 0x80000000, kEnd}, "where an instruction was expected"},
    {"vertex_texldl_in_vs_2_0", {kVs20, 0x0300005F, 0x800F0000, kSrcC0, 0xA0E40800, kEnd}, "not available"},
    {"write_to_a_constant", {kPs30, kMov, 0xA00F0000, kSrcC0, kEnd}, "cannot be written"},
    {"empty_stream", {}, "empty shader stream"},
};
INSTANTIATE_TEST_SUITE_P(Tokens, Refused, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

struct AsmRefusal {
  const char* name;
  const char* source;
  const char* reason;
};

class RefusedProgram : public ::testing::TestWithParam<AsmRefusal> {};

TEST_P(RefusedProgram, WithAOneLineReason) {
  Tokens t = Asm(GetParam().source);
  std::string error;
  Program p;
  EXPECT_FALSE(Translate(t.data(), t.size(), &p, &error));
  EXPECT_NE(error.find(GetParam().reason), std::string::npos) << "got: " << error;
}

const AsmRefusal kProgramRefusals[] = {
    {"if_without_endif", "ps_3_0\nif b0\nmov oC0, c0\n", "not closed"},
    {"endif_without_if", "ps_3_0\nmov oC0, c0\nendif\n", "endif without if"},
    {"else_twice", "ps_3_0\nif b0\nelse\nelse\nendif\n", "else without if"},
    {"endloop_closing_rep", "ps_3_0\nrep i0\nendloop\n", "endloop without loop"},
    {"break_outside_loop", "ps_3_0\nbreak\n", "break outside a loop"},
    {"recursion", "ps_3_0\ncall l0\nret\nlabel l0\ncall l0\nret\n", "recursive call"},
    {"mutual_recursion", "ps_3_0\ncall l0\nret\nlabel l0\ncall l1\nret\nlabel l1\ncall l0\nret\n",
     "recursive call"},
    {"undefined_label", "ps_3_0\ncall l4\n", "undefined label l4"},
    {"instructions_after_ret", "ps_3_0\nret\nmov oC0, c0\n", "after ret"},
    {"loop_in_ps_2_0", "ps_2_0\nloop aL, i0\nendloop\n", "not available"},
    {"flow_control_in_ps_2_0", "ps_2_0\nif b0\nendif\n", "not available"},
    {"predication_in_vs_2_0", "vs_2_0\ndcl_position v0\n(p0) mov oPos, v0\n", "predication is not available"},
    {"vertex_program_without_position", "vs_3_0\ndcl_texcoord0 o0\nmov o0, c0\n", "writes no position"},
    {"undeclared_output", "vs_3_0\ndcl_position o0\nmov o0, c0\nmov o3, c0\n",
     "o3 is written but not declared"},
    {"sampler_declared_twice", "ps_3_0\ndcl_2d s0\ndcl_cube s0\n", "declared twice"},
    {"semantic_declared_twice", "ps_3_0\ndcl_texcoord0 v0\ndcl_texcoord0 v1\n", "declared twice"},
    {"vpos_without_dcl", "ps_3_0\nmov oC0, vPos\n", "vPos is read but not declared"},
    {"vpos_in_ps_2_0", "ps_2_0\ndcl vPos\n", "does not exist"},
    {"position_input_in_ps_3_0", "ps_3_0\ndcl_position v0\nmov oC0, v0\n", "position input"},
    {"vertex_samplers_past_three", "vs_3_0\ndcl_2d s4\n", "s4 is out of range"},
    {"texkill_in_vertex_program", "vs_3_0\ndcl_position o0\ntexkill r0\n", "not available"},
    {"a0_read_directly", "vs_3_0\ndcl_position o0\nmov o0, a0\n", "a0 cannot be read directly"},
    {"mov_to_a0", "vs_2_0\nmov a0, c0\nmov oPos, c0\n", "cannot be written"},
    {"relative_temp", "vs_3_0\ndcl_position o0\nmov o0, r0[a0.x]\n", "relative addressing is not allowed"},
    {"sincos_writing_z", "ps_3_0\nsincos r0.xyz, c0.x\n", "sincos writes only x and y"},
    {"loops_nested_five_deep",
     "ps_3_0\nrep i0\nrep i0\nrep i0\nrep i0\nrep i0\nendrep\nendrep\nendrep\nendrep\nendrep\n",
     "nested too deeply"},
};
INSTANTIATE_TEST_SUITE_P(Programs, RefusedProgram, ::testing::ValuesIn(kProgramRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

const char kFullProgram[] =
    "ps_3_0\n"
    "def c0, 1, 2, 3, 4\n"
    "defi i0, 3, 0, 1, 0\n"
    "dcl_texcoord0 v0\n"
    "dcl_2d s0\n"
    "texld r0, v0, s0\n"
    "setp_gt p0, r0, c0\n"
    "loop aL, i0\n"
    "(p0) add r0, r0, c[aL + 1]\n"
    "endloop\n"
    "call l0\n"
    "mov oC0, r0\n"
    "ret\n"
    "label l0\n"
    "mul r0, r0, c0\n"
    "ret\n";

TEST(Truncation, EveryPrefixOfAProgramIsRefusedWithoutReadingPastIt) {
  Tokens t = Asm(kFullProgram);
  std::string error;
  ASSERT_TRUE(TranslatePrefix(t, t.size(), &error)) << error;
  for (std::size_t n = 0; n < t.size(); ++n) {
    error.clear();
    EXPECT_FALSE(TranslatePrefix(t, n, &error)) << "prefix of " << n << " tokens";
    EXPECT_FALSE(error.empty());
  }
}

TEST(Truncation, TokensAfterTheEndTokenAreNotRead) {
  Tokens t = Asm(kFullProgram);
  Program p;
  std::string error;
  t.push_back(0xDEADBEEF);
  ASSERT_TRUE(Translate(t.data(), t.size(), &p, &error)) << error;
  EXPECT_EQ(p.tokenCount, t.size() - 1);
}

TEST(RandomStreams, NeverCrashAndAlwaysExplainARefusal) {
  std::mt19937 rng(1234);
  Tokens base = Asm(kFullProgram);
  for (int round = 0; round < 3000; ++round) {
    Tokens t = base;
    // Flip a few bits, or replace tokens with random ones, keeping the version token most times.
    int changes = 1 + static_cast<int>(rng() % 4);
    for (int i = 0; i < changes; ++i) {
      std::size_t at = 1 + rng() % (t.size() - 1);
      if (rng() % 2)
        t[at] ^= 1u << (rng() % 32);
      else
        t[at] = rng();
    }
    if (round % 10 == 0) t[0] = rng();
    Program p;
    std::string error;
    bool ok = Translate(t.data(), t.size(), &p, &error);
    if (ok) {
      EXPECT_EQ(p.glsl.rfind("#version 330 core\n", 0), 0u);
    } else {
      EXPECT_FALSE(error.empty());
      EXPECT_EQ(error.find('\n'), std::string::npos);
    }
  }
}

TEST(Comments, NothingFromACommentReachesTheGlsl) {
  // A constant table whose names and strings look like GLSL.
  const char text[] = "CTAB gNastyName; } void main() { discard; } //";
  Tokens t = {kPs30};
  std::size_t words = (sizeof text + 3) / 4;
  t.push_back(0xFFFE | static_cast<std::uint32_t>(words << 16));
  for (std::size_t i = 0; i < words; ++i) {
    std::uint32_t w = 0;
    for (int b = 0; b < 4; ++b) {
      std::size_t k = i * 4 + static_cast<std::size_t>(b);
      if (k < sizeof text) w |= static_cast<std::uint32_t>(static_cast<unsigned char>(text[k])) << (8 * b);
    }
    t.push_back(w);
  }
  t.insert(t.end(), {kMov, kDstOC0, kSrcC0, 0x0000FFFE /* empty comment */, kEnd});
  Program p;
  std::string error;
  ASSERT_TRUE(Translate(t.data(), t.size(), &p, &error)) << error;
  EXPECT_EQ(p.glsl.find("gNastyName"), std::string::npos);
  EXPECT_EQ(p.glsl.find("CTAB"), std::string::npos);
  EXPECT_EQ(p.glsl.find("discard"), std::string::npos);
  EXPECT_EQ(p.tokenCount, t.size());
}

TEST(ProgramInfo, DescribesInputsOutputsAndSamplers) {
  Tokens vs =
      Asm("vs_3_0\ndcl_position v0\ndcl_texcoord2 v3\ndcl_normal v1\ndcl_2d s1\n"
          "dcl_position o0\ndcl_texcoord0 o1\ndcl_color1 o2\nmov o0, v0\nmov o1, v3\nmov o2, v1\n");
  Program p;
  std::string error;
  ASSERT_TRUE(Translate(vs.data(), vs.size(), &p, &error)) << error;
  EXPECT_EQ(p.stage, quillon::shader::Stage::Vertex);
  EXPECT_EQ(p.major, 3u);
  ASSERT_EQ(p.inputs.size(), 3u);
  EXPECT_EQ(p.inputs[1].reg, 3);
  EXPECT_EQ(p.inputs[1].usage, 5);  // TEXCOORD
  EXPECT_EQ(p.inputs[1].usageIndex, 2);
  EXPECT_EQ(p.inputs[2].usage, 3);  // NORMAL
  EXPECT_EQ(p.varyings, (std::vector<std::string>{"q_TEXCOORD0", "q_COLOR1"}));
  ASSERT_EQ(p.samplers.size(), 1u);
  EXPECT_EQ(p.samplers[0].reg, 1);
  EXPECT_NE(p.glsl.find("uniform sampler2D vs_s1;"), std::string::npos);
  EXPECT_NE(p.glsl.find("layout(location = 3) in vec4 va3;"), std::string::npos);

  Tokens ps = Asm("ps_3_0\ndcl_cube s4\ndcl_texcoord0 v0\nmov oC2, v0\nmov oDepth, c0.x\n");
  ASSERT_TRUE(Translate(ps.data(), ps.size(), &p, &error)) << error;
  EXPECT_EQ(p.colorOutputs, 3);
  EXPECT_TRUE(p.writesDepth);
  EXPECT_EQ(p.samplers[0].type, quillon::shader::SamplerType::Cube);
  EXPECT_NE(p.glsl.find("uniform samplerCube ps_s4;"), std::string::npos);
  EXPECT_NE(p.glsl.find("gl_FragDepth"), std::string::npos);
  EXPECT_EQ(p.varyings, (std::vector<std::string>{"q_TEXCOORD0"}));
}

}  // namespace
