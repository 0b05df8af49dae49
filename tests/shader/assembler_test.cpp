// shaderc writes the token layout the runtime reads; bad input gets a message with its line.
#include "assembler.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using Tokens = std::vector<std::uint32_t>;

Tokens Assembled(const char* text) {
  Tokens t;
  std::string error;
  EXPECT_TRUE(shaderc::Assemble(text, &t, &error)) << error;
  return t;
}

TEST(Assembler, VertexProgramMatchesHandLaidTokens) {
  Tokens t = Assembled(
      "vs_3_0\n"
      "def c10, 1.0, 0.5, -2, 0   // constants\n"
      "dcl_position v0\n"
      "dcl_texcoord1 v1\n"
      "dcl_position o0\n"
      "dcl_texcoord0 o1.xy\n"
      "m4x4 o0, v0, c0 ; transform\n"
      "mova a0.x, v1.y\n"
      "mov_sat o1.xy, c[a0.x + 5]\n");
  const Tokens want = {
      0xFFFE0300,                                                              // vs_3_0
      0x05000051, 0xA00F000A, 0x3F800000, 0x3F000000, 0xC0000000, 0x00000000,  // def c10: 4 floats
      0x0200001F, 0x80000000, 0x900F0000,                                      // dcl_position v0
      0x0200001F, 0x80010005, 0x900F0001,              // usage 5, index 1 in bits 16-19
      0x0200001F, 0x80000000, 0xE00F0000,              // output type 6: bits 28-30
      0x0200001F, 0x80000005, 0xE0030001,              // mask xy
      0x03000014, 0xE00F0000, 0x90E40000, 0xA0E40000,  // m4x4: length 3
      0x0200002E, 0xB0010000, 0x90550001,              // mova a0.x, v1.yyyy
      0x03000001, 0xE0130001, 0xA0E42005, 0xB0000000,  // _sat in bit 20, relative bit 13 + a0.x token
      0x0000FFFF,
  };
  EXPECT_EQ(t, want);
}

TEST(Assembler, PixelProgramMatchesHandLaidTokens) {
  Tokens t = Assembled(
      "ps_3_0\n"
      "dcl_texcoord0 v0.xy\n"
      "dcl_2d s0\n"
      "texld_pp r0, v0, s0\n"
      "setp_gt p0, r0, c1\n"
      "(!p0.x) mul_sat oC0, -r0_abs.zw, c[aL + 2]\n"
      "texkill r0.xyz\n"
      "defi i3, 4, -1, 1, 0\n"
      "defb b2, true\n"
      "ifc_le c0.x, r1.y\n"
      "endif\n");
  const Tokens want = {
      0xFFFF0300, 0x0200001F, 0x80000005, 0x90030000,  // dcl_texcoord0 v0.xy
      0x0200001F, 0x90000000, 0xA00F0800,              // texture type 2 in bits 27-30; sampler type 10
      0x03000042, 0x802F0000, 0x90E40000, 0xA0E40800,  // _pp is result modifier 2
      0x0301005E, 0xB00F1000, 0x80E40000, 0xA0E40001,  // comparison 1 (gt) in bits 16-18; p0 is type 19
      0x15000005, 0x801F0800, 0xBD001000, 0x8CFE0000, 0xA0E42002, 0xF0000800,  // predicated, length 5
      0x01000041, 0x80070000,  // texkill: the register as a destination token
      0x05000030, 0xF00F0003, 4,          0xFFFFFFFF, 1,          0,  // defi
      0x0200002F, 0xE00F0802, 1,                                      // defb
      0x02060029, 0xA0000000, 0x80550001,                             // ifc_le
      0x0000002B,                                                     // endif
      0x0000FFFF,
  };
  EXPECT_EQ(t, want);
}

