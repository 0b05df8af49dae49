// Direct3D 9 shader token streams (vs/ps 2.0, 2.x, 3.0) read, validated and written as GLSL 3.30.
//
// Two passes: the reader walks the stream once, checking every token against the stream's bounds
// and the version's register limits, and keeps the instructions; the writer then turns them into
// GLSL. Comment blocks are skipped whole: nothing from them reaches the output.
#include "shader/translator.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>

namespace quillon::shader {
namespace {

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
  kNop = 0, kMov, kAdd, kSub, kMad, kMul, kRcp, kRsq, kDp3, kDp4, kMin, kMax, kSlt, kSge, kExp, kLog,
  kLit, kDst, kLrp, kFrc, kM4x4, kM4x3, kM3x4, kM3x3, kM3x2, kCall, kCallNz, kLoopOp, kRet, kEndLoop,
  kLabelOp, kDcl, kPow, kCrs, kSgn, kAbs, kNrm, kSinCos, kRep, kEndRep, kIf, kIfc, kElse, kEndIf,
  kBreak, kBreakC, kMova, kDefB, kDefI,
  kTexKill = 65, kTex = 66, kExpp = 78, kLogp = 79, kDef = 81, kCmp = 88, kDp2Add = 90, kDsx = 91,
  kDsy = 92, kTexLdd = 93, kSetp = 94, kTexLdl = 95, kBreakP = 96,
  kComment = 0xFFFE, kEnd = 0xFFFF,
};

// Source modifiers.
enum : std::uint32_t {
  kModNone = 0, kModNeg, kModBias, kModBiasNeg, kModSign, kModSignNeg, kModComp, kModX2, kModX2Neg,
  kModDz, kModDw, kModAbs, kModAbsNeg, kModNot,
};

constexpr std::uint32_t kEndToken = 0x0000FFFF;
constexpr std::size_t kMaxInstructions = 32768;
constexpr int kMaxNesting = 24;
constexpr int kMaxLoopNesting = 4;

// The six accepted versions, as bits for the opcode table.
enum VersionBit : unsigned {
  kVs20 = 1, kVs2x = 2, kVs30 = 4, kPs20 = 8, kPs2x = 16, kPs30 = 32,
  kAll = 63, kVsAll = 7, kPsAll = 56,
  kFlowStatic = kVsAll | kPs2x | kPs30,  // if b#, call, callnz b#, rep, ret, label
  kFlowDynamic = kVs2x | kVs30 | kPs2x | kPs30,  // ifc, break, breakc, setp, breakp, predication
};

struct OpInfo {
  std::uint32_t op;
  const char* name;
  bool hasDst;
  int minSrc, maxSrc;
  unsigned versions;
};

// Arithmetic instructions whose meaning does not depend on the stage are accepted in both stages;
// texture, derivative and flow-control instructions only where the version defines them.
constexpr OpInfo kOps[] = {
    {kNop, "nop", false, 0, 0, kAll},          {kMov, "mov", true, 1, 1, kAll},
    {kAdd, "add", true, 2, 2, kAll},           {kSub, "sub", true, 2, 2, kAll},
    {kMad, "mad", true, 3, 3, kAll},           {kMul, "mul", true, 2, 2, kAll},
    {kRcp, "rcp", true, 1, 1, kAll},           {kRsq, "rsq", true, 1, 1, kAll},
    {kDp3, "dp3", true, 2, 2, kAll},           {kDp4, "dp4", true, 2, 2, kAll},
    {kMin, "min", true, 2, 2, kAll},           {kMax, "max", true, 2, 2, kAll},
    {kSlt, "slt", true, 2, 2, kAll},           {kSge, "sge", true, 2, 2, kAll},
    {kExp, "exp", true, 1, 1, kAll},           {kLog, "log", true, 1, 1, kAll},
    {kLit, "lit", true, 1, 1, kAll},           {kDst, "dst", true, 2, 2, kAll},
    {kLrp, "lrp", true, 3, 3, kAll},           {kFrc, "frc", true, 1, 1, kAll},
    {kM4x4, "m4x4", true, 2, 2, kAll},         {kM4x3, "m4x3", true, 2, 2, kAll},
    {kM3x4, "m3x4", true, 2, 2, kAll},         {kM3x3, "m3x3", true, 2, 2, kAll},
    {kM3x2, "m3x2", true, 2, 2, kAll},         {kCall, "call", false, 1, 1, kFlowStatic},
    {kCallNz, "callnz", false, 2, 2, kFlowStatic}, {kLoopOp, "loop", false, 2, 2, kVsAll | kPs30},
    {kRet, "ret", false, 0, 0, kFlowStatic},   {kEndLoop, "endloop", false, 0, 0, kVsAll | kPs30},
    {kLabelOp, "label", false, 1, 1, kFlowStatic}, {kPow, "pow", true, 2, 2, kAll},
    {kCrs, "crs", true, 2, 2, kAll},           {kSgn, "sgn", true, 1, 3, kAll},
    {kAbs, "abs", true, 1, 1, kAll},           {kNrm, "nrm", true, 1, 1, kAll},
    {kSinCos, "sincos", true, 1, 3, kAll},     {kRep, "rep", false, 1, 1, kFlowStatic},
    {kEndRep, "endrep", false, 0, 0, kFlowStatic}, {kIf, "if", false, 1, 1, kFlowStatic},
    {kIfc, "ifc", false, 2, 2, kFlowDynamic},  {kElse, "else", false, 0, 0, kFlowStatic},
    {kEndIf, "endif", false, 0, 0, kFlowStatic}, {kBreak, "break", false, 0, 0, kFlowDynamic},
    {kBreakC, "breakc", false, 2, 2, kFlowDynamic}, {kMova, "mova", true, 1, 1, kVsAll},
    {kTexKill, "texkill", true, 0, 0, kPsAll}, {kTex, "texld", true, 2, 2, kPsAll},
    {kExpp, "expp", true, 1, 1, kAll},         {kLogp, "logp", true, 1, 1, kAll},
    {kCmp, "cmp", true, 3, 3, kAll},           {kDp2Add, "dp2add", true, 3, 3, kAll},
    {kDsx, "dsx", true, 1, 1, kPs2x | kPs30},  {kDsy, "dsy", true, 1, 1, kPs2x | kPs30},
    {kTexLdd, "texldd", true, 4, 4, kPs2x | kPs30}, {kSetp, "setp", true, 2, 2, kFlowDynamic},
    {kTexLdl, "texldl", true, 2, 2, kVs30 | kPs30}, {kBreakP, "breakp", false, 1, 1, kFlowDynamic},
};

const OpInfo* FindOp(std::uint32_t op) {
  for (const OpInfo& info : kOps)
    if (info.op == op) return &info;
  return nullptr;
}

const char* kUsageNames[] = {"POSITION", "BLENDWEIGHT", "BLENDINDICES", "NORMAL", "PSIZE",
                             "TEXCOORD", "TANGENT",     "BINORMAL",     "TESSFACTOR", "POSITIONT",
                             "COLOR",    "FOG",         "DEPTH",        "SAMPLE"};
constexpr std::uint32_t kUsagePosition = 0, kUsagePSize = 4, kUsageTexcoord = 5, kUsageColor = 10,
                        kUsageCount = 14;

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

struct Reader;

// Formats one float so that GLSL reads back exactly the same value.
std::string FloatLiteral(float f) {
  std::uint32_t bits;
  std::memcpy(&bits, &f, 4);
  char buf[64];
  if (!std::isfinite(f)) {
    std::snprintf(buf, sizeof buf, "uintBitsToFloat(0x%08Xu)", bits);
    return buf;
  }
  auto res = std::to_chars(buf, buf + 48, f);
  std::string s(buf, static_cast<std::size_t>(res.ptr - buf));
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

std::string Int(long long v) { return std::to_string(v); }

const char kComp[] = "xyzw";

std::string MaskSuffix(std::uint32_t mask) {
  std::string s = ".";
  for (int i = 0; i < 4; ++i)
    if (mask & (1u << i)) s += kComp[i];
  return s;
}

std::string SwizzleSuffix(std::uint32_t swz) {
  if (swz == 0xE4) return "";
  std::string s = ".";
  for (int i = 0; i < 4; ++i) s += kComp[(swz >> (2 * i)) & 3];
  return s;
}

int MaskCount(std::uint32_t mask) {
  int n = 0;
  for (int i = 0; i < 4; ++i) n += (mask >> i) & 1;
  return n;
}

const char* CompareOp(std::uint32_t c) {
  switch (c) {
    case 1: return ">";
    case 2: return "==";
    case 3: return ">=";
    case 4: return "<";
    case 5: return "!=";
    case 6: return "<=";
  }
  return nullptr;
}

const char* CompareFunc(std::uint32_t c) {
  switch (c) {
    case 1: return "greaterThan";
    case 2: return "equal";
    case 3: return "greaterThanEqual";
    case 4: return "lessThan";
    case 5: return "notEqual";
    case 6: return "lessThanEqual";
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
  std::vector<InputDecl> inputs;       // vs v#, ps_3_0 v#, ps_2_x t# (TEXCOORD) and v# (COLOR)
  std::vector<InputDecl> outputs;      // vs_3_0 o#
  std::vector<SamplerUse> samplers;
  bool vPosDeclared = false, vFaceDeclared = false;
  struct FloatDef { int reg; float v[4]; };
  struct IntDef { int reg; std::int32_t v[4]; };
  struct BoolDef { int reg; bool v; };
  std::vector<FloatDef> floatDefs;
  std::vector<IntDef> intDefs;
  std::vector<BoolDef> boolDefs;
  std::size_t endOffset = 0;

  [[noreturn]] void Fail(std::size_t at, const std::string& why) {
    throw Failure{why + " (token " + std::to_string(at) + ")"};
  }

  std::uint32_t At(std::size_t i) const { return tokens[i]; }

  bool IsVs() const { return stage == Stage::Vertex; }

  void ReadVersion() {
    if (maxTokens == 0 || tokens == nullptr) throw Failure{"empty shader stream"};
    std::uint32_t v = At(0);
    std::uint32_t kind = v >> 16;
    major = (v >> 8) & 0xFF;
    minor = v & 0xFF;
    if (kind == 0xFFFE)
      stage = Stage::Vertex;
    else if (kind == 0xFFFF)
      stage = Stage::Pixel;
    else {
      char buf[80];
      std::snprintf(buf, sizeof buf, "not a shader version token: 0x%08X", v);
      throw Failure{buf};
    }
    const char* prefix = IsVs() ? "vs" : "ps";
    if (major < 2) throw Failure{std::string(prefix) + "_" + std::to_string(major) + "_" +
                                 std::to_string(minor) + " (shader model 1) is not supported"};
    bool ok = (major == 2 && (minor == 0 || minor == 1)) || (major == 3 && minor == 0);
    if (!ok)
      throw Failure{std::string("unsupported shader version ") + prefix + " " + std::to_string(major) +
                    "." + std::to_string(minor)};
    if (IsVs()) {
      versionBit = major == 3 ? kVs30 : minor == 1 ? kVs2x : kVs20;
      if (major == 3)
        lim = {32, 16, 256, 16, 16, 4, 12, 0, 0, 0, 2048, true, true, true, false};
      else
        lim = {minor == 1 ? 32 : 12, 16, 256, 16, 16, 0, 0, 0, 2, 8, 16, true, true, minor == 1, false};
    } else {
      versionBit = major == 3 ? kPs30 : minor == 1 ? kPs2x : kPs20;
      if (major == 3)
        lim = {32, 10, 224, 16, 16, 16, 4, 0, 0, 0, 2048, false, true, true, true};
      else if (minor == 1)
        lim = {32, 2, 32, 16, 16, 16, 4, 8, 0, 0, 16, false, false, true, false};
      else
        lim = {12, 2, 32, 0, 0, 16, 4, 8, 0, 0, 0, false, false, false, false};
    }
  }

  std::string RegName(std::uint32_t type, std::uint32_t index) const {
    std::string n;
    switch (type) {
      case kTemp: n = "r"; break;
      case kInput: n = "v"; break;
      case kConst: n = "c"; break;
      case kAddr: n = IsVs() ? "a" : "t"; break;
      case kRastOut: return index == 0 ? "oPos" : index == 1 ? "oFog" : index == 2 ? "oPts" : "oRast" + Int(index);
      case kAttrOut: n = "oD"; break;
      case kOutput: n = major == 3 ? "o" : "oT"; break;
      case kConstInt: n = "i"; break;
      case kColorOut: n = "oC"; break;
      case kDepthOut: return "oDepth";
      case kSampler: n = "s"; break;
      case kConstBool: n = "b"; break;
      case kLoop: return "aL";
      case kMisc: return index == 0 ? "vPos" : index == 1 ? "vFace" : "misc" + Int(index);
      case kLabel: n = "l"; break;
      case kPredicate: n = "p"; break;
      default: return "register type " + Int(type) + " #" + Int(index);
    }
    return n + Int(index);
  }

  // Checks that a register exists in this version; `span` extra registers follow it (matrices).
  void CheckRegister(std::size_t at, std::uint32_t type, std::uint32_t index, std::uint32_t span = 0) {
    int limit = -1;
    switch (type) {
      case kTemp: limit = lim.temps; break;
      case kInput: limit = lim.inputs; break;
      case kConst: limit = lim.consts; break;
      case kAddr: limit = IsVs() ? (lim.addr ? 1 : 0) : lim.textures; break;
      case kRastOut: limit = IsVs() && major == 2 ? 3 : 0; break;
      case kAttrOut: limit = lim.colorsOut; break;
      case kOutput: limit = IsVs() ? (major == 3 ? lim.outputs : lim.texOut) : 0; break;
      case kConstInt: limit = lim.ints; break;
      case kColorOut: limit = IsVs() ? 0 : lim.outputs; break;
      case kDepthOut: limit = IsVs() ? 0 : 1; break;
      case kSampler: limit = lim.samplers; break;
      case kConstBool: limit = lim.bools; break;
      case kLoop: limit = lim.loop ? 1 : 0; break;
      case kMisc: limit = lim.misc ? 2 : 0; break;
      case kLabel: limit = lim.labels; break;
      case kPredicate: limit = lim.pred ? 1 : 0; break;
      default: limit = 0; break;
    }
    if (limit <= 0) Fail(at, "register " + RegName(type, index) + " does not exist in this shader version");
    if (index + span >= static_cast<std::uint32_t>(limit))
      Fail(at, "register " + RegName(type, index + span) + " is out of range for this shader version");
  }

  Param DecodeParam(std::size_t at, std::uint32_t t) {
    if (!(t & 0x80000000u)) Fail(at, "expected a parameter token");
    Param p;
    p.type = ((t >> 28) & 7) | ((t >> 8) & 0x18);
    p.index = t & 0x7FF;
    p.relative = (t & 0x2000) != 0;
    p.swizzle = (t >> 16) & 0xFF;
    p.srcMod = (t >> 24) & 0xF;
    p.mask = (t >> 16) & 0xF;
    p.dstMod = (t >> 20) & 0xF;
    p.shift = (t >> 24) & 0xF;
    return p;
  }

  // Reads one parameter (and its relative-address token) from [*pos, end).
  Param ReadParam(std::size_t* pos, std::size_t end, bool isDst) {
    if (*pos >= end) Fail(*pos, "instruction shorter than its parameters");
    std::size_t at = *pos;
    Param p = DecodeParam(at, At(at));
    ++*pos;
    if (p.relative) {
      if (*pos >= end) Fail(*pos, "relative address token missing");
      Param a = DecodeParam(*pos, At(*pos));
      ++*pos;
      if (a.type != kAddr && a.type != kLoop) Fail(at, "relative address must use a0 or aL");
      if (a.type == kAddr && (!IsVs() || !lim.addr)) Fail(at, "relative address through a0 needs a vertex program");
      if (a.type == kLoop && !lim.loop) Fail(at, "aL does not exist in this shader version");
      if (a.index != 0) Fail(at, "bad relative address register");
      p.rel.type = a.type;
      p.rel.comp = a.swizzle & 3;
      bool allowed = p.type == kConst || (major == 3 && a.type == kLoop && p.type == kInput) ||
                     (isDst && IsVs() && major == 3 && a.type == kLoop && p.type == kOutput);
      if (!allowed) Fail(at, "relative addressing is not allowed on " + RegName(p.type, p.index));
    }
    if (isDst) {
      if (p.mask == 0) Fail(at, "empty write mask");
      if (p.dstMod & ~7u) Fail(at, "unknown result modifier");
    }
    return p;
  }

  void Read() {
    ReadVersion();
    std::size_t pos = 1;
    for (;;) {
      if (pos >= maxTokens) Fail(pos, "no end token within " + std::to_string(maxTokens) + " tokens");
      std::uint32_t tok = At(pos);
      if (tok == kEndToken) {
        endOffset = pos;
        return;
      }
      std::uint32_t op = tok & 0xFFFF;
      if (op == kComment) {
        std::size_t len = (tok >> 16) & 0x7FFF;
        if (tok & 0x80000000u) Fail(pos, "bad comment token");
        if (len > maxTokens - pos - 1) Fail(pos, "comment runs past the end of the stream");
        pos += 1 + len;
        continue;
      }
      if (tok & 0x80000000u) Fail(pos, "parameter token where an instruction was expected");
      if (tok & 0x40000000u) Fail(pos, "co-issue is not allowed in this shader version");
      if (tok & 0x20000000u) Fail(pos, "reserved instruction bit set");
      std::size_t len = (tok >> 24) & 0xF;
      if (len > maxTokens - pos - 1) Fail(pos, "instruction runs past the end of the stream");
      if (code.size() >= kMaxInstructions) Fail(pos, "too many instructions");
      std::size_t end = pos + 1 + len;
      ReadInstruction(pos, tok, end);
      pos = end;
    }
  }

  void ReadInstruction(std::size_t at, std::uint32_t tok, std::size_t end) {
    std::uint32_t op = tok & 0xFFFF;
    std::uint32_t control = (tok >> 16) & 0xFF;
    std::size_t p = at + 1;
    switch (op) {
      case kDcl: return ReadDcl(at, p, end);
      case kDef: {
        if (end - p != 5) Fail(at, "def must have 5 parameter tokens");
        Param d = DecodeParam(p, At(p));
        if (d.type != kConst || d.relative) Fail(at, "def must name a float constant");
        CheckRegister(at, kConst, d.index);
        FloatDef def{static_cast<int>(d.index), {}};
        for (int i = 0; i < 4; ++i) std::memcpy(&def.v[i], &tokens[p + 1 + i], 4);
        for (auto& f : floatDefs)
          if (f.reg == def.reg) Fail(at, "c" + Int(def.reg) + " defined twice");
        floatDefs.push_back(def);
        return;
      }
      case kDefI: {
        if (end - p != 5) Fail(at, "defi must have 5 parameter tokens");
        Param d = DecodeParam(p, At(p));
        if (d.type != kConstInt || d.relative) Fail(at, "defi must name an integer constant");
        CheckRegister(at, kConstInt, d.index);
        IntDef def{static_cast<int>(d.index), {}};
        for (int i = 0; i < 4; ++i) def.v[i] = static_cast<std::int32_t>(At(p + 1 + i));
        for (auto& f : intDefs)
          if (f.reg == def.reg) Fail(at, "i" + Int(def.reg) + " defined twice");
        intDefs.push_back(def);
        return;
      }
      case kDefB: {
        if (end - p != 2) Fail(at, "defb must have 2 parameter tokens");
        Param d = DecodeParam(p, At(p));
        if (d.type != kConstBool || d.relative) Fail(at, "defb must name a boolean constant");
        CheckRegister(at, kConstBool, d.index);
        for (auto& f : boolDefs)
          if (f.reg == static_cast<int>(d.index)) Fail(at, "b" + Int(d.index) + " defined twice");
        boolDefs.push_back({static_cast<int>(d.index), At(p + 1) != 0});
        return;
      }
      default: break;
    }
    const OpInfo* info = FindOp(op);
    if (!info) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "unknown or unsupported opcode %u", op);
      Fail(at, buf);
    }
    if (!(info->versions & versionBit))
      Fail(at, std::string(info->name) + " is not available in this shader version");
    Instruction ins;
    ins.op = op;
    ins.control = control;
    ins.offset = at;
    ins.predicated = (tok & 0x10000000u) != 0;
    if (ins.predicated && !lim.pred) Fail(at, "predication is not available in this shader version");
    if (ins.predicated && !info->hasDst && op != kTexKill)
      Fail(at, std::string(info->name) + " cannot be predicated");
    if (info->hasDst) {
      ins.hasDst = true;
      ins.dst = ReadParam(&p, end, true);
    }
    if (ins.predicated) {
      ins.pred = ReadParam(&p, end, false);
      if (ins.pred.type != kPredicate) Fail(at, "predicate register expected");
      if (ins.pred.srcMod != kModNone && ins.pred.srcMod != kModNot) Fail(at, "bad predicate modifier");
      CheckRegister(at, kPredicate, ins.pred.index);
    }
    while (p < end) {
      if (ins.srcCount >= 4) Fail(at, "too many parameters for " + std::string(info->name));
      ins.src[ins.srcCount++] = ReadParam(&p, end, false);
    }
    if (ins.srcCount < info->minSrc || ins.srcCount > info->maxSrc)
      Fail(at, std::string("wrong number of parameters for ") + info->name);
    if (op == kSgn && ins.srcCount == 2) Fail(at, "wrong number of parameters for sgn");
    if (op == kSinCos && ins.srcCount == 2) Fail(at, "wrong number of parameters for sincos");
    if (op == kTex && control > 2) Fail(at, "bad texld control bits");
    if (op != kTex && op != kIfc && op != kBreakC && op != kSetp && control != 0)
      Fail(at, std::string("unexpected control bits on ") + info->name);
    if ((op == kIfc || op == kBreakC || op == kSetp) && !CompareOp(control))
      Fail(at, "bad comparison");
    CheckOperands(ins, *info);
    code.push_back(ins);
  }

  void CheckFloatSource(const Instruction& ins, const Param& s) {
    switch (s.type) {
      case kTemp:
      case kConst:
        break;
      case kInput:
        if (!s.relative && !HasInput(s.index))
          Fail(ins.offset, RegName(s.type, s.index) + " is read but not declared");
        break;
      case kAddr:
        if (IsVs()) Fail(ins.offset, "a0 cannot be read directly");
        if (!HasTexcoordInput(s.index)) Fail(ins.offset, "t" + Int(s.index) + " is read but not declared");
        break;
      case kMisc:
        if (s.index == 0 && !vPosDeclared) Fail(ins.offset, "vPos is read but not declared");
        if (s.index == 1 && !vFaceDeclared) Fail(ins.offset, "vFace is read but not declared");
        break;
      default:
        Fail(ins.offset, RegName(s.type, s.index) + " cannot be a source here");
    }
    if (!s.relative) CheckRegister(ins.offset, s.type, s.index);
    else if (s.index >= static_cast<std::uint32_t>(s.type == kConst ? lim.consts : lim.inputs))
      Fail(ins.offset, "relative base " + RegName(s.type, s.index) + " out of range");
    if (s.srcMod == kModDz || s.srcMod == kModDw || s.srcMod == kModNot || s.srcMod > kModNot)
      Fail(ins.offset, "source modifier not allowed here");
  }

  bool HasInput(std::uint32_t reg) const {
    for (auto& d : inputs) {
      bool pixel2 = !IsVs() && major == 2;  // there the list also holds the t# registers
      if (d.reg == static_cast<int>(reg) && (!pixel2 || d.usage == kUsageColor)) return true;
    }
    return false;
  }
  bool HasTexcoordInput(std::uint32_t reg) const {
    for (auto& d : inputs)
      if (d.usage == kUsageTexcoord && d.reg == static_cast<int>(reg)) return true;
    return false;
  }
  const SamplerUse* FindSampler(std::uint32_t reg) const {
    for (auto& s : samplers)
      if (s.reg == static_cast<int>(reg)) return &s;
    return nullptr;
  }
  bool HasOutput(std::uint32_t reg) const {
    for (auto& o : outputs)
      if (o.reg == static_cast<int>(reg)) return true;
    return false;
  }

  void CheckFloatDest(const Instruction& ins) {
    const Param& d = ins.dst;
    bool ok = false;
    switch (d.type) {
      case kTemp: ok = true; break;
      case kRastOut:
      case kAttrOut: ok = IsVs() && major == 2; break;
      case kOutput:
        ok = IsVs();
        if (ok && major == 3 && !d.relative && !HasOutput(d.index))
          Fail(ins.offset, "o" + Int(d.index) + " is written but not declared");
        break;
      case kColorOut:
      case kDepthOut: ok = !IsVs(); break;
      default: break;
    }
    if (!ok) Fail(ins.offset, RegName(d.type, d.index) + " cannot be written here");
    if (!d.relative) CheckRegister(ins.offset, d.type, d.index);
    else if (d.index >= static_cast<std::uint32_t>(lim.outputs))
      Fail(ins.offset, "relative base " + RegName(d.type, d.index) + " out of range");
  }

  void CheckSampler(const Instruction& ins, const Param& s) {
    if (s.type != kSampler || s.relative) Fail(ins.offset, "sampler register expected");
    CheckRegister(ins.offset, kSampler, s.index);
    if (!FindSampler(s.index)) Fail(ins.offset, "sampler s" + Int(s.index) + " is used but not declared");
    if (s.srcMod != kModNone) Fail(ins.offset, "modifier on a sampler");
  }

  void CheckBoolOrPredicate(const Instruction& ins, const Param& s) {
    if (s.type == kConstBool) {
      CheckRegister(ins.offset, kConstBool, s.index);
    } else if (s.type == kPredicate) {
      CheckRegister(ins.offset, kPredicate, s.index);
    } else {
      Fail(ins.offset, "boolean or predicate register expected");
    }
    if (s.relative) Fail(ins.offset, "relative addressing on a condition");
    if (s.srcMod != kModNone && s.srcMod != kModNot) Fail(ins.offset, "bad modifier on a condition");
  }

  void CheckLabel(const Instruction& ins, const Param& s) {
    if (s.type != kLabel || s.relative) Fail(ins.offset, "label register expected");
    CheckRegister(ins.offset, kLabel, s.index);
  }

  void CheckOperands(const Instruction& ins, const OpInfo& info) {
    switch (ins.op) {
      case kCall:
      case kLabelOp:
        CheckLabel(ins, ins.src[0]);
        return;
      case kCallNz:
        CheckLabel(ins, ins.src[0]);
        CheckBoolOrPredicate(ins, ins.src[1]);
        return;
      case kIf:
      case kBreakP:
        CheckBoolOrPredicate(ins, ins.src[0]);
        if (ins.op == kBreakP && ins.src[0].type != kPredicate) Fail(ins.offset, "breakp needs a predicate");
        return;
      case kLoopOp:
        if (ins.src[0].type != kLoop) Fail(ins.offset, "loop needs aL");
        if (ins.src[1].type != kConstInt || ins.src[1].relative) Fail(ins.offset, "loop needs an integer constant");
        CheckRegister(ins.offset, kConstInt, ins.src[1].index);
        return;
      case kRep:
        if (ins.src[0].type != kConstInt || ins.src[0].relative) Fail(ins.offset, "rep needs an integer constant");
        CheckRegister(ins.offset, kConstInt, ins.src[0].index);
        return;
      case kIfc:
      case kBreakC:
        CheckFloatSource(ins, ins.src[0]);
        CheckFloatSource(ins, ins.src[1]);
        return;
      default: break;
    }
    if (!info.hasDst) return;
    const Param& d = ins.dst;
    if (ins.op == kTexKill) {
      if (d.type != kTemp && d.type != kAddr && d.type != kInput)
        Fail(ins.offset, "texkill needs a temporary or texture coordinate register");
      Param asSrc = d;
      asSrc.swizzle = 0xE4;
      asSrc.srcMod = 0;
      CheckFloatSource(ins, asSrc);
      return;
    }
    if (ins.op == kMova) {
      if (d.type != kAddr || !IsVs() || d.relative) Fail(ins.offset, "mova must write a0");
      CheckRegister(ins.offset, kAddr, d.index);
      if (d.dstMod) Fail(ins.offset, "modifier on mova");
    } else if (ins.op == kSetp) {
      if (d.type != kPredicate) Fail(ins.offset, "setp must write p0");
      CheckRegister(ins.offset, kPredicate, d.index);
      if (d.dstMod) Fail(ins.offset, "modifier on setp");
    } else {
      CheckFloatDest(ins);
    }
    if (d.shift && (IsVs() || ins.op == kSetp || ins.op == kMova))
      Fail(ins.offset, "result shift not allowed here");
    if (ins.op == kSinCos && (d.mask & 0xC)) Fail(ins.offset, "sincos writes only x and y");
    if (ins.op == kCrs && (d.mask & 0x8)) Fail(ins.offset, "crs writes only x, y and z");
    if (ins.op == kM4x3 || ins.op == kM3x3) {
      if (d.mask & 0x8) Fail(ins.offset, "matrix with three rows writes only x, y and z");
    }
    if (ins.op == kM3x2 && (d.mask & 0xC)) Fail(ins.offset, "m3x2 writes only x and y");
    int floatSrcs = ins.srcCount;
    if (ins.op == kSgn || ins.op == kSinCos) floatSrcs = 1;  // the vs_2_0 scratch registers are unused
    if (ins.op == kTex || ins.op == kTexLdl || ins.op == kTexLdd) {
      CheckFloatSource(ins, ins.src[0]);
      CheckSampler(ins, ins.src[1]);
      for (int i = 2; i < ins.srcCount; ++i) CheckFloatSource(ins, ins.src[i]);
      return;
    }
    for (int i = 0; i < floatSrcs; ++i) CheckFloatSource(ins, ins.src[i]);
    if (ins.op >= kM4x4 && ins.op <= kM3x2) {
      const Param& m = ins.src[1];
      std::uint32_t rows = ins.op == kM4x4 || ins.op == kM3x4 ? 4 : ins.op == kM3x2 ? 2 : 3;
      if (m.type != kConst && m.type != kTemp && m.type != kInput)
        Fail(ins.offset, "matrix must be in constant, temporary or input registers");
      if (!m.relative) CheckRegister(ins.offset, m.type, m.index, rows - 1);
      if (m.type == kInput && !m.relative) {
        for (std::uint32_t i = 0; i < rows; ++i)
          if (!HasInput(m.index + i)) Fail(ins.offset, "v" + Int(m.index + i) + " is read but not declared");
      }
      else if (m.index + rows - 1 >= static_cast<std::uint32_t>(lim.consts))
        Fail(ins.offset, "relative matrix base out of range");
    }
  }

  void ReadDcl(std::size_t at, std::size_t p, std::size_t end) {
    if (end - p != 2) Fail(at, "dcl must have 2 parameter tokens");
    std::uint32_t usageTok = At(p);
    if (!(usageTok & 0x80000000u)) Fail(at, "bad dcl usage token");
    Param d = DecodeParam(p + 1, At(p + 1));
    if (d.relative) Fail(at, "relative addressing in dcl");
    std::uint32_t usage = usageTok & 0x1F;
    std::uint32_t usageIndex = (usageTok >> 16) & 0xF;
    switch (d.type) {
      case kSampler: {
        CheckRegister(at, kSampler, d.index);
        std::uint32_t tt = (usageTok >> 27) & 0xF;
        SamplerType type;
        if (tt == 2) type = SamplerType::Tex2D;
        else if (tt == 3) type = SamplerType::Cube;
        else if (tt == 4) type = SamplerType::Volume;
        else Fail(at, "sampler s" + Int(d.index) + " declared without a texture type");
        if (FindSampler(d.index)) Fail(at, "sampler s" + Int(d.index) + " declared twice");
        samplers.push_back({static_cast<int>(d.index), type});
        return;
      }
      case kInput:
      case kAddr:
      case kOutput: {
        bool isInput = d.type == kInput || (d.type == kAddr && !IsVs());
        if (d.type == kAddr && IsVs()) Fail(at, "a0 cannot be declared");
        if (d.type == kOutput && (!IsVs() || major != 3)) Fail(at, "output declarations need vs_3_0");
        CheckRegister(at, d.type, d.index);
        if (d.mask == 0) Fail(at, "empty dcl mask");
        if (usage >= kUsageCount) Fail(at, "unknown usage in dcl");
        // A pixel program reads its position through vPos, never through an input register.
        if (isInput && !IsVs() && major == 3 && usage == kUsagePosition)
          Fail(at, "a position input is not allowed in a pixel program (read vPos)");
        InputDecl decl{static_cast<int>(d.index), usage, usageIndex, d.mask};
        if (!IsVs() && major == 2) {
          // ps_2_x: t# carry texture coordinates, v# colours, whatever the usage token says.
          decl.usage = d.type == kAddr ? kUsageTexcoord : kUsageColor;
          decl.index = d.index;
        }
        auto& list = isInput ? inputs : outputs;
        for (auto& e : list) {
          bool sameReg = e.reg == decl.reg && ((!IsVs() && major == 2) ? e.usage == decl.usage : true);
          if (sameReg && (e.mask & decl.mask)) Fail(at, RegName(d.type, d.index) + " declared twice");
          if (e.usage == decl.usage && e.index == decl.index)
            Fail(at, std::string("semantic ") + kUsageNames[decl.usage] + Int(decl.index) + " declared twice");
        }
        if (IsVs() && isInput) {
          for (auto& e : list)
            if (e.reg == decl.reg) Fail(at, RegName(d.type, d.index) + " declared twice");
        }
        list.push_back(decl);
        return;
      }
      case kMisc:
        CheckRegister(at, kMisc, d.index);
        if (d.index == 0) vPosDeclared = true;
        else vFaceDeclared = true;
        return;
      default:
        Fail(at, "dcl of " + RegName(d.type, d.index) + " is not allowed");
    }
  }
};

// ------------------------------------------------------------------ GLSL writer

struct Writer {
  const Reader& r;
  Program& out;
  bool vs;
  std::string pfx;  // "v" or "p"
  std::set<int> tempsUsed;
  bool usesA0 = false, usesAL = false, usesP0 = false, usesConstRel = false, usesInputRel = false;
  bool writesPos = false;
  unsigned vs2Outputs[5] = {};  // bitmask per rastout(0), oD(1), oT(2)
  std::set<int> colorWritten;
  std::vector<std::string> funcs;  // bodies: [0] main code, then subroutines
  std::vector<int> funcLabels;     // label per function (-1 for main)
  std::vector<std::set<int>> calls;
  std::string* body = nullptr;
  int indent = 1;
  int serial = 0;

