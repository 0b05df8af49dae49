// The program clock (seconds since InitClock, read incrementally from a monotonic counter) and the
// small deterministic pseudo-random generator of the flight model.
#pragma once

#include <cstdint>

void InitClock();
double GetTime();

void SeedRandom(float seed);
double NextRandom();
// The generator's whole state, for the flight recorder to start a replay exactly where the flight began.
double RandomState();
void SetRandomState(double state);

// The counter behind the clock. Tests replace it to drive the clock by hand; nullptr restores the
// system's monotonic counter.
using CounterFn = std::int64_t (*)();
void SetClockCounter(CounterFn counter, std::int64_t frequency);

// Seconds since midnight, local time: the seed of each run.
float SecondsSinceMidnight();
