// Any bytes as the progress file. Loading always succeeds and gives a lesson inside the pack; saving
// writes exactly four little-endian bytes at the start (the lesson reached: progress only moves
// forward) and leaves every byte after them alone, so a short file comes out four bytes long.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/frame_state.h"
#include "base/paths.h"
#include "fuzz_support.h"
#include "lessons/modLessons.h"

namespace {

// Three lessons, so that indices 0, 1 and 2 are kept and every other one is not.
const char kPack[] =
    "#start\r\nwelcome\r\n#\r\n#success\r\ndone\r\n#\r\n"
    "#lesson One\r\n#addt 0,0,0,0\r\n#text\r\none\r\n#\r\n"
    "#lesson Two\r\n#addt 1,380,15,1200\r\n#text\r\ntwo\r\n#\r\n"
    "#lesson Three\r\n#addt 2,442,0,999\r\n#text\r\nthree\r\n#\r\n";

std::int32_t LittleEndian(const std::string& b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<unsigned char>(b[0])) |
                                   static_cast<std::uint32_t>(static_cast<unsigned char>(b[1])) << 8 |
                                   static_cast<std::uint32_t>(static_cast<unsigned char>(b[2])) << 16 |
                                   static_cast<std::uint32_t>(static_cast<unsigned char>(b[3])) << 24);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetProgramFolder(fuzz::TempFolder());
  char program[] = "Korvel";
  char* argv[] = {program, nullptr};
  SetCommandLine(1, argv);
  fuzz::WriteFile(fuzz::TempFolder() / "lemsa.nls", kPack);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto progress = fuzz::TempFolder() / "ps.cfg";
  const std::string before(reinterpret_cast<const char*>(data), size);
  fuzz::WriteFile(progress, before);

  FUZZ_CHECK(LoadMissionPack());
  FUZZ_CHECK(LessonCount == 3);
  std::int32_t expected = 0;
  if (size >= 4) {
    const std::int32_t stored = LittleEndian(before);
    if (stored >= 0 && stored < LessonCount) expected = stored;
  }
  FUZZ_CHECK(LessonIndex == expected);

  // The value written may be anything the flow leaves, the success panel's LessonCount included.
  const std::int32_t saved = size > 0 ? static_cast<std::int32_t>(data[0] % 5) - 1 : 3;
  LessonIndex = saved;
  SaveProgress();
  const std::string after = fuzz::ReadFile(progress);
  FUZZ_CHECK(after.size() == (size < 4 ? 4 : size));
  // Progress only moves forward: a lesson flown again below the one reached keeps the one reached.
  FUZZ_CHECK(LittleEndian(after) == std::max(saved, expected));
  FUZZ_CHECK(after.compare(4, std::string::npos, before, size < 4 ? size : 4, std::string::npos) == 0);
  return 0;
}
