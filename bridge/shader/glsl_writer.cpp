// The writer of GLSL 3.30 from what the reader kept: registers, modifiers and instructions as
// GLSL expressions, flow control and subroutines, and the program around them.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "shader/translator_internal.h"

namespace quillon::shader::detail {
namespace {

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

const char* CompareFunc(std::uint32_t c) {
  switch (c) {
    case 1:
      return "greaterThan";
    case 2:
      return "equal";
    case 3:
      return "greaterThanEqual";
    case 4:
      return "lessThan";
    case 5:
      return "notEqual";
    case 6:
      return "lessThanEqual";
  }
  return nullptr;
}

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
      case kTemp:
        tempsUsed.insert(static_cast<int>(idx));
        return "r" + Int(idx);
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
      case kAddr:
        return VaryingName(kUsageTexcoord, idx);  // pixel t#
      case kMisc:
        return idx == 0 ? "q_vPos" : "q_vFace";
    }
    return "vec4(0.0)";
  }

  std::string Source(const Param& p, int offset = 0) {
    std::string e = RegisterRead(p, offset) + SwizzleSuffix(p.swizzle);
    switch (p.srcMod) {
      case kModNeg:
        return "(-" + e + ")";
      case kModBias:
        return "(" + e + " - 0.5)";
      case kModBiasNeg:
        return "(0.5 - " + e + ")";
      case kModSign:
        return "(2.0 * " + e + " - 1.0)";
      case kModSignNeg:
        return "(1.0 - 2.0 * " + e + ")";
      case kModComp:
        return "(1.0 - " + e + ")";
      case kModX2:
        return "(2.0 * " + e + ")";
      case kModX2Neg:
        return "(-2.0 * " + e + ")";
      case kModAbs:
        return "abs(" + e + ")";
      case kModAbsNeg:
        return "(-abs(" + e + "))";
    }
    return e;
  }

  // Scalar instructions read the last swizzle component (replicate swizzles make it the named one).
  std::string Scalar(const Param& p) { return "(" + Source(p) + ").w"; }
  std::string First(const Param& p) { return "(" + Source(p) + ").x"; }

  std::string Bool(const Param& p) {
    std::string e;
    if (p.type == kConstBool) {
      if (auto* d = BoolDef(p.index))
        e = d->v ? "true" : "false";
      else
        e = "(" + pfx + "b[" + Int(p.index) + "] != 0)";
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
      case kTemp:
        tempsUsed.insert(static_cast<int>(d.index));
        return "r" + Int(d.index);
      case kRastOut:
        vs2Outputs[0] |= 1u << d.index;
        if (d.index == 0) writesPos = true;
        return d.index == 0 ? "q_oPos" : d.index == 1 ? "q_oFog" : "q_oPts";
      case kAttrOut:
        vs2Outputs[1] |= 1u << d.index;
        return "q_oD" + Int(d.index);
      case kOutput:
        if (r.major == 2) {
          vs2Outputs[2] |= 1u << d.index;
          return "q_oT" + Int(d.index);
        }
        return "o[" + Int(d.index) + "]";
      case kColorOut:
        colorWritten.insert(static_cast<int>(d.index));
        return "oC" + Int(d.index);
      case kDepthOut:
        out.writesDepth = true;
        return "oDepth";
      case kAddr:
        usesA0 = true;
        return "a0";
      case kPredicate:
        usesP0 = true;
        return "p0";
    }
    return "q_sink";
  }

  // Writes the vec4 (or ivec4/bvec4 for a0/p0) value `v` through the destination's mask, with
  // saturation, result shift and predication.
  void Write(const Instruction& ins, const std::string& value, const char* type = "vec4") {
    const Param& d = ins.dst;
    std::string v = value;
    if (d.shift) {
      static const char* kShift[16] = {"",       "2.0",   "4.0",        "8.0",       "16.0",     "32.0",
                                       "64.0",   "128.0", "0.00390625", "0.0078125", "0.015625", "0.03125",
                                       "0.0625", "0.125", "0.25",       "0.5"};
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
          Line(std::string("if (q_p.") + kComp[i] + ") " + target + "." + kComp[i] + " = q_t." + kComp[i] +
               ";");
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
    if (!*functionOpen && ins.op != kLabelOp) Fail(ins, "instruction after ret outside a subroutine");
    switch (ins.op) {
      case kNop:
        return;
      case kMov:
        return Write(ins, Source(s[0]));
      case kAdd:
        return bin("+");
      case kSub:
        return bin("-");
      case kMul:
        return bin("*");
      case kMad:
        return Write(ins, "(" + Source(s[0]) + " * " + Source(s[1]) + " + " + Source(s[2]) + ")");
      case kRcp:
        return scalar("q_rcp(" + Scalar(s[0]) + ")");
      case kRsq:
        return scalar("q_rsq(" + Scalar(s[0]) + ")");
      case kDp3:
        return scalar("dot((" + Source(s[0]) + ").xyz, (" + Source(s[1]) + ").xyz)");
      case kDp4:
        return scalar("dot(" + Source(s[0]) + ", " + Source(s[1]) + ")");
      case kMin:
        return Write(ins, "min(" + Source(s[0]) + ", " + Source(s[1]) + ")");
      case kMax:
        return Write(ins, "max(" + Source(s[0]) + ", " + Source(s[1]) + ")");
      case kSlt:
        return Write(ins, "vec4(lessThan(" + Source(s[0]) + ", " + Source(s[1]) + "))");
      case kSge:
        return Write(ins, "vec4(greaterThanEqual(" + Source(s[0]) + ", " + Source(s[1]) + "))");
      case kExp:
      case kExpp:
        return scalar("exp2(" + Scalar(s[0]) + ")");
      case kLog:
      case kLogp:
        return scalar("q_log(" + Scalar(s[0]) + ")");
      case kLit:
        return Write(ins, "q_lit(" + Source(s[0]) + ")");
      case kDst: {
        std::string a = Source(s[0]), b = Source(s[1]);
        return Write(ins, "vec4(1.0, (" + a + ").y * (" + b + ").y, (" + a + ").z, (" + b + ").w)");
      }
      case kLrp:
        return Write(ins, "mix(" + Source(s[2]) + ", " + Source(s[1]) + ", " + Source(s[0]) + ")");
      case kFrc:
        return Write(ins, "fract(" + Source(s[0]) + ")");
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
      case kPow:
        return scalar("q_pow(" + Scalar(s[0]) + ", " + Scalar(s[1]) + ")");
      case kCrs:
        return Write(ins, "vec4(cross((" + Source(s[0]) + ").xyz, (" + Source(s[1]) + ").xyz), 0.0)");
      case kSgn:
        return Write(ins, "sign(" + Source(s[0]) + ")");
      case kAbs:
        return Write(ins, "abs(" + Source(s[0]) + ")");
      case kNrm:
        return Write(ins, "q_nrm(" + Source(s[0]) + ")");
      case kSinCos: {
        std::string a = Scalar(s[0]);
        return Write(ins, "vec4(cos(" + a + "), sin(" + a + "), 0.0, 0.0)");
      }
      case kMova:
        return Write(ins, "ivec4(floor(" + Source(s[0]) + " + 0.5))", "ivec4");
      case kCmp:
        return Write(ins, "mix(" + Source(s[2]) + ", " + Source(s[1]) + ", greaterThanEqual(" + Source(s[0]) +
                              ", vec4(0.0)))");
      case kDp2Add:
        return scalar("dot((" + Source(s[0]) + ").xy, (" + Source(s[1]) + ").xy) + " + First(s[2]));
      case kDsx:
        return Write(ins, "dFdx(" + Source(s[0]) + ")");
      case kDsy:
        return Write(ins, "dFdy(" + Source(s[0]) + ")");
      case kSetp:
        return Write(ins,
                     std::string(CompareFunc(ins.control)) + "(" + Source(s[0]) + ", " + Source(s[1]) + ")",
                     "bvec4");
      case kTex: {
        std::string smp = SamplerName(s[1]);
        std::string e;
        const SamplerUse* su = r.FindSampler(s[1].index);
        if (ins.control == 1) {  // texldp
          std::string c = "(" + Source(s[0]) + ")";
          if (su->type == SamplerType::Cube)
            e = "texture(" + smp + ", " + c + ".xyz / " + c + ".w)";
          else if (su->type == SamplerType::Tex2D)
            e = "textureProj(" + smp + ", " + c + ".xyw)";
          else
            e = "textureProj(" + smp + ", " + c + ")";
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
        std::string e = "textureLod(" + SamplerName(s[1]) + ", " + TexCoord(s[0], s[1], ".xy", ".xyz") +
                        ", (" + Source(s[0]) + ").w)";
        return Write(ins, e + SwizzleSuffix(s[1].swizzle));
      }
      case kTexLdd: {
        std::string e = "textureGrad(" + SamplerName(s[1]) + ", " + TexCoord(s[0], s[1], ".xy", ".xyz") +
                        ", " + TexCoord(s[2], s[1], ".xy", ".xyz") + ", " +
                        TexCoord(s[3], s[1], ".xy", ".xyz") + ")";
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
        if (blocks.size() >= static_cast<std::size_t>(kMaxNesting))
          Fail(ins, "flow control nested too deeply");
        std::string c =
            ins.op == kIf ? Bool(s[0]) : First(s[0]) + " " + CompareOp(ins.control) + " " + First(s[1]);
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
        if (blocks.size() >= static_cast<std::size_t>(kMaxNesting))
          Fail(ins, "flow control nested too deeply");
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
        if (ins.op == kBreak)
          Line("break;");
        else if (ins.op == kBreakP)
          Line("if (" + Bool(s[0]) + ") break;");
        else
          Line("if (" + First(s[0]) + " " + CompareOp(ins.control) + " " + First(s[1]) + ") break;");
        return;
      }
      case kCall:
      case kCallNz: {
        calls.back().insert(static_cast<int>(s[0].index));
        std::string call = "q_l" + Int(s[0].index) + "();";
        if (ins.op == kCall)
          Line(call);
        else
          Line("if (" + Bool(s[1]) + ") " + call);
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
      const char* t = s.type == SamplerType::Tex2D  ? "sampler2D"
                      : s.type == SamplerType::Cube ? "samplerCube"
                                                    : "sampler3D";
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
          if (vs2Outputs[2] & (1u << i))
            AddVarying(g, setOutputs, VaryingName(kUsageTexcoord, i), "q_oT" + Int(i));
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
      for (int c : colorWritten) g += "layout(location = " + Int(c) + ") out vec4 q_oC" + Int(c) + ";\n";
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
    g += "float q_pow(float b, float e) { float a = abs(b); if (a == 0.0) return e > 0.0 ? 0.0 : (e == 0.0 ? "
         "1.0 : q_inf());"
         " return pow(a, e); }\n";
    g += "vec4 q_lit(vec4 s) { vec4 d = vec4(1.0, 0.0, 0.0, 1.0); if (s.x > 0.0) { d.y = s.x; if (s.y > 0.0)"
         " d.z = pow(s.y, clamp(s.w, -127.9961, 127.9961)); } return d; }\n";
    g += "vec4 q_nrm(vec4 s) { float d = dot(s.xyz, s.xyz); return d == 0.0 ? vec4(0.0) : s * "
         "inversesqrt(d); }\n";
    if (usesConstRel) {
      int n = vs ? 256 : 224;
      g += "vec4 q_cr(int i) {\n";
      for (auto& d : r.floatDefs) g += "  if (i == " + Int(d.reg) + ") return q_d" + Int(d.reg) + ";\n";
      g += "  return (i >= 0 && i < " + Int(std::min(n, r.lim.consts)) + ") ? " + pfx +
           "c[i] : vec4(0.0);\n}\n";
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
    for (std::size_t i = 1; i < funcs.size(); ++i)
      g += "void q_l" + Int(funcLabels[i]) + "() {\n" + funcs[i] + "}\n";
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
      g += "  q_oPos = vec4(0.0); q_oFog = vec4(0.0); q_oPts = vec4(0.0); q_oD0 = vec4(0.0); q_oD1 = "
           "vec4(0.0);\n";
      for (int i = 0; i < 8; ++i) g += "  q_oT" + Int(i) + " = vec4(0.0);\n";
    }
    if (!vs) {
      for (int c : colorWritten) g += "  oC" + Int(c) + " = vec4(0.0);\n";
      if (out.writesDepth) g += "  oDepth = vec4(gl_FragCoord.z);\n";
      if (r.major == 3)
        for (auto& d : r.inputs)
          g += "  v" + Int(d.reg) + MaskSuffix(d.mask) + " = " + VaryingName(d.usage, d.index) +
               MaskSuffix(d.mask) + ";\n";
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
      g += "  gl_Position = vec4(p.x + q_posfix.x * p.w, -p.y + q_posfix.y * p.w, p.z * q_zfix.x + p.w * "
           "q_zfix.y, p.w);\n";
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

  void AddVarying(std::string& g, std::vector<std::string>& set, const std::string& name,
                  const std::string& value) {
    g += "out vec4 " + name + ";\n";
    set.push_back(name + " = " + value + ";");
    out.varyings.push_back(name);
  }
};

}  // namespace

void WriteGlsl(const Reader& reader, Program& program) {
  Writer writer(reader, program);
  writer.Run();
}

}  // namespace quillon::shader::detail
