// The three sound cues of every simulation step (turbine, wind, airflow), through the wrappers,
// the bridge and OpenAL, beside the same OpenAL calls made directly in the same run.
#include <AL/al.h>
#include <AL/alc.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <vector>

#include "base/paths.h"
#include "device/bridge.h"
#include "sound/modDS.h"
#include "tests/sound/sound_files.h"

namespace {

// One step's values, all changing every call (the wind's by more than its rounding).
struct StepValues {
  std::int32_t turbVolume, turbFrequency, windVolume, windFrequency, airVolume, airFrequency;
};
StepValues ValuesAt(std::int64_t i) {
  const auto k = static_cast<std::int32_t>(i % 997);
  return {-3000 + k, 15000 + 7 * k, -4000 + 16 * k, 36000, -2500 + k, 20000 + 5 * k};
}

// The reference: three playing sources given a gain and a pitch each, as the cues give them.
double DirectOpenAlMicroseconds(std::int64_t steps) {
  ALCdevice* device = alcOpenDevice(nullptr);
  if (!device) return 0;
  ALCcontext* context = alcCreateContext(device, nullptr);
  ALCcontext* previous = alcGetCurrentContext();
  alcMakeContextCurrent(context);
  ALuint buffer = 0, sources[3] = {};
  std::vector<std::int16_t> samples(2 * 22050, 0);
  alGenBuffers(1, &buffer);
  alBufferData(buffer, AL_FORMAT_STEREO16, samples.data(), static_cast<ALsizei>(samples.size() * 2), 22050);
  alGenSources(3, sources);
  for (ALuint s : sources) {
    alSourcei(s, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcei(s, AL_LOOPING, AL_TRUE);
    alSourcePlay(s);
  }
  auto gain = [](std::int32_t v) { return static_cast<float>(std::pow(10.0, v / 2000.0)); };
  const auto start = std::chrono::steady_clock::now();
  for (std::int64_t i = 0; i < steps; ++i) {
    const StepValues v = ValuesAt(i);
    alSourcef(sources[0], AL_GAIN, gain(v.turbVolume));
    alSourcef(sources[0], AL_PITCH, static_cast<float>(v.turbFrequency) / 22050.0f);
    alSourcef(sources[1], AL_GAIN, gain(v.windVolume));
    alSourcef(sources[1], AL_PITCH, static_cast<float>(v.windFrequency) / 22050.0f);
    alSourcef(sources[2], AL_GAIN, gain(v.airVolume));
    alSourcef(sources[2], AL_PITCH, static_cast<float>(v.airFrequency) / 22050.0f);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  alDeleteSources(3, sources);
  alDeleteBuffers(1, &buffer);
  alcMakeContextCurrent(previous);
  alcDestroyContext(context);
  alcCloseDevice(device);
  return seconds * 1e6 / static_cast<double>(steps);
}

void BM_SoundCuesPerStep(benchmark::State& state) {
  setenv("ALSOFT_DRIVERS", "null", 0);
  setenv("KORVEL_NO_MESSAGE_BOXES", "1", 1);
  ql::SetLibraryPath(QUILLON_LIBRARY);
  const std::filesystem::path folder = sound_test::MakeTempFolder("korvel-bench-sound");
  sound_test::WriteSoundSet(folder, 22050 * 4);
  SetProgramFolder(folder);
  static int window;
  if (!LoadSounds(&window)) {
    state.SkipWithError("no sound set");
    return;
  }
  std::int64_t i = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    const StepValues v = ValuesAt(i++);
    SetTurbineSound(v.turbVolume, v.turbFrequency);
    SetWindSound(v.windVolume, v.windFrequency);
    SetAirSound(v.airVolume, v.airFrequency);
  }
  const double cueUs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() * 1e6 /
                       static_cast<double>(i);
  StopSounds();
  std::filesystem::remove_all(folder);
  const double directUs = DirectOpenAlMicroseconds(i);
  state.counters["cues_us"] = cueUs;
  state.counters["direct_openal_us"] = directUs;
  state.counters["ratio"] = directUs > 0 ? cueUs / directUs : 0;
  state.counters["limit_us"] = 20;
}
BENCHMARK(BM_SoundCuesPerStep)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

}  // namespace

BENCHMARK_MAIN();
