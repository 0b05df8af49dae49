#include "sound_synth.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace mkdata {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;

// The loops are built in the frequency domain over this many frames (about 2.97 s): every
// component then completes a whole number of cycles, so the loop joins without a seam.
constexpr int kLoopFrames = 65536;

using Spectrum = std::vector<std::complex<double>>;
using Signal = std::vector<double>;

double BinHz(int k) { return static_cast<double>(k) * kSampleRate / kLoopFrames; }

// Broadband noise of the given magnitude shape with random phases.
void AddNoise(Spectrum& s, Random& rng, const std::function<double(double)>& magnitude) {
  for (int k = 1; k < kLoopFrames / 2; ++k) s[k] += std::polar(magnitude(BinHz(k)), kTwoPi * rng.Uniform());
}

// A tone spread over a few neighbouring bins, which gives it a slow natural waver.
void AddTone(Spectrum& s, Random& rng, double hz, double amplitude, double spreadBins) {
  const int centre = static_cast<int>(std::lround(hz / kSampleRate * kLoopFrames));
  const int reach = static_cast<int>(std::ceil(3 * spreadBins));
  for (int k = centre - reach; k <= centre + reach; ++k) {
    if (k <= 0 || k >= kLoopFrames / 2) continue;
    const double d = (k - centre) / spreadBins;
    s[k] += std::polar(amplitude * std::exp(-0.5 * d * d), kTwoPi * rng.Uniform());
  }
}

// The real periodic signal of a one-sided spectrum, scaled to unit RMS.
Signal ToSignal(Spectrum s) {
  s[0] = 0;
  s[kLoopFrames / 2] = 0;
  for (int k = 1; k < kLoopFrames / 2; ++k) s[kLoopFrames - k] = std::conj(s[k]);
  Fft(s, true);
  Signal out(kLoopFrames);
  double power = 0;
  for (int n = 0; n < kLoopFrames; ++n) {
    out[n] = s[n].real();
    power += out[n] * out[n];
  }
  const double rms = std::sqrt(power / kLoopFrames);
  if (rms > 0)
    for (double& x : out) x /= rms;
  return out;
}

// A slow swell that repeats a whole number of times per loop.
double Swell(int n, int cyclesPerLoop, double phase) {
  return std::sin(kTwoPi * cyclesPerLoop * n / kLoopFrames + phase);
}

double HighPass(double f, double corner, int order) {
  return 1.0 / std::sqrt(1.0 + std::pow(corner / f, 2 * order));
}
double LowPass(double f, double corner, int order) {
  return 1.0 / std::sqrt(1.0 + std::pow(f / corner, 2 * order));
}
double Bump(double f, double centre, double octaves) {
  const double d = std::log2(f / centre) / octaves;
  return std::exp(-0.5 * d * d);
}

struct Stereo {
  Signal left, right;
};

// One noise field per channel: the two share most of it so the sound sits in the middle with a
// little width.
Stereo NoisePair(Random& rng, const std::function<double(double)>& magnitude) {
  Spectrum a(kLoopFrames), b(kLoopFrames), c(kLoopFrames);
  AddNoise(a, rng, magnitude);
  AddNoise(b, rng, magnitude);
  AddNoise(c, rng, magnitude);
  Signal common = ToSignal(a), l = ToSignal(b), r = ToSignal(c);
  Stereo out{Signal(kLoopFrames), Signal(kLoopFrames)};
  for (int n = 0; n < kLoopFrames; ++n) {
    out.left[n] = 0.85 * common[n] + 0.53 * l[n];
    out.right[n] = 0.85 * common[n] + 0.53 * r[n];
  }
  return out;
}

std::vector<int16_t> Quantise(const Signal& left, const Signal& right, double peakTarget, double rmsTarget) {
  double peak = 0, power = 0;
  for (size_t n = 0; n < left.size(); ++n) {
    peak = std::max({peak, std::fabs(left[n]), std::fabs(right[n])});
    power += left[n] * left[n] + right[n] * right[n];
  }
  const double rms = std::sqrt(power / (2.0 * static_cast<double>(left.size())));
  double gain = peak > 0 ? peakTarget / peak : 0;
  if (rmsTarget > 0 && rms > 0) gain = std::min(gain, rmsTarget / rms);
  std::vector<int16_t> out;
  out.reserve(left.size() * 2);
  for (size_t n = 0; n < left.size(); ++n) {
    for (double x : {left[n], right[n]}) {
      const double v = std::clamp(std::nearbyint(x * gain * 32767.0), -32767.0, 32767.0);
      out.push_back(static_cast<int16_t>(v));
    }
  }
  return out;
}

