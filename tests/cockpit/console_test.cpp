// Instrument values, the map's airport marker and the direction arrow's placement.
#include <gtest/gtest.h>

#include <cmath>

#include "aircraft/cAP.h"
#include "base/frame_state.h"
#include "cockpit/modConsole.h"
#include "device/bridge.h"
#include "lessons/modLessons.h"
#include "world/modTex.h"

namespace {

class Console : public ::testing::Test {
 protected:
  void SetUp() override {
    ql::SetLibraryPath(QUILLON_LIBRARY);
    AirportPos1 = {380.0f, 2.54902f, 1000.0f};
    AirportPos2 = {-1920.0f, 5.098f, 1040.0f};
    HalfWidth = 640;
    HalfHeight = 360;
  }
};

TEST_F(Console, GaugesScaleAndTheSpeedBarStopsAt187) {
  struct Case {
    float speed, thrust, gaugeA, gaugeB;
  };
  const Case cases[] = {
      {0.0f, 0.0f, 0.0f, 0.0f},    {0.04f, 0.0001f, 100.0f, 73.7f}, {0.0748f, 0.000252f, 187.0f, 185.724f},
      {0.08f, 0.0f, 187.0f, 0.0f}, {-0.01f, 0.0f, -25.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SetInstrumentValues(c.speed, c.thrust, 0.0f, 0.0f);
    EXPECT_NEAR(GaugeA, c.gaugeA, 1e-3) << c.speed;
    EXPECT_NEAR(GaugeB, c.gaugeB, 1e-3) << c.thrust;
  }
}

TEST_F(Console, DialsTurnBySineAndCosineOfTheAxes) {
  SetInstrumentValues(0, 0, 0.0f, 0.0f);
  EXPECT_EQ(PitchDial[0], 0.0f);
  EXPECT_EQ(PitchDial[1], 1.0f);
  EXPECT_EQ(BankDial[0], 0.0f);
  EXPECT_EQ(BankDial[1], 1.0f);
  SetInstrumentValues(0, 0, 0.5f, -0.6f);
  EXPECT_FLOAT_EQ(PitchDial[0], -0.5f);
  EXPECT_FLOAT_EQ(PitchDial[1], std::sqrt(0.75f));
  EXPECT_FLOAT_EQ(BankDial[0], 0.6f);
  EXPECT_FLOAT_EQ(BankDial[1], 0.8f);
}

TEST_F(Console, AirportMarkerIsClippedToTheMapSquare) {
  SpriteRect r{};
  // 600 units east of the aircraft: left 266, right cut to 260, nothing left.
  EXPECT_FALSE(AirportMarker({380.0f - 600.0f, 10.0f, 1000.0f}, &r));
  // 500 units east: from x = 241 to 260.
  ASSERT_TRUE(AirportMarker({380.0f - 500.0f, 10.0f, 1000.0f}, &r));
  EXPECT_FLOAT_EQ(r.x, (241.0f + 260.0f) / 2);
  EXPECT_FLOAT_EQ(r.w, 19.0f);
  EXPECT_FLOAT_EQ(r.y, 132.0f);
  EXPECT_FLOAT_EQ(r.h, 4.0f);
  // Right over the first airport: 32 x 4 pixels at the centre of the map.
  ASSERT_TRUE(AirportMarker({380.0f, 10.0f, 1000.0f}, &r));
  EXPECT_FLOAT_EQ(r.x, 132.0f);
  EXPECT_FLOAT_EQ(r.w, 32.0f);
  EXPECT_FLOAT_EQ(r.h, 4.0f);
}

TEST_F(Console, AtMinus900TheMapMarksTheSecondAirport) {
  SpriteRect r{};
  // Over the second airport: a mark 4 pixels wide and 32 high (it runs along z).
  ASSERT_TRUE(AirportMarker({-1920.0f, 10.0f, 1040.0f}, &r));
  EXPECT_FLOAT_EQ(r.w, 4.0f);
  EXPECT_FLOAT_EQ(r.h, 32.0f);
  // The choice flips at x = -900: moved next to it, the second airport shows its own shape there
  // and the first takes over just east of it.
  AirportPos2 = {-950.0f, 5.098f, 1040.0f};
  AirportPos1 = {-850.0f, 2.54902f, 1040.0f};
  ASSERT_TRUE(AirportMarker({-900.0f, 10.0f, 1040.0f}, &r));
  EXPECT_FLOAT_EQ(r.x, 132.0f - 50.0f * 0.25f);
  EXPECT_FLOAT_EQ(r.h, 32.0f);
  ASSERT_TRUE(AirportMarker({-899.99f, 10.0f, 1040.0f}, &r));
  EXPECT_NEAR(r.x, 132.0f + 50.0f * 0.25f, 0.01f);
  EXPECT_FLOAT_EQ(r.h, 4.0f);
}

TEST_F(Console, ArrowOnlyFromOneHundredUnitsOn) {
  CameraPosition = {0, 10, 0};
  D3DXMATRIX
  orientation{};  // right (0,0,1), camera up (0,1,0), forward (-1,0,0): rows as GetOrientation gives
  orientation.m[0][2] = -1;
  orientation.m[1][1] = 1;
  orientation.m[2][0] = 1;
  orientation.m[3][3] = 1;
  SetInstrumentValues(0, 0, 0, 0);
  SpriteRect at{};
  float s = 0, c = 0;
  EXPECT_FALSE(ArrowPlacement({-99.0f, 10.0f, 0.0f}, orientation, &at, &s, &c));
  ASSERT_TRUE(ArrowPlacement({-100.0f, 10.0f, 0.0f}, orientation, &at, &s, &c));
  // Straight ahead: at the top of the circle of radius HalfHeight - 125, pointing up.
  EXPECT_NEAR(at.x, HalfWidth, 1e-4);
  EXPECT_NEAR(at.y, HalfHeight - (HalfHeight - 125), 1e-4);
  EXPECT_NEAR(s, 0.0f, 1e-6);
  EXPECT_NEAR(c, 1.0f, 1e-6);
  // To the right wing's side (+z): at the right of the circle.
  ASSERT_TRUE(ArrowPlacement({0.0f, 10.0f, 300.0f}, orientation, &at, &s, &c));
  EXPECT_NEAR(at.x, HalfWidth + (HalfHeight - 125), 1e-3);
  EXPECT_NEAR(at.y, HalfHeight, 1e-3);
}

TEST_F(Console, EachCheckpointKindHasItsMarkerImageAndSize) {
  struct Case {
    std::int32_t kind;
    const Direct3DTexture9* texture;
    float width, height;
  };
  const Case cases[] = {
      {Climb, &texCheck, 4, 4},  {Waypoint, &texCheck, 4, 4},     {Stop, &texCheck2, 6, 8},
      {Touch, &texCheckT, 4, 4}, {TouchClimb, &texCheck, 10, 10}, {7, &texCheck, 4, 4},
  };
  for (const Case& c : cases) {
    const MarkerFace m = CheckpointMarker(c.kind);
    EXPECT_EQ(m.texture, c.texture) << "kind " << c.kind;
    EXPECT_EQ(m.width, c.width) << "kind " << c.kind;
    EXPECT_EQ(m.height, c.height) << "kind " << c.kind;
  }
}

// The arrow as the frame draws it: from the lesson flow's current checkpoint and the aircraft.
class ArrowFromTheLessonFlow : public Console {
 protected:
  void SetUp() override {
    Console::SetUp();
    CreateAP(cAP::Graphics::None).Reset();
    CameraPosition = {0, 10, 0};
    Lesson lesson;
    lesson.checkpointCount = 2;
    lesson.kinds = {Waypoint, Climb};
    lesson.positions = {{-300.0f, 10.0f, 0.0f}, {-300.0f, 10.0f, 0.0f}};
    lesson.text = {"x"};
    lesson.hasText = true;
    Lessons = {lesson};
    LessonCount = 1;
    LessonIndex = 0;
    CheckpointIndex = 0;
    SetInstrumentValues(0, 0, 0, 0);
  }
  void TearDown() override { ReleaseAP(); }
};

TEST_F(ArrowFromTheLessonFlow, OnlyInFlightAndOnlyForAMarkedCheckpoint) {
  SpriteRect at{};
  float s = 0, c = 0;
  struct Case {
    std::int32_t mode, checkpoint;
    bool drawn;
  };
  const Case cases[] = {
      {Flight, 0, true},    {FreeFlight, 0, false}, {Welcome, 0, false},
      {Briefing, 0, false}, {Flight, 1, false},  // a climb has no position to point at
  };
  for (const Case& k : cases) {
    LessonMode = k.mode;
    CheckpointIndex = k.checkpoint;
    EXPECT_EQ(DirectionArrow(&at, &s, &c), k.drawn) << "mode " << k.mode << ", checkpoint " << k.checkpoint;
  }
  // The aircraft starts facing west (-x) and the checkpoint lies due west: straight ahead, up.
  LessonMode = Flight;
  CheckpointIndex = 0;
  ASSERT_TRUE(DirectionArrow(&at, &s, &c));
  EXPECT_NEAR(at.x, HalfWidth, 1e-3);
  EXPECT_NEAR(at.y, 125.0f, 1e-3);
  EXPECT_NEAR(c, 1.0f, 1e-5);
  // Within 100 units of the camera it goes.
  CameraPosition = {-201.0f, 10.0f, 0.0f};
  EXPECT_FALSE(DirectionArrow(&at, &s, &c));
}

TEST_F(ArrowFromTheLessonFlow, TurnsWithTheBank) {
  LessonMode = Flight;
  SpriteRect level{}, banked{};
  float s = 0, c = 0;
  ASSERT_TRUE(DirectionArrow(&level, &s, &c));
  // Right wing down (its y negative) turns the picture: a target straight ahead moves off the top
  // of the circle, by the bank angle, and the arrow turns with it.
  SetInstrumentValues(0, 0, 0, -0.5f);
  ASSERT_TRUE(DirectionArrow(&banked, &s, &c));
  const float r = HalfHeight - 125.0f;
  EXPECT_NEAR(banked.x, HalfWidth + r * -0.5f, 1e-3);
  EXPECT_NEAR(banked.y, HalfHeight - r * std::sqrt(0.75f), 1e-3);
  EXPECT_NEAR(s, 0.5f, 1e-5);
  EXPECT_NEAR(c, std::sqrt(0.75f), 1e-5);
}

}  // namespace
