// Every request body the station reads: the first byte picks the reader (sign-in, joining, a live
// state, a message, a pause, a flight's description, a recording, a picture), the rest is the body.
// None may crash or throw, and what one takes must hold what the station relies on.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>

#include "fuzz_support.h"
#include "station/requests.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 8) {
    case 0: {
      const auto p = station::ParseLogin(body);
      FUZZ_CHECK(p.value.has_value() == p.why.empty());
      break;
    }
    case 1: {
      const auto p = station::ParseJoin(body);
      if (p) FUZZ_CHECK(station::CleanText(p.value->name, station::MaxNameChars) == p.value->name);
      break;
    }
    case 2: {
      const auto p = station::ParseState(body);
      if (p) {
        const auto& s = *p.value;
        FUZZ_CHECK(std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.z) && std::isfinite(s.height));
        FUZZ_CHECK(s.heading >= 0 && s.heading <= 360 && s.speed >= 0 && s.seq > 0);
      } else {
        FUZZ_CHECK(!p.why.empty());
      }
      break;
    }
    case 3: {
      const auto p = station::ParseMessage(body);
      if (p) FUZZ_CHECK(station::CleanText(*p.value, station::MaxMessageChars) == *p.value);
      break;
    }
    case 4:
      station::ParsePause(body);
      break;
    case 5: {
      const auto p = station::ParseFlightMeta(body);
      if (p) {
        const auto track = nlohmann::json::parse(p.value->trackJson, nullptr, false);
        FUZZ_CHECK(track.is_array() && track.size() <= station::MaxTrackPoints);
        FUZZ_CHECK(p.value->uid.find_first_not_of("0123456789abcdef-") == std::string::npos);
        FUZZ_CHECK(p.value->score >= -1 && p.value->score <= 100);
      }
      break;
    }
    case 6:
      station::RecordingProblem(body);
      break;
    default:
      station::PictureProblem(body);
      break;
  }
  return 0;
}
