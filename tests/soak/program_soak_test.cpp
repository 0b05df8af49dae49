// The real program for ten minutes on a private display, with keys typed into it the way a player
// mashes them: lessons flown and abandoned, free flight, engine keys, controls held and let go.
// After a warm-up that has visited every panel and mode its resident memory must stay flat (less
// than 2 MiB of growth), nothing may be printed, and Esc on the welcome panel ends it normally.
//
// KORVEL_SOAK_SECONDS sets the time (default 600).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "badfiles/end_with_escape.h"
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

[[maybe_unused]] constexpr long kAllowedGrowthKiB = 2048;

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

  // Esc until the program ends: from a flight to the welcome panel, from there out.
  int Quit() {
    trail_.push_back("Escape...");
    return e2e::EndWithEscape(run_, 6, 60);
  }

  // Waits, taking a memory sample every second; false once the program has ended.
  bool Wait(double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
      if (!run_.Running()) return false;
      if (Clock::now() >= nextSample_) {
        samples.push_back({Elapsed(), run_.ResidentKiB()});
        nextSample_ = Clock::now() + std::chrono::seconds(1);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return run_.Running();
  }

  // The last keys typed, for a failure message.
  std::string Trail() const {
    std::string t;
    for (std::size_t i = trail_.size() > 12 ? trail_.size() - 12 : 0; i < trail_.size(); ++i) t += trail_[i] + " ";
    return t;
  }

  double Elapsed() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }

  struct Sample {
    double at;
    long kib;
  };
  std::vector<Sample> samples;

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
  Clock::time_point nextSample_ = Clock::now();
};

long FloorKiB(const std::vector<Player::Sample>& samples, double from, double to) {
  long floor = 0;
  for (const auto& s : samples)
    if (s.at >= from && s.at <= to && s.kib > 0 && (floor == 0 || s.kib < floor)) floor = s.kib;
  return floor;
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SOAK_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define SOAK_UNDER_ASAN 1
#endif

TEST(ProgramSoak, MemoryStaysFlatAndNothingIsPrinted) {
  const double total = SoakSeconds();
#ifdef SOAK_UNDER_ASAN
  // AddressSanitizer keeps freed blocks in a quarantine of 256 MiB before reusing them, so the
  // renderer's steady allocate-and-free of its frame data reads as growth for the whole run. A
  // quarantine of 2 MiB keeps the program's memory near its real size.
  {
    const char* have = std::getenv("ASAN_OPTIONS");
    std::string options = have && *have ? std::string(have) + ":" : std::string();
    setenv("ASAN_OPTIONS", (options + "quarantine_size_mb=2").c_str(), 1);
  }
#endif
  ProgramRun run;
  run.Start();
  ASSERT_TRUE(run.WaitForWindow(120)) << run.Stderr();
  Player player(run, 4242u);
  ASSERT_TRUE(player.Wait(2)) << run.Stderr();  // the first step opens the welcome panel

  // Warm-up: the briefing and two flights, so that every drawing object has been made once.
  const double fly = std::clamp(total / 20, 5.0, 20.0);
  player.Begin();
  player.Round(fly);
  player.Round(fly);
  ASSERT_TRUE(run.Running()) << run.Stderr();
  const double warm = player.Elapsed();

  while (player.Elapsed() < warm + total && run.Running()) player.Round(fly);
  ASSERT_TRUE(run.Running()) << "the program ended (status " << run.WaitForExit(1) << ") during the soak at "
                             << player.Elapsed() << " s, " << player.Trail() << ":\n"
                             << run.Stderr();
  const double end = player.Elapsed();

  // The floor of the first and of the last 15 seconds after the warm-up. Over that floor the
  // resident size rises and falls by several MiB with the renderer's frame data in flight (how
  // many frames' worth is queued depends on timing; the loop hands freed pages back every two
  // seconds), which is not growth; a leak raises the floor itself.
  const long first = FloorKiB(player.samples, warm, warm + 15);
  const long last = FloorKiB(player.samples, end - 15, end);
  long peak = 0;
  for (const auto& s : player.samples) peak = std::max(peak, s.kib);
  std::printf("program soak: %.0f s after a %.0f s warm-up, resident %ld KiB then %ld KiB (peak %ld KiB)\n",
              end - warm, warm, first, last, peak);
  ASSERT_GT(first, 0);
#ifdef SOAK_UNDER_ASAN
  // The sanitizer's own allocator decides the resident size here (it keeps and returns pages by
  // its own rules, and the program's trimming of the system allocator does not reach it); the
  // limit holds for the program as shipped, in the plain build. This build still flies the whole
  // soak for the sanitizers' reports, the silence on standard error and the clean exit.
  std::printf("program soak: growth %ld KiB, not held to the limit under AddressSanitizer\n", last - first);
#else
  EXPECT_LT(last - first, kAllowedGrowthKiB) << "resident memory grew from " << first << " KiB to " << last << " KiB";
#endif

  EXPECT_EQ(player.Quit(), 0) << run.Stderr();
  EXPECT_EQ(run.Stderr(), "");
}

}  // namespace
