// The incremental clock and the pseudo-random generator.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "base/modUtil.h"

namespace {

std::int64_t fake_counter = 0;
std::int64_t FakeCounter() { return fake_counter; }

class Clock : public ::testing::Test {
 protected:
  void SetUp() override { SetClockCounter(&FakeCounter, 1000); }
  void TearDown() override { SetClockCounter(nullptr, 0); }
};

TEST_F(Clock, FirstReadingCountsOnlyTimeSinceInit) {
  fake_counter = 123456789;
  InitClock();
  fake_counter += 2500;
  EXPECT_DOUBLE_EQ(GetTime(), 2.5);
}

TEST_F(Clock, UnchangedCounterGivesTheSameTime) {
  fake_counter = 10;
  InitClock();
  fake_counter = 1010;
  const double a = GetTime();
  const double b = GetTime();
  EXPECT_EQ(a, 1.0);
  EXPECT_EQ(a, b);
}

TEST_F(Clock, CounterWrapIsForwardTimeNotNegative) {
  const std::int64_t max = std::numeric_limits<std::int64_t>::max();
  const std::int64_t min = std::numeric_limits<std::int64_t>::min();
  fake_counter = max - 499;
  InitClock();
  fake_counter = max;  // 499 ticks
  EXPECT_DOUBLE_EQ(GetTime(), 0.499);
  fake_counter = min + 1000;  // past the top: (max - max) + (min + 1000 - min) = 1000 more ticks
  EXPECT_DOUBLE_EQ(GetTime(), 1.499);
  fake_counter = min + 3000;
  EXPECT_DOUBLE_EQ(GetTime(), 3.499);
}

TEST(Random, SeedZeroGivesTheKnownSequence) {
  SeedRandom(0.0f);
  const double expected[] = {0.737, 0.019418, 0.018515252, 0.959329041128};
  for (double e : expected) EXPECT_NEAR(NextRandom(), e, 1e-9);
}

TEST(Random, SeedThousandStartsAt1315point737) {
  SeedRandom(1000.0f);
  EXPECT_NEAR(NextRandom(), 0.737, 1e-9);
  // The state is 1315.737 now; the next is 1315.737 * 1.314 + 1.737.
  const double next = 1315.737 * 1.314 + 1.737;
  EXPECT_NEAR(NextRandom(), next - static_cast<int>(next), 1e-9);
}

TEST(Random, StaysInUnitIntervalAndBoundedOverALongRun) {
  SeedRandom(4321.5f);
  for (int i = 0; i < 1000000; ++i) {
    const double r = NextRandom();
    ASSERT_GE(r, 0.0);
    ASSERT_LT(r, 1.0);
  }
}

}  // namespace