// ---------------------------------------------------------------- loops

// The turbine. Its pitch follows the turbine speed from 0.045x (idle) to 2.2x (full power);
// at 1x it is the engine at normal power: a compressor whine over combustion rumble.
StereoSound Turbine() {
  Random rng(0x7475726231ull);
  Stereo rumble =
      NoisePair(rng, [](double f) { return HighPass(f, 35, 2) * LowPass(f, 420, 1) * LowPass(f, 2500, 2); });
  Stereo hiss = NoisePair(rng, [](double f) { return Bump(f, 2600, 1.0); });
  Spectrum whine(kLoopFrames), shaft(kLoopFrames);
  AddTone(whine, rng, 1560, 1.0, 1.5);
  AddTone(whine, rng, 3120, 0.45, 1.5);
  AddTone(whine, rng, 4680, 0.18, 2.0);
  AddTone(whine, rng, 1610, 0.35, 1.5);  // a second stage just above, for a slight beat
  AddTone(shaft, rng, 780, 1.0, 1.0);
  AddTone(shaft, rng, 260, 0.6, 1.0);
  const Signal w = ToSignal(whine), s = ToSignal(shaft);
  Signal l(kLoopFrames), r(kLoopFrames);
  for (int n = 0; n < kLoopFrames; ++n) {
    const double wobble = 1.0 + 0.12 * Swell(n, 3, 0.4);
    const double tone = 0.42 * w[n] * wobble + 0.22 * s[n];
    l[n] = 0.6 * rumble.left[n] + 0.14 * hiss.left[n] + tone;
    r[n] = 0.6 * rumble.right[n] + 0.14 * hiss.right[n] + tone;
  }
  return {"Turb", Quantise(l, r, 0.9, 0.2), true};
}

// The jet roar, played at 36000 Hz (1.63x): deep broadband exhaust noise.
StereoSound Roar() {
  Random rng(0x77696e64ull);
  Stereo roar = NoisePair(rng, [](double f) {
    return HighPass(f, 45, 2) * (1.0 / (1.0 + f / 320.0)) * LowPass(f, 3500, 2) *
           (1.0 + 0.6 * Bump(f, 170, 0.8));
  });
  Signal l(kLoopFrames), r(kLoopFrames);
  for (int n = 0; n < kLoopFrames; ++n) {
    const double surge = 1.0 + 0.1 * Swell(n, 2, 1.1) + 0.06 * Swell(n, 5, 2.3);
    l[n] = roar.left[n] * surge;
    r[n] = roar.right[n] * surge;
  }
  return {"Wind", Quantise(l, r, 0.9, 0.2), true};
}

// The airflow, played near 6800 Hz (0.31x): the recording holds its energy high (1-10 kHz) so
// that slowed down it is a rushing wind of a few hundred Hz to 3 kHz, with slow gusts.
StereoSound Airflow() {
  Random rng(0x616972ull);
  Stereo rush = NoisePair(rng, [](double f) {
    return HighPass(f, 900, 2) * LowPass(f, 7000, 1) * (1.0 + 0.7 * Bump(f, 2600, 0.6));
  });
  Signal l(kLoopFrames), r(kLoopFrames);
  for (int n = 0; n < kLoopFrames; ++n) {
    const double gust = 1.0 + 0.3 * Swell(n, 1, 0.0) + 0.15 * Swell(n, 3, 1.7) + 0.08 * Swell(n, 7, 0.5);
    l[n] = rush.left[n] * gust;
    r[n] = rush.right[n] * (1.0 + 0.3 * Swell(n, 1, 0.5) + 0.15 * Swell(n, 3, 2.2) + 0.08 * Swell(n, 7, 1.3));
  }
  return {"Air", Quantise(l, r, 0.9, 0.18), true};
}

// ---------------------------------------------------------------- one-shot sounds

