// The fixed-step arithmetic of the main loop, driven by hand instead of by the clock.
#include <gtest/gtest.h>

#include "base/frame_state.h"
#include "shell/modMain.h"

namespace {

constexpr double Step = 1.0 / 256.0;

struct TurnCase {
  const char* name;
  float simTime;
  double clockAhead;  // seconds the clock is ahead of SimTime
  int steps;
};

class TurnArithmetic : public ::testing::TestWithParam<TurnCase> {};

int steps_seen = 0;
void CountStep() { ++steps_seen; }

TEST_P(TurnArithmetic, RunsStepsModulo256AndAdvancesSimTimeByThem) {
  const TurnCase& c = GetParam();
  SimTime = c.simTime;
  steps_seen = 0;
  const int n = RunStepsAt(static_cast<double>(c.simTime) + c.clockAhead, &CountStep);
  EXPECT_EQ(n, c.steps);
  EXPECT_EQ(steps_seen, c.steps);
  EXPECT_EQ(SimTime, static_cast<float>(c.steps * Step + static_cast<double>(c.simTime)));
}

INSTANTIATE_TEST_SUITE_P(Loop, TurnArithmetic,
                         ::testing::Values(TurnCase{"ten_steps_ahead", 0.0f, 10 * Step, 10},
                                           TurnCase{"ten_steps_ahead_later", 12.5f, 10 * Step, 10},
                                           TurnCase{"just_under_one_step", 4.0f, 0.99 * Step, 0},
                                           TurnCase{"backlog_of_300_wraps_to_44", 1.0f, 300 * Step, 44},
                                           TurnCase{"exactly_256_runs_none", 2.0f, 256 * Step, 0},
                                           TurnCase{"just_below_zero_runs_255", 3.0f, -1e-9, 255}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Loop, TenStepsAheadAdvancesSimTimeByExactlyTenSteps) {
  SimTime = 0.0f;
  RunStepsAt(10 * Step, &CountStep);
  EXPECT_EQ(SimTime, 10.0f / 256.0f);
}

// A step that enters a flight mode sets SimTime from the clock; the turn adds all of its steps to
// that new value.
float clock_at_flight_entry = 0.0f;
int step_number = 0;
void StepEnteringFlight() {
  if (step_number++ == 2) SimTime = clock_at_flight_entry;
}

TEST(Loop, StepEnteringFlightModeRestartsSimTimeAndTheTurnAddsItsSteps) {
  SimTime = 100.0f;
  clock_at_flight_entry = 250.0f;
  step_number = 0;
  const int n = RunStepsAt(100.0 + 7 * Step, &StepEnteringFlight);
  EXPECT_EQ(n, 7);
  EXPECT_EQ(SimTime, static_cast<float>(7 * Step + 250.0));
}

TEST(DeviceSetUp, ShadowTargetSizeFollowsTheWindow) {
  EXPECT_EQ(ShadowTargetSize(960, 540), 1024);
  EXPECT_EQ(ShadowTargetSize(512, 384), 512);
  EXPECT_EQ(ShadowTargetSize(320, 240), 256);
  EXPECT_EQ(ShadowTargetSize(512, 512), 1024);
  EXPECT_EQ(ShadowTargetSize(1024, 511), 512);
}

TEST(DeviceSetUp, CapabilityTestNeedsVertexTexturePointMagnification) {
  D3DCAPS9 caps{};
  EXPECT_FALSE(CapabilityTestPasses(caps));
  caps.VertexTextureFilterCaps = D3DPTFILTERCAPS_MAGFLINEAR | D3DPTFILTERCAPS_MINFPOINT;
  EXPECT_FALSE(CapabilityTestPasses(caps));
  caps.VertexTextureFilterCaps |= D3DPTFILTERCAPS_MAGFPOINT;
  EXPECT_TRUE(CapabilityTestPasses(caps));
}

TEST(CommandLine, ArgumentsAreJoinedBySingleSpaces) {
  char a0[] = "Korvel", a1[] = "\"/tmp/my", a2[] = "pack.nls\"";
  char* argv[] = {a0, a1, a2};
  SetCommandLine(3, argv);
  EXPECT_STREQ(CommandLine(), "\"/tmp/my pack.nls\"");
  SetCommandLine(1, argv);
  EXPECT_STREQ(CommandLine(), "");
}

}  // namespace
