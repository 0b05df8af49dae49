// The aircraft's commands and queries: reset state, engine modes, control surfaces and their hinge
// matrices, orientation.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "aircraft/cAP.h"
#include "flight/flight_support.h"

namespace {

using namespace flight_test;

class Aircraft : public ::testing::Test {
 protected:
  void SetUp() override {
    SetHomeAirport();
    FlatGround(RunwayHeight);
  }
  cAP ap{cAP::Graphics::None};
};

void ExpectIdentity(const D3DXMATRIX& m, const char* what) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(m.m[r][c], r == c ? 1.0f : 0.0f, 1e-6f) << what << " " << r << c;
}

D3DXVECTOR3 Transform(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
  D3DXVECTOR3 out;
  ql::Vec3TransformCoord(&out, &v, &m);
  return out;
}

TEST_F(Aircraft, ResetPlacesItBesideTheHomeRunwayFacingMinusX) {
  ap.position = D3DXVECTOR3{1, 2, 3};
  ap.velocity = D3DXVECTOR3{1, 1, 1};
  ap.crashed = -1;
  ap.crashCountdown = -1;
  ap.turbineSpeed = 30000;
  ap.engineMode = 3;
  ap.thrust = 0.5f;
  ap.lightLevel = 0;
  ap.Reset();
  EXPECT_FLOAT_EQ(ap.position.x, 442.0f);
  EXPECT_FLOAT_EQ(ap.position.y, RunwayHeight + 0.14f);
  EXPECT_FLOAT_EQ(ap.position.z, 999.5f);
  EXPECT_EQ(ap.velocity.x, 0.0f);
  EXPECT_EQ(ap.velocity.y, 0.0f);
  EXPECT_EQ(ap.velocity.z, 0.0f);
  EXPECT_EQ(ap.forward.x, -1.0f);
  EXPECT_EQ(ap.right.z, 1.0f);
  EXPECT_EQ(ap.up.y, 1.0f);
  EXPECT_EQ(ap.crashed, 0);
  EXPECT_EQ(ap.crashCountdown, 256);
  EXPECT_EQ(ap.turbineSpeed, 0.0f);
  EXPECT_EQ(ap.engineMode, 0);
  EXPECT_EQ(ap.thrust, 0.0f);
  EXPECT_EQ(ap.lightLevel, 1.0f);
  // The camera starts 1.4 behind (toward +x) and 0.5 above.
  EXPECT_FLOAT_EQ(CameraPosition.x, 443.4f);
  EXPECT_FLOAT_EQ(CameraPosition.y, ap.position.y + 0.5f);
  EXPECT_EQ(CameraPosition.z, ap.position.z);
  EXPECT_EQ(CameraUp.y, 1.0f);
}