Signal Silence(double seconds) { return Signal(static_cast<size_t>(seconds * kSampleRate), 0.0); }

// Short fades at both ends so that no one-shot starts or stops with a click.
void FadeEnds(Signal& s, double seconds) {
  const size_t n = std::min(s.size() / 2, static_cast<size_t>(seconds * kSampleRate));
  for (size_t i = 0; i < n; ++i) {
    const double g = static_cast<double>(i) / static_cast<double>(n);
    s[i] *= g;
    s[s.size() - 1 - i] *= g;
  }
}

StereoSound Mono(const std::string& name, Signal s) {
  FadeEnds(s, 0.002);
  return {name, Quantise(s, s, 0.89, 0), false};
}

// A struck note made of partials (ratio, amplitude, decay time), added at a start time.
struct Partial {
  double ratio, amplitude, decay;
};
void Strike(Signal& s, double start, double hz, double gain, const std::vector<Partial>& partials,
            double attack) {
  const size_t from = static_cast<size_t>(start * kSampleRate);
  for (size_t i = from; i < s.size(); ++i) {
    const double t = static_cast<double>(i - from) / kSampleRate;
    const double rise = std::min(1.0, t / attack);
    double v = 0;
    for (const Partial& p : partials)
      v += p.amplitude * std::exp(-t / p.decay) * std::sin(kTwoPi * hz * p.ratio * t);
    s[i] += gain * rise * v;
  }
}

// The refusal: two short low buzzes, the second lower.
StereoSound Beep() {
  Signal s = Silence(0.28);
  auto buzz = [&](double start, double length, double hz) {
    const size_t from = static_cast<size_t>(start * kSampleRate),
                 count = static_cast<size_t>(length * kSampleRate);
    for (size_t i = 0; i < count && from + i < s.size(); ++i) {
      const double t = static_cast<double>(i) / kSampleRate;
      const double env = std::min({1.0, t / 0.004, (length - t) / 0.012});
      double v = 0;
      for (int h = 1; h <= 9; h += 2) v += std::sin(kTwoPi * hz * h * t) / std::pow(h, 1.4);
      s[from + i] += env * v;
    }
  };
  buzz(0.0, 0.09, 560);
  buzz(0.14, 0.12, 440);
  return Mono("Beep", s);
}

// Touchdown: a low thump of the gear and the short chirp of tyres spinning up.
StereoSound Kick() {
  Random rng(0x6b69636bull);
  Signal s = Silence(0.36);
  double phase = 0, chirpPhase = 0, scrape = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / kSampleRate;
    const double thumpHz = 50 + 45 * std::exp(-t / 0.04);
    phase += kTwoPi * thumpHz / kSampleRate;
    const double thump = std::sin(phase) * std::exp(-t / 0.07) * std::min(1.0, t / 0.002);
    const double chirpHz = 1450 + 700 * std::exp(-t / 0.05);
    chirpPhase += kTwoPi * chirpHz / kSampleRate;
    const double chirp = (std::sin(chirpPhase) + 0.3 * std::sin(2 * chirpPhase)) * std::exp(-t / 0.045) *
                         std::min(1.0, t / 0.004);
    scrape = 0.6 * scrape + 0.4 * rng.Symmetric();  // rubber noise, a little dulled
    s[i] = 0.9 * thump + 0.32 * chirp + 0.28 * scrape * std::exp(-t / 0.035);
  }
  return Mono("Kick", s);
}

