// Assembler of Direct3D 9 shader assembly text. One line is one statement; everything after
// "//" or ";" is a comment. Each statement is parsed into its operands and written as tokens.
#include "assembler.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "shader/opcodes.h"

namespace shaderc {
namespace {

struct AsmError {
  std::string message;
};

[[noreturn]] void Error(const std::string& m) { throw AsmError{m}; }

using namespace quillon::shader::isa;

std::string Lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

std::string Trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// Splits on commas outside brackets.
std::vector<std::string> SplitOperands(const std::string& s) {
  std::vector<std::string> out;
  int depth = 0;
  std::string cur;
  for (char c : s) {
    if (c == '[' || c == '(') ++depth;
    if (c == ']' || c == ')') --depth;
    if (c == ',' && depth == 0) {
      out.push_back(Trim(cur));
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!Trim(cur).empty() || !out.empty()) out.push_back(Trim(cur));
  for (auto& o : out)
    if (o.empty()) Error("empty operand");
  return out;
}

bool ParseUnsigned(std::string_view s, std::uint32_t* v) {
  if (s.empty() || s.size() > 6) return false;
  std::uint32_t r = 0;
  for (char c : s) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    r = r * 10 + static_cast<std::uint32_t>(c - '0');
  }
  *v = r;
  return true;
}

struct Reg {
  std::uint32_t type = 0, index = 0;
  bool relative = false;
  std::uint32_t relType = 0, relComp = 0;
};

struct Assembler {
  bool vs = true;
  std::uint32_t major = 0, minor = 0;
  std::vector<std::uint32_t> out;

  // Register name (no swizzle, modifiers or brackets) to type and index.
  Reg ParseRegName(const std::string& n) {
    Reg r;
    auto numbered = [&](std::size_t prefix, std::uint32_t type) {
      std::string digits = n.substr(prefix);
      if (digits.empty()) {
        r.type = type;
        r.index = 0;
        return true;
      }
      if (!ParseUnsigned(digits, &r.index)) return false;
      r.type = type;
      return true;
    };
    if (n == "opos") {
      r.type = kRastOut;
      r.index = 0;
      return r;
    }
    if (n == "ofog") {
      r.type = kRastOut;
      r.index = 1;
      return r;
    }
    if (n == "opts") {
      r.type = kRastOut;
      r.index = 2;
      return r;
    }
    if (n == "odepth") {
      r.type = kDepthOut;
      return r;
    }
    if (n == "vpos") {
      r.type = kMisc;
      r.index = 0;
      return r;
    }
    if (n == "vface") {
      r.type = kMisc;
      r.index = 1;
      return r;
    }
    if (n == "al") {
      r.type = kLoop;
      return r;
    }
    if (StartsWith(n, "oc") && numbered(2, kColorOut)) return r;
    if (StartsWith(n, "od") && n.size() > 2 && numbered(2, kAttrOut)) return r;
    if (StartsWith(n, "ot") && numbered(2, kOutput)) return r;
    if (n.size() >= 2) {
      bool ok = false;
      switch (n[0]) {
        case 'r':
          ok = numbered(1, kTemp);
          break;
        case 'v':
          ok = numbered(1, kInput);
          break;
        case 'c':
          ok = numbered(1, kConst);
          break;
        case 'a':
          ok = vs && numbered(1, kAddr);
          break;
        case 't':
          ok = !vs && numbered(1, kAddr);
          break;
        case 'o':
          ok = vs && major == 3 && numbered(1, kOutput);
          break;
        case 'i':
          ok = numbered(1, kConstInt);
          break;
        case 'b':
          ok = numbered(1, kConstBool);
          break;
        case 's':
          ok = numbered(1, kSampler);
          break;
        case 'l':
          ok = numbered(1, kLabel);
          break;
        case 'p':
          ok = numbered(1, kPredicate);
          break;
      }
      if (ok && n.size() > 1 && std::isdigit(static_cast<unsigned char>(n[1]))) return r;
    }
    // Bare names used with relative addressing: c[...], v[...], o[...].
    if (n == "c") {
      r.type = kConst;
      return r;
    }
    if (n == "v") {
      r.type = kInput;
      return r;
    }
    if (n == "o" && vs && major == 3) {
      r.type = kOutput;
      return r;
    }
    Error("unknown register \"" + n + "\"");
  }