  Writer(const Reader& reader, Program& program)
      : r(reader), out(program), vs(reader.stage == Stage::Vertex), pfx(vs ? "v" : "p") {}

  [[noreturn]] void Fail(const Instruction& ins, const std::string& why) {
    throw Failure{why + " (token " + std::to_string(ins.offset) + ")"};
  }

  void Line(const std::string& s) {
    body->append(static_cast<std::size_t>(indent) * 2, ' ');
    body->append(s);
    body->push_back('\n');
  }

  const Reader::FloatDef* FloatDef(std::uint32_t reg) const {
    for (auto& d : r.floatDefs)
      if (d.reg == static_cast<int>(reg)) return &d;
    return nullptr;
  }
  bool IntDefined(std::uint32_t reg) const {
    for (auto& d : r.intDefs)
      if (d.reg == static_cast<int>(reg)) return true;
    return false;
  }
  const Reader::BoolDef* BoolDef(std::uint32_t reg) const {
    for (auto& d : r.boolDefs)
      if (d.reg == static_cast<int>(reg)) return &d;
    return nullptr;
  }

  std::string RelIndex(const Param& p, int offset) {
    std::string a;
    if (p.rel.type == kAddr) {
      usesA0 = true;
      a = std::string("a0.") + kComp[p.rel.comp];
    } else {
      usesAL = true;
      a = "aL";
    }
    return "(" + a + " + " + Int(static_cast<long long>(p.index) + offset) + ")";
  }