// The crash: an impact, a low boom, ringing sheet metal and a tail of crunching debris.
StereoSound Crush() {
  Random rng(0x637275736855ull);
  const double length = 1.6;
  Signal l = Silence(length), r = Silence(length);
  const std::vector<double> ring{233, 387, 612, 851, 1167, 1523, 1962, 2711, 3390, 4420};
  auto ping = [&](double start, double gain, double pan) {
    for (size_t k = 0; k < ring.size(); ++k) {
      const double hz = ring[k] * (1.0 + 0.02 * rng.Symmetric());
      const double amp = gain * (0.5 + 0.5 * rng.Uniform()) / std::sqrt(static_cast<double>(k + 1));
      const double decay = 0.08 + 0.4 * rng.Uniform();
      const size_t from = static_cast<size_t>(start * kSampleRate);
      for (size_t i = from; i < l.size(); ++i) {
        const double t = static_cast<double>(i - from) / kSampleRate;
        if (t > 6 * decay) break;
        const double v = amp * std::exp(-t / decay) * std::sin(kTwoPi * hz * t) * std::min(1.0, t / 0.001);
        l[i] += v * (1.0 - pan);
        r[i] += v * (1.0 + pan);
      }
    }
  };
  // Impact and boom.
  double dull = 0;
  for (size_t i = 0; i < l.size(); ++i) {
    const double t = static_cast<double>(i) / kSampleRate;
    dull = 0.7 * dull + 0.3 * rng.Symmetric();
    const double burst = (0.6 * rng.Symmetric() + 0.8 * dull) * std::exp(-t / 0.05);
    const double boom = (std::sin(kTwoPi * 47 * t) + 0.6 * std::sin(kTwoPi * 71 * t)) * std::exp(-t / 0.3) *
                        std::min(1.0, t / 0.003);
    l[i] += burst + 0.9 * boom;
    r[i] += burst + 0.9 * boom;
  }
  ping(0.0, 0.5, 0.0);
  // Debris: grains of crunching noise, thinning out, some of them ringing.
  double at = 0.03;
  while (at < 1.0) {
    const double fade = std::exp(-at / 0.35);
    const double grain = 0.004 + 0.02 * rng.Uniform();
    const double pan = 0.5 * rng.Symmetric();
    const double smooth = 0.2 + 0.7 * rng.Uniform();
    double y = 0;
    const size_t from = static_cast<size_t>(at * kSampleRate),
                 count = static_cast<size_t>(grain * kSampleRate);
    for (size_t i = 0; i < count && from + i < l.size(); ++i) {
      y = smooth * y + (1 - smooth) * rng.Symmetric();
      const double env = std::sin(kPi * static_cast<double>(i) / static_cast<double>(count));
      const double v = 0.9 * fade * env * y * 2.0;
      l[from + i] += v * (1.0 - pan);
      r[from + i] += v * (1.0 + pan);
    }
    if (rng.Uniform() < 0.3) ping(at, 0.25 * fade, pan);
    at += 0.015 + 0.07 * rng.Uniform() * (1.0 + 2.0 * at);
  }
  FadeEnds(l, 0.004);
  FadeEnds(r, 0.004);
  return {"Crush", Quantise(l, r, 0.89, 0), false};
}

// Checkpoint passed: a bright bell struck on a fifth.
StereoSound Check() {
  Signal s = Silence(0.9);
  const std::vector<Partial> bell{
      {1.0, 1.0, 0.45}, {2.0, 0.35, 0.25}, {3.01, 0.18, 0.14}, {5.43, 0.08, 0.06}};
  Strike(s, 0.0, 1046.5, 1.0, bell, 0.002);  // C6
  Strike(s, 0.0, 1568.0, 0.6, bell, 0.002);  // G6
  return Mono("Check", s);
}

// Touch point reached: a rising three-note arpeggio with a soft wooden timbre.
StereoSound CheckT1() {
  Signal s = Silence(0.65);
  const std::vector<Partial> bar{{1.0, 1.0, 0.16}, {3.93, 0.25, 0.03}, {9.2, 0.05, 0.01}};
  Strike(s, 0.00, 783.99, 0.8, bar, 0.003);   // G5
  Strike(s, 0.08, 987.77, 0.9, bar, 0.003);   // B5
  Strike(s, 0.16, 1174.66, 1.0, bar, 0.003);  // D6
  Strike(s, 0.24, 1567.98, 0.8, bar, 0.003);  // G6
  return Mono("CheckT1", s);
}