  // "c[a0.x + 5]", "c5[a0.x]", "c[aL]", "v[aL + 1]" or a plain register.
  Reg ParseRegister(const std::string& text) {
    auto lb = text.find('[');
    if (lb == std::string::npos) {
      if (text.find(']') != std::string::npos) Error("unbalanced ']' in \"" + text + "\"");
      return ParseRegName(text);
    }
    auto rb = text.find(']', lb);
    if (rb == std::string::npos || rb != text.size() - 1) Error("unbalanced '[' in \"" + text + "\"");
    Reg r = ParseRegName(text.substr(0, lb));
    std::string inside = text.substr(lb + 1, rb - lb - 1);
    std::string addr;
    std::uint32_t offset = 0;
    bool haveOffset = false;
    std::string cur;
    std::vector<std::string> parts;
    for (char c : inside) {
      if (c == '+') {
        parts.push_back(Trim(cur));
        cur.clear();
      } else if (!std::isspace(static_cast<unsigned char>(c))) {
        cur += c;
      }
    }
    parts.push_back(Trim(cur));
    for (auto& p : parts) {
      std::uint32_t v;
      if (ParseUnsigned(p, &v)) {
        if (haveOffset) Error("two offsets in \"" + text + "\"");
        offset = v;
        haveOffset = true;
      } else if (!p.empty()) {
        if (!addr.empty()) Error("two address registers in \"" + text + "\"");
        addr = p;
      } else {
        Error("bad relative address \"" + text + "\"");
      }
    }
    if (addr.empty()) Error("relative address without a0 or aL in \"" + text + "\"");
    if (addr == "al") {
      r.relType = kLoop;
    } else if (StartsWith(addr, "a0")) {
      r.relType = kAddr;
      if (addr.size() == 2)
        r.relComp = 0;
      else if (addr.size() == 4 && addr[2] == '.')
        r.relComp = Component(addr[3]);
      else
        Error("bad address register \"" + addr + "\"");
    } else {
      Error("bad address register \"" + addr + "\"");
    }
    r.relative = true;
    r.index += offset;
    if (r.index > 0x7FF) Error("register index too large in \"" + text + "\"");
    return r;
  }

  static std::uint32_t Component(char c) {
    switch (c) {
      case 'x':
      case 'r':
        return 0;
      case 'y':
      case 'g':
        return 1;
      case 'z':
      case 'b':
        return 2;
      case 'w':
      case 'a':
        return 3;
    }
    Error(std::string("bad component '") + c + "'");
  }

  // Splits "name.suffix" at the last '.' after any brackets.
  static void SplitSuffix(const std::string& s, std::string* base, std::string* suffix) {
    auto rb = s.rfind(']');
    auto dot = s.rfind('.');
    if (dot != std::string::npos && (rb == std::string::npos || dot > rb)) {
      *base = s.substr(0, dot);
      *suffix = s.substr(dot + 1);
    } else {
      *base = s;
      suffix->clear();
    }
  }

  static std::uint32_t ParseMask(const std::string& m) {
    if (m.empty()) return 0xF;
    std::uint32_t mask = 0;
    int last = -1;
    for (char c : m) {
      int comp = static_cast<int>(Component(c));
      if (comp <= last) Error("write mask components out of order: ." + m);
      last = comp;
      mask |= 1u << comp;
    }
    return mask;
  }

  static std::uint32_t ParseSwizzle(const std::string& s) {
    if (s.empty()) return 0xE4;
    if (s.size() > 4) Error("swizzle too long: ." + s);
    std::uint32_t c[4];
    for (std::size_t i = 0; i < 4; ++i) c[i] = Component(i < s.size() ? s[i] : s.back());
    return c[0] | c[1] << 2 | c[2] << 4 | c[3] << 6;
  }

  static std::uint32_t RegBits(std::uint32_t type, std::uint32_t index) { return RegisterToken(type, index); }

  void EmitRel(const Reg& r) {
    if (!r.relative) return;
    std::uint32_t swz = r.relComp * 0x55;
    out.push_back(RegBits(r.relType, 0) | (swz << 16));
  }

