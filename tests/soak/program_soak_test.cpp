// The real program for ten minutes on a private display, with keys typed into it the way a player
// mashes them: lessons flown and abandoned, free flight, engine keys, controls held and let go.
// It must not leak, nothing may be printed, and Esc on the welcome panel ends it normally.
//
// A leak is memory the program allocates and never gives back, so that what it holds grows with
// the time it runs. The program reports the allocator's bytes in use once a second (a test-only
// report); the resident size is not used, since the renderer's frame data and the allocator's
// keeping and trimming of free pages move it by megabytes with the machine's load. After a warm-up
// that has visited every panel and mode and lasts until the figure settles, the floor of each ten
// seconds (the moments with the least frame data in flight) is fitted with a straight line over
// the whole run: its trend must stay under kLeakBytesPerSecond.
//
// KORVEL_SOAK_SECONDS sets the time (default 600). KORVEL_TEST_LEAK_KIB_PER_S, passed on to the
// program, plants a leak (the check must then fail).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "e2e/program_runner.h"

using e2e::ProgramRun;
using Clock = std::chrono::steady_clock;

namespace {

double SoakSeconds() {
  const char* v = std::getenv("KORVEL_SOAK_SECONDS");
  if (v && *v) {
    const double s = std::atof(v);
    if (s > 0) return s;
  }
  return 600;
}

// 32 KiB a second is 112 MiB an hour; the planted leak of 64 KiB a second is twice that. With the
// debriefs and the flight recorder the program's heap moved by up to 17 KiB a second over two
// minutes of mashed keys on a busy machine (bounded caches still filling, as far as is known).
constexpr double kLeakBytesPerSecond = 32 * 1024;
// The warm-up ends once the floors of two ten-second windows in a row differ by less than this: about
// what the leak limit allows over those windows, so that a one-time cost still arriving (the first
// debrief's picture, say) is waited out rather than read as a trend.
constexpr double kSettledBytes = 256 * 1024;
constexpr double kWindowSeconds = 10;

struct Sample {
  double at;     // seconds since the program's start
  double bytes;  // heap bytes in use
};

// The heap samples of the program's report so far.
std::vector<Sample> ReadReport(const std::string& path) {
  std::vector<Sample> samples;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    double at = 0;
    unsigned long long bytes = 0;
    const std::size_t heap = line.find("heap=");
    if (heap == std::string::npos || std::sscanf(line.c_str(), "t=%lf", &at) != 1 ||
        std::sscanf(line.c_str() + heap, "heap=%llu", &bytes) != 1)
      continue;
    samples.push_back({at, static_cast<double>(bytes)});
  }
  return samples;
}

// The lowest sample of each whole window of kWindowSeconds from `from` on, at the window's middle.
std::vector<Sample> WindowFloors(const std::vector<Sample>& samples, double from) {
  std::vector<Sample> floors;
  if (samples.empty()) return floors;
  const double last = samples.back().at;
  for (double start = from; start + kWindowSeconds <= last; start += kWindowSeconds) {
    double floor = -1;
    for (const Sample& s : samples)
      if (s.at >= start && s.at < start + kWindowSeconds && (floor < 0 || s.bytes < floor)) floor = s.bytes;
    if (floor >= 0) floors.push_back({start + kWindowSeconds / 2, floor});
  }
  return floors;
}

// The trend of the points in bytes a second: the median of the slopes between every two of them
// (one window that caught a busy moment moves it little, unlike a least-squares line).
double Slope(const std::vector<Sample>& points) {
  std::vector<double> slopes;
  for (std::size_t i = 0; i < points.size(); ++i)
    for (std::size_t j = i + 1; j < points.size(); ++j)
      slopes.push_back((points[j].bytes - points[i].bytes) / (points[j].at - points[i].at));
  if (slopes.empty()) return 0;
  std::nth_element(slopes.begin(), slopes.begin() + static_cast<std::ptrdiff_t>(slopes.size() / 2),
                   slopes.end());
  return slopes[slopes.size() / 2];
}

class Player {
 public:
  Player(ProgramRun& run, std::uint32_t seed) : run_(run), random_(seed) {}

  // From the welcome panel into the first lesson.
  void Begin() {
    Tap("Return");  // the briefing
    Wait(1);
    Tap("Return");  // fly it
    Wait(1);
  }

  // One flight: engine started, controls mashed, then Enter puts the aircraft back at the start.
  // Esc is typed only at the end: a slow frame delivers the keys typed during it together, and
  // Esc taken with them on the welcome panel would end the program (Enter and the mashed keys are
  // harmless in every mode: on a briefing Enter flies the next lesson).
  void Round(double flySeconds) {
    StartEngine();
    Mash(flySeconds);
    Tap("Return");
    Wait(0.5);
  }