// Lesson complete: a short brass fanfare, ta-ta-ta-taaa, ending on a major chord.
StereoSound Win() {
  const double length = 1.25;
  Signal l = Silence(length), r = Silence(length);
  auto note = [&](double start, double dur, double hz, double gain, double pan) {
    const size_t from = static_cast<size_t>(start * kSampleRate);
    const size_t count = static_cast<size_t>((dur + 0.12) * kSampleRate);
    double phase = 0;
    for (size_t i = 0; i < count && from + i < l.size(); ++i) {
      const double t = static_cast<double>(i) / kSampleRate;
      const double env = t < 0.025 ? t / 0.025
                         : t < dur ? 1.0 - 0.15 * (t - 0.025) / dur
                                   : (1.0 - 0.15) * std::exp(-(t - dur) / 0.04);
      const double vibrato =
          t > 0.15 ? 1.0 + 0.004 * std::sin(kTwoPi * 5.5 * t) * std::min(1.0, (t - 0.15) / 0.2) : 1.0;
      phase += kTwoPi * hz * vibrato / kSampleRate;
      double v = 0;
      for (int h = 1; h <= 10; ++h)
        v += std::pow(env, 0.3 * h) * std::sin(h * phase) / h;  // brighter when louder
      l[from + i] += gain * env * v * (1.0 - pan);
      r[from + i] += gain * env * v * (1.0 + pan);
    }
  };
  note(0.00, 0.10, 392.00, 0.8, 0.0);  // G4
  note(0.13, 0.10, 523.25, 0.8, 0.0);  // C5
  note(0.26, 0.10, 659.25, 0.8, 0.0);  // E5
  note(0.39, 0.65, 783.99, 0.9, 0.0);  // G5, held
  note(0.39, 0.65, 523.25, 0.45, -0.3);
  note(0.39, 0.65, 659.25, 0.45, 0.3);
  note(0.39, 0.65, 261.63, 0.4, 0.0);
  FadeEnds(l, 0.003);
  FadeEnds(r, 0.003);
  return {"Win", Quantise(l, r, 0.89, 0), false};
}

// The coach speaks: a soft chime, two sine-like notes a sixth apart that swell in over 30 ms and
// die away, quieter and rounder than the checkpoint bell so that it sits under the flight's sounds.
// Praise plays it a major third higher.
StereoSound Chime() {
  Signal s = Silence(0.85);
  const std::vector<Partial> soft{{1.0, 1.0, 0.30}, {2.0, 0.12, 0.12}, {3.0, 0.03, 0.06}};
  Strike(s, 0.00, 659.25, 0.8, soft, 0.03);   // E5
  Strike(s, 0.11, 1108.73, 0.6, soft, 0.03);  // C#6
  return Mono("Chime", s);
}

}  // namespace

uint64_t Random::Next() {
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

double Random::Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }

void Fft(std::vector<std::complex<double>>& a, bool inverse) {
  const size_t n = a.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const double angle = (inverse ? 2 : -2) * kPi / static_cast<double>(len);
    for (size_t i = 0; i < n; i += len) {
      for (size_t k = 0; k < len / 2; ++k) {
        // Twiddles computed directly rather than by repeated multiplication, for accuracy.
        const std::complex<double> w = std::polar(1.0, angle * static_cast<double>(k));
        const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
    }
  }
  if (inverse)
    for (auto& x : a) x /= static_cast<double>(n);
}

std::vector<uint8_t> EncodeWav(const std::vector<int16_t>& frames) {
  const uint32_t dataBytes = static_cast<uint32_t>(frames.size() * 2);
  std::vector<uint8_t> out;
  out.reserve(44 + dataBytes);
  auto text = [&](const char* s) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(s[i]));
  };
  auto u32 = [&](uint32_t x) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(x >> (8 * i)));
  };
  auto u16 = [&](uint16_t x) {
    out.push_back(static_cast<uint8_t>(x));
    out.push_back(static_cast<uint8_t>(x >> 8));
  };
  text("RIFF");
  u32(36 + dataBytes);
  text("WAVE");
  text("fmt ");
  u32(16);
  u16(1);  // PCM
  u16(2);
  u32(kSampleRate);
  u32(kSampleRate * 4);
  u16(4);
  u16(16);
  text("data");
  u32(dataBytes);
  for (int16_t s : frames) u16(static_cast<uint16_t>(s));
  return out;
}

std::vector<StereoSound> BuildSounds() {
  std::vector<StereoSound> sounds;
  sounds.push_back(Turbine());
  sounds.push_back(Roar());
  sounds.push_back(Beep());
  sounds.push_back(Kick());
  sounds.push_back(Crush());
  sounds.push_back(Airflow());
  sounds.push_back(Check());
  sounds.push_back(CheckT1());
  sounds.push_back(Win());
  sounds.push_back(Chime());
  return sounds;
}

}  // namespace mkdata