  // Destination with modifiers from the instruction suffixes.
  void EmitDst(const std::string& text, std::uint32_t mods, std::uint32_t shift) {
    std::string base, suffix;
    SplitSuffix(text, &base, &suffix);
    Reg r = ParseRegister(base);
    std::uint32_t mask = ParseMask(suffix);
    out.push_back(RegBits(r.type, r.index) | (r.relative ? 0x2000u : 0) | (mask << 16) | (mods << 20) |
                  (shift << 24));
    EmitRel(r);
  }

  void EmitSrc(const std::string& textIn) {
    std::string text = textIn;
    std::uint32_t mod = 0;
    bool neg = false, notMod = false, comp = false;
    if (StartsWith(text, "-")) {
      neg = true;
      text = Trim(text.substr(1));
    } else if (StartsWith(text, "!")) {
      notMod = true;
      text = Trim(text.substr(1));
    } else if (StartsWith(text, "1") && Trim(text.substr(1)).rfind('-', 0) == 0) {
      comp = true;
      text = Trim(Trim(text.substr(1)).substr(1));
    }
    std::string base, suffix;
    SplitSuffix(text, &base, &suffix);
    // Register modifiers written as suffixes: r0_abs, r0_bias, r0_bx2, r0_x2.
    std::string regMod;
    auto us = base.find('_');
    if (us != std::string::npos) {
      regMod = base.substr(us + 1);
      base = base.substr(0, us);
    }
    if (regMod.empty())
      mod = neg ? 1 : 0;
    else if (regMod == "abs")
      mod = neg ? 12 : 11;
    else if (regMod == "bias")
      mod = neg ? 3 : 2;
    else if (regMod == "bx2")
      mod = neg ? 5 : 4;
    else if (regMod == "x2")
      mod = neg ? 8 : 7;
    else
      Error("unknown source modifier _" + regMod);
    if (comp) {
      if (mod != 0) Error("1 - x cannot be combined with other modifiers");
      mod = 6;
    }
    if (notMod) {
      if (mod != 0) Error("! cannot be combined with other modifiers");
      mod = 13;
    }
    Reg r = ParseRegister(base);
    std::uint32_t swz = ParseSwizzle(suffix);
    out.push_back(RegBits(r.type, r.index) | (r.relative ? 0x2000u : 0) | (swz << 16) | (mod << 24));
    EmitRel(r);
  }

  void ParseVersion(const std::string& line) {
    std::string v = Lower(line);
    if (v.size() != 6 || v[2] != '_' || v[4] != '_' || (!StartsWith(v, "vs") && !StartsWith(v, "ps")))
      Error("expected a version such as vs_3_0 or ps_2_0, found \"" + line + "\"");
    vs = v[0] == 'v';
    if (v[3] == '1') Error("shader model 1 (" + line + ") is not supported");
    if (v == "vs_2_0" || v == "ps_2_0") {
      major = 2;
      minor = 0;
    } else if (v == "vs_2_x" || v == "ps_2_x") {
      major = 2;
      minor = 1;
    } else if (v == "vs_3_0" || v == "ps_3_0") {
      major = 3;
      minor = 0;
    } else
      Error("unsupported version \"" + line + "\"");
    out.push_back((vs ? kVertexVersionToken : kPixelVersionToken) | (major << 8) | minor);
  }

  static std::uint32_t FloatBits(const std::string& s) {
    std::string t = s;
    if (!t.empty() && (t.back() == 'f' || t.back() == 'F')) t.pop_back();
    const char* b = t.c_str();
    char* e = nullptr;
    errno = 0;
    float f = std::strtof(b, &e);
    if (t.empty() || *e != '\0') Error("bad number \"" + s + "\"");
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
  }

  static std::uint32_t IntBits(const std::string& s) {
    const char* b = s.c_str();
    char* e = nullptr;
    errno = 0;
    long long v = std::strtoll(b, &e, 0);
    if (s.empty() || *e != '\0' || errno == ERANGE || v < INT32_MIN || v > 0xFFFFFFFFLL)
      Error("bad integer \"" + s + "\"");
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(v));
  }

