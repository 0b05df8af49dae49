// The mission pack is authored as UTF-8 and shipped as Windows-1256 text with CR LF line ends.
#pragma once

#include <string>

namespace mkdata {

// Converts the UTF-8 text (an optional byte-order mark is dropped; LF or CR LF line ends) to
// Windows-1256 with CR LF line ends. Throws std::runtime_error naming the source, the line and the
// character when the text is not UTF-8 or holds a character that Windows-1256 lacks.
std::string ConvertPackText(const std::string& utf8, const std::string& sourceName);

// Checks the lessons' aims as the loader reads them: every "#aim" line outside the text blocks is
// an aim (lessons/aims_format.h) and every prompt ("#aimlow", "#aimhigh", "#aimpraise") follows an
// aim of its lesson. Throws std::runtime_error naming the source, the line and what is wrong, so
// that the shipped pack never carries an aim the program would leave out.
void CheckPackAims(const std::string& utf8, const std::string& sourceName);

}  // namespace mkdata
