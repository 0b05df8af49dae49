#include "lessons/aims_format.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace aims {
namespace {

constexpr const char* KindWords[] = {"height", "altitude", "speed", "bank", "heading",
                                     "climb",  "glide",    "flaps", "stop"};
static_assert(sizeof KindWords / sizeof KindWords[0] == static_cast<std::size_t>(Kind::Count));

bool Separator(char c) { return c == ' ' || c == '\t' || c == ','; }

std::vector<std::string_view> Words(std::string_view s) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && Separator(s[i])) ++i;
    const std::size_t start = i;
    while (i < s.size() && !Separator(s[i])) ++i;
    if (i > start) words.push_back(s.substr(start, i - start));
  }
  return words;
}

std::string Lower(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

// A whole word as a finite number, without the locale.
bool Number(std::string_view word, double* out) {
  if (!word.empty() && word.front() == '+') word.remove_prefix(1);
  double v = 0.0;
  const auto r = std::from_chars(word.data(), word.data() + word.size(), v);
  if (r.ec != std::errc() || r.ptr != word.data() + word.size() || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

bool Count(std::string_view word, std::int32_t* out) {
  std::int32_t v = 0;
  const auto r = std::from_chars(word.data(), word.data() + word.size(), v);
  if (r.ec != std::errc() || r.ptr != word.data() + word.size() || v < 0) return false;
  *out = v;
  return true;
}

bool Leg(std::string_view word, Aim* aim) {
  if (Lower(word) == "all") {
    aim->from = 0;
    aim->to = -1;
    return true;
  }
  const std::size_t dash = word.find('-');
  if (dash == std::string_view::npos) return false;
  std::int32_t from = 0, to = 0;
  if (!Count(word.substr(0, dash), &from) || !Count(word.substr(dash + 1), &to) || to <= from) return false;
  aim->from = from;
  aim->to = to;
  return true;
}

}  // namespace

const char* KindWord(Kind kind) {
  const auto i = static_cast<std::size_t>(kind);
  return i < static_cast<std::size_t>(Kind::Count) ? KindWords[i] : "";
}

bool ParseAim(std::string_view argument, Aim* aim, std::string* why) {
  const std::vector<std::string_view> words = Words(argument);
  if (words.empty()) {
    *why = "an #aim without its kind";
    return false;
  }
  Aim a;
  const std::string word = Lower(words[0]);
  std::size_t k = 0;
  while (k < static_cast<std::size_t>(Kind::Count) && word != KindWords[k]) ++k;
  if (k == static_cast<std::size_t>(Kind::Count)) {
    *why = "an #aim of an unknown kind \"" + std::string(words[0]) + "\"";
    return false;
  }
  a.kind = static_cast<Kind>(k);
  if (words.size() < 2 || !Leg(words[1], &a)) {
    *why =
        std::string("the #aim ") + KindWords[k] + " needs its leg: \"all\" or two checkpoint numbers \"a-b\"";
    return false;
  }
  std::size_t first = 2;
  if (words.size() > 2 && Lower(words[2]) == "final") {
    a.onFinal = true;
    first = 3;
  }
  std::vector<double> n;
  for (std::size_t i = first; i < words.size(); ++i) {
    double v = 0.0;
    if (!Number(words[i], &v)) {
      *why = std::string("the #aim ") + KindWords[k] + " has \"" + std::string(words[i]) + "\" for a number";
      return false;
    }
    n.push_back(v);
  }
  auto needs = [&](std::size_t least, std::size_t most, const char* what) {
    if (n.size() >= least && n.size() <= most) return true;
    *why = std::string("the #aim ") + KindWords[k] + " takes " + what;
    return false;
  };
  switch (a.kind) {
    case Kind::Height:
    case Kind::Altitude:
    case Kind::Speed:
    case Kind::Climb:
      if (!needs(2, 2, "its least and greatest values")) return false;
      a.low = n[0];
      a.high = n[1];
      if (a.low > a.high) {
        *why = std::string("the #aim ") + KindWords[k] + " has its least value above its greatest";
        return false;
      }
      break;
    case Kind::Bank:
      if (!needs(1, 1, "the greatest bank in degrees")) return false;
      if (n[0] < 0.0 || n[0] > 90.0) {
        *why = "the #aim bank takes a limit of 0 to 90 degrees";
        return false;
      }
      a.low = -n[0];
      a.high = n[0];
      break;
    case Kind::Heading:
      if (!needs(2, 2, "the heading and its tolerance in degrees")) return false;
      if (n[0] < 0.0 || n[0] >= 360.0 || n[1] <= 0.0 || n[1] > 180.0) {
        *why = "the #aim heading takes a heading of 0 to 360 and a tolerance of up to 180 degrees";
        return false;
      }
      a.reference = n[0];
      a.low = -n[1];
      a.high = n[1];
      break;
    case Kind::Glide:
      if (!needs(1, 2, "its tolerance in degrees and the touchdown point's metres past the threshold"))
        return false;
      if (n[0] <= 0.0 || n[0] > 3.0 || (n.size() == 2 && (n[1] < 0.0 || n[1] > 900.0))) {
        *why = "the #aim glide takes a tolerance of up to 3 degrees and a touchdown point of 0 to 900 m";
        return false;
      }
      a.low = -n[0];
      a.high = n[0];
      a.reference = n.size() == 2 ? n[1] : DefaultTouchdownMetres;
      break;
    case Kind::Flaps:
      if (!needs(0, 1, "at most the least flap in degrees")) return false;
      a.low = n.empty() ? DefaultFlapDegrees : n[0];
      if (a.low <= 0.0 || a.low > 38.0) {
        *why = "the #aim flaps takes a least flap of up to 38 degrees";
        return false;
      }
      a.high = 90.0;
      break;
    case Kind::Stopped:
      if (!needs(0, 0, "no numbers")) return false;
      break;
    case Kind::Count:
      break;
  }
  *aim = a;
  return true;
}

}  // namespace aims
