// Any bytes as a flight recording, as they are and with their checksum made right (so that the
// reader's checks past the checksum are reached). The reader either refuses them with a one-line
// reason or gives a record whose steps add up; that record written again reads back the same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "play/recording.h"

namespace {

void Check(std::string_view bytes) {
  play::Recording record;
  std::string why;
  if (!play::DecodeFlight(bytes, &record, &why)) {
    FUZZ_CHECK(!why.empty());
    FUZZ_CHECK(why.find('\n') == std::string::npos);  // one line
    return;
  }
  std::uint64_t steps = 0;
  for (const play::Run& run : record.runs) {
    FUZZ_CHECK(run.steps > 0);
    FUZZ_CHECK(run.input.keys >> play::RecordedKeyCount == 0);
    steps += run.steps;
  }
  FUZZ_CHECK(steps == record.steps);

  play::Recording again;
  FUZZ_CHECK(play::DecodeFlight(play::EncodeFlight(record), &again, &why));
  FUZZ_CHECK(again.steps == record.steps && again.mode == record.mode && again.lesson == record.lesson);
  FUZZ_CHECK(again.runs.size() == record.runs.size());
  for (std::size_t i = 0; i < record.runs.size(); ++i) {
    FUZZ_CHECK(again.runs[i].steps == record.runs[i].steps);
    FUZZ_CHECK(again.runs[i].input == record.runs[i].input);
  }
  FUZZ_CHECK(play::SameState(again.start, record.start) && play::SameState(again.end, record.end));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  Check(bytes);
  Check(play::WithFlightChecksum(bytes));
  return 0;
}
