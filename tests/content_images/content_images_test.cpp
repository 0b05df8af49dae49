// The land and the images that mkdata writes: the same bytes on every run, the airfields on ground
// of exactly their runway heights, edges that repeat without a seam, the sizes their loaders need.
#include <gtest/gtest.h>
#include <stb_image.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "land.h"
#include "mkdata.h"

namespace fs = std::filesystem;

namespace {

struct Decoded {
  int width = 0, height = 0, channels = 0;
  std::vector<uint8_t> rgba;  // always four channels
  uint8_t At(int x, int y, int c) const { return rgba[(static_cast<size_t>(y) * width + x) * 4 + c]; }
};

Decoded Decode(const fs::path& path) {
  Decoded d;
  uint8_t* p = stbi_load(path.c_str(), &d.width, &d.height, &d.channels, 4);
  if (!p) {
    ADD_FAILURE() << "cannot decode " << path;
    return d;
  }
  d.rgba.assign(p, p + static_cast<size_t>(d.width) * d.height * 4);
  stbi_image_free(p);
  return d;
}

std::vector<char> ReadAll(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

bool PowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

// Every file the image writer must produce, relative to the program folder.
const char* const kFiles[] = {
    "data/land.lemsa",        "data/ground.lemsa", "data/grass.lemsa",   "data/detail.lemsa",
    "data/snow.lemsa",        "data/fog.lemsa",    "data/airport.lemsa", "data/tarm.lemsa",
    "data/check.lemsa",       "data/checkT.lemsa", "data/check2.lemsa",  "data/sun.lemsa",
    "data/Airplane/ap.lemsa", "data/ap.lemsa",     "data/map.lemsa",     "data/arrow.lemsa",
    "data/console.lemsa",     "data/hc.lemsa",     "data/pointer.lemsa"};

// Writes the images twice into two fresh folders once for the whole suite.
class ContentImages : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = fs::temp_directory_path() / ("korvel_content_images_" + std::to_string(getpid()));
    fs::remove_all(root_);
    for (const char* run : {"a", "b"}) {
      fs::create_directories(root_ / run / "data" / "Airplane");
      mkdata::WriteLandAndImages(root_ / run);
    }
    land_ = new Decoded(Decode(root_ / "a" / "data" / "land.lemsa"));
  }
  static void TearDownTestSuite() {
    delete land_;
    land_ = nullptr;
    fs::remove_all(root_);
  }
  static fs::path File(const std::string& name) { return root_ / "a" / name; }
  static int Alpha(int x, int z) { return land_->At(x & 2047, z & 2047, 3); }

  static fs::path root_;
  static Decoded* land_;
};
fs::path ContentImages::root_;
Decoded* ContentImages::land_ = nullptr;

// ---------------------------------------------------------------- determinism

TEST_F(ContentImages, TwoRunsWriteIdenticalBytes) {
  for (const char* name : kFiles) {
    const auto a = ReadAll(root_ / "a" / name), b = ReadAll(root_ / "b" / name);
    ASSERT_FALSE(a.empty()) << name << " was not written";
    EXPECT_EQ(a, b) << name << " differs between two runs";
  }
}

// ---------------------------------------------------------------- sizes and formats

struct SizeCase {
  const char* file;
  int width, height;  // 0: any power of two
  bool needsAlpha;
};