  // Esc until the program ends: from a flight or a briefing to the welcome panel, from there out.
  // Each Esc waits for what it leads to, as the program reports it.
  int Quit() {
    trail_.push_back("Escape...");
    for (int i = 0; i < 6 && run_.Running(); ++i) {
      const bool welcome = run_.LastReport().find("mode=0") != std::string::npos;
      run_.Key("Escape");
      const auto end = Clock::now() + std::chrono::seconds(60);
      while (Clock::now() < end && run_.Running() &&
             (welcome || run_.LastReport().find("mode=0") == std::string::npos))
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return run_.WaitForExit(60);
  }

  // Waits; false once the program has ended.
  bool Wait(double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
      if (!run_.Running()) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return run_.Running();
  }

  // The last keys typed, for a failure message.
  std::string Trail() const {
    std::string t;
    for (std::size_t i = trail_.size() > 12 ? trail_.size() - 12 : 0; i < trail_.size(); ++i)
      t += trail_[i] + " ";
    return t;
  }

  double Elapsed() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }

 private:
  void Tap(const char* key) {
    trail_.push_back(key);
    run_.Key(key);
    if (const char* shots = std::getenv("SOAK_SHOTS")) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      run_.Screenshot(std::string(shots) + "/" + std::to_string(trail_.size()) + "-" + key + ".png");
    }
  }
  void StartEngine() {
    Tap("1");
    Wait(2.5);
    Tap("2");
    Wait(0.3);
    Tap("3");
  }
  // Controls held and released at random, engine and elevator keys and the odd reset tapped.
  void Mash(double seconds) {
    static const char* held[] = {"Up", "Down", "Left", "Right", "Home", "End"};
    static const char* tapped[] = {"0", "1", "2", "3", "i", "Return"};
    bool down[6] = {};
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
      const std::uint32_t r = random_();
      if (r % 4 != 0) {
        const std::size_t k = (r >> 4) % 6;
        if (down[k])
          run_.KeyUp(held[k]);
        else
          run_.KeyDown(held[k]);
        down[k] = !down[k];
      } else if ((r >> 8) % 8 == 0) {
        Tap(tapped[(r >> 12) % 6]);
      }
      if (!Wait(0.05 + static_cast<double>((r >> 16) % 300) / 1000.0)) return;
    }
    for (std::size_t k = 0; k < 6; ++k)
      if (down[k]) run_.KeyUp(held[k]);
  }

  ProgramRun& run_;
  std::mt19937 random_;
  std::vector<std::string> trail_;
  const Clock::time_point start_ = Clock::now();
};

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SOAK_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define SOAK_UNDER_ASAN 1
#endif

TEST(ProgramSoak, HeapStaysFlatAndNothingIsPrinted) {
  const double total = SoakSeconds();
  ProgramRun run;
  const std::string report = run.ReportPath().string();
  run.Start();
  ASSERT_TRUE(run.WaitForWindow(120)) << run.Stderr();
  Player player(run, 4242u);
  ASSERT_TRUE(player.Wait(2)) << run.Stderr();  // the first step opens the welcome panel

  // Warm-up: the briefing and two flights, so that every drawing object has been made once, then
  // more flights until the heap's floor has settled (at most three minutes more).
  const double fly = std::clamp(total / 20, 5.0, 20.0);
  player.Begin();
  player.Round(fly);
  player.Round(fly);
  ASSERT_TRUE(run.Running()) << run.Stderr();
  double warm = 0;  // in the program's time
  for (const auto limit = Clock::now() + std::chrono::minutes(3); run.Running();) {
    const std::vector<Sample> samples = ReadReport(report);
    ASSERT_FALSE(samples.empty()) << "the program reports no heap figure";
    const std::vector<Sample> floors = WindowFloors(samples, samples.back().at - 2 * kWindowSeconds);
    if (floors.size() == 2 && std::abs(floors[1].bytes - floors[0].bytes) < kSettledBytes) {
      warm = samples.back().at;
      break;
    }
    if (Clock::now() > limit) {
      warm = samples.back().at;
      std::printf("program soak: the heap had not settled after the warm-up's limit\n");
      break;
    }
    player.Round(fly);
  }

  const double measuredFrom = player.Elapsed();
  while (player.Elapsed() < measuredFrom + total && run.Running()) player.Round(fly);
  ASSERT_TRUE(run.Running()) << "the program ended (status " << run.WaitForExit(1) << ") during the soak at "
                             << player.Elapsed() << " s, " << player.Trail() << ":\n"
                             << run.Stderr();

  const std::vector<Sample> samples = ReadReport(report);
  const std::vector<Sample> floors = WindowFloors(samples, warm);
  ASSERT_GE(floors.size(), 3u) << "too few heap samples after the warm-up: " << samples.size();
  const double slope = Slope(floors);
  const double length = floors.back().at - floors.front().at;
  std::printf(
      "program soak: %.0f s after a %.0f s warm-up, heap floor %.0f KiB then %.0f KiB, trend %+.2f KiB/s "
      "(%+.0f KiB over the run), limit %.0f KiB/s\n",
      length + kWindowSeconds, warm, floors.front().bytes / 1024, floors.back().bytes / 1024, slope / 1024,
      slope * length / 1024, kLeakBytesPerSecond / 1024);
  EXPECT_LT(slope, kLeakBytesPerSecond) << "the heap grows by " << slope / 1024 << " KiB a second";

  EXPECT_EQ(player.Quit(), 0) << run.Stderr();
  EXPECT_EQ(run.Stderr(), "");
}

}  // namespace
