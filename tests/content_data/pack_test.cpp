// The mission pack: its conversion to Windows-1256, and a course that the aircraft can fly over
// the shipped land.
#include <gtest/gtest.h>
#include <iconv.h>
#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>

#include "generated.h"
#include "pack_convert.h"

namespace {

using content_test::GeneratedDir;
using content_test::ReadBytes;

std::string ReadText(const std::filesystem::path& p) {
  const std::vector<uint8_t> b = ReadBytes(p);
  return {b.begin(), b.end()};
}

std::string FromCp1256(const std::string& s) {
  iconv_t cd = iconv_open("UTF-8", "WINDOWS-1256");
  std::string out(s.size() * 4 + 4, '\0');
  char* in = const_cast<char*>(s.data());
  size_t inLeft = s.size(), outLeft = out.size();
  char* dst = out.data();
  const size_t r = iconv(cd, &in, &inLeft, &dst, &outLeft);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1)) return "<not Windows-1256>";
  out.resize(out.size() - outLeft);
  return out;
}

const std::filesystem::path kSource = std::filesystem::path(KORVEL_SOURCE_DIR) / "content" / "lemsa.txt";

TEST(PackConversion, ShippedPackReadsBackAsItsSourceWithCrLfLineEnds) {
  const std::string pack = ReadText(GeneratedDir() / "lemsa.nls");
  ASSERT_FALSE(pack.empty());
  for (size_t i = 0; i < pack.size(); ++i) {
    if (pack[i] == '\n') {
      ASSERT_TRUE(i > 0 && pack[i - 1] == '\r') << "bare line feed at byte " << i;
    }
  }
  for (unsigned char c : pack) ASSERT_TRUE(c >= 0x20 || c == '\r' || c == '\n') << "control byte " << int(c);
  std::string source = ReadText(kSource), back = FromCp1256(pack);
  std::string unix;
  for (size_t i = 0; i < back.size(); ++i)
    if (!(back[i] == '\r' && i + 1 < back.size() && back[i + 1] == '\n')) unix += back[i];
  if (!source.empty() && source.back() != '\n') source += '\n';
  EXPECT_EQ(unix, source);
}

TEST(PackConversion, RefusesTextThatWindows1256CannotHoldNamingTheLine) {
  try {
    mkdata::ConvertPackText("#start\n\xD0\xB6\n", "pack.txt");  // Cyrillic zhe
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("pack.txt line 2"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("U+0436"), std::string::npos) << e.what();
  }
  EXPECT_THROW(mkdata::ConvertPackText("#text\n\xC3(\n", "pack.txt"), std::runtime_error);
}

TEST(PackConversion, LineEndsAndByteOrderMarkDoNotChangeTheResult) {
  const std::string lf = mkdata::ConvertPackText("#lesson \xD8\xA7\n#text\n", "a");
  EXPECT_EQ(lf, "#lesson \xC7\r\n#text\r\n");
  EXPECT_EQ(mkdata::ConvertPackText("\xEF\xBB\xBF#lesson \xD8\xA7\r\n#text\r\n", "a"), lf);
  EXPECT_EQ(mkdata::ConvertPackText("#lesson \xD8\xA7\n#text", "a"), lf);
}

// The aims are checked as the loader reads them, outside the text blocks only.
TEST(PackConversion, RefusesAnAimTheLoaderWouldLeaveOutNamingTheLine) {
  struct Case {
    const char* text;
    const char* error;  // nullptr: accepted
  } cases[] = {
      {"#lesson a\n#aim bank all 30\n#aimlow x\n", nullptr},
      {"#lesson a\n#text\n#aim wind\n#aimlow x\n#\n", nullptr},  // text, not directives
      {"#lesson a\n#aim wind all 3\n", "pack.txt line 2: an #aim of an unknown kind"},
      {"#lesson a\n#AIM bank all\n", "pack.txt line 2: the #aim bank takes"},
      {"#aim bank all 30\n", "pack.txt line 1: #aim before the first #lesson"},
      {"#lesson a\n#aim bank all 30\n#lesson b\n#aimhigh x\n", "pack.txt line 4: #aimhigh without an #aim"},
      {"#lesson a\n#aim bank all 30\n#aimpraise\n", "pack.txt line 3: #aimpraise without its text"},
  };
  for (const Case& c : cases) {
    if (!c.error) {
      EXPECT_NO_THROW(mkdata::CheckPackAims(c.text, "pack.txt")) << c.text;
      continue;
    }
    try {
      mkdata::CheckPackAims(c.text, "pack.txt");
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
    }
  }
}

// ------------------------------------------------------------ the course

struct Checkpoint {
  int kind;
  double x, height, z;
};
struct Lesson {
  std::string title;
  std::vector<std::string> text;
  std::vector<Checkpoint> checkpoints;
};
struct Pack {
  std::vector<std::string> start, success;
  std::string footer1, footer2;
  std::vector<Lesson> lessons;
};

