// One flight step over hills (nine terrain probes and the sun march included) against its
// reference, 128 height queries (the march's worst case), measured in the same run; and the number
// of allocations one step makes, which must be 0.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <vector>

#include "aircraft/cAP.h"
#include "base/frame_state.h"
#include "base/modUtil.h"
#include "counting_new.h"
#include "device/bridge.h"
#include "median_timing.h"
#include "shell/modMain.h"
#include "world/cLandScape.h"

namespace {

// Rolling hills between 0 and 25 with ridges, 8-bit quantised like the land image.
void Hills() {
  std::vector<std::uint8_t> alpha(static_cast<std::size_t>(cLandScape::Size) * cLandScape::Size);
  for (int z = 0; z < cLandScape::Size; ++z)
    for (int x = 0; x < cLandScape::Size; ++x) {
      const int hx = (x * 37) % 512, hz = (z * 53) % 512;
      const int tri = std::abs(hx - 256) + std::abs(hz - 256);
      alpha[static_cast<std::size_t>(x) + static_cast<std::size_t>(z) * cLandScape::Size] =
          static_cast<std::uint8_t>(tri > 300 ? std::min(127, (tri - 300) / 2) : 10);
    }
  Land().FillHeightsFromAlpha(alpha.data());
}

// The flight state that the benchmark returns to, so that it keeps flying over the same hills.
struct Snapshot {
  D3DXVECTOR3 position, velocity, forward, up, right, camPos, camVel, camUp;
  float rollRate, pitchRate, yawRate, thrust, turbineSpeed, roarLevel, speed, lightLevel;
  std::int32_t engineMode;
  void Take(const cAP& ap) {
    position = ap.position, velocity = ap.velocity, forward = ap.forward, up = ap.up, right = ap.right;
    camPos = CameraPosition, camVel = CameraVelocity, camUp = CameraUp;
    rollRate = ap.rollRate, pitchRate = ap.pitchRate, yawRate = ap.yawRate, thrust = ap.thrust;
    turbineSpeed = ap.turbineSpeed, roarLevel = ap.roarLevel, speed = ap.speed, lightLevel = ap.lightLevel;
    engineMode = ap.engineMode;
  }
  void Restore(cAP& ap) const {
    ap.position = position, ap.velocity = velocity, ap.forward = forward, ap.up = up, ap.right = right;
    CameraPosition = camPos, CameraVelocity = camVel, CameraUp = camUp;
    ap.rollRate = rollRate, ap.pitchRate = pitchRate, ap.yawRate = yawRate, ap.thrust = thrust;
    ap.turbineSpeed = turbineSpeed, ap.roarLevel = roarLevel, ap.speed = speed, ap.lightLevel = lightLevel;
    ap.engineMode = engineMode;
    ap.crashed = 0;
    ap.crashCountdown = 256;
  }
};

// Cruising low over the hills at full power: the sun march from there runs about 100 queries.
Snapshot Cruise(cAP& ap) {
  ap.Reset();
  ap.position = D3DXVECTOR3{700.3f, 28.0f, 333.7f};
  ap.forward = D3DXVECTOR3{0.6f, 0.0f, 0.8f};
  ap.right = D3DXVECTOR3{0.8f, 0.0f, -0.6f};
  ap.up = D3DXVECTOR3{0.0f, 1.0f, 0.0f};
  ap.velocity = D3DXVECTOR3{0.018f, 0.0f, 0.024f};
  ap.turbineSpeed = 48000.0f;
  ap.engineMode = 3;
  ap.thrust = 0.00025f;
  for (int i = 0; i < 64; ++i) ap.Step();
  Snapshot s;
  s.Take(ap);
  return s;
}

void BM_FlightStep(benchmark::State& state) {
  ql::SetLibraryPath(QUILLON_LIBRARY);
  ConnectModules();  // a step reports its instrument values, as in the program
  AirportPos1 = D3DXVECTOR3{380.0f, 2.54902f, 1000.0f};
  SeedRandom(1.0f);
  Hills();
  cAP ap(cAP::Graphics::None);
  const Snapshot cruise = Cruise(ap);
  cruise.Restore(ap);

  // Allocations of one step (every export is bound by now).
  const long before = CountedAllocations.load();
  for (int i = 0; i < 256; ++i) ap.Step();
  const long allocs = CountedAllocations.load() - before;

  int n = 0;
  for (auto _ : state) {
    if (++n == 256) {
      n = 0;
      cruise.Restore(ap);
    }
    ap.Step();
  }

  // Median of the step and of the reference, batch by batch.
  const cLandScape& land = Land();
  const double stepNs = MedianNs(
      [&] {
        cruise.Restore(ap);
        for (int i = 0; i < 256; ++i) ap.Step();
      },
      256, 200);
  float sink = 0;
  const double refNs = MedianNs(
      [&] {
        for (int k = 0; k < 256; ++k) {
          float s = 0;
          for (int i = 0; i < 128; ++i)
            s += land.GetHeight(700.3f + 0.37f * k, 333.7f + static_cast<float>(i));
          sink += s;
        }
      },
      256, 200);
  benchmark::DoNotOptimize(sink);
  state.counters["step_median_ns"] = stepNs;
  state.counters["ref_128_heights_ns"] = refNs;
  state.counters["step_over_ref"] = stepNs / refNs;
  state.counters["allocs_per_256_steps"] = static_cast<double>(allocs);
  state.counters["lit"] = ap.lightLevel;
}
BENCHMARK(BM_FlightStep);

void BM_GetHeight128(benchmark::State& state) {
  SeedRandom(1.0f);
  Hills();
  const cLandScape& land = Land();
  int k = 0;
  for (auto _ : state) {
    float s = 0;
    for (int i = 0; i < 128; ++i) s += land.GetHeight(700.3f + 0.37f * k, 333.7f + static_cast<float>(i));
    benchmark::DoNotOptimize(s);
    k = (k + 1) & 255;
  }
}
BENCHMARK(BM_GetHeight128);

}  // namespace

BENCHMARK_MAIN();