TEST_F(ContentImages, EveryImageHasTheSizeItsLoaderNeeds) {
  const SizeCase cases[] = {
      {"data/land.lemsa", 2048, 2048, true},   {"data/map.lemsa", 512, 512, false},
      {"data/console.lemsa", 512, 128, false}, {"data/hc.lemsa", 64, 64, true},
      {"data/ground.lemsa", 0, 0, false},      {"data/grass.lemsa", 0, 0, false},
      {"data/detail.lemsa", 0, 0, false},      {"data/snow.lemsa", 0, 0, false},
      {"data/fog.lemsa", 0, 0, true},          {"data/airport.lemsa", 0, 0, false},
      {"data/tarm.lemsa", 0, 0, false},        {"data/check.lemsa", 0, 0, true},
      {"data/checkT.lemsa", 0, 0, true},       {"data/check2.lemsa", 0, 0, true},
      {"data/sun.lemsa", 0, 0, false},         {"data/Airplane/ap.lemsa", 0, 0, true},
      {"data/ap.lemsa", 0, 0, true},           {"data/arrow.lemsa", 0, 0, true},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.file);
    const Decoded d = Decode(File(c.file));
    if (c.width) {
      EXPECT_EQ(d.width, c.width);
      EXPECT_EQ(d.height, c.height);
    } else {
      EXPECT_TRUE(PowerOfTwo(d.width)) << d.width;
      EXPECT_TRUE(PowerOfTwo(d.height)) << d.height;
    }
    // Without an alpha channel the loader reports opaque texels: the land would lie at height 50.
    if (c.needsAlpha) {
      EXPECT_EQ(d.channels, 4);
    }
  }
}

TEST_F(ContentImages, PointerIsA24BitBmpWithTheMagentaKey) {
  const auto bytes = ReadAll(File("data/pointer.lemsa"));
  ASSERT_GE(bytes.size(), 54u);
  EXPECT_EQ(bytes[0], 'B');
  EXPECT_EQ(bytes[1], 'M');
  EXPECT_EQ(static_cast<uint8_t>(bytes[28]), 24);  // bits per pixel
  const Decoded d = Decode(File("data/pointer.lemsa"));
  ASSERT_EQ(d.width, 32);
  ASSERT_EQ(d.height, 32);
  auto magenta = [&](int x, int y) {
    return d.At(x, y, 0) == 255 && d.At(x, y, 1) == 0 && d.At(x, y, 2) == 255;
  };
  // The hot spot is the top-left pixel: it must be part of the arrow; the far corner is see-through.
  EXPECT_FALSE(magenta(0, 0));
  EXPECT_TRUE(magenta(31, 31));
  EXPECT_TRUE(magenta(31, 0));
}

// ---------------------------------------------------------------- airfields

struct FieldCase {
  const char* name;
  mkdata::Airfield field;
};

TEST_F(ContentImages, GroundUnderAndAroundEachRunwayHasExactlyItsHeight) {
  // The runway strips are drawn at x 316..444, z 998..1001 (height 13 * 50 / 255) and at world
  // x -1922..-1919 (columns 126..129), z 976..1104 (height 26 * 50 / 255); every grid point under
  // them and a margin of eight round them must carry exactly that alpha.
  const FieldCase cases[] = {{"home", {316, 444, 998, 1001, 13, 0, 0, 0}},
                             {"second", {-1922 & 2047, -1919 & 2047, 976, 1104, 26, 0, 0, 0}}};
  constexpr int kMargin = 8;
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.name);
    int wrong = 0;
    for (int z = c.field.z0 - kMargin; z <= c.field.z1 + kMargin; ++z)
      for (int x = c.field.x0 - kMargin; x <= c.field.x1 + kMargin; ++x)
        if (Alpha(x, z) != c.field.alpha && ++wrong < 5)
          ADD_FAILURE() << "alpha " << Alpha(x, z) << " at (" << x << ", " << z << ")";
    EXPECT_EQ(wrong, 0);
  }
  // The generator's own record of the fields agrees with those strips.
  EXPECT_EQ(mkdata::kHomeAirfield.alpha, 13);
  EXPECT_EQ(mkdata::kSecondAirfield.alpha, 26);
  EXPECT_EQ(mkdata::kSecondAirfield.x0, 126);
  EXPECT_EQ(mkdata::kSecondAirfield.x1, 129);
}

TEST_F(ContentImages, AircraftStartsOnTheHomeFlat) {
  // The start position is (380 + 62, 1000 - 0.5): the four corners of its cell, and the cells the
  // wheels (0.2 to each side, 0.6 ahead) reach.
  for (int z = 998; z <= 1001; ++z)
    for (int x = 441; x <= 444; ++x) EXPECT_EQ(Alpha(x, z), 13) << x << ", " << z;
}

