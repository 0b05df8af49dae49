// The debrief's costs, each against its reference measured in the same run:
// - composing the debrief of the cross-country lesson (texts, the land's relief, track, checkpoints,
//   height plot) at the program's start size on a 1920 x 1080 display, against its budget of 50 ms;
//   the PNG it is kept as is timed beside it (written once per flight, not per frame);
// - recording one step of the flight (the aircraft's state read, the landing analysis, the track)
//   against the aircraft's own step, and the allocations one recorded step makes (0);
// - the aims and the coach: a flight step (the aircraft's step and its recording) with the
//   cross-country lesson's five aims all active and the coach deciding what to say, against the
//   same step of the same lesson without aims or coach.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <stb_image.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "aircraft/cAP.h"
#include "base/frame_state.h"
#include "base/modUtil.h"
#include "base/paths.h"
#include "cockpit/coach.h"
#include "cockpit/debrief_panel.h"
#include "counting_new.h"
#include "lessons/flight_log.h"
#include "lessons/modLessons.h"
#include "median_timing.h"
#include "world/cLandScape.h"

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

float Ground(float x, float z) { return Land().GetHeight(x, z); }

// The shipped land and pack, and the cross-country lesson flown along its checkpoints at 12 above
// the ground, landing at the end.
struct Setup {
  bool ok = false;
  flightlog::FlightLog record;
  Setup() {
    SetProgramFolder(KORVEL_PROGRAM_DIR);
    char program[] = "Korvel";
    char* argv[] = {program, nullptr};
    SetCommandLine(1, argv);
    const std::string land = std::string(KORVEL_PROGRAM_DIR) + "/data/land.lemsa";
    int w = 0, h = 0, n = 0;
    stbi_uc* pixels = stbi_load(land.c_str(), &w, &h, &n, 4);
    if (!pixels || w != cLandScape::Size || h != cLandScape::Size) return;
    std::vector<std::uint8_t> alpha(static_cast<std::size_t>(w) * h);
    for (std::size_t i = 0; i < alpha.size(); ++i) alpha[i] = pixels[i * 4 + 3];
    stbi_image_free(pixels);
    Land().FillHeightsFromAlpha(alpha.data());
    if (!LoadMissionPack() || LessonCount < 1) return;
    const Lesson& lesson = Lessons.back();
    record.Begin(LessonCount - 1, &lesson, &Ground);
    landing::StepSample s;
    D3DXVECTOR3 p{442, 2.69f, 999.5f};
    int passed = 0;
    for (std::size_t c = 0; c < lesson.positions.size(); ++c) {
      const D3DXVECTOR3 to = lesson.positions[c];
      const double d = std::hypot(to.x - p.x, to.z - p.z);
      const int steps = std::max(1, static_cast<int>(d / 0.05));
      const D3DXVECTOR3 from = p;
      for (int i = 1; i <= steps; ++i) {
        const float t = static_cast<float>(i) / steps;
        p = {from.x + (to.x - from.x) * t, 0, from.z + (to.z - from.z) * t};
        const bool last = c + 1 == lesson.positions.size();
        const float clearance = last ? std::max(0.0f, 12.0f * (1 - t * 1.3f)) : 12.0f;
        p.y = Ground(p.x, p.z) + 0.14f + clearance;
        s.position = p;
        s.velocity = {(to.x - from.x) / steps, last ? -0.001f : 0.0f, (to.z - from.z) / steps};
        s.wheelClearance = clearance;
        s.wheelsPaved = landing::OnPavement(p.x, p.z);
        record.Step(s, Ground(p.x, p.z), passed);
      }
      passed = static_cast<int>(c) + 1;
    }
    record.Finish(flightlog::FlightEnd::LessonPassed);
    ok = true;
  }
};

Setup& Get() {
  static Setup s;
  return s;
}

cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

