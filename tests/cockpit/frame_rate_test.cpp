// The frame-rate meter's figures and text, from the clock times of the presents.
#include "cockpit/frame_rate.h"

#include <gtest/gtest.h>

namespace {

struct MeterCase {
  const char* what;
  double start, step;
  int frames;
  const char* text;  // after the frames; empty when no window is complete
};

TEST(FrameRateMeter, CountsWholeHalfSecondsOfFrames) {
  const MeterCase cases[] = {
      {"60 a second", 10.0, 1.0 / 60, 40, "60 fps 16.7 ms"},
      {"not yet half a second", 10.0, 1.0 / 60, 29, ""},
      {"25 a second", 0.0, 0.04, 20, "25 fps 40.0 ms"},
      {"one frame of two seconds", 5.0, 2.0, 1, "0.5 fps 2000 ms"},
      {"fast: 500 a second", 1.0, 0.002, 300, "500 fps 2.0 ms"},
  };
  for (const MeterCase& c : cases) {
    FrameRateMeter m;
    m.NoteFrame(c.start);  // the first present only starts the count
    for (int i = 1; i <= c.frames; ++i) m.NoteFrame(c.start + i * c.step);
    EXPECT_EQ(m.Text(), c.text) << c.what;
    EXPECT_EQ(m.HasFigures(), c.text[0] != 0) << c.what;
  }
}

TEST(FrameRateMeter, FiguresFollowTheLatestWindowAndAClockThatGoesBackRestarts) {
  FrameRateMeter m;
  // Steps of 1/64 and 1/16 s add up exactly: the windows close at 0.5 s and at 1.0 s.
  for (int i = 0; i <= 32; ++i) m.NoteFrame(i / 64.0);
  EXPECT_DOUBLE_EQ(m.FramesPerSecond(), 64.0);
  for (int i = 1; i <= 8; ++i) m.NoteFrame(0.5 + i / 16.0);
  EXPECT_DOUBLE_EQ(m.FramesPerSecond(), 16.0);
  EXPECT_DOUBLE_EQ(m.FrameMilliseconds(), 62.5);
  // A clock that went back counts afresh from there, keeping the last figures meanwhile.
  m.NoteFrame(0.0);
  m.NoteFrame(0.125);
  EXPECT_DOUBLE_EQ(m.FramesPerSecond(), 16.0);
  for (int i = 2; i <= 4; ++i) m.NoteFrame(i * 0.125);
  EXPECT_DOUBLE_EQ(m.FramesPerSecond(), 8.0);
  m.Restart();
  EXPECT_FALSE(m.HasFigures());
  EXPECT_EQ(m.Text(), "");
}

}  // namespace
