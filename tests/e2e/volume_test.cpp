// The settings' volume is heard from the program's first sound: the real program mixes into a
// wave file (OpenAL Soft's wave writer), and the beep of an engine that cannot start yet, the first
// sound a player hears, is as much quieter as the settings say.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "program_runner.h"

namespace fs = std::filesystem;

namespace {

// The largest sample of a wave file (16-bit or float samples), 0..1; -1 when it cannot be read.
double Peak(const fs::path& wav) {
  std::ifstream in(wav, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return -1;
  std::uint16_t format = 0, bits = 0;
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    std::uint32_t size = 0;
    std::memcpy(&size, bytes.data() + at + 4, 4);
    const std::string id = bytes.substr(at, 4);
    const std::size_t body = at + 8;
    if (id == "fmt " && size >= 16 && body + 16 <= bytes.size()) {
      std::memcpy(&format, bytes.data() + body, 2);
      std::memcpy(&bits, bytes.data() + body + 14, 2);
      if (format == 0xFFFE && size >= 40) std::memcpy(&format, bytes.data() + body + 24, 2);  // extensible
    }
    if (id == "data") {
      const std::size_t end = std::min(bytes.size(), body + size);
      double peak = 0;
      if (format == 1 && bits == 16) {
        for (std::size_t i = body; i + 2 <= end; i += 2) {
          std::int16_t s;
          std::memcpy(&s, bytes.data() + i, 2);
          peak = std::max(peak, std::abs(s / 32768.0));
        }
      } else if (format == 3 && bits == 32) {
        for (std::size_t i = body; i + 4 <= end; i += 4) {
          float s;
          std::memcpy(&s, bytes.data() + i, 4);
          peak = std::max(peak, std::abs(static_cast<double>(s)));
        }
      } else {
        return -1;
      }
      return peak;
    }
    at = body + size + (size & 1);
  }
  return -1;
}

// Runs the program with the volume set, asks for the engine before the turbine turns (a beep),
// leaves, and returns the loudest moment of what it played.
double PeakAtVolume(int percent) {
  e2e::ProgramRun run;
  const fs::path config = run.PlayerFolder() / "config" / "korvel";
  fs::create_directories(config);
  std::ofstream(config / "settings.ini") << "volume = " << percent << "\n";
  const fs::path wav = run.Folder().parent_path() / "heard.wav";
  const fs::path conf = run.Folder().parent_path() / "alsoft.conf";
  std::ofstream(conf) << "[wave]\nfile = " << wav.string() << "\n";
  run.SetEnv("ALSOFT_DRIVERS", "wave");
  run.SetEnv("ALSOFT_CONF", conf.string());
  run.Start();
  EXPECT_TRUE(run.WaitForWindow(60)) << run.Stderr();
  EXPECT_TRUE(run.WaitForReport("screen=welcome", 120)) << run.Stderr();
  run.Key("F1");
  EXPECT_TRUE(run.WaitForReport("screen=flight", 60)) << run.Stderr();
  run.Key("2");  // the engine cannot start yet: the beep
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  run.Key("Escape");
  EXPECT_TRUE(run.WaitForReport("screen=welcome", 60)) << run.Stderr();
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));  // past the grace after a flight
  run.Key("Escape");
  EXPECT_EQ(run.WaitForExit(60), 0) << run.Stderr();
  return Peak(wav);
}

TEST(Volume, TheSettingsVolumeIsHeardFromTheFirstSound) {
  const double full = PeakAtVolume(100);
  const double quarter = PeakAtVolume(25);
  ASSERT_GT(full, 0.01) << "nothing heard at full volume";
  // 25 % of the amplitude (12 dB down), within what mixing and timing move.
  EXPECT_NEAR(quarter / full, 0.25, 0.05) << "full " << full << ", at 25 %: " << quarter;
}

}  // namespace
