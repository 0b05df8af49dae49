// What the instructor station's link costs the main loop: FrameTurn, once a frame (the snapshot
// handed to the sending thread under its lock, the checks for a new debrief and a new recording,
// the commands), with the link's threads running against a station that is not there, against a
// flight step measured in the same run; and the allocations it makes, which must be none.
#include <benchmark/benchmark.h>

#include <vector>

#include "aircraft/cAP.h"
#include "base/frame_state.h"
#include "base/modUtil.h"
#include "cockpit/debrief_flow.h"
#include "counting_new.h"
#include "device/bridge.h"
#include "link/station_link.h"
#include "median_timing.h"
#include "world/cLandScape.h"

namespace {

void BM_LinkFrameTurn(benchmark::State& state) {
  ql::SetLibraryPath(QUILLON_LIBRARY);
  AirportPos1 = D3DXVECTOR3{380.0f, 2.54902f, 1000.0f};
  SeedRandom(1.0f);
  std::vector<float> flat(static_cast<std::size_t>(cLandScape::Size) * cLandScape::Size, 2.54902f);
  Land().FillHeights(flat);
  CreateAP(cAP::Graphics::None);
  debrief::EnableDebriefs(true);
  // Port 9 of loopback: nothing listens, so the threads try and wait as with a station down.
  stationlink::Start({"http://127.0.0.1:9", "ليلى", "FALCON-27"});
  cAP& ap = AP();
  for (auto _ : state) stationlink::FrameTurn();
  const double turnNs = MedianNs(
      [] {
        for (int i = 0; i < 256; ++i) stationlink::FrameTurn();
      },
      256, 200);
  // The counter counts every thread's allocations, the link's own threads' too (which try to reach
  // the station now and then): the fewest over twenty rounds of 10000 turns is the frame's.
  long allocs = -1;
  for (int round = 0; round < 20; ++round) {
    const long before = CountedAllocations.load();
    for (int i = 0; i < 10000; ++i) stationlink::FrameTurn();
    const long n = CountedAllocations.load() - before;
    if (allocs < 0 || n < allocs) allocs = n;
  }
  const double stepNs = MedianNs(
      [&] {
        ap.Reset();
        ap.turbineSpeed = 40000.0f;
        ap.engineMode = EngineFull;
        ap.thrust = 0.0002f;
        for (int i = 0; i < 256; ++i) ap.Step();
      },
      256, 200);
  stationlink::Stop();
  state.counters["frame_turn_median_ns"] = turnNs;
  state.counters["flight_step_median_ns"] = stepNs;
  state.counters["turn_over_step"] = turnNs / stepNs;
  state.counters["allocs_per_10k_turns"] = static_cast<double>(allocs);
}
BENCHMARK(BM_LinkFrameTurn)->Iterations(1000);

}  // namespace

BENCHMARK_MAIN();