  static std::string VaryingName(std::uint32_t usage, std::uint32_t index) {
    return std::string("q_") + kUsageNames[usage] + Int(index);
  }

  // The register a float source reads, before swizzle and modifier.
  std::string RegisterRead(const Param& p, int offset) {
    std::uint32_t idx = p.index + offset;
    switch (p.type) {
      case kTemp: tempsUsed.insert(static_cast<int>(idx)); return "r" + Int(idx);
      case kConst:
        if (p.relative) {
          usesConstRel = true;
          return "q_cr(" + RelIndex(p, offset) + ")";
        }
        if (FloatDef(idx)) return "q_d" + Int(idx);
        return pfx + "c[" + Int(idx) + "]";
      case kInput:
        if (p.relative) {
          usesInputRel = true;
          return "q_vin(" + RelIndex(p, offset) + ")";
        }
        if (vs) return "va" + Int(idx);
        if (r.major == 2) return VaryingName(kUsageColor, idx);
        return "v" + Int(idx);
      case kAddr: return VaryingName(kUsageTexcoord, idx);  // pixel t#
      case kMisc: return idx == 0 ? "q_vPos" : "q_vFace";
    }
    return "vec4(0.0)";
  }

  std::string Source(const Param& p, int offset = 0) {
    std::string e = RegisterRead(p, offset) + SwizzleSuffix(p.swizzle);
    switch (p.srcMod) {
      case kModNeg: return "(-" + e + ")";
      case kModBias: return "(" + e + " - 0.5)";
      case kModBiasNeg: return "(0.5 - " + e + ")";
      case kModSign: return "(2.0 * " + e + " - 1.0)";
      case kModSignNeg: return "(1.0 - 2.0 * " + e + ")";
      case kModComp: return "(1.0 - " + e + ")";
      case kModX2: return "(2.0 * " + e + ")";
      case kModX2Neg: return "(-2.0 * " + e + ")";
      case kModAbs: return "abs(" + e + ")";
      case kModAbsNeg: return "(-abs(" + e + "))";
    }
    return e;
  }

