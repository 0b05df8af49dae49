// The reader of Direct3D 9 shader token streams: the version, every instruction and its
// parameters checked against the stream's bounds and the version's limits, the declarations and
// definitions. Comment blocks are skipped whole: nothing from them reaches the output.
#include <cstdio>
#include <cstring>
#include <string>

#include "shader/translator_internal.h"

namespace quillon::shader::detail {

void Reader::ReadVersion() {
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
  if (major < 2)
    throw Failure{std::string(prefix) + "_" + std::to_string(major) + "_" + std::to_string(minor) +
                  " (shader model 1) is not supported"};
  bool ok = (major == 2 && (minor == 0 || minor == 1)) || (major == 3 && minor == 0);
  if (!ok)
    throw Failure{std::string("unsupported shader version ") + prefix + " " + std::to_string(major) + "." +
                  std::to_string(minor)};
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

std::string Reader::RegName(std::uint32_t type, std::uint32_t index) const {
  std::string n;
  switch (type) {
    case kTemp:
      n = "r";
      break;
    case kInput:
      n = "v";
      break;
    case kConst:
      n = "c";
      break;
    case kAddr:
      n = IsVs() ? "a" : "t";
      break;
    case kRastOut:
      return index == 0 ? "oPos" : index == 1 ? "oFog" : index == 2 ? "oPts" : "oRast" + Int(index);
    case kAttrOut:
      n = "oD";
      break;
    case kOutput:
      n = major == 3 ? "o" : "oT";
      break;
    case kConstInt:
      n = "i";
      break;
    case kColorOut:
      n = "oC";
      break;
    case kDepthOut:
      return "oDepth";
    case kSampler:
      n = "s";
      break;
    case kConstBool:
      n = "b";
      break;
    case kLoop:
      return "aL";
    case kMisc:
      return index == 0 ? "vPos" : index == 1 ? "vFace" : "misc" + Int(index);
    case kLabel:
      n = "l";
      break;
    case kPredicate:
      n = "p";
      break;
    default:
      return "register type " + Int(type) + " #" + Int(index);
  }
  return n + Int(index);
}

void Reader::CheckRegister(std::size_t at, std::uint32_t type, std::uint32_t index, std::uint32_t span) {
  int limit = -1;
  switch (type) {
    case kTemp:
      limit = lim.temps;
      break;
    case kInput:
      limit = lim.inputs;
      break;
    case kConst:
      limit = lim.consts;
      break;
    case kAddr:
      limit = IsVs() ? (lim.addr ? 1 : 0) : lim.textures;
      break;
    case kRastOut:
      limit = IsVs() && major == 2 ? 3 : 0;
      break;
    case kAttrOut:
      limit = lim.colorsOut;
      break;
    case kOutput:
      limit = IsVs() ? (major == 3 ? lim.outputs : lim.texOut) : 0;
      break;
    case kConstInt:
      limit = lim.ints;
      break;
    case kColorOut:
      limit = IsVs() ? 0 : lim.outputs;
      break;
    case kDepthOut:
      limit = IsVs() ? 0 : 1;
      break;
    case kSampler:
      limit = lim.samplers;
      break;
    case kConstBool:
      limit = lim.bools;
      break;
    case kLoop:
      limit = lim.loop ? 1 : 0;
      break;
    case kMisc:
      limit = lim.misc ? 2 : 0;
      break;
    case kLabel:
      limit = lim.labels;
      break;
    case kPredicate:
      limit = lim.pred ? 1 : 0;
      break;
    default:
      limit = 0;
      break;
  }
  if (limit <= 0) Fail(at, "register " + RegName(type, index) + " does not exist in this shader version");
  if (index + span >= static_cast<std::uint32_t>(limit))
    Fail(at, "register " + RegName(type, index + span) + " is out of range for this shader version");
}

Param Reader::DecodeParam(std::size_t at, std::uint32_t t) {
  if (!(t & 0x80000000u)) Fail(at, "expected a parameter token");
  Param p;
  p.type = RegisterTypeOf(t);
  p.index = RegisterIndexOf(t);
  p.relative = (t & 0x2000) != 0;
  p.swizzle = (t >> 16) & 0xFF;
  p.srcMod = (t >> 24) & 0xF;
  p.mask = (t >> 16) & 0xF;
  p.dstMod = (t >> 20) & 0xF;
  p.shift = (t >> 24) & 0xF;
  return p;
}

Param Reader::ReadParam(std::size_t* pos, std::size_t end, bool isDst) {
  if (*pos >= end) Fail(*pos, "instruction shorter than its parameters");
  std::size_t at = *pos;
  Param p = DecodeParam(at, At(at));
  ++*pos;
  if (p.relative) {
    if (*pos >= end) Fail(*pos, "relative address token missing");
    Param a = DecodeParam(*pos, At(*pos));
    ++*pos;
    if (a.type != kAddr && a.type != kLoop) Fail(at, "relative address must use a0 or aL");
    if (a.type == kAddr && (!IsVs() || !lim.addr))
      Fail(at, "relative address through a0 needs a vertex program");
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

void Reader::Read() {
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

void Reader::ReadInstruction(std::size_t at, std::uint32_t tok, std::size_t end) {
  std::uint32_t op = tok & 0xFFFF;
  std::uint32_t control = (tok >> 16) & 0xFF;
  std::size_t p = at + 1;
  switch (op) {
    case kDcl:
      return ReadDcl(at, p, end);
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
    default:
      break;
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
  if ((op == kIfc || op == kBreakC || op == kSetp) && !CompareOp(control)) Fail(at, "bad comparison");
  CheckOperands(ins, *info);
  code.push_back(ins);
}

void Reader::CheckFloatSource(const Instruction& ins, const Param& s) {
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
  if (!s.relative)
    CheckRegister(ins.offset, s.type, s.index);
  else if (s.index >= static_cast<std::uint32_t>(s.type == kConst ? lim.consts : lim.inputs))
    Fail(ins.offset, "relative base " + RegName(s.type, s.index) + " out of range");
  if (s.srcMod == kModDz || s.srcMod == kModDw || s.srcMod == kModNot || s.srcMod > kModNot)
    Fail(ins.offset, "source modifier not allowed here");
}

bool Reader::HasInput(std::uint32_t reg) const {
  for (auto& d : inputs) {
    bool pixel2 = !IsVs() && major == 2;  // there the list also holds the t# registers
    if (d.reg == static_cast<int>(reg) && (!pixel2 || d.usage == kUsageColor)) return true;
  }
  return false;
}

bool Reader::HasTexcoordInput(std::uint32_t reg) const {
  for (auto& d : inputs)
    if (d.usage == kUsageTexcoord && d.reg == static_cast<int>(reg)) return true;
  return false;
}

const SamplerUse* Reader::FindSampler(std::uint32_t reg) const {
  for (auto& s : samplers)
    if (s.reg == static_cast<int>(reg)) return &s;
  return nullptr;
}

bool Reader::HasOutput(std::uint32_t reg) const {
  for (auto& o : outputs)
    if (o.reg == static_cast<int>(reg)) return true;
  return false;
}

void Reader::CheckFloatDest(const Instruction& ins) {
  const Param& d = ins.dst;
  bool ok = false;
  switch (d.type) {
    case kTemp:
      ok = true;
      break;
    case kRastOut:
    case kAttrOut:
      ok = IsVs() && major == 2;
      break;
    case kOutput:
      ok = IsVs();
      if (ok && major == 3 && !d.relative && !HasOutput(d.index))
        Fail(ins.offset, "o" + Int(d.index) + " is written but not declared");
      break;
    case kColorOut:
    case kDepthOut:
      ok = !IsVs();
      break;
    default:
      break;
  }
  if (!ok) Fail(ins.offset, RegName(d.type, d.index) + " cannot be written here");
  if (!d.relative)
    CheckRegister(ins.offset, d.type, d.index);
  else if (d.index >= static_cast<std::uint32_t>(lim.outputs))
    Fail(ins.offset, "relative base " + RegName(d.type, d.index) + " out of range");
}

void Reader::CheckSampler(const Instruction& ins, const Param& s) {
  if (s.type != kSampler || s.relative) Fail(ins.offset, "sampler register expected");
  CheckRegister(ins.offset, kSampler, s.index);
  if (!FindSampler(s.index)) Fail(ins.offset, "sampler s" + Int(s.index) + " is used but not declared");
  if (s.srcMod != kModNone) Fail(ins.offset, "modifier on a sampler");
}

void Reader::CheckBoolOrPredicate(const Instruction& ins, const Param& s) {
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

void Reader::CheckLabel(const Instruction& ins, const Param& s) {
  if (s.type != kLabel || s.relative) Fail(ins.offset, "label register expected");
  CheckRegister(ins.offset, kLabel, s.index);
}

void Reader::CheckOperands(const Instruction& ins, const OpInfo& info) {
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
      if (ins.src[1].type != kConstInt || ins.src[1].relative)
        Fail(ins.offset, "loop needs an integer constant");
      CheckRegister(ins.offset, kConstInt, ins.src[1].index);
      return;
    case kRep:
      if (ins.src[0].type != kConstInt || ins.src[0].relative)
        Fail(ins.offset, "rep needs an integer constant");
      CheckRegister(ins.offset, kConstInt, ins.src[0].index);
      return;
    case kIfc:
    case kBreakC:
      CheckFloatSource(ins, ins.src[0]);
      CheckFloatSource(ins, ins.src[1]);
      return;
    default:
      break;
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
    } else if (m.index + rows - 1 >= static_cast<std::uint32_t>(lim.consts))
      Fail(ins.offset, "relative matrix base out of range");
  }
}

void Reader::ReadDcl(std::size_t at, std::size_t p, std::size_t end) {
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
      if (tt == 2)
        type = SamplerType::Tex2D;
      else if (tt == 3)
        type = SamplerType::Cube;
      else if (tt == 4)
        type = SamplerType::Volume;
      else
        Fail(at, "sampler s" + Int(d.index) + " declared without a texture type");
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
      if (d.index == 0)
        vPosDeclared = true;
      else
        vFaceDeclared = true;
      return;
    default:
      Fail(at, "dcl of " + RegName(d.type, d.index) + " is not allowed");
  }
}

}  // namespace quillon::shader::detail