  void Instruction(std::string line) {
    // Predicate prefix "(p0.x)" or "(!p0)".
    std::string pred;
    if (StartsWith(line, "(")) {
      auto close = line.find(')');
      if (close == std::string::npos) Error("missing ')' after the predicate");
      pred = Trim(line.substr(1, close - 1));
      line = Trim(line.substr(close + 1));
      if (pred.empty()) Error("empty predicate");
    }
    std::size_t sp = 0;
    while (sp < line.size() && !std::isspace(static_cast<unsigned char>(line[sp]))) ++sp;
    std::string mnemonic = Lower(line.substr(0, sp));
    std::string rest = Trim(line.substr(sp));
    std::vector<std::string> operands =
        rest.empty() ? std::vector<std::string>{} : SplitOperands(Lower(rest));
    // Mnemonic suffixes.
    std::vector<std::string> parts;
    {
      std::string cur;
      for (char c : mnemonic) {
        if (c == '_') {
          parts.push_back(cur);
          cur.clear();
        } else {
          cur += c;
        }
      }
      parts.push_back(cur);
    }
    std::string name = parts[0];
    if (name == "dcl") return Dcl(parts, operands, pred);
    if (name == "def" || name == "defi" || name == "defb") return Def(name, parts, operands, pred);
    // texldp and texldb are texld with a control value.
    const OpInfo* def = FindOp(name == "texldp" || name == "texldb" ? std::string_view("texld") : name);
    if (!def) Error("unknown instruction \"" + mnemonic + "\"");
    std::uint32_t control = 0, mods = 0, shift = 0;
    if (name == "texldp") control = 1;
    if (name == "texldb") control = 2;
    bool needsCompare = name == "ifc" || name == "breakc" || name == "setp";
    for (std::size_t i = 1; i < parts.size(); ++i) {
      const std::string& s = parts[i];
      static const char* kCmp[] = {"", "gt", "eq", "ge", "lt", "ne", "le"};
      bool known = false;
      for (std::uint32_t c = 1; c <= 6; ++c)
        if (needsCompare && s == kCmp[c] && control == 0) {
          control = c;
          known = true;
        }
      if (known) continue;
      if (s == "sat")
        mods |= 1;
      else if (s == "pp")
        mods |= 2;
      else if (s == "centroid")
        mods |= 4;
      else if (s == "x2")
        shift = 1;
      else if (s == "x4")
        shift = 2;
      else if (s == "x8")
        shift = 3;
      else if (s == "d2")
        shift = 15;
      else if (s == "d4")
        shift = 14;
      else if (s == "d8")
        shift = 13;
      else
        Error(std::string("unknown suffix _").append(s).append(" on ").append(name));
    }
    if (needsCompare && control == 0)
      Error(name + " needs a comparison suffix (_gt, _eq, _ge, _lt, _ne, _le)");
    if ((mods || shift) && !def->hasDst) Error("modifier on " + name + ", which writes no register");
    int nsrc = static_cast<int>(operands.size()) - (def->hasDst ? 1 : 0);
    if (nsrc < def->minSrc || nsrc > def->maxSrc || (def->hasDst && operands.empty()))
      Error("wrong number of operands for " + name);
    std::size_t at = out.size();
    out.push_back(0);
    std::size_t first = 0;
    if (def->hasDst) {
      EmitDst(operands[0], mods, shift);
      first = 1;
    }
    if (!pred.empty()) EmitSrc(Lower(pred));
    for (std::size_t i = first; i < operands.size(); ++i) EmitSrc(operands[i]);
    std::size_t len = out.size() - at - 1;
    if (len > 15) Error("instruction too long");
    out[at] = def->op | (control << 16) | (static_cast<std::uint32_t>(len) << 24) |
              (pred.empty() ? 0 : 0x10000000u);
  }