TEST_F(ContentImages, ApronsBlendBackWithoutCliffs) {
  // Round each flat, out to 90 texels, the ground rises or falls gently: no step between
  // neighbouring grid points is steeper than a slope of one unit per unit (5 alpha steps).
  const mkdata::Airfield fields[] = {mkdata::kHomeAirfield, mkdata::kSecondAirfield};
  for (const auto& f : fields) {
    int steepest = 0;
    for (int z = f.z0 - 90; z <= f.z1 + 90; ++z)
      for (int x = f.x0 - 90; x <= f.x1 + 90; ++x) {
        // Water edges are the only sharp steps allowed (the lake shores slope into height 0).
        if (Alpha(x, z) == 0 || Alpha(x + 1, z) == 0 || Alpha(x, z + 1) == 0) continue;
        steepest = std::max(
            {steepest, std::abs(Alpha(x, z) - Alpha(x + 1, z)), std::abs(Alpha(x, z) - Alpha(x, z + 1))});
      }
    EXPECT_LE(steepest, 5) << "airfield at column " << f.x0;
  }
}

// ---------------------------------------------------------------- seamless edges

// Mean and largest absolute difference between column (or row) a and b over the image, and the
// same over every interior neighbour pair, for one channel.
struct SeamStats {
  double seamMean = 0, seamMax = 0, innerMean = 0, innerMax = 0;
};

SeamStats Seams(const Decoded& d, int channel, bool acrossColumns) {
  SeamStats s;
  const int n = acrossColumns ? d.width : d.height, m = acrossColumns ? d.height : d.width;
  auto px = [&](int along, int i) {
    return acrossColumns ? d.At(along, i, channel) : d.At(i, along, channel);
  };
  double inner = 0;
  long innerCount = 0;
  for (int i = 0; i < m; ++i) {
    const int jump = std::abs(px(n - 1, i) - px(0, i));
    s.seamMean += jump;
    s.seamMax = std::max<double>(s.seamMax, jump);
    for (int a = 0; a + 1 < n; ++a) {
      const int dlt = std::abs(px(a, i) - px(a + 1, i));
      inner += dlt;
      ++innerCount;
      s.innerMax = std::max<double>(s.innerMax, dlt);
    }
  }
  s.seamMean /= m;
  s.innerMean = inner / innerCount;
  return s;
}

void ExpectSeamless(const Decoded& d, int channel, const char* what) {
  for (const bool columns : {true, false}) {
    SCOPED_TRACE(std::string(what) + (columns ? ": last column to first" : ": last row to first"));
    const SeamStats s = Seams(d, channel, columns);
    EXPECT_LE(s.seamMean, 1.5 * s.innerMean + 0.5);
    EXPECT_LE(s.seamMax, s.innerMax);
  }
}

TEST_F(ContentImages, LandRepeatsWithoutASeam) {
  ExpectSeamless(*land_, 3, "heights");
  ExpectSeamless(*land_, 0, "rock");
  ExpectSeamless(*land_, 1, "grass");
}

TEST_F(ContentImages, SurfaceTexturesRepeatWithoutASeam) {
  for (const char* name : {"data/ground.lemsa", "data/grass.lemsa", "data/detail.lemsa", "data/snow.lemsa",
                           "data/airport.lemsa"}) {
    const Decoded d = Decode(File(name));
    for (int c = 0; c < 3; ++c) ExpectSeamless(d, c, name);
  }
}

TEST_F(ContentImages, LandHasMountainsWithSnowAndWater) {
  int water = 0, peaks = 0;
  for (int z = 0; z < 2048; ++z)
    for (int x = 0; x < 2048; ++x) {
      water += Alpha(x, z) == 0;
      peaks += Alpha(x, z) * 50 / 255 >= 42;
    }
  // Lakes and a sea, a few percent of the world, and summits high enough to carry snow.
  EXPECT_GT(water, 2048 * 2048 / 50);
  EXPECT_LT(water, 2048 * 2048 / 4);
  EXPECT_GT(peaks, 2000);
}

