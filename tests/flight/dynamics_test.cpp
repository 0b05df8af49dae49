// Flight dynamics and ground contact: resting, touchdown, crashes and their countdown, engine,
// take-off, and bit-exact repeatability.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "aircraft/cAP.h"
#include "base/modUtil.h"
#include "flight/flight_support.h"

// Reaches the two halves of Step that the tests drive on their own.
struct cAPInternals {
  static void GroundContact(cAP& ap) { ap.GroundContact(); }
  static void UpdateEngine(cAP& ap) { ap.UpdateEngine(); }
};

namespace {

using namespace flight_test;

class Dynamics : public ::testing::Test {
 protected:
  void SetUp() override {
    SetHomeAirport();
    FlatGround(RunwayHeight);
    SeedRandom(1234.5f);
    ap.Reset();
  }
  // Level attitude, everything still, at height y over the flat ground.
  void Place(float y, const D3DXVECTOR3& velocity) {
    ap.position.y = y;
    ap.velocity = velocity;
    ap.pitchRate = ap.yawRate = ap.rollRate = 0;
  }
  cAP ap{cAP::Graphics::None};
};

TEST_F(Dynamics, AfterResetItRestsOnTheRunwayWithoutATouchdownSound) {
  const bool cues = RecordCues();
  const float startY = ap.position.y;
  // The main wheels start on the ground: 0.14 below the model origin.
  EXPECT_NEAR(ap.position.y - 0.14f, RunwayHeight, 1e-6f);
  for (int i = 0; i < 512; ++i) ap.Step();
  EXPECT_EQ(ap.crashed, 0);
  EXPECT_NEAR(ap.position.y, startY, 1e-3f);
  EXPECT_NEAR(ap.position.x, 442.0f, 1e-3f);
  EXPECT_LT(std::fabs(ap.velocity.y), 1e-4f);
  EXPECT_NEAR(ap.forward.x, -1.0f, 1e-5f);
  if (cues) {
    EXPECT_EQ(CountCue(Cue::Kick), 0);
    EXPECT_EQ(CountCue(Cue::Crush), 0);
    // Each step sets the three engine and airflow sounds.
    EXPECT_EQ(CountCue(Cue::Turbine), 512);
    // At rest the airflow is silent: -1 / 0.0001.
    EXPECT_EQ(CuesOf(Cue::Air).front().a, -10000);
  }
}

struct TouchdownCase {
  float sink;  // velocity.y at contact
  bool crash;
  bool kick;
  std::int32_t kickVolume;
  float velocityAfter;
};

TEST_F(Dynamics, TouchdownBouncesPlaysTheKickOrCrashes) {
  const bool cues = RecordCues();
  // k = -500000 vy - 2200, with vy after the rolling friction (both wheels are on the ground),
  // which shortens the velocity by 0.000003: with the roll of 0.05 that scales vy by 0.99994.
  const TouchdownCase cases[] = {
      {-0.005f, false, true, 0, 0.0025f},     // k = 300: bounce, full kick
      {-0.006f, true, true, 0, -0.006f},      // k = 800: crash, still a full kick
      {-0.0053f, false, true, 0, 0.00265f},   // k = 450: bounce
      {-0.003f, false, true, -700, 0.0015f},  // k = -700: quieter kick
      {-0.0003f, false, false, 0, 0.00015f},  // k = -2050: silent
      {0.001f, false, false, 0, 0.001f},      // rising: no bounce, no sound
  };
  for (const TouchdownCase& c : cases) {
    ap.Reset();
    Place(RunwayHeight + 0.14f - 0.01f, D3DXVECTOR3{-0.05f, c.sink, 0});
    Cues().clear();
    cAPInternals::GroundContact(ap);
    EXPECT_EQ(ap.crashed != 0, c.crash) << c.sink;
    EXPECT_NEAR(ap.velocity.y, c.velocityAfter, 1e-6f) << c.sink;
    // The deepest wheel is lifted back onto the ground.
    EXPECT_NEAR(ap.position.y, RunwayHeight + 0.14f, 1e-5f) << c.sink;
    if (cues) {
      const auto kicks = CuesOf(Cue::Kick);
      ASSERT_EQ(kicks.size(), c.kick ? 1u : 0u) << c.sink;
      if (c.kick) {
        EXPECT_EQ(kicks[0].a, c.kickVolume) << c.sink;
      }
      EXPECT_EQ(CountCue(Cue::Crush), c.crash ? 1 : 0) << c.sink;
    }
  }
}

TEST_F(Dynamics, AWingTipOnTheGroundCrashesEvenWithoutSinking) {
  const bool cues = RecordCues();
  // Bank 30 degrees, left wing down: only the left tip reaches below the ground.
  const float s = 0.5f, c = std::sqrt(0.75f);
  ap.forward = D3DXVECTOR3{-1, 0, 0};
  ap.right = D3DXVECTOR3{0, s, c};
  ap.up = D3DXVECTOR3{0, c, -s};
  Place(RunwayHeight + 0.3f, D3DXVECTOR3{-0.05f, 0.0005f, 0});
  ap.forwardSpeed = 0.05f;
  ap.upSpeed = 0.0f;
  cAPInternals::GroundContact(ap);
  EXPECT_EQ(ap.crashed, -1);
  EXPECT_EQ(ap.velocity.y, 0.0005f);  // not sinking: left alone
  // Lifted by the tip's depth, 0.7 sin 30 - 0.3.
  EXPECT_NEAR(ap.position.y, RunwayHeight + 0.35f, 1e-5f);
  EXPECT_NEAR(ap.yawRate, -0.4f * 0.05f, 1e-7f);
  if (cues) {
    EXPECT_EQ(CountCue(Cue::Kick), 0);
    EXPECT_GE(CountCue(Cue::Crush), 1);
  }
}

TEST_F(Dynamics, ACrashResetsOnThe257thStepAndThatStepFliesFromTheStart) {
  ap.Crash();
  EXPECT_EQ(ap.crashed, -1);
  for (int i = 0; i < 256; ++i) ap.Step();
  EXPECT_EQ(ap.crashed, -1);
  EXPECT_EQ(ap.crashCountdown, 0);
  EXPECT_EQ(ap.thrust, 0.0f);
  ap.position.x = 500;  // where the wreck came to rest
  ap.Step();
  EXPECT_EQ(ap.crashed, 0);
  EXPECT_EQ(ap.crashCountdown, 256);
  EXPECT_NEAR(ap.position.x, 442.0f, 1e-4f);
  EXPECT_NEAR(ap.forward.x, -1.0f, 1e-5f);
  EXPECT_EQ(ap.engineMode, 0);
  // The engine was updated before the reset, so the turbine is at the reset's 0, and the start
  // state was integrated once: gravity has pulled for one step.
  EXPECT_EQ(ap.turbineSpeed, 0.0f);
  EXPECT_LT(ap.velocity.y, 0.0f);
}

TEST_F(Dynamics, WhileCrashedTheGearIsSkippedButTheAirframeStillTouches) {
  ap.crashed = -1;
  ap.speed = 0.123f;
  Place(RunwayHeight + 0.05f, D3DXVECTOR3{0.01f, -0.001f, 0});  // wheels in the ground, airframe not
  cAPInternals::GroundContact(ap);
  EXPECT_EQ(ap.speed, 0.123f);
  EXPECT_EQ(ap.position.y, RunwayHeight + 0.05f);
  EXPECT_EQ(ap.velocity.y, -0.001f);
  Place(RunwayHeight - 0.02f, D3DXVECTOR3{0.01f, -0.001f, 0});  // now the airframe is in too
  cAPInternals::GroundContact(ap);
  EXPECT_EQ(ap.speed, 0.123f);
  EXPECT_GE(ap.position.y, RunwayHeight);
  EXPECT_GT(ap.velocity.y, 0.0f);
  EXPECT_EQ(ap.crashed, -1);
}

TEST_F(Dynamics, RollingFrictionShortensTheVelocityOnly) {
  Place(RunwayHeight + 0.14f, D3DXVECTOR3{-0.01f, 0, 0.00002f});
  cAPInternals::GroundContact(ap);
  const float len = std::sqrt(0.01f * 0.01f + 0.00002f * 0.00002f);
  EXPECT_NEAR(std::sqrt(ap.velocity.x * ap.velocity.x + ap.velocity.z * ap.velocity.z), len - 0.000003f,
              1e-8f);
  EXPECT_NEAR(ap.velocity.z / ap.velocity.x, 0.00002f / -0.01f, 1e-6f);
  // A velocity shorter than the friction stops, and a zero one stays zero.
  Place(RunwayHeight + 0.14f, D3DXVECTOR3{-0.000001f, 0, 0});
  cAPInternals::GroundContact(ap);
  EXPECT_EQ(ap.velocity.x, 0.0f);
  Place(RunwayHeight + 0.14f, D3DXVECTOR3{0, 0, 0});
  cAPInternals::GroundContact(ap);
  EXPECT_EQ(ap.velocity.x, 0.0f);
  EXPECT_FALSE(std::isnan(ap.velocity.x));
}

TEST_F(Dynamics, FullFlapRaisesDragAndLift) {
  // High over the ground, no engine: one step scales the forward speed by the drag factor.
  FlatGround(0.0f);
  ap.flap = -0.66f;
  Place(40.0f, D3DXVECTOR3{-0.05f, 0, 0});
  ap.thrust = 0;
  ap.Step();
  EXPECT_NEAR(ap.forwardSpeed, 0.05f * 0.999685f, 1e-9f);
  // Lift 0.05 x 0.999685 x 1.66 x 0.0005 exceeds its cap of 0.00004, which is what is added
  // to the up speed after gravity (-0.00003, damped by 0.998).
  EXPECT_NEAR(ap.upSpeed, 0.00004f - 0.998f * 0.00003f, 1e-9f);
}

struct TurbineCase {
  std::int32_t mode;
  float settles;
};

TEST_F(Dynamics, TheTurbineSettlesAtTheRateOfItsModeAndNeverOvershoots) {
  const bool cues = RecordCues();
  const TurbineCase cases[] = {{0, 1000.0f}, {1, 12000.0f}, {2, 25000.0f}, {3, 48000.0f}};
  for (const TurbineCase& c : cases) {
    ap.turbineSpeed = c.mode == 0 ? 30000.0f : 1000.0f;
    ap.engineMode = c.mode;
    float highest = 0;
    for (int i = 0; i < 20000; ++i) {
      cAPInternals::UpdateEngine(ap);
      highest = std::fmax(highest, ap.turbineSpeed);
    }
    EXPECT_NEAR(ap.turbineSpeed, c.settles, c.settles * 1e-3f) << c.mode;
    if (c.mode == 3) {
      EXPECT_LE(highest, 48000.0f);
    }
  }
  if (cues) {
    // Idle (1000) is -9000; from 1100 up it is -1000.
    ap.engineMode = 0;
    ap.turbineSpeed = 1000.0f;
    Cues().clear();
    cAPInternals::UpdateEngine(ap);
    ASSERT_EQ(CountCue(Cue::Turbine), 1);
    EXPECT_EQ(CuesOf(Cue::Turbine)[0].a, -9000);
    EXPECT_EQ(CuesOf(Cue::Turbine)[0].b, 1000);
    ap.engineMode = 1;
    ap.turbineSpeed = 1070.0f;  // 1070 x 0.997 + 36 = 1102.79
    Cues().clear();
    cAPInternals::UpdateEngine(ap);
    EXPECT_EQ(CuesOf(Cue::Turbine)[0].a, -1000);
    EXPECT_EQ(CuesOf(Cue::Turbine)[0].b, 1103);
  }
}

TEST_F(Dynamics, StarterThenFullPowerAndElevatorTakesOffWithinAMinute) {
  // The starter runs the turbine past 10000, then full power; once rolling fast the elevator is
  // pulled (up key in its default sense: nose up) and held.
  int step = 0;
  ap.SetEngineMode(1);
  for (; step < 256 * 10 && ap.turbineSpeed < 10000.0f; ++step) ap.Step();
  ASSERT_GE(ap.turbineSpeed, 10000.0f);
  EXPECT_LT(step, 700);  // about 570 steps from idle
  ap.SetEngineMode(3);
  ASSERT_EQ(ap.engineMode, 3);
  float highest = 0;
  bool airborne = false;
  for (; step < 256 * 60; ++step) {
    if (ap.forwardSpeed > 0.03f) ap.MoveElevators(1.0f);
    ap.CenterControls();
    ap.Step();
    ASSERT_EQ(ap.crashed, 0) << "step " << step;
    highest = std::fmax(highest, ap.position.y);
    if (ap.position.y > 10.0f) {
      airborne = true;
      break;
    }
  }
  EXPECT_TRUE(airborne) << "highest " << highest << " after " << step << " steps";
  EXPECT_LT(step, 256 * 60);
}

// A landscape with hills, quantised like the land image (8-bit alpha), from an integer hash so
// that it is the same on every machine.
void HillyGround() {
  std::vector<std::uint8_t> alpha(static_cast<std::size_t>(cLandScape::Size) * cLandScape::Size);
  for (int z = 0; z < cLandScape::Size; ++z)
    for (int x = 0; x < cLandScape::Size; ++x) {
      const int hx = (x * 37) % 512, hz = (z * 53) % 512;
      const int tri = std::abs(hx - 256) + std::abs(hz - 256);  // 0 .. 512
      alpha[static_cast<std::size_t>(x) + static_cast<std::size_t>(z) * cLandScape::Size] =
          static_cast<std::uint8_t>(tri > 400 ? (tri - 400) * 2 : 13);
    }
  // The home runway is flat.
  for (int z = 990; z < 1010; ++z)
    for (int x = 300; x < 460; ++x)
      alpha[static_cast<std::size_t>(x) + static_cast<std::size_t>(z) * cLandScape::Size] = 13;
  Land().FillHeightsFromAlpha(alpha.data());
}

std::uint64_t Fnv(std::uint64_t h, const void* data, std::size_t n) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

// 100,000 steps with a fixed seed and a fixed pilot: starter and full power, take-off, a climb
// held near a pitch of 0.2, banked turns, flaps, the engine off late in each half; over hills, so
// crashes, resets and shadows are part of the run. The pilot reads only the aircraft's own state.
std::uint64_t FlyScript(cAP& ap) {
  HillyGround();
  SeedRandom(4321.0f);
  ap.Reset();
  for (int i = 0; i < 100000; ++i) {
    const int t = i % 50000;
    if (t == 0) ap.Reset();
    if (ap.engineMode == 0 && !ap.crashed && t < 40000) ap.SetEngineMode(1);
    if (ap.engineMode == 1 && ap.turbineSpeed >= 10000.0f) ap.SetEngineMode(3);
    if (t == 40000) ap.SetEngineMode(0);
    if (t == 30000)
      for (int k = 0; k < 60; ++k) ap.MoveFlaps(-1.0f);
    const float pitch = ap.position.y < 45.0f ? 0.2f : 0.0f;
    if (ap.forwardSpeed > 0.03f) {
      if (ap.forward.y < pitch - 0.05f) ap.MoveElevators(1.0f);
      if (ap.forward.y > pitch + 0.05f) ap.MoveElevators(-1.0f);
    }
    if ((i / 3000) % 2 == 1 && ap.position.y > 20.0f) {
      if (ap.right.y < 0.15f) ap.MoveAilerons(1.0f);
      if (ap.right.y > 0.25f) ap.MoveAilerons(-1.0f);
    } else {
      if (ap.right.y > 0.05f) ap.MoveAilerons(-1.0f);
      if (ap.right.y < -0.05f) ap.MoveAilerons(1.0f);
    }
    ap.CenterControls();
    ap.Step();
  }
  std::uint64_t h = 14695981039346656037ull;
  h = Fnv(h, &ap.position, sizeof ap.position);
  h = Fnv(h, &ap.velocity, sizeof ap.velocity);
  h = Fnv(h, &ap.forward, sizeof ap.forward);
  h = Fnv(h, &ap.up, sizeof ap.up);
  h = Fnv(h, &ap.right, sizeof ap.right);
  return h;
}

TEST_F(Dynamics, TheSameSeedAndCommandsGiveTheSameBitsAfter100000Steps) {
  const std::uint64_t first = FlyScript(ap);
  cAP other(cAP::Graphics::None);
  const std::uint64_t second = FlyScript(other);
  EXPECT_EQ(first, second);
  // Golden value: FNV-1a (64-bit) over the bytes of position, velocity, forward, up and right after
  // the script, as this flight model with the bridge's single-precision math computes them. It
  // changes only when the order or precision of an operation in Step (or in the bridge math it
  // calls) changes, which would make recorded flights replay differently.
  EXPECT_EQ(first, 0x27fc99d228d8b7b4ull) << std::hex << first;
}

}  // namespace
