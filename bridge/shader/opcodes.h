// The vocabulary of Direct3D 9 shader token streams (vs/ps 2.0, 2.x, 3.0): register types, opcodes
// with their operand counts and the versions that define them, modifiers, declaration usages and
// the layout of a register token. The reader in bridge/shader and the assembler in tools/shaderc
// both use this one table, so that what one writes the other reads.
#pragma once

#include <cstdint>
#include <string_view>

namespace quillon::shader::isa {

// Register types of the parameter tokens.
enum : std::uint32_t {
  kTemp = 0,
  kInput = 1,
  kConst = 2,
  kAddr = 3,  // a0 in vertex programs, t# in pixel programs
  kRastOut = 4,
  kAttrOut = 5,
  kOutput = 6,  // oT# in vs_2_x, o# in vs_3_0
  kConstInt = 7,
  kColorOut = 8,
  kDepthOut = 9,
  kSampler = 10,
  kConstBool = 14,
  kLoop = 15,
  kMisc = 17,
  kLabel = 18,
  kPredicate = 19,
};

// Opcodes.
enum : std::uint32_t {
  kNop = 0,
  kMov,
  kAdd,
  kSub,
  kMad,
  kMul,
  kRcp,
  kRsq,
  kDp3,
  kDp4,
  kMin,
  kMax,
  kSlt,
  kSge,
  kExp,
  kLog,
  kLit,
  kDst,
  kLrp,
  kFrc,
  kM4x4,
  kM4x3,
  kM3x4,
  kM3x3,
  kM3x2,
  kCall,
  kCallNz,
  kLoopOp,
  kRet,
  kEndLoop,
  kLabelOp,
  kDcl,
  kPow,
  kCrs,
  kSgn,
  kAbs,
  kNrm,
  kSinCos,
  kRep,
  kEndRep,
  kIf,
  kIfc,
  kElse,
  kEndIf,
  kBreak,
  kBreakC,
  kMova,
  kDefB,
  kDefI,
  kTexKill = 65,
  kTex = 66,
  kExpp = 78,
  kLogp = 79,
  kDef = 81,
  kCmp = 88,
  kDp2Add = 90,
  kDsx = 91,
  kDsy = 92,
  kTexLdd = 93,
  kSetp = 94,
  kTexLdl = 95,
  kBreakP = 96,
  kComment = 0xFFFE,
  kEnd = 0xFFFF,
};

// Source modifiers.
enum : std::uint32_t {
  kModNone = 0,
  kModNeg,
  kModBias,
  kModBiasNeg,
  kModSign,
  kModSignNeg,
  kModComp,
  kModX2,
  kModX2Neg,
  kModDz,
  kModDw,
  kModAbs,
  kModAbsNeg,
  kModNot,
};

// The first token of a stream (with major << 8 | minor) and its last.
constexpr std::uint32_t kVertexVersionToken = 0xFFFE0000u;
constexpr std::uint32_t kPixelVersionToken = 0xFFFF0000u;
constexpr std::uint32_t kEndToken = 0x0000FFFF;

// The six accepted versions, as bits for the opcode table.
enum VersionBit : unsigned {
  kVs20 = 1,
  kVs2x = 2,
  kVs30 = 4,
  kPs20 = 8,
  kPs2x = 16,
  kPs30 = 32,
  kAll = 63,
  kVsAll = 7,
  kPsAll = 56,
  kFlowStatic = kVsAll | kPs2x | kPs30,          // if b#, call, callnz b#, rep, ret, label
  kFlowDynamic = kVs2x | kVs30 | kPs2x | kPs30,  // ifc, break, breakc, setp, breakp, predication
};

struct OpInfo {
  std::uint32_t op;
  const char* name;  // the mnemonic without suffixes (texld also stands for texldp and texldb)
  bool hasDst;
  int minSrc, maxSrc;
  unsigned versions;
};

// The instructions, apart from dcl, def, defi and defb, which have operands of their own kind.
// Arithmetic instructions whose meaning does not depend on the stage are accepted in both stages;
// texture, derivative and flow-control instructions only where the version defines them.
inline constexpr OpInfo kOps[] = {
    {kNop, "nop", false, 0, 0, kAll},
    {kMov, "mov", true, 1, 1, kAll},
    {kAdd, "add", true, 2, 2, kAll},
    {kSub, "sub", true, 2, 2, kAll},
    {kMad, "mad", true, 3, 3, kAll},
    {kMul, "mul", true, 2, 2, kAll},
    {kRcp, "rcp", true, 1, 1, kAll},
    {kRsq, "rsq", true, 1, 1, kAll},
    {kDp3, "dp3", true, 2, 2, kAll},
    {kDp4, "dp4", true, 2, 2, kAll},
    {kMin, "min", true, 2, 2, kAll},
    {kMax, "max", true, 2, 2, kAll},
    {kSlt, "slt", true, 2, 2, kAll},
    {kSge, "sge", true, 2, 2, kAll},
    {kExp, "exp", true, 1, 1, kAll},
    {kLog, "log", true, 1, 1, kAll},
    {kLit, "lit", true, 1, 1, kAll},
    {kDst, "dst", true, 2, 2, kAll},
    {kLrp, "lrp", true, 3, 3, kAll},
    {kFrc, "frc", true, 1, 1, kAll},
    {kM4x4, "m4x4", true, 2, 2, kAll},
    {kM4x3, "m4x3", true, 2, 2, kAll},
    {kM3x4, "m3x4", true, 2, 2, kAll},
    {kM3x3, "m3x3", true, 2, 2, kAll},
    {kM3x2, "m3x2", true, 2, 2, kAll},
    {kCall, "call", false, 1, 1, kFlowStatic},
    {kCallNz, "callnz", false, 2, 2, kFlowStatic},
    {kLoopOp, "loop", false, 2, 2, kVsAll | kPs30},
    {kRet, "ret", false, 0, 0, kFlowStatic},
    {kEndLoop, "endloop", false, 0, 0, kVsAll | kPs30},
    {kLabelOp, "label", false, 1, 1, kFlowStatic},
    {kPow, "pow", true, 2, 2, kAll},
    {kCrs, "crs", true, 2, 2, kAll},
    {kSgn, "sgn", true, 1, 3, kAll},
    {kAbs, "abs", true, 1, 1, kAll},
    {kNrm, "nrm", true, 1, 1, kAll},
    {kSinCos, "sincos", true, 1, 3, kAll},
    {kRep, "rep", false, 1, 1, kFlowStatic},
    {kEndRep, "endrep", false, 0, 0, kFlowStatic},
    {kIf, "if", false, 1, 1, kFlowStatic},
    {kIfc, "ifc", false, 2, 2, kFlowDynamic},
    {kElse, "else", false, 0, 0, kFlowStatic},
    {kEndIf, "endif", false, 0, 0, kFlowStatic},
    {kBreak, "break", false, 0, 0, kFlowDynamic},
    {kBreakC, "breakc", false, 2, 2, kFlowDynamic},
    {kMova, "mova", true, 1, 1, kVsAll},
    {kTexKill, "texkill", true, 0, 0, kPsAll},
    {kTex, "texld", true, 2, 2, kPsAll},
    {kExpp, "expp", true, 1, 1, kAll},
    {kLogp, "logp", true, 1, 1, kAll},
    {kCmp, "cmp", true, 3, 3, kAll},
    {kDp2Add, "dp2add", true, 3, 3, kAll},
    {kDsx, "dsx", true, 1, 1, kPs2x | kPs30},
    {kDsy, "dsy", true, 1, 1, kPs2x | kPs30},
    {kTexLdd, "texldd", true, 4, 4, kPs2x | kPs30},
    {kSetp, "setp", true, 2, 2, kFlowDynamic},
    {kTexLdl, "texldl", true, 2, 2, kVs30 | kPs30},
    {kBreakP, "breakp", false, 1, 1, kFlowDynamic},
};

// The entry of an opcode or of a mnemonic; nullptr for one the table does not hold.
constexpr const OpInfo* FindOp(std::uint32_t op) {
  for (const OpInfo& info : kOps)
    if (info.op == op) return &info;
  return nullptr;
}
constexpr const OpInfo* FindOp(std::string_view name) {
  for (const OpInfo& info : kOps)
    if (name == info.name) return &info;
  return nullptr;
}

// Declaration usages (D3DDECLUSAGE_*), by number.
inline constexpr const char* kUsageNames[] = {
    "POSITION", "BLENDWEIGHT", "BLENDINDICES", "NORMAL", "PSIZE", "TEXCOORD", "TANGENT",
    "BINORMAL", "TESSFACTOR",  "POSITIONT",    "COLOR",  "FOG",   "DEPTH",    "SAMPLE"};
constexpr std::uint32_t kUsagePosition = 0, kUsagePSize = 4, kUsageTexcoord = 5, kUsageColor = 10,
                        kUsageCount = 14;

// A register token: bit 31 set, the type split over bits 28-30 and 11-12, the index in bits 0-10.
constexpr std::uint32_t RegisterToken(std::uint32_t type, std::uint32_t index) {
  return 0x80000000u | ((type & 7) << 28) | ((type & 0x18) << 8) | (index & 0x7FF);
}
constexpr std::uint32_t RegisterTypeOf(std::uint32_t token) {
  return ((token >> 28) & 7) | ((token >> 8) & 0x18);
}
constexpr std::uint32_t RegisterIndexOf(std::uint32_t token) { return token & 0x7FF; }

}  // namespace quillon::shader::isa
