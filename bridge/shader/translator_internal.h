// The two halves of the shader translator and what passes between them: the reader
// (shader_reader.cpp) walks a token stream once, checks every token against the stream's bounds
// and the version's register limits, and keeps the instructions and declarations; the writer
// (glsl_writer.cpp) turns what it kept into GLSL. Private to bridge/shader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "shader/opcodes.h"
#include "shader/translator.h"

namespace quillon::shader::detail {

using namespace isa;

constexpr std::size_t kMaxInstructions = 32768;
constexpr int kMaxNesting = 24;
constexpr int kMaxLoopNesting = 4;

struct Limits {
  int temps, inputs, consts, ints, bools, samplers, outputs, textures, colorsOut, texOut, labels;
  bool addr, loop, pred, misc;
};

struct RelAddr {
  std::uint32_t type = 0;  // kAddr or kLoop
  std::uint32_t comp = 0;
};

struct Param {
  std::uint32_t type = 0, index = 0;
  bool relative = false;
  RelAddr rel;
  std::uint32_t swizzle = 0xE4, srcMod = 0, mask = 0xF, dstMod = 0, shift = 0;
};

struct Instruction {
  std::uint32_t op = 0, control = 0;
  std::size_t offset = 0;  // token offset, for messages
  bool predicated = false;
  bool hasDst = false;
  Param dst, pred;
  int srcCount = 0;
  Param src[4];
};

struct InputDecl {
  int reg;
  std::uint32_t usage, index, mask;
};

inline std::string Int(long long v) { return std::to_string(v); }

inline const char* CompareOp(std::uint32_t c) {
  switch (c) {
    case 1:
      return ">";
    case 2:
      return "==";
    case 3:
      return ">=";
    case 4:
      return "<";
    case 5:
      return "!=";
    case 6:
      return "<=";
  }
  return nullptr;
}

struct Failure {
  std::string reason;
};

struct Reader {
  const std::uint32_t* tokens;
  std::size_t maxTokens;
  Stage stage = Stage::Vertex;
  std::uint32_t major = 0, minor = 0;
  unsigned versionBit = 0;
  Limits lim{};

  std::vector<Instruction> code;
  // Declarations and definitions.
  std::vector<InputDecl> inputs;   // vs v#, ps_3_0 v#, ps_2_x t# (TEXCOORD) and v# (COLOR)
  std::vector<InputDecl> outputs;  // vs_3_0 o#
  std::vector<SamplerUse> samplers;
  bool vPosDeclared = false, vFaceDeclared = false;
  struct FloatDef {
    int reg;
    float v[4];
  };
  struct IntDef {
    int reg;
    std::int32_t v[4];
  };
  struct BoolDef {
    int reg;
    bool v;
  };
  std::vector<FloatDef> floatDefs;
  std::vector<IntDef> intDefs;
  std::vector<BoolDef> boolDefs;
  std::size_t endOffset = 0;

  [[noreturn]] void Fail(std::size_t at, const std::string& why) {
    throw Failure{why + " (token " + std::to_string(at) + ")"};
  }

  std::uint32_t At(std::size_t i) const { return tokens[i]; }

  bool IsVs() const { return stage == Stage::Vertex; }

  void ReadVersion();

  std::string RegName(std::uint32_t type, std::uint32_t index) const;

  // Checks that a register exists in this version; `span` extra registers follow it (matrices).
  void CheckRegister(std::size_t at, std::uint32_t type, std::uint32_t index, std::uint32_t span = 0);

  Param DecodeParam(std::size_t at, std::uint32_t t);

  // Reads one parameter (and its relative-address token) from [*pos, end).
  Param ReadParam(std::size_t* pos, std::size_t end, bool isDst);

  void Read();

  void ReadInstruction(std::size_t at, std::uint32_t tok, std::size_t end);

  void CheckFloatSource(const Instruction& ins, const Param& s);

  bool HasInput(std::uint32_t reg) const;
  bool HasTexcoordInput(std::uint32_t reg) const;
  const SamplerUse* FindSampler(std::uint32_t reg) const;
  bool HasOutput(std::uint32_t reg) const;

  void CheckFloatDest(const Instruction& ins);

  void CheckSampler(const Instruction& ins, const Param& s);

  void CheckBoolOrPredicate(const Instruction& ins, const Param& s);

  void CheckLabel(const Instruction& ins, const Param& s);

  void CheckOperands(const Instruction& ins, const OpInfo& info);

  void ReadDcl(std::size_t at, std::size_t p, std::size_t end);
};

// Writes the program the reader kept as GLSL into program (glsl, varyings, outputs); throws
// Failure for what cannot be written.
void WriteGlsl(const Reader& reader, Program& program);

}  // namespace quillon::shader::detail
