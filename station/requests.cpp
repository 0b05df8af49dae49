#include "station/requests.h"

#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>

namespace station {
namespace {

using nlohmann::json;

}  // namespace

// Valid UTF-8 without control characters (but newlines and tabs when lineBreaks) or the
// bidirectional overrides that would reorder a page; count receives the number of characters.
bool PlainUtf8(std::string_view text, bool lineBreaks, std::size_t* count);

namespace {

// The body as a JSON object, or why not.
std::optional<json> Object(std::string_view body, std::size_t limit, std::string* why) {
  if (body.size() > limit) {
    *why = "the body is too large";
    return std::nullopt;
  }
  json j = json::parse(body, nullptr, false);
  if (j.is_discarded()) {
    *why = "the body is not JSON";
    return std::nullopt;
  }
  if (!j.is_object()) {
    *why = "the body is not a JSON object";
    return std::nullopt;
  }
  return j;
}

bool Number(const json& j, const char* name, double lo, double hi, double* out, std::string* why) {
  const auto it = j.find(name);
  if (it == j.end() || !it->is_number()) {
    *why = std::string("\"") + name + "\" must be a number";
    return false;
  }
  const double v = it->get<double>();
  if (!std::isfinite(v) || v < lo || v > hi) {
    *why = std::string("\"") + name + "\" is out of range";
    return false;
  }
  *out = v;
  return true;
}

bool Integer(const json& j, const char* name, std::int64_t lo, std::int64_t hi, std::int64_t* out,
             std::string* why) {
  const auto it = j.find(name);
  if (it == j.end() || !it->is_number_integer()) {
    *why = std::string("\"") + name + "\" must be a whole number";
    return false;
  }
  if (it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(hi)) {
    *why = std::string("\"") + name + "\" is out of range";
    return false;
  }
  const std::int64_t v = it->get<std::int64_t>();
  if (v < lo || v > hi) {
    *why = std::string("\"") + name + "\" is out of range";
    return false;
  }
  *out = v;
  return true;
}

bool Int32(const json& j, const char* name, std::int64_t lo, std::int64_t hi, std::int32_t* out,
           std::string* why) {
  std::int64_t v = 0;
  if (!Integer(j, name, lo, hi, &v, why)) return false;
  *out = static_cast<std::int32_t>(v);
  return true;
}

bool String(const json& j, const char* name, std::size_t maxChars, bool mayBeEmpty, std::string* out,
            std::string* why) {
  const auto it = j.find(name);
  if (it == j.end() || !it->is_string()) {
    *why = std::string("\"") + name + "\" must be a text";
    return false;
  }
  const auto& s = it->get_ref<const std::string&>();
  if (s.empty() && mayBeEmpty) {
    out->clear();
    return true;
  }
  auto clean = CleanText(s, maxChars);
  if (!clean) {
    *why = std::string("\"") + name + "\" is empty, too long or not plain UTF-8 text";
    return false;
  }
  *out = std::move(*clean);
  return true;
}

// Multi-line text (the figures): valid UTF-8, no control characters but newlines and tabs.
bool LongText(const json& j, const char* name, std::size_t maxBytes, std::string* out, std::string* why) {
  const auto it = j.find(name);
  if (it == j.end()) {
    out->clear();
    return true;
  }
  if (!it->is_string() || it->get_ref<const std::string&>().size() > maxBytes) {
    *why = std::string("\"") + name + "\" must be a text of at most " + std::to_string(maxBytes) + " bytes";
    return false;
  }
  const auto& s = it->get_ref<const std::string&>();
  if (!PlainUtf8(s, true, nullptr)) {
    *why = std::string("\"") + name + "\" is not plain UTF-8 text";
    return false;
  }
  *out = s;
  return true;
}

std::uint32_t Le32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

bool PlainUtf8(std::string_view text, bool lineBreaks, std::size_t* count) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t n = 0;
    std::uint32_t cp = 0;
    if (c < 0x80) {
      n = 1;
      cp = c;
    } else if ((c & 0xE0) == 0xC0) {
      n = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      n = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      n = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + n > text.size()) return false;
    for (std::size_t k = 1; k < n; ++k) {
      const auto d = static_cast<unsigned char>(text[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = cp << 6 | (d & 0x3F);
    }
    static constexpr std::uint32_t Least[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < Least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    // Control characters (C0, DEL, C1) and the bidirectional overrides that would reorder a page.
    if ((cp < 0x20 && !(lineBreaks && (cp == '\n' || cp == '\t'))) || (cp >= 0x7F && cp < 0xA0) ||
        (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069))
      return false;
    ++chars;
    i += n;
  }
  if (count) *count = chars;
  return true;
}

std::optional<std::string> CleanText(std::string_view text, std::size_t maxChars) {
  std::size_t chars = 0;
  if (!PlainUtf8(text, false, &chars)) return std::nullopt;
  std::size_t b = 0, e = text.size();
  while (b < e && text[b] == ' ') ++b;
  while (e > b && text[e - 1] == ' ') --e;
  if (b == e || chars > maxChars) return std::nullopt;
  return std::string(text.substr(b, e - b));
}

Parsed<std::string> ParseLogin(std::string_view body) {
  Parsed<std::string> p;
  const auto j = Object(body, MaxJsonBody, &p.why);
  if (!j) return p;
  const auto it = j->find("password");
  if (it == j->end() || !it->is_string() || it->get_ref<const std::string&>().empty() ||
      it->get_ref<const std::string&>().size() > 1024) {
    p.why = "\"password\" must be a text";
    return p;
  }
  p.value = it->get<std::string>();
  return p;
}

Parsed<Join> ParseJoin(std::string_view body) {
  Parsed<Join> p;
  const auto j = Object(body, MaxJsonBody, &p.why);
  if (!j) return p;
  Join join;
  const auto code = j->find("class_code");
  if (code == j->end() || !code->is_string() || code->get_ref<const std::string&>().empty() ||
      code->get_ref<const std::string&>().size() > 256) {
    p.why = "\"class_code\" must be a text";
    return p;
  }
  join.classCode = code->get<std::string>();
  if (!String(*j, "name", MaxNameChars, false, &join.name, &p.why)) return p;
  p.value = std::move(join);
  return p;
}

Parsed<LiveState> ParseState(std::string_view body) {
  Parsed<LiveState> p;
  const auto j = Object(body, MaxJsonBody, &p.why);
  if (!j) return p;
  LiveState s;
  constexpr double Far = 1e7;
  if (!Integer(*j, "seq", 1, INT64_MAX / 2, &s.seq, &p.why) || !Number(*j, "x", -Far, Far, &s.x, &p.why) ||
      !Number(*j, "y", -Far, Far, &s.y, &p.why) || !Number(*j, "z", -Far, Far, &s.z, &p.why) ||
      !Number(*j, "heading", 0, 360, &s.heading, &p.why) ||
      !Number(*j, "height", -1e6, 1e6, &s.height, &p.why) || !Number(*j, "speed", 0, 1e5, &s.speed, &p.why) ||
      !Int32(*j, "mode", 0, 16, &s.mode, &p.why) || !Int32(*j, "lesson", 0, 1000, &s.lesson, &p.why) ||
      !Int32(*j, "checkpoint", 0, 4096, &s.checkpoint, &p.why) ||
      !Int32(*j, "checkpoints", 0, 4096, &s.checkpoints, &p.why) ||
      !String(*j, "lesson_title", 120, true, &s.lessonTitle, &p.why))
    return p;
  const auto paused = j->find("paused");
  if (paused != j->end()) {
    if (!paused->is_boolean()) {
      p.why = "\"paused\" must be true or false";
      return p;
    }
    s.paused = paused->get<bool>();
  }
  p.value = std::move(s);
  return p;
}

Parsed<std::string> ParseMessage(std::string_view body) {
  Parsed<std::string> p;
  const auto j = Object(body, MaxJsonBody, &p.why);
  if (!j) return p;
  std::string text;
  if (!String(*j, "text", MaxMessageChars, false, &text, &p.why)) return p;
  p.value = std::move(text);
  return p;
}

Parsed<bool> ParsePause(std::string_view body) {
  Parsed<bool> p;
  const auto j = Object(body, MaxJsonBody, &p.why);
  if (!j) return p;
  const auto it = j->find("paused");
  if (it == j->end() || !it->is_boolean()) {
    p.why = "\"paused\" must be true or false";
    return p;
  }
  p.value = it->get<bool>();
  return p;
}

Parsed<NewFlight> ParseFlightMeta(std::string_view body) {
  Parsed<NewFlight> p;
  const auto j = Object(body, MaxMetaBytes, &p.why);
  if (!j) return p;
  NewFlight f;
  const auto uid = j->find("uid");
  if (uid == j->end() || !uid->is_string()) {
    p.why = "\"uid\" must be a text";
    return p;
  }
  f.uid = uid->get<std::string>();
  if (f.uid.size() < 16 || f.uid.size() > 64 ||
      f.uid.find_first_not_of("0123456789abcdef-") != std::string::npos) {
    p.why = "\"uid\" must be 16 to 64 lower-case hexadecimal digits";
    return p;
  }
  double seconds = 0;
  if (!Int32(*j, "mode", 0, 16, &f.mode, &p.why) || !Int32(*j, "lesson", 0, 1000, &f.lesson, &p.why) ||
      !String(*j, "lesson_title", 120, true, &f.lessonTitle, &p.why) ||
      !Int32(*j, "score", -1, 100, &f.score, &p.why) || !Number(*j, "seconds", 0, 1e7, &seconds, &p.why) ||
      !String(*j, "outcome", 200, true, &f.outcome, &p.why) ||
      !LongText(*j, "figures", 16 * 1024, &f.figures, &p.why))
    return p;
  f.seconds = seconds;
  const auto track = j->find("track");
  if (track == j->end() || !track->is_array() || track->size() > MaxTrackPoints) {
    p.why = "\"track\" must be a list of at most " + std::to_string(MaxTrackPoints) + " points";
    return p;
  }
  nlohmann::json clean = nlohmann::json::array();
  for (const auto& point : *track) {
    if (!point.is_array() || point.size() != 2 || !point[0].is_number() || !point[1].is_number() ||
        !std::isfinite(point[0].get<double>()) || !std::isfinite(point[1].get<double>()) ||
        std::fabs(point[0].get<double>()) > 1e7 || std::fabs(point[1].get<double>()) > 1e7) {
      p.why = "\"track\" holds a point that is not [x, z]";
      return p;
    }
    clean.push_back(
        {std::round(point[0].get<double>() * 10) / 10, std::round(point[1].get<double>() * 10) / 10});
  }
  f.trackJson = clean.dump();
  p.value = std::move(f);
  return p;
}

std::string RecordingProblem(std::string_view bytes) {
  if (bytes.size() > MaxRecordingBytes) return "the recording is larger than a recording can be";
  if (bytes.size() < 24 || std::memcmp(bytes.data(), "KORVELFR", 8) != 0)
    return "the recording is not a flight recording";
  const auto* u = reinterpret_cast<const unsigned char*>(bytes.data());
  if ((u[8] | u[9] << 8) != 1) return "the recording is of a version this station does not take";
  if (Le32(u + 12) != bytes.size() - 20) return "the recording is cut short or has bytes after its end";
  const auto crc = static_cast<std::uint32_t>(crc32(0L, u, static_cast<uInt>(bytes.size() - 4)));
  if (crc != Le32(u + bytes.size() - 4)) return "the recording's checksum does not match";
  return {};
}

std::string PictureProblem(std::string_view bytes) {
  static constexpr unsigned char Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (bytes.size() > MaxPictureBytes) return "the picture is too large";
  if (bytes.size() < 33 || std::memcmp(bytes.data(), Signature, 8) != 0 || bytes.substr(12, 4) != "IHDR")
    return "the picture is not a PNG image";
  const auto* u = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto be = [&](std::size_t at) {
    return static_cast<std::uint32_t>(u[at]) << 24 | static_cast<std::uint32_t>(u[at + 1]) << 16 |
           static_cast<std::uint32_t>(u[at + 2]) << 8 | u[at + 3];
  };
  const std::uint32_t w = be(16), h = be(20);
  if (w == 0 || h == 0 || w > 4096 || h > 4096) return "the picture's size is not that of a debrief";
  return {};
}

}  // namespace station