// ---------------------------------------------------------------- map

TEST_F(ContentImages, MapShowsTheLandNorthUpWithTheHomeRunwayOnly) {
  const Decoded map = Decode(File("data/map.lemsa"));
  ASSERT_EQ(map.width, 512);
  // The cockpit samples the map at u = x / 2048, v = -z / 2048: world (x, z) is texel
  // (x / 4, (-z / 4) mod 512).
  auto texel = [](float x, float z, int& c, int& r) {
    c = static_cast<int>(std::floor(x / 4)) & 511;
    r = static_cast<int>(std::floor(-z / 4)) & 511;
  };
  auto bright = [&](int c, int r) {
    return map.At(c, r, 0) > 200 && map.At(c, r, 1) > 200 && map.At(c, r, 2) > 200;
  };
  int c, r;
  for (const float x : {330.0f, 380.0f, 430.0f}) {
    texel(x, 999.5f, c, r);
    EXPECT_TRUE(bright(c, r)) << "home runway at x " << x;
  }
  // The second airfield repeats just west of home (x 127.5) without a strip, and the map repeats
  // with it: the field is lawn on the map, green, not a bright strip.
  for (const float z : {990.0f, 1040.0f, 1090.0f}) {
    texel(-1920.5f, z, c, r);
    EXPECT_FALSE(bright(c, r)) << "a runway painted on the second airfield at z " << z;
    EXPECT_GT(map.At(c, r, 1), map.At(c, r, 0)) << "the second airfield is not lawn at z " << z;
    EXPECT_GT(map.At(c, r, 1), map.At(c, r, 2)) << "the second airfield is not lawn at z " << z;
  }
  // A row flipped the wrong way would show the home runway elsewhere.
  texel(380, 999.5f, c, r);
  EXPECT_FALSE(bright(c, 511 - r));
  // Where a whole block of the land is water the map is blue; where it is high ground it is not.
  int checkedWater = 0, checkedHigh = 0;
  for (int mr = 0; mr < 512; mr += 3)
    for (int mc = 0; mc < 512; mc += 3) {
      int minA = 255, maxA = 0;
      for (int dz = 0; dz < 4; ++dz)
        for (int dx = 0; dx < 4; ++dx) {
          const int a = Alpha(mc * 4 + dx, -4 * mr - 4 + dz);
          minA = std::min(minA, a);
          maxA = std::max(maxA, a);
        }
      const bool blue = map.At(mc, mr, 2) > map.At(mc, mr, 0) + 40;
      if (maxA == 0) {
        ++checkedWater;
        EXPECT_TRUE(blue) << "water at map texel " << mc << ", " << mr;
      } else if (minA > 60) {
        ++checkedHigh;
        EXPECT_FALSE(blue) << "high ground at map texel " << mc << ", " << mr;
      }
    }
  EXPECT_GT(checkedWater, 100);
  EXPECT_GT(checkedHigh, 100);
}

// ---------------------------------------------------------------- images drawn over other things

TEST_F(ContentImages, BillboardsAndCardsAreClearAtTheirCorners) {
  // Alpha-blended quads must not show their square.
  for (const char* name :
       {"data/check.lemsa", "data/checkT.lemsa", "data/check2.lemsa", "data/arrow.lemsa", "data/hc.lemsa"}) {
    const Decoded d = Decode(File(name));
    SCOPED_TRACE(name);
    for (const auto& [x, y] :
         {std::pair{0, 0}, {d.width - 1, 0}, {0, d.height - 1}, {d.width - 1, d.height - 1}})
      EXPECT_EQ(d.At(x, y, 3), 0) << x << ", " << y;
    // And something is drawn at all.
    int opaque = 0;
    for (int y = 0; y < d.height; ++y)
      for (int x = 0; x < d.width; ++x) opaque += d.At(x, y, 3) > 200;
    EXPECT_GT(opaque, d.width * d.height / 20);
  }
}

