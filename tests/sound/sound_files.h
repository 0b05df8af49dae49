// Sound files for a temporary program folder: a canonical 44-byte wave header whose length field
// at byte 40 says what the test wants, followed by the given bytes.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace sound_test {

inline void PutLe32(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + i] = static_cast<std::uint8_t>(x >> (8 * i));
}

// A wave file that announces `announced` data bytes and holds `data` after the header.
inline void WriteSoundFile(const std::filesystem::path& path, std::int32_t announced,
                           const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> file(44, 0);
  const char* tags = "RIFF\0\0\0\0WAVEfmt ";
  for (int i = 0; i < 16; ++i) file[i] = static_cast<std::uint8_t>(tags[i]);
  PutLe32(file, 4, static_cast<std::uint32_t>(36 + data.size()));
  PutLe32(file, 16, 16);
  file[20] = 1;  // PCM
  file[22] = 2;  // stereo
  PutLe32(file, 24, 22050);
  PutLe32(file, 28, 88200);
  file[32] = 4;
  file[34] = 16;
  const char* dataTag = "data";
  for (int i = 0; i < 4; ++i) file[36 + i] = static_cast<std::uint8_t>(dataTag[i]);
  PutLe32(file, 40, static_cast<std::uint32_t>(announced));
  file.insert(file.end(), data.begin(), data.end());
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

// Distinct bytes for each sound, so that a mix-up shows.
inline std::vector<std::uint8_t> SampleBytes(std::size_t n, std::uint8_t seed) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(seed + 31 * i);
  return v;
}

// A fresh folder under the system's temporary folder, removed by the caller.
inline std::filesystem::path MakeTempFolder(const char* stem) {
  std::string pattern = (std::filesystem::temp_directory_path() / stem).string() + "-XXXXXX";
  return mkdtemp(pattern.data()) ? std::filesystem::path(pattern) : std::filesystem::path();
}

inline const char* const kSoundNames[] = {"Turb", "Wind",  "Beep",    "Kick", "Crush",
                                          "Air",  "Check", "CheckT1", "Win",  "Chime"};
constexpr int kSoundCount = static_cast<int>(std::size(kSoundNames));

// The sound set (the nine sounds and the coach's chime) under <folder>/data/Sound (lower-case "data": the
// program asks for "\Data\Sound").
inline void WriteSoundSet(const std::filesystem::path& folder, std::size_t bytes = 4096) {
  std::uint8_t seed = 1;
  for (const char* name : kSoundNames)
    WriteSoundFile(folder / "data" / "Sound" / (std::string(name) + ".wav"), static_cast<std::int32_t>(bytes),
                   SampleBytes(bytes, seed++));
}

}  // namespace sound_test
