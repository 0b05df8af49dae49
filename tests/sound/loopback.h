// A sound device object on OpenAL Soft's loopback device, mixed by hand so that the tests hear
// exactly what the buffers play.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "bridge/sound/sound_objects.h"
#include "quillon.h"

namespace sound_test {

constexpr int kRate = 22050;  // the loopback device mixes at the buffers' own rate

class LoopbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    quillon::sound::ChooseDevice(quillon::sound::DeviceChoice::Loopback, nullptr, kRate);
    ASSERT_GE(ds_Create(&ds_), 0);
    ASSERT_NE(ds_, 0u);
  }
  void TearDown() override {
    for (Handle b : buffers_) dsb_Release(b);
    if (ds_) ds_Release(ds_);
    quillon::sound::ChooseDevice(quillon::sound::DeviceChoice::DefaultPlayback);
  }

  // A 16-bit stereo buffer holding the frames (both channels the same), released at tear-down.
  Handle MakeBuffer(const std::vector<std::int16_t>& frames, std::uint32_t flags = 0xA0) {
    Handle b = 0;
    const auto bytes = static_cast<std::int32_t>(frames.size() * 4);
    EXPECT_GE(ds_CreateSoundBuffer(ds_, 2, 16, kRate, bytes, flags, &b), 0);
    std::vector<std::int16_t> interleaved;
    for (std::int16_t s : frames) {
      interleaved.push_back(s);
      interleaved.push_back(s);
    }
    EXPECT_EQ(dsb_SetData(b, 0, static_cast<std::uint32_t>(bytes), interleaved.data()), 1);
    buffers_.push_back(b);
    return b;
  }
  Handle Duplicate(Handle source) {
    Handle b = 0;
    EXPECT_GE(ds_DuplicateSoundBuffer(ds_, source, &b), 0);
    buffers_.push_back(b);
    return b;
  }

  // The next frames the device mixes, both channels interleaved (left first).
  std::vector<float> RenderStereo(int frames) {
    std::vector<float> stereo(static_cast<std::size_t>(frames) * 2);
    EXPECT_TRUE(quillon::sound::RenderDevice(ds_, stereo.data(), frames));
    return stereo;
  }

  // The left channel of the next frames the device mixes.
  std::vector<float> Render(int frames) {
    std::vector<float> stereo(static_cast<std::size_t>(frames) * 2);
    EXPECT_TRUE(quillon::sound::RenderDevice(ds_, stereo.data(), frames));
    std::vector<float> left(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) left[i] = stereo[2 * i];
    return left;
  }

  Handle ds_ = 0;
  std::vector<Handle> buffers_;
};

// A sine tone of whole periods.
inline std::vector<std::int16_t> Tone(double hz, int frames, double amplitude = 8000) {
  std::vector<std::int16_t> out(static_cast<std::size_t>(frames));
  for (int i = 0; i < frames; ++i)
    out[i] =
        static_cast<std::int16_t>(std::lround(amplitude * std::sin(2 * std::numbers::pi * hz * i / kRate)));
  return out;
}

inline double Rms(const std::vector<float>& x, std::size_t from = 0) {
  double sum = 0;
  for (std::size_t i = from; i < x.size(); ++i) sum += double(x[i]) * x[i];
  return x.size() > from ? std::sqrt(sum / double(x.size() - from)) : 0.0;
}

// Mean period in frames, from the rising zero crossings after `from`.
inline double Period(const std::vector<float>& x, std::size_t from = 0) {
  std::vector<double> crossings;
  for (std::size_t i = from + 1; i < x.size(); ++i)
    if (x[i - 1] < 0 && x[i] >= 0) crossings.push_back(double(i) - x[i] / (x[i] - x[i - 1]));
  if (crossings.size() < 2) return 0;
  return (crossings.back() - crossings.front()) / double(crossings.size() - 1);
}

// Amplitude of the component at hz (Goertzel), relative to full scale.
inline double ToneLevel(const std::vector<float>& x, double hz, std::size_t from = 0) {
  const double w = 2 * std::numbers::pi * hz / kRate;
  double re = 0, im = 0;
  for (std::size_t i = from; i < x.size(); ++i) {
    re += x[i] * std::cos(w * double(i));
    im += x[i] * std::sin(w * double(i));
  }
  return 2 * std::hypot(re, im) / double(x.size() - from);
}

}  // namespace sound_test