TEST(Assembler, ShaderModel2ProgramMatchesHandLaidTokens) {
  Tokens t = Assembled(
      "ps_2_0\n"
      "dcl t0.xy\n"
      "dcl_volume s2\n"
      "texldp r0, t0, s2\n"
      "mov oC0, 1 - r0\n");
  const Tokens want = {
      0xFFFF0200, 0x0200001F, 0x80000000, 0xB0030000,  // t0 is register type 3
      0x0200001F, 0xA0000000, 0xA00F0802,              // volume: type 4 in bits 27-30
      0x03010042, 0x800F0000, 0xB0E40000, 0xA0E40802,  // texldp: control bit 16
      0x02000001, 0x800F0800, 0x86E40000,              // complement modifier 6
      0x0000FFFF,
  };
  EXPECT_EQ(t, want);
}

struct BadSource {
  const char* name;
  const char* source;
  const char* message;
};

class AssemblerError : public ::testing::TestWithParam<BadSource> {};

TEST_P(AssemblerError, NamesTheLineAndTheProblem) {
  Tokens t;
  std::string error;
  EXPECT_FALSE(shaderc::Assemble(GetParam().source, &t, &error));
  EXPECT_NE(error.find(GetParam().message), std::string::npos) << "got: " << error;
}

const BadSource kBad[] = {
    {"shader_model_1", "vs_1_1\nmov oPos, v0\n", "line 1: shader model 1"},
    {"no_version", "// nothing\n\n", "no version line"},
    {"bad_version", "ps_5_0\n", "line 1: unsupported version"},
    {"unknown_instruction", "vs_3_0\nfoo r0, r1\n", "line 2: unknown instruction \"foo\""},
    {"unknown_register", "ps_3_0\n\n// c\nmov r0, q7\n", "line 4: unknown register \"q7\""},
    {"operand_count", "ps_3_0\nadd r0, r1\n", "line 2: wrong number of operands for add"},
    {"bad_number", "ps_3_0\ndef c0, 1, 2, abc, 4\n", "line 2: bad number \"abc\""},
    {"unbalanced_bracket", "vs_3_0\nmov r0, c[a0.x\n", "line 2: unbalanced"},
    {"missing_comparison", "ps_3_0\nsetp p0, r0, r1\n", "line 2: setp needs a comparison"},
    {"mask_out_of_order", "ps_3_0\nmov r0.yx, r1\n", "line 2: write mask components out of order"},
    {"texture_type_on_register", "ps_3_0\ndcl_2d r0\n", "line 2: texture type on a register"},
    {"sampler_without_type", "ps_3_0\ndcl s0\n", "line 2: sampler declaration needs"},
    {"unknown_suffix", "ps_3_0\nmov_foo r0, r1\n", "line 2: unknown suffix _foo"},
    {"unknown_modifier", "ps_3_0\nmov r0, r1_neg\n", "line 2: unknown source modifier _neg"},
    {"bad_component", "ps_3_0\nmov r0, r1.q\n", "line 2: bad component"},
    {"empty_operand", "ps_3_0\nadd r0, , r1\n", "line 2: empty operand"},
    {"defb_value", "vs_3_0\ndefb b0, maybe\n", "line 2: defb needs true or false"},
    {"bad_integer", "vs_3_0\ndefi i0, 1, 2, 99999999999, 4\n", "line 2: bad integer"},
    {"unknown_usage", "vs_3_0\ndcl_colour v0\n", "line 2: unknown dcl usage _colour"},
    {"huge_index", "vs_3_0\nmov r0, c9999999\n", "line 2: unknown register"},
};
INSTANTIATE_TEST_SUITE_P(Sources, AssemblerError, ::testing::ValuesIn(kBad),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Assembler, RandomTextNeverCrashes) {
  std::mt19937 rng(77);
  const char alphabet[] = "vsp_0123.xyzw,[]+-!()racoTDdlmovaddef \n;/";
  int refused = 0;
  for (int round = 0; round < 2000; ++round) {
    std::string text = round % 2 ? "ps_3_0\n" : "vs_2_0\n";
    int n = static_cast<int>(rng() % 200);
    for (int i = 0; i < n; ++i) text += alphabet[rng() % (sizeof alphabet - 1)];
    Tokens t;
    std::string error;
    if (!shaderc::Assemble(text, &t, &error)) {
      ++refused;
      EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
    } else {
      EXPECT_EQ(t.back(), 0x0000FFFFu);
    }
  }
  EXPECT_GT(refused, 0);
}

}  // namespace