  void Dcl(const std::vector<std::string>& parts, const std::vector<std::string>& ops,
           const std::string& pred) {
    if (!pred.empty()) Error("dcl cannot be predicated");
    if (ops.size() != 1) Error("dcl takes one register");
    std::uint32_t usage = 0, index = 0, texType = 0, mods = 0;
    for (std::size_t i = 1; i < parts.size(); ++i) {
      const std::string& s = parts[i];
      if (s == "2d") {
        texType = 2;
        continue;
      }
      if (s == "cube") {
        texType = 3;
        continue;
      }
      if (s == "volume") {
        texType = 4;
        continue;
      }
      if (s == "centroid") {
        mods |= 4;
        continue;
      }
      if (s == "pp") {
        mods |= 2;
        continue;
      }
      bool found = false;
      for (std::uint32_t u = 0; u < kUsageCount && !found; ++u) {
        std::string un = Lower(kUsageNames[u]);
        if (StartsWith(s, un)) {
          std::string digits = s.substr(un.size());
          std::uint32_t idx = 0;
          if (digits.empty() || ParseUnsigned(digits, &idx)) {
            // "positiont" also starts with "position": only take the exact usage.
            if (!digits.empty() || s == un) {
              usage = u;
              index = idx;
              found = true;
            }
          }
        }
      }
      if (!found) Error("unknown dcl usage _" + s);
      if (index > 15) Error("usage index above 15");
    }
    out.push_back(kDcl | (2u << 24));
    out.push_back(0x80000000u | usage | (index << 16) | (texType << 27));
    std::string base, suffix;
    SplitSuffix(ops[0], &base, &suffix);
    Reg r = ParseRegister(base);
    if (r.type == kSampler && texType == 0) Error("sampler declaration needs _2d, _cube or _volume");
    if (r.type != kSampler && texType != 0) Error("texture type on a register that is not a sampler");
    if (r.relative) Error("relative addressing in dcl");
    std::uint32_t mask = ParseMask(suffix);
    out.push_back(RegBits(r.type, r.index) | (mask << 16) | (mods << 20));
  }

  void Def(const std::string& name, const std::vector<std::string>& parts,
           const std::vector<std::string>& ops, const std::string& pred) {
    if (!pred.empty() || parts.size() != 1) Error(name + " takes no suffix or predicate");
    Reg r = ParseRegister(ops.empty() ? std::string("?") : ops[0]);
    if (r.relative) Error("relative addressing in " + name);
    std::uint32_t want = name == "def" ? kConst : name == "defi" ? kConstInt : kConstBool;
    if (r.type != want)
      Error(name + " must name " +
            (name == "def"    ? "a c register"
             : name == "defi" ? "an i register"
                              : "a b register"));
    std::size_t values = name == "defb" ? 1 : 4;
    if (ops.size() != values + 1) Error(name + " needs " + std::to_string(values) + " value(s)");
    out.push_back((name == "def"    ? kDef
                   : name == "defi" ? kDefI
                                    : kDefB) |
                  (static_cast<std::uint32_t>(values + 1) << 24));
    out.push_back(RegBits(r.type, r.index) | (0xFu << 16));
    for (std::size_t i = 1; i <= values; ++i) {
      if (name == "def")
        out.push_back(FloatBits(ops[i]));
      else if (name == "defi")
        out.push_back(IntBits(ops[i]));
      else if (ops[i] == "true")
        out.push_back(1);
      else if (ops[i] == "false")
        out.push_back(0);
      else
        Error("defb needs true or false");
    }
  }
};

}  // namespace

bool Assemble(std::string_view source, std::vector<std::uint32_t>* tokens, std::string* error) {
  Assembler a;
  std::size_t lineNo = 0, pos = 0;
  bool haveVersion = false;
  try {
    while (pos <= source.size()) {
      std::size_t nl = source.find('\n', pos);
      if (nl == std::string_view::npos) nl = source.size();
      std::string_view raw = source.substr(pos, nl - pos);
      pos = nl + 1;
      ++lineNo;
      std::size_t cut = raw.size();
      auto sl = raw.find("//");
      auto sc = raw.find(';');
      if (sl != std::string_view::npos) cut = std::min(cut, sl);
      if (sc != std::string_view::npos) cut = std::min(cut, sc);
      std::string line = Trim(raw.substr(0, cut));
      if (line.empty()) continue;
      if (line.find('\0') != std::string::npos) Error("NUL character in the source");
      if (!haveVersion) {
        a.ParseVersion(line);
        haveVersion = true;
        continue;
      }
      a.Instruction(line);
    }
    if (!haveVersion) {
      lineNo = 0;
      Error("no version line (vs_3_0, ps_3_0, vs_2_0, ps_2_0, ...)");
    }
  } catch (const AsmError& e) {
    if (error) *error = (lineNo ? "line " + std::to_string(lineNo) + ": " : std::string()) + e.message;
    return false;
  } catch (const std::exception& e) {
    if (error) *error = "line " + std::to_string(lineNo) + ": " + e.what();
    return false;
  }
  a.out.push_back(kEndToken);
  if (tokens) *tokens = std::move(a.out);
  return true;
}

}  // namespace shaderc
