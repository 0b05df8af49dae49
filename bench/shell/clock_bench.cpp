// The program clock against a bare read of the monotonic clock it is built on.
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>

#include "base/modUtil.h"

namespace {

double BareReadNanoseconds(int reads) {
  const auto start = std::chrono::steady_clock::now();
  timespec ts;
  long long sum = 0;
  for (int i = 0; i < reads; ++i) {
    clock_gettime(CLOCK_MONOTONIC, &ts);
    sum += ts.tv_nsec;
  }
  benchmark::DoNotOptimize(sum);
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / reads;
}

double GetTimeNanoseconds(int reads) {
  const auto start = std::chrono::steady_clock::now();
  double sum = 0;
  for (int i = 0; i < reads; ++i) sum += GetTime();
  benchmark::DoNotOptimize(sum);
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / reads;
}

// Both measured in the same loop, alternating, so that the machine's noise touches both alike.
void BM_GetTimeAgainstBareClockRead(benchmark::State& state) {
  InitClock();
  double own = 0, bare = 0;
  int rounds = 0;
  for (auto _ : state) {
    bare += BareReadNanoseconds(10000);
    own += GetTimeNanoseconds(10000);
    ++rounds;
  }
  state.counters["GetTime_ns"] = own / rounds;
  state.counters["bare_read_ns"] = bare / rounds;
  state.counters["ratio"] = own / bare;
  state.counters["target_ratio"] = 1.5;
}
BENCHMARK(BM_GetTimeAgainstBareClockRead)->Unit(benchmark::kMicrosecond);

void BM_NextRandom(benchmark::State& state) {
  SeedRandom(1234.0f);
  for (auto _ : state) benchmark::DoNotOptimize(NextRandom());
}
BENCHMARK(BM_NextRandom);

}  // namespace

BENCHMARK_MAIN();
