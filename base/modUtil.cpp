#include "base/modUtil.h"

#include <cmath>
#include <ctime>

namespace {

std::int64_t SystemCounter() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

struct ClockState {
  std::int64_t lastReading = 0;
  std::int64_t frequency = 0;
  double elapsed = 0.0;
  std::int64_t upperBound = 0;
  std::int64_t lowerBound = 0;
};

ClockState clock_state;
CounterFn counter_fn = &SystemCounter;
std::int64_t counter_frequency = 1000000000;
double random_state = 0.0;

}  // namespace

void SetClockCounter(CounterFn counter, std::int64_t frequency) {
  counter_fn = counter ? counter : &SystemCounter;
  counter_frequency = counter ? frequency : 1000000000;
}

void InitClock() {
  clock_state.upperBound = INT64_MAX;
  // One tick below the negated upper bound.
  clock_state.lowerBound = -clock_state.upperBound - 1;
  clock_state.lastReading = counter_fn();
  clock_state.frequency = counter_frequency;
  clock_state.elapsed = 0.0;
}

double GetTime() {
  const std::int64_t c = counter_fn();
  std::int64_t delta;
  if (c >= clock_state.lastReading) {
    delta = c - clock_state.lastReading;
  } else {
    // The counter passed its upper bound and went on from the lower bound; the sum wraps in
    // two's complement as the counter itself did.
    const auto u = static_cast<std::uint64_t>(clock_state.upperBound) -
                   static_cast<std::uint64_t>(clock_state.lowerBound) -
                   static_cast<std::uint64_t>(clock_state.lastReading) + static_cast<std::uint64_t>(c);
    delta = static_cast<std::int64_t>(u);
  }
  clock_state.elapsed += static_cast<double>(delta) / static_cast<double>(clock_state.frequency);
  clock_state.lastReading = c;
  return clock_state.elapsed;
}

void SeedRandom(float seed) { random_state = static_cast<double>(seed); }

double NextRandom() {
  random_state = random_state * 1.314 + 1.737;
  if (random_state > 983732.3456) random_state *= 0.3141;
  return random_state - std::floor(random_state);
}

double RandomState() { return random_state; }
void SetRandomState(double state) { random_state = state; }

float SecondsSinceMidnight() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<float>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec + ts.tv_nsec / 1e9);
}