std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// The lines of the shipped pack read the loader's way, back in UTF-8.
Pack ParsePack() {
  const std::string text = FromCp1256(ReadText(GeneratedDir() / "lemsa.nls"));
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\r', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
    if (at < text.size() && text[at] == '\n') ++at;
  }
  Pack pack;
  auto block = [&](size_t& i) {
    std::vector<std::string> out;
    for (++i; i < lines.size() && Trim(lines[i]) != "#"; ++i) out.push_back(Trim(lines[i]));
    return out;
  };
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string line = Trim(lines[i]) + " ";
    if (line[0] != '#') continue;
    const size_t space = line.find(' ');
    std::string directive = line.substr(0, space);
    std::transform(directive.begin(), directive.end(), directive.begin(), ::tolower);
    const std::string arg = Trim(line.substr(space));
    if (directive == "#start")
      pack.start = block(i);
    else if (directive == "#success")
      pack.success = block(i);
    else if (directive == "#postfix1")
      pack.footer1 = arg;
    else if (directive == "#postfix2")
      pack.footer2 = arg;
    else if (directive == "#lesson")
      pack.lessons.push_back({arg, {}, {}});
    else if (directive == "#text" && !pack.lessons.empty())
      pack.lessons.back().text = block(i);
    else if (directive == "#addt" && !pack.lessons.empty()) {
      Checkpoint c{};
      double kind = 0;
      std::sscanf(arg.c_str(), "%lf , %lf , %lf , %lf", &kind, &c.x, &c.height, &c.z);
      c.kind = static_cast<int>(std::nearbyint(kind));
      pack.lessons.back().checkpoints.push_back(c);
    }
  }
  return pack;
}