void BM_ComposeCrossCountryDebrief(benchmark::State& state) {
  Setup& s = Get();
  if (!s.ok) {
    state.SkipWithError("the program folder's land or mission pack cannot be read");
    return;
  }
  const debrief::Size size = debrief::SizeForWindow(1920, 1080);
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size.width) * size.height);
  double composeMs = 0, pngMs = 0;
  std::size_t pngBytes = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const debrief::Texts texts = debrief::TextsFor(s.record, 80);
    debrief::Compose(s.record, texts, &Ground, size, pixels.data());
    const auto t1 = Clock::now();
    std::string png;
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()),
                                            CAIRO_FORMAT_RGB24, size.width, size.height, size.width * 4);
    cairo_surface_write_to_png_stream(surface, &Append, &png);
    cairo_surface_destroy(surface);
    pngMs += Ms(t1, Clock::now());
    composeMs += Ms(t0, t1);
    pngBytes = png.size();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["width"] = size.width;
  state.counters["height"] = size.height;
  state.counters["compose_ms"] = composeMs / n;
  state.counters["budget_ms"] = 50.0;
  state.counters["ratio"] = composeMs / n / 50.0;
  state.counters["png_ms"] = pngMs / n;
  state.counters["png_kB"] = static_cast<double>(pngBytes) / 1024.0;
}
BENCHMARK(BM_ComposeCrossCountryDebrief)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_RecordStep(benchmark::State& state) {
  Setup& s = Get();
  if (!s.ok) {
    state.SkipWithError("the program folder's land or mission pack cannot be read");
    return;
  }
  AirportPos1 = D3DXVECTOR3{380.0f, 2.54902f, 1000.0f};
  cAP& ap = CreateAP(cAP::Graphics::None);
  SeedRandom(1.0f);
  ap.Reset();
  ap.SetEngineMode(EngineFull);
  flightlog::FlightLog record;
  record.Begin(LessonCount - 1, &Lessons.back(), &Ground);
  constexpr int Steps = 4096;
  double aircraftMs = 0, recordMs = 0;
  long allocations = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (int i = 0; i < Steps; ++i) ap.Step();
    const auto t1 = Clock::now();
    const long before = CountedAllocations.load();
    for (int i = 0; i < Steps; ++i) {
      const landing::StepSample sample = flightlog::SampleAircraft(ap);
      record.Step(sample, Land().GetHeight(sample.position.x, sample.position.z), 0);
    }
    allocations += CountedAllocations.load() - before;
    recordMs += Ms(t1, Clock::now());
    aircraftMs += Ms(t0, t1);
  }
  const double n = static_cast<double>(state.iterations()) * Steps;
  state.counters["aircraft_step_us"] = aircraftMs * 1000 / n;
  state.counters["record_step_us"] = recordMs * 1000 / n;
  state.counters["ratio"] = recordMs / aircraftMs;
  state.counters["allocs_per_step"] = static_cast<double>(allocations) / n;
}
BENCHMARK(BM_RecordStep)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_AimsAndCoachStep(benchmark::State& state) {
  Setup& s = Get();
  if (!s.ok) {
    state.SkipWithError("the program folder's land or mission pack cannot be read");
    return;
  }
  AirportPos1 = D3DXVECTOR3{380.0f, 2.54902f, 1000.0f};
  cAP& ap = CreateAP(cAP::Graphics::None);
  // Every aim of the lesson active at every step: the most the shipped lessons ask of a step.
  Lesson with = Lessons.back();
  for (aims::Aim& a : with.aims) a.from = 0, a.to = -1;
  Lesson without = with;
  without.aims.clear();
  flightlog::FlightLog plain, coached;
  coach::Coach coach;
  constexpr int Steps = 2048;
  long allocations = 0;
  auto fly = [&](flightlog::FlightLog& record, const Lesson& lesson, bool withCoach) {
    SeedRandom(1.0f);
    ap.Reset();
    ap.SetEngineMode(EngineFull);
    record.Begin(LessonCount - 1, &lesson, &Ground);
    if (withCoach) coach.Begin(record);
    const long before = CountedAllocations.load();
    for (int i = 0; i < Steps; ++i) {
      ap.Step();
      const landing::StepSample sample = flightlog::SampleAircraft(ap);
      record.Step(sample, Land().GetHeight(sample.position.x, sample.position.z), 0, ap.flap);
      if (withCoach) benchmark::DoNotOptimize(coach.Step(record));
    }
    if (withCoach) allocations += CountedAllocations.load() - before;
  };
  double baseNs = 0, aimsNs = 0;
  for (auto _ : state) {
    // Alternating, so that the machine's other work falls on both alike.
    for (int round = 0; round < 4; ++round) {
      baseNs += MedianNs([&] { fly(plain, without, false); }, Steps, 9);
      aimsNs += MedianNs([&] { fly(coached, with, true); }, Steps, 9);
    }
  }
  const double rounds = static_cast<double>(state.iterations()) * 4;
  state.counters["step_us"] = baseNs / rounds / 1000;
  state.counters["with_aims_and_coach_us"] = aimsNs / rounds / 1000;
  state.counters["added_percent"] = 100.0 * (aimsNs - baseNs) / baseNs;
  state.counters["budget_percent"] = 1.0;
  state.counters["allocs_per_step"] = static_cast<double>(allocations) / (rounds * 9 * Steps);
}
BENCHMARK(BM_AimsAndCoachStep)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
