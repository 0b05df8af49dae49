#include "pack_convert.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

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

}  // namespace mkdata
