// The aims a lesson may carry in the mission pack: what one "#aim" line says, and the words that
// name each kind. Nothing here needs the rest of the program, so that mkdata checks the shipped
// pack's aims with the same reading the loader uses.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace aims {

enum class Kind : std::uint8_t {
  Height,    // above the ground, m: low..high
  Altitude,  // above the sea, m: low..high
  Speed,     // m/s: low..high
  Bank,      // degrees either way: up to high
  Heading,   // degrees from `reference` (clockwise from north): -high..high
  Climb,     // vertical speed, m/s, up positive: low..high
  Glide,     // degrees from a 3 degree path to the touchdown point `reference` m past the threshold
  Flaps,     // degrees down, on final: at least low
  Stopped,   // stopped with every wheel on the runway
  Count
};

// One aim of a lesson, for one leg: active once `from` of the lesson's checkpoints are passed and
// until `to` are (to = -1: until the lesson ends). The band is in the figures' units (metres,
// m/s, degrees); what lies outside it is a deviation, below (low) or above (high).
struct Aim {
  Kind kind = Kind::Height;
  std::int32_t from = 0;
  std::int32_t to = -1;
  double low = 0.0, high = 0.0;
  double reference = 0.0;  // Heading: the heading wanted; Glide: the touchdown point's distance
  bool onFinal = false;    // read only on the final approach to a runway (the word "final")
  // What the coach says below and above the band (the defaults of the kind when empty), and at the
  // end of a leg flown well.
  std::string promptLow, promptHigh, praise;
};

// The word of each kind in the pack ("height", "altitude", "speed", "bank", "heading", "climb",
// "glide", "flaps", "stop").
const char* KindWord(Kind kind);

// The degrees of the glide path the Glide aim follows.
constexpr double GlideDegrees = 3.0;
// Where the touchdown point lies on a runway unless the aim says otherwise: the aiming point,
// 21 units (147 m) past the threshold.
constexpr double DefaultTouchdownMetres = 147.0;
// The least flap (degrees down) the Flaps aim asks for unless it says otherwise.
constexpr double DefaultFlapDegrees = 20.0;

// Reads the argument of an "#aim" line: the kind's word, the leg ("all", or "a-b": from the passing
// of the a-th checkpoint to the passing of the b-th, 0 for the start), the word "final" where the
// aim counts only on the final approach, and the kind's numbers, separated by blanks or commas:
//   height|altitude|speed|climb LOW HIGH     bank LIMIT          heading HEADING TOLERANCE
//   glide TOLERANCE [TOUCHDOWN_M]            flaps [LEAST_DEG]   stop
// False with the reason when the line is not an aim; `aim` is then left as it was.
bool ParseAim(std::string_view argument, Aim* aim, std::string* why);

}  // namespace aims
