#include "pack_convert.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

#include "lessons/aims_format.h"

namespace mkdata {
namespace {

// The code point starting at s[at], for the error message; 0 when the bytes are not UTF-8.
unsigned CodePointAt(const std::string& s, size_t at) {
  const auto byte = [&](size_t i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0u; };
  const unsigned b0 = byte(at);
  if (b0 < 0x80) return b0;
  const int extra = b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : b0 >= 0xC0 ? 1 : -1;
  if (extra < 0) return 0;
  unsigned cp = b0 & (0x3F >> extra);
  for (int i = 1; i <= extra; ++i) {
    const unsigned b = byte(at + i);
    if ((b & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (b & 0x3F);
  }
  return cp;
}

std::string ConvertLine(iconv_t cd, const std::string& line, const std::string& where) {
  std::string out(line.size() + 1, '\0');  // never longer than its UTF-8 form
  char* in = const_cast<char*>(line.data());
  size_t inLeft = line.size();
  char* dst = out.data();
  size_t outLeft = out.size();
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &in, &inLeft, &dst, &outLeft) == static_cast<size_t>(-1)) {
    const size_t at = line.size() - inLeft;
    const unsigned cp = CodePointAt(line, at);
    char what[64];
    if (errno == EILSEQ && cp != 0)
      std::snprintf(what, sizeof what, "character U+%04X has no Windows-1256 form", cp);
    else
      std::snprintf(what, sizeof what, "the bytes at column %zu are not UTF-8", at + 1);
    throw std::runtime_error(where + ": " + what);
  }
  out.resize(out.size() - outLeft);
  return out;
}

}  // namespace

std::string ConvertPackText(const std::string& utf8, const std::string& sourceName) {
  iconv_t cd = iconv_open("WINDOWS-1256", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1))  // NOLINT(performance-no-int-to-ptr): iconv's failure value
    throw std::runtime_error("iconv cannot convert UTF-8 to WINDOWS-1256");
  const std::unique_ptr<void, int (*)(iconv_t)> closer(cd, iconv_close);
  std::string text = utf8;
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  std::string out;
  size_t start = 0, lineNumber = 1;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    const bool last = end == std::string::npos;
    if (last) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find('\r') != std::string::npos)
      throw std::runtime_error(sourceName + " line " + std::to_string(lineNumber) +
                               ": a lone carriage return");
    out += ConvertLine(cd, line, sourceName + " line " + std::to_string(lineNumber));
    out += "\r\n";
    start = end + 1;
    ++lineNumber;
  }
  return out;
}

void CheckPackAims(const std::string& utf8, const std::string& sourceName) {
  auto fail = [](std::string where, const std::string& what) {
    where += ": ";
    where += what;
    throw std::runtime_error(where);
  };
  auto trim = [](std::string t) {
    while (!t.empty() && (t.back() == ' ' || t.back() == '\r')) t.pop_back();
    std::size_t b = 0;
    while (b < t.size() && t[b] == ' ') ++b;
    return t.substr(b);
  };
  bool inBlock = false, inLesson = false, aimInLesson = false;
  size_t start = 0, lineNumber = 1;
  while (start <= utf8.size()) {
    size_t end = utf8.find('\n', start);
    if (end == std::string::npos) end = utf8.size();
    const std::string line = trim(utf8.substr(start, end - start));
    const std::string where = sourceName + " line " + std::to_string(lineNumber);
    start = end + 1;
    ++lineNumber;
    if (inBlock) {
      inBlock = line != "#";
      continue;
    }
    if (line.empty() || line[0] != '#') continue;
    const size_t space = line.find(' ');
    std::string directive = line.substr(0, space);
    for (char& c : directive)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    const std::string argument = space == std::string::npos ? std::string() : trim(line.substr(space + 1));
    if (directive == "#start" || directive == "#success" || directive == "#text") {
      inBlock = true;
    } else if (directive == "#lesson") {
      inLesson = true;
      aimInLesson = false;
    } else if (directive == "#aim") {
      aims::Aim aim;
      std::string why;
      if (!inLesson) fail(where, "#aim before the first #lesson");
      if (!aims::ParseAim(argument, &aim, &why)) fail(where, why);
      aimInLesson = true;
    } else if (directive == "#aimlow" || directive == "#aimhigh" || directive == "#aimpraise") {
      if (!aimInLesson) fail(where, directive + " without an #aim before it in its lesson");
      if (argument.empty()) fail(where, directive + " without its text");
    }
  }
}

}  // namespace mkdata
