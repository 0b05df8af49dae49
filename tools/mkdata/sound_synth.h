// Deterministic synthesis of the sounds: 22050 frames per second, two 16-bit channels.
#pragma once

#include <complex>
#include <cstdint>
#include <string>
#include <vector>

namespace mkdata {

constexpr int kSampleRate = 22050;

// splitmix64: the same numbers on every platform and run.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next();
  double Uniform();  // [0, 1)
  double Symmetric() { return 2.0 * Uniform() - 1.0; }

 private:
  uint64_t state_;
};

// In-place radix-2 transform; size must be a power of two. inverse divides by the size.
void Fft(std::vector<std::complex<double>>& data, bool inverse);

struct StereoSound {
  std::string name;
  std::vector<int16_t> frames;  // interleaved left, right
  bool loop = false;
};

// The canonical wave file: RIFF header, 16-byte PCM format chunk, data chunk (length at 40).
std::vector<uint8_t> EncodeWav(const std::vector<int16_t>& interleaved);

// Turb, Wind, Beep, Kick, Crush, Air, Check, CheckT1, Win, and the coach's Chime.
std::vector<StereoSound> BuildSounds();

}  // namespace mkdata