  // Scalar instructions read the last swizzle component (replicate swizzles make it the named one).
  std::string Scalar(const Param& p) { return "(" + Source(p) + ").w"; }
  std::string First(const Param& p) { return "(" + Source(p) + ").x"; }

  std::string Bool(const Param& p) {
    std::string e;
    if (p.type == kConstBool) {
      if (auto* d = BoolDef(p.index)) e = d->v ? "true" : "false";
      else e = "(" + pfx + "b[" + Int(p.index) + "] != 0)";
    } else {
      usesP0 = true;
      e = std::string("p0.") + kComp[p.swizzle & 3];
    }
    return p.srcMod == kModNot ? "!" + e : e;
  }

  std::string IntConst(const Param& p) {
    if (IntDefined(p.index)) return "q_i" + Int(p.index);
    return pfx + "i[" + Int(p.index) + "]";
  }

  // Destination l-value without mask.
  std::string DestName(const Param& d) {
    switch (d.type) {
      case kTemp: tempsUsed.insert(static_cast<int>(d.index)); return "r" + Int(d.index);
      case kRastOut:
        vs2Outputs[0] |= 1u << d.index;
        if (d.index == 0) writesPos = true;
        return d.index == 0 ? "q_oPos" : d.index == 1 ? "q_oFog" : "q_oPts";
      case kAttrOut: vs2Outputs[1] |= 1u << d.index; return "q_oD" + Int(d.index);
      case kOutput:
        if (r.major == 2) {
          vs2Outputs[2] |= 1u << d.index;
          return "q_oT" + Int(d.index);
        }
        return "o[" + Int(d.index) + "]";
      case kColorOut: colorWritten.insert(static_cast<int>(d.index)); return "oC" + Int(d.index);
      case kDepthOut: out.writesDepth = true; return "oDepth";
      case kAddr: usesA0 = true; return "a0";
      case kPredicate: usesP0 = true; return "p0";
    }
    return "q_sink";
  }

