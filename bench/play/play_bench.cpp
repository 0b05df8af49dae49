// The flight recorder's cost: what recording adds to a step (reading the step's input and adding
// it to the runs) against the step itself, measured in the same run, which must stay within 1 %;
// the allocations recording makes, which must be none; and the size of an hour's recording, which
// must stay under 1 MiB, for a player at the keys and for a stick moved all the time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "aircraft/cAP.h"
#include "base/frame_state.h"
#include "base/modCtrl.h"
#include "base/modUtil.h"
#include "counting_new.h"
#include "device/bridge.h"
#include "lessons/modLessons.h"
#include "median_timing.h"
#include "play/controller.h"
#include "play/play.h"
#include "play/recording.h"
#include "world/cLandScape.h"

namespace {

using namespace play;

constexpr std::uint64_t HourSteps = 3600ull * 256;
constexpr double MiB = 1024.0 * 1024.0;

void SetUpWorld() {
  ql::SetLibraryPath(QUILLON_LIBRARY);
  AirportPos1 = D3DXVECTOR3{380.0f, 2.54902f, 1000.0f};
  SeedRandom(1.0f);
  std::vector<float> flat(static_cast<std::size_t>(cLandScape::Size) * cLandScape::Size, 2.54902f);
  Land().FillHeights(flat);
  CreateAP(cAP::Graphics::None);
}

// A player at the keys: a few presses and releases a second.
void KeysAt(std::uint64_t step) {
  KeyState[vk::Left] = (step / 97) % 3 == 0 ? -1 : 0;
  KeyState[vk::Down] = (step / 131) % 4 == 0 ? -1 : 0;
}

// A stick never at rest: a slow sweep over its whole travel on both axes.
StepInput Sweep(std::uint64_t step, StepInput in) {
  if (step % ReadEverySteps == 0) {
    const double t = static_cast<double>(step) / 256.0;
    in.elevator = StickLevel(static_cast<std::int32_t>(32767 * std::sin(t * 2.1)), in.elevator);
    in.aileron = StickLevel(static_cast<std::int32_t>(32767 * std::sin(t * 3.7)), in.aileron);
    in.flags = StickActive | (std::fmod(t, 20.0) < 10.0 ? ThrottleHigh : ThrottleLow);
  }
  return in;
}

void BM_RecordingCost(benchmark::State& state) {
  SetUpWorld();
  cAP& ap = AP();
  Recorder recorder;
  recorder.Begin(FreeFlight, 0);
  std::uint64_t step = 0;
  for (auto _ : state) {
    if ((step & 127) == 0) KeyState[vk::Left] = static_cast<std::int16_t>(~KeyState[vk::Left]);
    recorder.Add(TakeStepInput(step));
    ++step;
  }
  // The step itself, from the take-off roll at full power (the engine and ground contact run).
  auto restart = [&] {
    ap.Reset();
    ap.turbineSpeed = 40000.0f;
    ap.engineMode = EngineFull;
    ap.thrust = 0.0002f;
  };
  const double stepNs = MedianNs(
      [&] {
        restart();
        for (int i = 0; i < 256; ++i) ap.Step();
      },
      256, 200);
  // What recording adds to each step: the step's input read from the key table (and the stick,
  // when one is plugged in) and added to the runs; the keys change as a player's do.
  recorder.Begin(FreeFlight, 0);
  step = 0;
  const double recordNs = MedianNs(
      [&] {
        for (int i = 0; i < 256; ++i, ++step) {
          // A key pressed or released every half second, set at no cost worth counting.
          if ((step & 127) == 0) KeyState[vk::Left] = static_cast<std::int16_t>(~KeyState[vk::Left]);
          recorder.Add(TakeStepInput(step));
        }
      },
      256, 200);
  // Allocations over an hour of recorded steps.
  recorder.Begin(FreeFlight, 0);
  const long before = CountedAllocations.load();
  StepInput in;
  for (std::uint64_t s = 0; s < HourSteps; ++s) {
    in = Sweep(s, in);
    recorder.Add(in);
  }
  const long allocs = CountedAllocations.load() - before;
  state.counters["step_median_ns"] = stepNs;
  state.counters["record_median_ns"] = recordNs;
  state.counters["record_pct_of_step"] = 100.0 * recordNs / stepNs;
  state.counters["limit_pct"] = 1.0;
  state.counters["allocs_per_hour"] = static_cast<double>(allocs);
}
BENCHMARK(BM_RecordingCost);

// The file of an hour of flight, whole (header, start and end states, runs, checksum).
double HourFileBytes(bool stick) {
  Recorder recorder;
  recorder.Begin(FreeFlight, 0);
  StepInput in;
  for (std::uint64_t s = 0; s < HourSteps; ++s) {
    KeysAt(s);
    std::uint16_t keys = 0;
    for (int i = 0; i < RecordedKeyCount; ++i)
      if (KeyState[RecordedKeys[i]]) keys = static_cast<std::uint16_t>(keys | 1u << i);
    if (stick) in = Sweep(s, in);
    in.keys = keys;
    recorder.Add(in);
  }
  ClearKeys();
  return static_cast<double>(EncodeFlight(recorder.Finish(CaptureState(0))).size());
}

void BM_HourFile(benchmark::State& state) {
  SetUpWorld();
  double keys = 0, stick = 0;
  for (auto _ : state) {
    keys = HourFileBytes(false);
    stick = HourFileBytes(true);
  }
  state.counters["keys_hour_KiB"] = keys / 1024.0;
  state.counters["stick_hour_KiB"] = stick / 1024.0;
  state.counters["limit_KiB"] = MiB / 1024.0;
  state.counters["stick_over_limit"] = stick / MiB;
}
BENCHMARK(BM_HourFile)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