TEST_F(ContentImages, SunIsBlackAtItsBorder) {
  // The sun is added onto the sky: any colour at the border would draw a square.
  const Decoded d = Decode(File("data/sun.lemsa"));
  for (int i = 0; i < d.width; ++i)
    for (const int y : {0, d.height - 1}) {
      EXPECT_EQ(d.At(i, y, 0) + d.At(i, y, 1) + d.At(i, y, 2), 0) << i << ", " << y;
      EXPECT_EQ(d.At(y, i, 0) + d.At(y, i, 1) + d.At(y, i, 2), 0) << y << ", " << i;
    }
  EXPECT_GT(d.At(d.width / 2, d.height / 2, 0), 240);
}

// The console darkens the scene under all of its 512 x 128 pixels, so none of it may be an empty
// dimmed box: the part left of the bars holds the legend of each instrument (thrust, speed and
// bank beside their bar or dial), and the panel is framed at the rectangle's own edges. Inside
// the bar tracks the panel adds nothing, leaving the bars all the light the scene leaves.
TEST_F(ContentImages, ConsoleFillsItsRectangleAndLeavesTheTracksDark) {
  const Decoded d = Decode(File("data/console.lemsa"));
  ASSERT_EQ(d.width, 512);
  ASSERT_EQ(d.height, 128);
  auto brightest = [&](int x0, int y0, int x1, int y1) {
    int most = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        most = std::max({most, int(d.At(x, y, 0)), int(d.At(x, y, 1)), int(d.At(x, y, 2))});
    return most;
  };
  struct Band {
    const char* what;
    int top, bottom;
  };
  for (const Band& b : {Band{"thrust", 6, 27}, Band{"speed", 34, 55}, Band{"bank", 64, 122}})
    EXPECT_GT(brightest(20, b.top, 110, b.bottom), 100) << "no " << b.what << " legend left of the bars";
  // The frame: a line along each edge of the rectangle.
  EXPECT_GT(brightest(0, 40, 4, 90), 40) << "left edge";
  EXPECT_GT(brightest(508, 40, 512, 90), 40) << "right edge";
  EXPECT_GT(brightest(200, 0, 300, 4), 40) << "top edge";
  EXPECT_GT(brightest(200, 124, 300, 128), 40) << "bottom edge";
  // The tracks' insides, rows 16 and 44 from x 131 on, between the scale's marks.
  for (const int y : {12, 16, 20, 40, 44, 48})
    for (int x = 131; x < 500; ++x)
      ASSERT_LE(std::max({d.At(x, y, 0), d.At(x, y, 1), d.At(x, y, 2)}), 2) << "track at " << x << "," << y;
}

TEST_F(ContentImages, FogTableHazeIsCompleteAtTheFarEdge) {
  // Alpha along u is the haze over distance u x 255: none at the eye, all of it where the terrain
  // disc ends, so the disc's rim meets the sky.
  const Decoded d = Decode(File("data/fog.lemsa"));
  for (int y = 0; y < d.height; ++y) {
    EXPECT_EQ(d.At(0, y, 3), 0) << "row " << y;
    EXPECT_EQ(d.At(d.width - 1, y, 3), 255) << "row " << y;
    for (int x = 1; x < d.width; ++x) ASSERT_GE(d.At(x, y, 3), d.At(x - 1, y, 3)) << x << ", " << y;
  }
  // The zenith (u = 1) is a deeper blue than the horizon (u = 0.5).
  const int zenith = d.At(d.width - 1, 0, 2) - d.At(d.width - 1, 0, 0);
  const int horizon = d.At(d.width / 2, 0, 2) - d.At(d.width / 2, 0, 0);
  EXPECT_GT(zenith, horizon + 60);
}

}  // namespace