  // Writes the vec4 (or ivec4/bvec4 for a0/p0) value `v` through the destination's mask, with
  // saturation, result shift and predication.
  void Write(const Instruction& ins, const std::string& value, const char* type = "vec4") {
    const Param& d = ins.dst;
    std::string v = value;
    if (d.shift) {
      static const char* kShift[16] = {"",     "2.0",   "4.0",    "8.0",   "16.0", "32.0", "64.0", "128.0",
                                       "0.00390625", "0.0078125", "0.015625", "0.03125", "0.0625", "0.125", "0.25", "0.5"};
      v = "(" + v + " * " + kShift[d.shift] + ")";
    }
    if (d.dstMod & 1) v = "clamp(" + v + ", 0.0, 1.0)";
    std::string lhs = DestName(d);
    Line("{");
    ++indent;
    Line(std::string(type) + " q_t = " + v + ";");
    std::string target = lhs;
    if (d.relative) {
      Line("int q_o = " + RelIndex(d, 0) + ";");
      Line("if (q_o >= 0 && q_o < " + Int(r.lim.outputs) + ") {");
      ++indent;
      target = "o[q_o]";
    }
    if (ins.predicated) {
      usesP0 = true;
      std::string pm = "p0" + SwizzleSuffix(ins.pred.swizzle);
      if (ins.pred.swizzle == 0xE4) pm = "p0";
      if (ins.pred.srcMod == kModNot) pm = "not(" + pm + ")";
      Line("bvec4 q_p = " + pm + ";");
      for (int i = 0; i < 4; ++i)
        if (d.mask & (1u << i))
          Line(std::string("if (q_p.") + kComp[i] + ") " + target + "." + kComp[i] + " = q_t." + kComp[i] + ";");
    } else {
      std::string m = MaskSuffix(d.mask);
      Line(target + m + " = q_t" + m + ";");
    }
    if (d.relative) {
      --indent;
      Line("}");
    }
    --indent;
    Line("}");
  }

  std::string TexCoord(const Param& coord, const Param& sampler, const char* swz2d, const char* swz3d) {
    const SamplerUse* s = r.FindSampler(sampler.index);
    return "(" + Source(coord) + ")" + (s->type == SamplerType::Tex2D ? swz2d : swz3d);
  }

  std::string SamplerName(const Param& s) { return (vs ? "vs_s" : "ps_s") + Int(s.index); }

  struct Block {
    std::uint32_t op;  // kIf, kLoopOp, kRep
    int id;
    bool sawElse;
  };
  std::vector<Block> blocks;

  int LoopDepth() const {
    int n = 0;
    for (auto& b : blocks)
      if (b.op == kLoopOp || b.op == kRep) ++n;
    return n;
  }

