// The nine wave files: the header the program reads, levels, and the loops' seams.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "generated.h"

namespace {

using content_test::GeneratedDir;
using content_test::ReadBytes;
using content_test::U32;

struct SoundCase {
  const char* name;
  bool loop;
  double playbackHz;  // the rate the cues play it at
};
void PrintTo(const SoundCase& c, std::ostream* os) { *os << c.name; }

const SoundCase kSounds[] = {
    {"Turb", true, 25000},   {"Wind", true, 36000},   {"Beep", false, 22050},  {"Kick", false, 22050},
    {"Crush", false, 22050}, {"Air", true, 6800},     {"Check", false, 22050}, {"CheckT1", false, 22050},
    {"Win", false, 22050},   {"Chime", false, 22050},
};

struct Channels {
  std::vector<int> left, right;
};

Channels Samples(const std::vector<uint8_t>& b) {
  Channels c;
  const size_t n = std::min<size_t>(U32(b, 40), b.size() - 44) / 4;
  for (size_t i = 0; i < n; ++i) {
    c.left.push_back(static_cast<int16_t>(b[44 + 4 * i] | b[45 + 4 * i] << 8));
    c.right.push_back(static_cast<int16_t>(b[46 + 4 * i] | b[47 + 4 * i] << 8));
  }
  return c;
}

class Sound : public testing::TestWithParam<SoundCase> {
 protected:
  std::vector<uint8_t> Bytes() const {
    return ReadBytes(GeneratedDir() / "data" / "Sound" / (std::string(GetParam().name) + ".wav"));
  }
};

TEST_P(Sound, HasTheCanonicalHeaderWithTheDataLengthAt40) {
  const std::vector<uint8_t> b = Bytes();
  ASSERT_GT(b.size(), 44u);
  auto text = [&](size_t at) { return std::string(b.begin() + at, b.begin() + at + 4); };
  auto u16 = [&](size_t at) { return b[at] | b[at + 1] << 8; };
  EXPECT_EQ(text(0), "RIFF");
  EXPECT_EQ(U32(b, 4), b.size() - 8);
  EXPECT_EQ(text(8), "WAVE");
  EXPECT_EQ(text(12), "fmt ");
  EXPECT_EQ(U32(b, 16), 16u);
  EXPECT_EQ(u16(20), 1);  // PCM
  EXPECT_EQ(u16(22), 2);  // stereo
  EXPECT_EQ(U32(b, 24), 22050u);
  EXPECT_EQ(U32(b, 28), 22050u * 4);
  EXPECT_EQ(u16(32), 4);
  EXPECT_EQ(u16(34), 16);
  EXPECT_EQ(text(36), "data");
  EXPECT_EQ(U32(b, 40), b.size() - 44);
  EXPECT_EQ(U32(b, 40) % 4, 0u);
}

TEST_P(Sound, IsAudibleWithoutClippingAndOfAFittingLength) {
  const Channels c = Samples(Bytes());
  ASSERT_FALSE(c.left.empty());
  int peak = 0;
  for (const auto* ch : {&c.left, &c.right})
    for (int s : *ch) peak = std::max(peak, std::abs(s));
  EXPECT_LT(peak, 32000) << "too close to full scale";
  EXPECT_GT(peak, 8000) << "too quiet";
  const double seconds = static_cast<double>(c.left.size()) / 22050;
  if (GetParam().loop) {
    EXPECT_GE(seconds, 1.0);
    EXPECT_LE(seconds, 6.0);
  } else {
    EXPECT_GE(seconds, 0.1);
    EXPECT_LE(seconds, 2.0);
    // One-shots begin and end at rest, so starting or cutting them never clicks.
    EXPECT_LT(std::abs(c.left.front()) + std::abs(c.left.back()), 200);
  }
}

INSTANTIATE_TEST_SUITE_P(SoundSet, Sound, testing::ValuesIn(kSounds),
                         [](const testing::TestParamInfo<SoundCase>& info) {
                           return std::string(info.param.name);
                         });

class LoopSound : public Sound {};

// Played in a loop, the first sample follows the last: the jump at the wrap is no larger than
// the waveform's ordinary steps there.
TEST_P(LoopSound, JoinsWithoutASeam) {
  const Channels c = Samples(Bytes());
  for (const auto* ch : {&c.left, &c.right}) {
    const std::vector<int>& x = *ch;
    ASSERT_GT(x.size(), 1000u);
    std::vector<int> steps;
    for (size_t i = 0; i + 1 < x.size(); ++i) steps.push_back(std::abs(x[i + 1] - x[i]));
    std::sort(steps.begin(), steps.end());
    const int typical = steps[steps.size() * 9 / 10];
    const int wrap = std::abs(x.front() - x.back());
    EXPECT_LE(wrap, typical) << GetParam().name << ": jump of " << wrap << " at the wrap";
    // The slope carries on too: the step into the wrap predicts the step out of it.
    const int before = x[x.size() - 1] - x[x.size() - 2], after = x[1] - x[0];
    const int across = x[0] - x[x.size() - 1];
    EXPECT_LE(std::abs(across - (before + after) / 2), 2 * typical);
  }
}

// Zero crossings per second of the left channel at the rate the cues play the sound: a rough
// measure of where its energy lies.
TEST_P(LoopSound, SitsInAFittingRegisterAtItsPlaybackRate) {
  const Channels c = Samples(Bytes());
  int crossings = 0;
  for (size_t i = 0; i + 1 < c.left.size(); ++i) crossings += (c.left[i] < 0) != (c.left[i + 1] < 0);
  const double seconds = static_cast<double>(c.left.size()) / GetParam().playbackHz;
  const double perSecond = crossings / seconds / 2;  // as a frequency
  if (std::string(GetParam().name) == "Air") {
    // Slowed to 0.31x it must still hiss like wind rather than rumble.
    EXPECT_GT(perSecond, 400);
    EXPECT_LT(perSecond, 2500);
  } else {
    EXPECT_GT(perSecond, 80);
    EXPECT_LT(perSecond, 2500);
  }
}

const SoundCase kLoops[] = {kSounds[0], kSounds[1], kSounds[5]};
INSTANTIATE_TEST_SUITE_P(SoundSet, LoopSound, testing::ValuesIn(kLoops),
                         [](const testing::TestParamInfo<SoundCase>& info) {
                           return std::string(info.param.name);
                         });

// The two chimes must be told apart: the touch chime rises, so its later half sits higher.
TEST(SoundSet, TouchChimeRisesAndDiffersFromTheCheckpointChime) {
  auto crossingsPerSample = [](const std::vector<int>& x, size_t from, size_t to) {
    int n = 0;
    for (size_t i = from; i + 1 < to; ++i) n += (x[i] < 0) != (x[i + 1] < 0);
    return static_cast<double>(n) / static_cast<double>(to - from);
  };
  const Channels touch = Samples(ReadBytes(GeneratedDir() / "data" / "Sound" / "CheckT1.wav"));
  const Channels check = Samples(ReadBytes(GeneratedDir() / "data" / "Sound" / "Check.wav"));
  const size_t note = 22050 * 8 / 100;
  EXPECT_GT(crossingsPerSample(touch.left, 3 * note, 4 * note),
            1.2 * crossingsPerSample(touch.left, 0, note));
  EXPECT_NE(touch.left.size(), check.left.size());
}

// The coach's chime is soft beside the checkpoint bell: it swells in instead of striking (little of
// its peak in the first 5 ms) and carries less of its energy above 2 kHz (fewer zero crossings).
TEST(SoundSet, CoachChimeSwellsInAndIsRounderThanTheCheckpointBell) {
  const Channels chime = Samples(ReadBytes(GeneratedDir() / "data" / "Sound" / "Chime.wav"));
  const Channels bell = Samples(ReadBytes(GeneratedDir() / "data" / "Sound" / "Check.wav"));
  auto peak = [](const std::vector<int>& x, size_t from, size_t to) {
    int p = 0;
    for (size_t i = from; i < to && i < x.size(); ++i) p = std::max(p, std::abs(x[i]));
    return p;
  };
  const size_t early = 22050 * 5 / 1000;
  ASSERT_GT(chime.left.size(), early);
  EXPECT_LT(peak(chime.left, 0, early), peak(chime.left, 0, chime.left.size()) / 4);
  EXPECT_GT(peak(bell.left, 0, early), peak(bell.left, 0, bell.left.size()) / 2);
  auto crossings = [](const std::vector<int>& x) {
    int n = 0;
    for (size_t i = 0; i + 1 < x.size() && i < 22050 / 4; ++i) n += (x[i] < 0) != (x[i + 1] < 0);
    return n;
  };
  EXPECT_LT(crossings(chime.left), crossings(bell.left));
}

}  // namespace