TEST_F(Aircraft, OrientationAfterResetHoldsRightCameraUpAndForwardAsColumns) {
  ap.Reset();
  D3DXMATRIX m;
  ap.GetOrientation(&m);
  const float expected[4][4] = {{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(m.m[r][c], expected[r][c]) << r << c;
  // The middle column is the camera's up, not the aircraft's.
  CameraUp = D3DXVECTOR3{0.6f, 0.8f, 0.0f};
  ap.GetOrientation(&m);
  EXPECT_EQ(m.m[0][1], 0.6f);
  EXPECT_EQ(m.m[1][1], 0.8f);
}

struct EngineCase {
  float turbine;
  std::int32_t before, request, after;
  bool beep;
};

TEST_F(Aircraft, EngineModesTwoAndThreeNeedTheTurbineAt10000) {
  const bool cues = RecordCues();
  const EngineCase cases[] = {
      {9999.0f, 1, 2, 1, true},    {10000.0f, 1, 2, 2, false}, {10000.0f, 1, 3, 3, false},
      {0.0f, 2, 1, 1, false},      {0.0f, 3, 0, 0, false},     {0.0f, 0, 5, 1, false},
      {10000.0f, 0, -1, 3, false}, {9999.9f, 0, -1, 0, true},  {0.0f, 1, 6, 1, true},
      {20000.0f, 3, 4, 0, false},
  };
  for (const EngineCase& c : cases) {
    ap.engineMode = c.before;
    ap.turbineSpeed = c.turbine;
    Cues().clear();
    ap.SetEngineMode(c.request);
    EXPECT_EQ(ap.engineMode, c.after) << "turbine " << c.turbine << " mode " << c.request;
    if (cues) {
      EXPECT_EQ(CountCue(Cue::Beep), c.beep ? 1 : 0) << "turbine " << c.turbine << " mode " << c.request;
    }
  }
}

TEST_F(Aircraft, FlapsStopAtExactlyMinus066OnThe133rdCall) {
  ap.MoveFlaps(1.0f);
  EXPECT_EQ(ap.flap, 0.0f);
  for (int i = 1; i <= 132; ++i) ap.MoveFlaps(-1.0f);
  EXPECT_GT(ap.flap, -0.66f);
  EXPECT_LT(ap.flap, -0.655f);
  ap.MoveFlaps(-1.0f);
  EXPECT_EQ(ap.flap, -0.66f);
  ap.MoveFlaps(-1.0f);
  EXPECT_EQ(ap.flap, -0.66f);
}

TEST_F(Aircraft, DeflectionsClampTheNewSum) {
  struct Case {
    float cAP::*field;
    void (cAP::*move)(float);
    float start, amount, expected;
  };
  const Case cases[] = {
      {&cAP::elevator, &cAP::MoveElevators, 0.499f, 1.0f, 0.5f},
      {&cAP::elevator, &cAP::MoveElevators, -0.499f, -1.0f, -0.5f},
      {&cAP::aileron, &cAP::MoveAilerons, 0.4975f, 1.0f, 0.5f},
      {&cAP::aileron, &cAP::MoveAilerons, -0.5f, -1.0f, -0.5f},
      {&cAP::flap, &cAP::MoveFlaps, -0.001f, 1.0f, 0.0f},
      {&cAP::elevator, &cAP::MoveElevators, 0.2f, 100.0f, 0.5f},
  };
  for (const Case& c : cases) {
    ap.*c.field = c.start;
    (ap.*c.move)(c.amount);
    EXPECT_EQ(ap.*c.field, c.expected) << c.start << " + " << c.amount;
  }
}

TEST_F(Aircraft, CenterControlsAlternatesAroundZeroAndLeavesZeroAlone) {
  ap.elevator = 0.001f;
  ap.aileron = 0.0f;
  ap.flap = -0.3f;
  ap.CenterControls();
  EXPECT_FLOAT_EQ(ap.elevator, -0.0015f);
  EXPECT_EQ(ap.aileron, 0.0f);
  ap.CenterControls();
  EXPECT_EQ(ap.elevator, 0.001f);
  EXPECT_EQ(ap.flap, -0.3f);  // flaps are not centred
  ap.aileron = -0.01f;
  for (int i = 0; i < 4; ++i) ap.CenterControls();
  EXPECT_NEAR(ap.aileron, 0.0f, 1e-6f);
}

TEST_F(Aircraft, HingeMatricesTurnThePartsAboutTheirHingeLines) {
  ap.Reset();
  ExpectIdentity(ap.partMatrixRl, "rl");
  ExpectIdentity(ap.partMatrixRr, "rr");
  ExpectIdentity(ap.partMatrixEl, "el");
  ExpectIdentity(ap.partMatrixEr, "er");
  ExpectIdentity(ap.partMatrixZl, "zl");
  ExpectIdentity(ap.partMatrixZr, "zr");

  ap.elevator = 0.4975f;
  ap.MoveElevators(1.0f);
  ap.aileron = 0.4975f;
  ap.MoveAilerons(1.0f);
  // Points on a hinge line stay where they are.
  const D3DXVECTOR3 elevatorHinge{0, 0, -0.64f};
  const D3DXVECTOR3 onLeftElevatorHinge{1.0f, 0.0f, -0.64f + 0.3f};
  for (const D3DXVECTOR3& p : {elevatorHinge, onLeftElevatorHinge}) {
    const D3DXVECTOR3 q = Transform(p, ap.partMatrixRl);
    EXPECT_NEAR(q.x, p.x, 1e-6f);
    EXPECT_NEAR(q.y, p.y, 1e-6f);
    EXPECT_NEAR(q.z, p.z, 1e-6f);
  }
  // A trailing-edge point behind the hinge: both elevators move it the same way (mirror images),
  // the two ailerons opposite ways.
  const D3DXVECTOR3 leftTail{-0.3f, 0.0f, -0.8f}, rightTail{0.3f, 0.0f, -0.8f};
  const float rl = Transform(leftTail, ap.partMatrixRl).y, rr = Transform(rightTail, ap.partMatrixRr).y;
  EXPECT_GT(std::fabs(rl), 0.02f);
  EXPECT_NEAR(rl, rr, 1e-6f);
  const D3DXVECTOR3 leftEdge{-0.4f, 0.03f, -0.25f}, rightEdge{0.4f, 0.03f, -0.25f};
  const float el = Transform(leftEdge, ap.partMatrixEl).y - 0.03f;
  const float er = Transform(rightEdge, ap.partMatrixEr).y - 0.03f;
  EXPECT_GT(std::fabs(el), 0.02f);
  EXPECT_NEAR(el, -er, 1e-6f);
  // The matrices follow the deflection on every call, also without a change.
  const D3DXMATRIX before = ap.partMatrixRl;
  ap.elevator = 0.0f;
  ap.MoveElevators(0.0f);
  ExpectIdentity(ap.partMatrixRl, "rl after return");
  EXPECT_NE(before.m[1][2], ap.partMatrixRl.m[1][2]);
}

TEST_F(Aircraft, QueriesReturnTheState) {
  ap.position = D3DXVECTOR3{1, 2, 3};
  ap.forward = D3DXVECTOR3{0, 0, 1};
  ap.forwardSpeed = 0.25f;
  D3DXVECTOR3 v;
  ap.GetPosition(&v);
  EXPECT_EQ(v.y, 2.0f);
  ap.GetDirection(&v);
  EXPECT_EQ(v.z, 1.0f);
  float s = 0;
  ap.GetSpeed(&s);
  EXPECT_EQ(s, 0.25f);
}

// The aircraft reports upward only through its events: the instrument values once per step, the
// crash before its sound. Without a hook it flies the same and reports nothing.
struct Reports {
  struct Instruments {
    float forwardSpeed, thrust, forwardY, rightY;
  };
  static inline std::vector<Instruments> instruments;
  static inline std::vector<std::string> order;  // "crash" and the cues, as they came
  static inline std::int16_t crashedFlagAtReport = 0;
  static inline const cAP* aircraft = nullptr;
};

class AircraftEventsTest : public Aircraft {
 protected:
  void SetUp() override {
    Aircraft::SetUp();
    ap.Reset();  // resting on the runway of the flat ground
    Reports::instruments.clear();
    Reports::order.clear();
    Reports::crashedFlagAtReport = 0;
    Reports::aircraft = &ap;
    SetCueObserver([](Cue cue, std::int32_t, std::int32_t) {
      if (cue == Cue::Crush) Reports::order.emplace_back("crush");
    });
  }
  void TearDown() override {
    SetAircraftEvents({});
    SetCueObserver(nullptr);
  }
  static void Connect() {
    SetAircraftEvents({.instruments =
                           [](float s, float t, float fy, float ry) {
                             Reports::instruments.push_back({s, t, fy, ry});
                           },
                       .crashed =
                           [] {
                             Reports::order.emplace_back("crash");
                             Reports::crashedFlagAtReport = Reports::aircraft->crashed;
                           }});
  }
};

TEST_F(AircraftEventsTest, EveryStepReportsTheInstrumentValuesOnce) {
  Connect();
  ap.SetEngineMode(EngineStarter);
  for (int i = 0; i < 3; ++i) {
    const float forwardY = ap.forward.y, rightY = ap.right.y;
    ap.Step();
    ASSERT_EQ(Reports::instruments.size(), static_cast<std::size_t>(i + 1));
    const Reports::Instruments& r = Reports::instruments.back();
    EXPECT_EQ(r.forwardSpeed, ap.forwardSpeed);
    EXPECT_EQ(r.thrust, ap.thrust);
    // The attitude as it stood before this step's turn (resting, the ground does not move it).
    EXPECT_EQ(r.forwardY, forwardY);
    EXPECT_EQ(r.rightY, rightY);
  }
  EXPECT_TRUE(Reports::order.empty());
}

TEST_F(AircraftEventsTest, ACrashIsReportedAfterTheFlagIsSetAndBeforeItsSound) {
  Connect();
  REQUIRE_CUES();
  SetCueObserver([](Cue cue, std::int32_t, std::int32_t) {
    if (cue == Cue::Crush) Reports::order.emplace_back("crush");
  });
  ap.SetEngineMode(EngineStarter);
  ap.Crash();
  EXPECT_EQ(Reports::order, (std::vector<std::string>{"crash", "crush"}));
  EXPECT_EQ(Reports::crashedFlagAtReport, -1);
  EXPECT_EQ(ap.engineMode, EngineOff);
}

TEST_F(AircraftEventsTest, WithoutHooksTheAircraftFliesTheSameAndReportsNothing) {
  cAP other(cAP::Graphics::None);
  other.Reset();
  Connect();
  ap.SetEngineMode(EngineStarter);
  for (int i = 0; i < 50; ++i) ap.Step();
  SetAircraftEvents({});
  other.SetEngineMode(EngineStarter);
  for (int i = 0; i < 50; ++i) other.Step();
  other.Crash();
  EXPECT_EQ(Reports::instruments.size(), 50u);
  EXPECT_EQ(ap.position.x, other.position.x);
  EXPECT_EQ(ap.position.y, other.position.y);
  EXPECT_EQ(ap.position.z, other.position.z);
  EXPECT_EQ(ap.turbineSpeed, other.turbineSpeed);
  EXPECT_EQ(other.crashed, -1);
}

}  // namespace