  void StartFunction(int label) {
    funcs.emplace_back();
    funcLabels.push_back(label);
    calls.emplace_back();
    body = &funcs.back();
  }

  void Emit(const Instruction& ins, bool* functionOpen) {
    const Param* s = ins.src;
    auto bin = [&](const char* op) { Write(ins, "(" + Source(s[0]) + " " + op + " " + Source(s[1]) + ")"); };
    auto scalar = [&](const std::string& f) { Write(ins, "vec4(" + f + ")"); };
    if (!*functionOpen && ins.op != kLabelOp)
      Fail(ins, "instruction after ret outside a subroutine");
    switch (ins.op) {
      case kNop: return;
      case kMov: return Write(ins, Source(s[0]));
      case kAdd: return bin("+");
      case kSub: return bin("-");
      case kMul: return bin("*");
      case kMad: return Write(ins, "(" + Source(s[0]) + " * " + Source(s[1]) + " + " + Source(s[2]) + ")");
      case kRcp: return scalar("q_rcp(" + Scalar(s[0]) + ")");
      case kRsq: return scalar("q_rsq(" + Scalar(s[0]) + ")");
      case kDp3: return scalar("dot((" + Source(s[0]) + ").xyz, (" + Source(s[1]) + ").xyz)");
      case kDp4: return scalar("dot(" + Source(s[0]) + ", " + Source(s[1]) + ")");
      case kMin: return Write(ins, "min(" + Source(s[0]) + ", " + Source(s[1]) + ")");
      case kMax: return Write(ins, "max(" + Source(s[0]) + ", " + Source(s[1]) + ")");
      case kSlt: return Write(ins, "vec4(lessThan(" + Source(s[0]) + ", " + Source(s[1]) + "))");
      case kSge: return Write(ins, "vec4(greaterThanEqual(" + Source(s[0]) + ", " + Source(s[1]) + "))");
      case kExp:
      case kExpp: return scalar("exp2(" + Scalar(s[0]) + ")");
      case kLog:
      case kLogp: return scalar("q_log(" + Scalar(s[0]) + ")");
      case kLit: return Write(ins, "q_lit(" + Source(s[0]) + ")");
      case kDst: {
        std::string a = Source(s[0]), b = Source(s[1]);
        return Write(ins, "vec4(1.0, (" + a + ").y * (" + b + ").y, (" + a + ").z, (" + b + ").w)");
      }
      case kLrp:
        return Write(ins, "mix(" + Source(s[2]) + ", " + Source(s[1]) + ", " + Source(s[0]) + ")");
      case kFrc: return Write(ins, "fract(" + Source(s[0]) + ")");
      case kM4x4:
      case kM4x3:
      case kM3x4:
      case kM3x3:
      case kM3x2: {
        bool four = ins.op == kM4x4 || ins.op == kM4x3;
        int rows = ins.op == kM4x4 || ins.op == kM3x4 ? 4 : ins.op == kM3x2 ? 2 : 3;
        std::string v = Source(s[0]);
        if (!four) v = "(" + v + ").xyz";
        std::string e = "vec4(";
        for (int i = 0; i < 4; ++i) {
          if (i) e += ", ";
          if (i < rows) {
            std::string row = Source(s[1], i);
            e += "dot(" + v + ", " + (four ? row : "(" + row + ").xyz") + ")";
          } else {
            e += "0.0";
          }
        }
        return Write(ins, e + ")");
      }
      case kPow: return scalar("q_pow(" + Scalar(s[0]) + ", " + Scalar(s[1]) + ")");
      case kCrs:
        return Write(ins, "vec4(cross((" + Source(s[0]) + ").xyz, (" + Source(s[1]) + ").xyz), 0.0)");
      case kSgn: return Write(ins, "sign(" + Source(s[0]) + ")");
      case kAbs: return Write(ins, "abs(" + Source(s[0]) + ")");
      case kNrm: return Write(ins, "q_nrm(" + Source(s[0]) + ")");
      case kSinCos: {
        std::string a = Scalar(s[0]);
        return Write(ins, "vec4(cos(" + a + "), sin(" + a + "), 0.0, 0.0)");
      }
      case kMova: return Write(ins, "ivec4(floor(" + Source(s[0]) + " + 0.5))", "ivec4");
      case kCmp:
        return Write(ins, "mix(" + Source(s[2]) + ", " + Source(s[1]) + ", greaterThanEqual(" + Source(s[0]) +
                              ", vec4(0.0)))");
      case kDp2Add:
        return scalar("dot((" + Source(s[0]) + ").xy, (" + Source(s[1]) + ").xy) + " + First(s[2]));
      case kDsx: return Write(ins, "dFdx(" + Source(s[0]) + ")");
      case kDsy: return Write(ins, "dFdy(" + Source(s[0]) + ")");
      case kSetp:
        return Write(ins, std::string(CompareFunc(ins.control)) + "(" + Source(s[0]) + ", " + Source(s[1]) + ")",
                     "bvec4");
      case kTex: {
        std::string smp = SamplerName(s[1]);
        std::string e;
        const SamplerUse* su = r.FindSampler(s[1].index);
        if (ins.control == 1) {  // texldp
          std::string c = "(" + Source(s[0]) + ")";
          if (su->type == SamplerType::Cube) e = "texture(" + smp + ", " + c + ".xyz / " + c + ".w)";
          else if (su->type == SamplerType::Tex2D) e = "textureProj(" + smp + ", " + c + ".xyw)";
          else e = "textureProj(" + smp + ", " + c + ")";
        } else if (ins.control == 2) {  // texldb
          e = "texture(" + smp + ", " + TexCoord(s[0], s[1], ".xy", ".xyz") + ", (" + Source(s[0]) + ").w)";
        } else if (vs) {
          e = "textureLod(" + smp + ", " + TexCoord(s[0], s[1], ".xy", ".xyz") + ", 0.0)";
        } else {
          e = "texture(" + smp + ", " + TexCoord(s[0], s[1], ".xy", ".xyz") + ")";
        }
        return Write(ins, e + SwizzleSuffix(s[1].swizzle));
      }
      case kTexLdl: {
        std::string e = "textureLod(" + SamplerName(s[1]) + ", " + TexCoord(s[0], s[1], ".xy", ".xyz") + ", (" +
                        Source(s[0]) + ").w)";
        return Write(ins, e + SwizzleSuffix(s[1].swizzle));
      }
      case kTexLdd: {
        std::string e = "textureGrad(" + SamplerName(s[1]) + ", " + TexCoord(s[0], s[1], ".xy", ".xyz") + ", " +
                        TexCoord(s[2], s[1], ".xy", ".xyz") + ", " + TexCoord(s[3], s[1], ".xy", ".xyz") + ")";
        return Write(ins, e + SwizzleSuffix(s[1].swizzle));
      }
      case kTexKill: {
        Param src = ins.dst;
        src.swizzle = 0xE4;
        src.srcMod = 0;
        std::string m = MaskSuffix(ins.dst.mask);
        int n = MaskCount(ins.dst.mask);
        std::string zero = n == 1 ? "0.0" : "vec" + Int(n) + "(0.0)";
        std::string test = n == 1 ? "(" + RegisterRead(src, 0) + m + " < 0.0)"
                                  : "any(lessThan(" + RegisterRead(src, 0) + m + ", " + zero + "))";
        if (ins.predicated) {
          usesP0 = true;
          std::string pc = std::string("p0.") + kComp[ins.pred.swizzle & 3];
          if (ins.pred.srcMod == kModNot) pc = "!" + pc;
          test = "(" + pc + " && " + test + ")";
        }
        Line("if " + (test.front() == '(' ? test : "(" + test + ")") + " discard;");
        return;
      }
      case kIf:
      case kIfc: {
        if (blocks.size() >= static_cast<std::size_t>(kMaxNesting)) Fail(ins, "flow control nested too deeply");
        std::string c = ins.op == kIf ? Bool(s[0])
                                      : First(s[0]) + " " + CompareOp(ins.control) + " " + First(s[1]);
        Line("if (" + c + ") {");
        ++indent;
        blocks.push_back({kIf, 0, false});
        return;
      }
      case kElse:
        if (blocks.empty() || blocks.back().op != kIf || blocks.back().sawElse) Fail(ins, "else without if");
        blocks.back().sawElse = true;
        --indent;
        Line("} else {");
        ++indent;
        return;
      case kEndIf:
        if (blocks.empty() || blocks.back().op != kIf) Fail(ins, "endif without if");
        blocks.pop_back();
        --indent;
        Line("}");
        return;
      case kLoopOp:
      case kRep: {
        if (blocks.size() >= static_cast<std::size_t>(kMaxNesting)) Fail(ins, "flow control nested too deeply");
        if (LoopDepth() >= kMaxLoopNesting) Fail(ins, "loops nested too deeply");
        int id = ++serial;
        std::string n = Int(id);
        Line("{");
        ++indent;
        std::string ic = IntConst(ins.op == kLoopOp ? s[1] : s[0]);
        Line("ivec4 q_li" + n + " = " + ic + ";");
        if (ins.op == kLoopOp) {
          usesAL = true;
          Line("int q_la" + n + " = aL;");
          Line("aL = q_li" + n + ".y;");
        }
        // Direct3D runs a loop at most 255 times.
        Line("for (int q_n" + n + " = 0; q_n" + n + " < clamp(q_li" + n + ".x, 0, 255); ++q_n" + n + ") {");
        ++indent;
        blocks.push_back({ins.op, id, false});
        return;
      }
      case kEndLoop:
      case kEndRep: {
        std::uint32_t want = ins.op == kEndLoop ? kLoopOp : kRep;
        if (blocks.empty() || blocks.back().op != want)
          Fail(ins, ins.op == kEndLoop ? "endloop without loop" : "endrep without rep");
        std::string n = Int(blocks.back().id);
        if (want == kLoopOp) Line("aL += q_li" + n + ".z;");
        --indent;
        Line("}");
        if (want == kLoopOp) Line("aL = q_la" + n + ";");
        --indent;
        Line("}");
        blocks.pop_back();
        return;
      }
      case kBreak:
      case kBreakC:
      case kBreakP: {
        if (LoopDepth() == 0) Fail(ins, "break outside a loop");
        // A loop's aL must be restored even when leaving it early; the restore follows the loop.
        if (ins.op == kBreak) Line("break;");
        else if (ins.op == kBreakP) Line("if (" + Bool(s[0]) + ") break;");
        else Line("if (" + First(s[0]) + " " + CompareOp(ins.control) + " " + First(s[1]) + ") break;");
        return;
      }
      case kCall:
      case kCallNz: {
        calls.back().insert(static_cast<int>(s[0].index));
        std::string call = "q_l" + Int(s[0].index) + "();";
        if (ins.op == kCall) Line(call);
        else Line("if (" + Bool(s[1]) + ") " + call);
        return;
      }
      case kRet:
        if (!blocks.empty()) {
          Line("return;");
          return;
        }
        *functionOpen = false;
        return;
      case kLabelOp: {
        if (!blocks.empty()) Fail(ins, "label inside flow control");
        // The main program may end at its first label without a ret; a subroutine may not.
        if (*functionOpen && funcLabels.back() != -1) Fail(ins, "subroutine without ret before label");
        for (int l : funcLabels)
          if (l == static_cast<int>(s[0].index)) Fail(ins, "label l" + Int(s[0].index) + " defined twice");
        StartFunction(static_cast<int>(s[0].index));
        *functionOpen = true;
        return;
      }
    }
    Fail(ins, "instruction not translated");
  }