size_t CodePoints(const std::string& s) {
  return static_cast<size_t>(std::count_if(
      s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

TEST(PackCourse, HasTheWelcomeSevenLessonsAndTheClosingTexts) {
  const Pack pack = ParsePack();
  EXPECT_FALSE(pack.start.empty());
  EXPECT_NE(std::find(pack.start.begin(), pack.start.end(), "tamrix2"), pack.start.end())
      << "Enter: the lessons";
  EXPECT_NE(std::find(pack.start.begin(), pack.start.end(), "tamrix1"), pack.start.end()) << "Esc: quit";
  EXPECT_FALSE(pack.success.empty());
  EXPECT_FALSE(pack.footer1.empty());
  EXPECT_FALSE(pack.footer2.empty());
  ASSERT_GE(pack.lessons.size(), 7u);
  std::map<int, int> kinds;
  for (const Lesson& l : pack.lessons) {
    EXPECT_FALSE(l.title.empty());
    EXPECT_FALSE(l.text.empty()) << l.title;
    EXPECT_FALSE(l.checkpoints.empty()) << l.title;
    for (const Checkpoint& c : l.checkpoints) {
      EXPECT_GE(c.kind, 0);
      EXPECT_LE(c.kind, 3) << "the raised touch point is made by the lesson flow, never written";
      ++kinds[c.kind];
    }
  }
  for (int k = 0; k <= 3; ++k) EXPECT_GT(kinds[k], 0) << "checkpoint kind " << k << " unused";
}

// The panel holds five lines of about forty characters between its title and its footer.
TEST(PackCourse, TextsFitThePanel) {
  const Pack pack = ParsePack();
  std::vector<std::vector<std::string>> blocks{pack.start, pack.success};
  for (const Lesson& l : pack.lessons) blocks.push_back(l.text);
  for (const auto& b : blocks) {
    EXPECT_LE(b.size(), 5u) << (b.empty() ? "" : b[0]);
    for (const std::string& line : b) EXPECT_LE(CodePoints(line), 40u) << line;
  }
  for (const Lesson& l : pack.lessons) EXPECT_LE(CodePoints(l.title), 32u) << l.title;
}

bool OnHomeRunway(const Checkpoint& c) { return c.x >= 316 && c.x <= 444 && std::fabs(c.z - 999.5) <= 1.5; }
// The second strip is drawn only at its own place: its field repeats 2048 units east, at x 126..129
// just west of home, but that copy is bare lawn.
bool OnSecondRunway(const Checkpoint& c) { return c.x >= -1922 && c.x <= -1919 && c.z >= 976 && c.z <= 1104; }

// Touch and stop points lie on a runway; the course ends at the second airport.
TEST(PackCourse, GroundPointsLieOnTheRunwaysAndTheLastLessonEndsAtTheSecondAirport) {
  const Pack pack = ParsePack();
  for (const Lesson& l : pack.lessons)
    for (const Checkpoint& c : l.checkpoints)
      if (c.kind == 2 || c.kind == 3) {
        EXPECT_EQ(c.height, 0) << l.title;
        EXPECT_TRUE(OnHomeRunway(c) || OnSecondRunway(c)) << l.title << " at " << c.x << ", " << c.z;
      }
  ASSERT_FALSE(pack.lessons.empty());
  const Checkpoint& last = pack.lessons.back().checkpoints.back();
  EXPECT_EQ(last.kind, 2);
  EXPECT_TRUE(OnSecondRunway(last));
}

// A landing or a touch is flown straight in along the runway: the point before it lies on the
// runway's extended centre line short of the strip, so the final leg runs along the runway. The
// second runway runs north-south, so its final comes along z.
TEST(PackCourse, RunwayPointsAreApproachedAlongTheRunway) {
  const Pack pack = ParsePack();
  int checked = 0;
  for (const Lesson& l : pack.lessons) {
    for (size_t i = 1; i < l.checkpoints.size(); ++i) {
      const Checkpoint& c = l.checkpoints[i];
      const Checkpoint& before = l.checkpoints[i - 1];
      if (c.kind != 2 && c.kind != 3) continue;
      ASSERT_EQ(before.kind, 1) << l.title << ": checkpoint " << i << " follows no waypoint";
      if (OnHomeRunway(c)) {
        EXPECT_NEAR(before.z, 999.5, 1.5) << l.title << ": final not along the home runway";
        EXPECT_TRUE(before.x > 444 || before.x < 316) << l.title << ": final begins on the strip";
        EXPECT_GT(std::fabs(before.x - c.x), 60) << l.title << ": final too short";
      } else {
        EXPECT_NEAR(before.x, -1920.5, 1.5) << l.title << ": final not along the second runway";
        EXPECT_TRUE(before.z > 1104 || before.z < 976) << l.title << ": final begins on the strip";
        EXPECT_GT(std::fabs(before.z - c.z), 60) << l.title << ": final too short";
      }
      ++checked;
    }
  }
  EXPECT_GE(checked, 3) << "the touch, the landing and the cross-country stop";
}

// Waypoints sit at modest heights and far enough apart, and the course never turns sharply
// from one leg to the next.
TEST(PackCourse, WaypointsFormGentleReachableLegs) {
  const Pack pack = ParsePack();
  for (const Lesson& l : pack.lessons) {
    std::vector<Checkpoint> path;
    for (const Checkpoint& c : l.checkpoints)
      if (c.kind != 0) path.push_back(c);
    for (const Checkpoint& c : path)
      if (c.kind == 1) {
        EXPECT_GE(c.height, 5) << l.title;
        EXPECT_LE(c.height, 35) << l.title;
      }
    for (size_t i = 0; i + 1 < path.size(); ++i) {
      const double dx = path[i + 1].x - path[i].x, dz = path[i + 1].z - path[i].z;
      EXPECT_GE(std::hypot(dx, dz), 20) << l.title << " leg " << i;
      const double climb = (path[i + 1].height - path[i].height) / std::hypot(dx, dz);
      EXPECT_LT(std::fabs(climb), 0.2) << l.title << " leg " << i << " is too steep";
      if (i + 2 < path.size()) {
        const double ex = path[i + 2].x - path[i + 1].x, ez = path[i + 2].z - path[i + 1].z;
        const double turn = std::acos((dx * ex + dz * ez) / (std::hypot(dx, dz) * std::hypot(ex, ez)));
        EXPECT_LT(turn, 50 * 3.14159265 / 180) << l.title << " turn after leg " << i;
      }
    }
  }
}

// Over the shipped land, every leg between two airborne checkpoints keeps clear of the ground.
TEST(PackCourse, LegsClearTheShippedLand) {
  const std::filesystem::path land = std::filesystem::path(KORVEL_PROGRAM_DIR) / "data" / "land.lemsa";
  int w = 0, h = 0, n = 0;
  stbi_uc* pixels = stbi_load(land.string().c_str(), &w, &h, &n, 4);
  ASSERT_NE(pixels, nullptr) << "the land image " << land << " is missing: build program_data";
  ASSERT_EQ(w, 2048);
  ASSERT_EQ(h, 2048);
  auto ground = [&](double x, double z) {
    const int ix = static_cast<int>(std::floor(x)) & 2047, iz = static_cast<int>(std::floor(z)) & 2047;
    double highest = 0;
    for (int dz = 0; dz <= 1; ++dz)
      for (int dx = 0; dx <= 1; ++dx)
        highest = std::max(highest,
                           pixels[(((iz + dz) & 2047) * 2048 + ((ix + dx) & 2047)) * 4 + 3] * 50.0 / 255.0);
    return highest;
  };
  const Pack pack = ParsePack();
  for (const Lesson& l : pack.lessons) {
    std::vector<Checkpoint> path;
    for (const Checkpoint& c : l.checkpoints)
      if (c.kind == 1) path.push_back(c);
    for (size_t i = 0; i + 1 < path.size(); ++i) {
      const double y0 = ground(path[i].x, path[i].z) + path[i].height;
      const double y1 = ground(path[i + 1].x, path[i + 1].z) + path[i + 1].height;
      for (int s = 0; s <= 50; ++s) {
        const double t = s / 50.0;
        const double x = path[i].x + t * (path[i + 1].x - path[i].x),
                     z = path[i].z + t * (path[i + 1].z - path[i].z);
        ASSERT_GT(y0 + t * (y1 - y0) - ground(x, z), 3.0)
            << l.title << " leg " << i << " near " << x << ", " << z;
      }
    }
  }
  stbi_image_free(pixels);
}

}  // namespace
