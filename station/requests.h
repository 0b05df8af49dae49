// What the station reads from a request's body, checked before anything is stored: each parser
// gives the value, or nothing with a one-line reason fit for a 400 answer. None of them throws.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "station/storage.h"

namespace station {

// Limits on what a request may bring.
constexpr std::size_t MaxJsonBody = 16 * 1024;
constexpr std::size_t MaxMetaBytes = 256 * 1024;
constexpr std::size_t MaxRecordingBytes = (1u << 20) + 64 * 1024;
constexpr std::size_t MaxPictureBytes = 4u << 20;
constexpr std::size_t MaxUploadBody = MaxMetaBytes + MaxRecordingBytes + MaxPictureBytes + 64 * 1024;
constexpr std::size_t MaxNameChars = 40;
constexpr std::size_t MaxMessageChars = 200;
constexpr std::size_t MaxTrackPoints = 8192;

template <typename T>
struct Parsed {
  std::optional<T> value;
  std::string why;
  explicit operator bool() const { return value.has_value(); }
};

struct Join {
  std::string classCode;
  std::string name;
};

// Text a person wrote: valid UTF-8, no control characters, trimmed, 1 to maxChars characters.
std::optional<std::string> CleanText(std::string_view text, std::size_t maxChars);

Parsed<std::string> ParseLogin(std::string_view body);  // {"password": "..."}
Parsed<Join> ParseJoin(std::string_view body);          // {"class_code": "...", "name": "..."}
// A live state (learner and arrival time left for the caller).
Parsed<LiveState> ParseState(std::string_view body);
Parsed<std::string> ParseMessage(std::string_view body);  // {"text": "..."}
Parsed<bool> ParsePause(std::string_view body);           // {"paused": true}
// A flight's description (recording and picture left for the caller).
Parsed<NewFlight> ParseFlightMeta(std::string_view body);

// Empty when bytes are a whole Korvel flight recording (magic, version, length, checksum), else why not.
std::string RecordingProblem(std::string_view bytes);
// Empty when bytes start as a PNG file of a sensible size, else why not.
std::string PictureProblem(std::string_view bytes);

}  // namespace station