  void CheckCalls() {
    // Every call names a label that exists, and no subroutine calls itself through others.
    std::vector<int> state(funcs.size(), 0);
    auto indexOf = [&](int label) {
      for (std::size_t i = 0; i < funcLabels.size(); ++i)
        if (funcLabels[i] == label) return static_cast<int>(i);
      return -1;
    };
    for (auto& cs : calls)
      for (int l : cs)
        if (l < 0 || indexOf(l) <= 0) throw Failure{"call to undefined label l" + Int(l)};
    // Iterative depth-first search for a cycle.
    for (std::size_t startFn = 0; startFn < funcs.size(); ++startFn) {
      if (state[startFn]) continue;
      std::vector<std::pair<int, std::vector<int>>> st;
      auto push = [&](int f) {
        state[f] = 1;
        std::vector<int> next;
        for (int l : calls[f]) next.push_back(indexOf(l));
        st.emplace_back(f, std::move(next));
      };
      push(static_cast<int>(startFn));
      while (!st.empty()) {
        auto& top = st.back();
        if (top.second.empty()) {
          state[top.first] = 2;
          st.pop_back();
          continue;
        }
        int n = top.second.back();
        top.second.pop_back();
        if (state[n] == 1) throw Failure{"recursive call of label l" + Int(funcLabels[n])};
        if (state[n] == 0) push(n);
      }
    }
  }

  void Run() {
    StartFunction(-1);
    bool functionOpen = true;
    for (const Instruction& ins : r.code) Emit(ins, &functionOpen);
    if (!blocks.empty()) throw Failure{"flow control not closed at the end of the program"};
    CheckCalls();
    if (vs && !writesPos) {
      bool declared = false;
      for (auto& o : r.outputs)
        if (o.usage == kUsagePosition && o.index == 0) declared = true;
      if (!declared) throw Failure{"the vertex program writes no position"};
    }
    Assemble();
  }

  void Assemble() {
    std::string g;
    g.reserve(4096);
    g += "#version 330 core\n";
    if (vs) {
      g += "uniform vec4 vc[256];\nuniform ivec4 vi[16];\nuniform int vb[16];\n";
      g += "uniform vec4 q_posfix;\nuniform vec2 q_zfix;\n";
      for (auto& d : r.inputs) g += "layout(location = " + Int(d.reg) + ") in vec4 va" + Int(d.reg) + ";\n";
    } else {
      g += "uniform vec4 pc[224];\nuniform ivec4 pi[16];\nuniform int pb[16];\n";
      g += "uniform float q_frontsign;\n";
    }
    for (auto& s : r.samplers) {
      const char* t = s.type == SamplerType::Tex2D ? "sampler2D" : s.type == SamplerType::Cube ? "samplerCube" : "sampler3D";
      g += std::string("uniform ") + t + " " + (vs ? "vs_s" : "ps_s") + Int(s.reg) + ";\n";
    }
    // Varyings.
    std::vector<std::string> setOutputs;  // epilogue lines
    if (vs) {
      if (r.major == 2) {
        if (vs2Outputs[0] & 2) AddVarying(g, setOutputs, "q_FOG0", "q_oFog");
        if (vs2Outputs[0] & 4) setOutputs.push_back("gl_PointSize = q_oPts.x;");
        for (int i = 0; i < 2; ++i)
          if (vs2Outputs[1] & (1u << i))
            AddVarying(g, setOutputs, VaryingName(kUsageColor, i), "clamp(q_oD" + Int(i) + ", 0.0, 1.0)");
        for (int i = 0; i < 8; ++i)
          if (vs2Outputs[2] & (1u << i)) AddVarying(g, setOutputs, VaryingName(kUsageTexcoord, i), "q_oT" + Int(i));
      } else {
        for (auto& o : r.outputs) {
          if (o.usage == kUsagePosition && o.index == 0) continue;
          if (o.usage == kUsagePSize) {
            setOutputs.push_back("gl_PointSize = o[" + Int(o.reg) + "].x;");
            continue;
          }
          AddVarying(g, setOutputs, VaryingName(o.usage, o.index), "o[" + Int(o.reg) + "]");
        }
      }
    } else {
      for (auto& d : r.inputs) {
        std::string n = VaryingName(d.usage, d.index);
        g += "in vec4 " + n + ";\n";
        out.varyings.push_back(n);
      }
      for (int c : colorWritten)
        g += "layout(location = " + Int(c) + ") out vec4 q_oC" + Int(c) + ";\n";
    }
    if (vs) g += "// quillon:extra-varyings\n";
    // Registers.
    for (int t : tempsUsed) g += "vec4 r" + Int(t) + ";\n";
    for (auto& d : r.floatDefs) g += "vec4 q_d" + Int(d.reg) + ";\n";
    for (auto& d : r.intDefs) g += "ivec4 q_i" + Int(d.reg) + ";\n";
    if (usesA0) g += "ivec4 a0;\n";
    if (usesAL) g += "int aL;\n";
    if (usesP0) g += "bvec4 p0;\n";
    if (vs && r.major == 3) g += "vec4 o[12];\n";
    if (vs && r.major == 2) g += "vec4 q_oPos;\nvec4 q_oFog;\nvec4 q_oPts;\nvec4 q_oD0;\nvec4 q_oD1;\n";
    if (vs && r.major == 2)
      for (int i = 0; i < 8; ++i) g += "vec4 q_oT" + Int(i) + ";\n";
    if (!vs) {
      for (int c : colorWritten) g += "vec4 oC" + Int(c) + ";\n";
      if (out.writesDepth) g += "vec4 oDepth;\n";
      if (r.major == 3)
        for (int i = 0; i < r.lim.inputs; ++i)
          if (InputDeclared(i)) g += "vec4 v" + Int(i) + ";\n";
      if (r.vPosDeclared) g += "vec4 q_vPos;\n";
      if (r.vFaceDeclared) g += "vec4 q_vFace;\n";
    }
    // Helpers with Direct3D's answers for the edge values.
    g += "float q_inf() { return uintBitsToFloat(0x7F800000u); }\n";
    g += "float q_rcp(float x) { return x == 0.0 ? q_inf() : 1.0 / x; }\n";
    g += "float q_rsq(float x) { float a = abs(x); return a == 0.0 ? q_inf() : inversesqrt(a); }\n";
    g += "float q_log(float x) { float a = abs(x); return a == 0.0 ? -q_inf() : log2(a); }\n";
    g += "float q_pow(float b, float e) { float a = abs(b); if (a == 0.0) return e > 0.0 ? 0.0 : (e == 0.0 ? 1.0 : q_inf());"
         " return pow(a, e); }\n";
    g += "vec4 q_lit(vec4 s) { vec4 d = vec4(1.0, 0.0, 0.0, 1.0); if (s.x > 0.0) { d.y = s.x; if (s.y > 0.0)"
         " d.z = pow(s.y, clamp(s.w, -127.9961, 127.9961)); } return d; }\n";
    g += "vec4 q_nrm(vec4 s) { float d = dot(s.xyz, s.xyz); return d == 0.0 ? vec4(0.0) : s * inversesqrt(d); }\n";
    if (usesConstRel) {
      int n = vs ? 256 : 224;
      g += "vec4 q_cr(int i) {\n";
      for (auto& d : r.floatDefs) g += "  if (i == " + Int(d.reg) + ") return q_d" + Int(d.reg) + ";\n";
      g += "  return (i >= 0 && i < " + Int(std::min(n, r.lim.consts)) + ") ? " + pfx + "c[i] : vec4(0.0);\n}\n";
    }
    if (usesInputRel) {
      g += "vec4 q_vin(int i) {\n";
      for (int i = 0; i < r.lim.inputs; ++i)
        if (InputDeclared(i)) g += "  if (i == " + Int(i) + ") return " + (vs ? "va" : "v") + Int(i) + ";\n";
      g += "  return vec4(0.0);\n}\n";
    }
    // Subroutines: prototypes first so that any order of calls compiles.
    for (std::size_t i = 1; i < funcs.size(); ++i) g += "void q_l" + Int(funcLabels[i]) + "();\n";
    g += "void q_main() {\n" + funcs[0] + "}\n";
    for (std::size_t i = 1; i < funcs.size(); ++i) g += "void q_l" + Int(funcLabels[i]) + "() {\n" + funcs[i] + "}\n";
    // main: registers start at 0, definitions are loaded, the program runs, the outputs are written.
    g += "void main() {\n";
    for (int t : tempsUsed) g += "  r" + Int(t) + " = vec4(0.0);\n";
    for (auto& d : r.floatDefs)
      g += "  q_d" + Int(d.reg) + " = vec4(" + FloatLiteral(d.v[0]) + ", " + FloatLiteral(d.v[1]) + ", " +
           FloatLiteral(d.v[2]) + ", " + FloatLiteral(d.v[3]) + ");\n";
    for (auto& d : r.intDefs)
      g += "  q_i" + Int(d.reg) + " = ivec4(" + Int(d.v[0]) + ", " + Int(d.v[1]) + ", " + Int(d.v[2]) + ", " +
           Int(d.v[3]) + ");\n";
    if (usesA0) g += "  a0 = ivec4(0);\n";
    if (usesAL) g += "  aL = 0;\n";
    if (usesP0) g += "  p0 = bvec4(false);\n";
    if (vs && r.major == 3) g += "  for (int i = 0; i < 12; ++i) o[i] = vec4(0.0);\n";
    if (vs && r.major == 2) {
      g += "  q_oPos = vec4(0.0); q_oFog = vec4(0.0); q_oPts = vec4(0.0); q_oD0 = vec4(0.0); q_oD1 = vec4(0.0);\n";
      for (int i = 0; i < 8; ++i) g += "  q_oT" + Int(i) + " = vec4(0.0);\n";
    }
    if (!vs) {
      for (int c : colorWritten) g += "  oC" + Int(c) + " = vec4(0.0);\n";
      if (out.writesDepth) g += "  oDepth = vec4(gl_FragCoord.z);\n";
      if (r.major == 3)
        for (auto& d : r.inputs)
          g += "  v" + Int(d.reg) + MaskSuffix(d.mask) + " = " + VaryingName(d.usage, d.index) + MaskSuffix(d.mask) + ";\n";
      if (r.vPosDeclared) g += "  q_vPos = vec4(gl_FragCoord.xy - 0.5, 0.0, 0.0);\n";
      if (r.vFaceDeclared) g += "  q_vFace = vec4((gl_FrontFacing ? 1.0 : -1.0) * q_frontsign);\n";
    }
    g += "  q_main();\n";
    for (auto& l : setOutputs) g += "  " + l + "\n";
    if (vs) {
      std::string pos = "vec4(0.0)";
      if (r.major == 2) pos = "q_oPos";
      for (auto& o : r.outputs)
        if (o.usage == kUsagePosition && o.index == 0) pos = "o[" + Int(o.reg) + "]";
      g += "  vec4 p = " + pos + ";\n";
      g += "  gl_Position = vec4(p.x + q_posfix.x * p.w, -p.y + q_posfix.y * p.w, p.z * q_zfix.x + p.w * q_zfix.y, p.w);\n";
      g += "  // quillon:extra-assignments\n";
    } else {
      for (int c : colorWritten) g += "  q_oC" + Int(c) + " = oC" + Int(c) + ";\n";
      if (out.writesDepth) g += "  gl_FragDepth = clamp(oDepth.x, 0.0, 1.0);\n";
    }
    g += "}\n";
    out.glsl = std::move(g);
    out.colorOutputs = colorWritten.empty() ? 0 : *colorWritten.rbegin() + 1;
  }

  bool InputDeclared(int reg) const {
    for (auto& d : r.inputs)
      if (d.reg == reg) return true;
    return false;
  }

  void AddVarying(std::string& g, std::vector<std::string>& set, const std::string& name, const std::string& value) {
    g += "out vec4 " + name + ";\n";
    set.push_back(name + " = " + value + ";");
    out.varyings.push_back(name);
  }
};

}  // namespace

bool Translate(const std::uint32_t* tokens, std::size_t maxTokens, Program* out, std::string* error) {
  try {
    Reader reader{tokens, maxTokens};
    reader.Read();
    Program program;
    program.stage = reader.stage;
    program.major = reader.major;
    program.minor = reader.minor;
    program.tokenCount = reader.endOffset + 1;
    program.samplers = reader.samplers;
    if (reader.stage == Stage::Vertex)
      for (auto& d : reader.inputs)
        program.inputs.push_back({d.reg, static_cast<std::uint8_t>(d.usage), static_cast<std::uint8_t>(d.index)});
    Writer writer(reader, program);
    writer.Run();
    if (out) *out = std::move(program);
    return true;
  } catch (const Failure& f) {
    if (error) *error = f.reason;
  } catch (const std::exception& e) {
    if (error) *error = std::string("shader translation failed: ") + e.what();
  }
  return false;
}

std::string WithFlatColours(const std::string& glsl) {
  std::string s = glsl;
  for (const char* decl : {"out vec4 q_COLOR", "in vec4 q_COLOR"}) {
    const std::string from = std::string("\n") + decl, to = std::string("\nflat ") + decl;
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
      s.replace(at, from.size(), to);
  }
  return s;
}

std::string VertexSourceFor(const Program& vertex, const Program& pixel) {
  std::string decl, assign;
  for (const std::string& name : pixel.varyings) {
    bool written = false;
    for (const std::string& v : vertex.varyings)
      if (v == name) written = true;
    if (written) continue;
    decl += "out vec4 " + name + ";\n";
    // A colour that a vs_2_x program leaves unwritten reaches the pixel program as (1, 1, 1, 1).
    const bool colour = name.rfind("q_COLOR", 0) == 0;
    assign += "  " + name + (colour && vertex.major == 2 ? " = vec4(1.0);\n" : " = vec4(0.0);\n");
  }
  std::string src = vertex.glsl;
  if (decl.empty()) return src;
  const std::string declMark = "// quillon:extra-varyings\n";
  const std::string setMark = "  // quillon:extra-assignments\n";
  auto d = src.find(declMark);
  if (d != std::string::npos) src.insert(d + declMark.size(), decl);
  auto s = src.find(setMark);
  if (s != std::string::npos) src.insert(s + setMark.size(), assign);
  return src;
}

}  // namespace quillon::shader
