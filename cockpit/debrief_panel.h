// The debrief picture: the flown track over a map of the land around the lesson's checkpoints, the
// height above the ground along it, and the landing's score with its largest faults. Composed with
// Cairo and Pango once when a flight ends, never per frame.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lessons/flight_log.h"

namespace debrief {

// The picture is laid out at 960 x 640 and scaled to the window: as large as that, smaller when the
// window is (never below half of it).
constexpr int BaseWidth = 960;
constexpr int BaseHeight = 640;
struct Size {
  int width, height;
};
Size SizeForWindow(int windowWidth, int windowHeight);

// The texts of one debrief (UTF-8, logical order).
struct Texts {
  std::string title;
  std::string status;
  std::string score;       // the number, or empty without a touchdown
  std::string scoreLabel;  // what the number is, or that there was no landing
  std::vector<std::string> faults;
  std::vector<std::pair<std::string, std::string>> figures;  // label, value
  std::string best;
  std::string footer;
  // The lesson's score (aims and landing) and each graded aim: met or not, and for a missed one
  // its worst deviation and when.
  std::string lessonScore;
  struct AimLine {
    std::string text, detail;
    bool met;
  };
  std::vector<AimLine> aims;
};
// bestScore < 0: no best kept for this lesson yet.
Texts TextsFor(const flightlog::FlightLog& record, std::int32_t bestScore);

// Where the map shows the world: picture pixel = (left + (x - x0) * scale, top + (z0 - z) * scale),
// north (+z) up and +x to the right as on the cockpit map.
struct MapView {
  double x0, z0, scale;
  double left, top, width, height;  // the map's rectangle in the picture
  double PixelX(double x) const { return left + (x - x0) * scale; }
  double PixelY(double z) const { return top + (z0 - z) * scale; }
};
MapView ViewFor(const flightlog::FlightLog& record, Size size);
// Where the whole map is too small for the marks at the lesson's end (a cross-country flight), an
// inset in a corner of the map shows them larger.
std::optional<MapView> InsetFor(const flightlog::FlightLog& record, Size size);

// The colour of the track on the map (red, green, blue), kept for nothing else.
constexpr std::uint8_t TrackRgb[3] = {236, 40, 200};
// Where an aim was missed the track is drawn in this colour instead, kept for nothing else.
constexpr std::uint8_t MissedTrackRgb[3] = {255, 150, 0};

using GroundHeight = float (*)(float x, float z);

// Composes into pixels (blue, green, red, 255 per pixel, rows from the top, size.width apart).
void Compose(const flightlog::FlightLog& record, const Texts& texts, GroundHeight ground, Size size,
             std::uint32_t* pixels);

// Marks a composed debrief as shown by a replay: "عرض" in a gold frame in the top left corner and
// the footer band written anew with the replay's keys (the kept picture's footer may offer Esc to
// leave the program, which a replay's debrief does not).
extern const char* const ReplayMark;
extern const char* const ReplayFooter;
void MarkReplay(Size size, std::uint32_t* pixels);

// "m:ss" for a number of steps.
std::string Clock(std::int64_t steps);

}  // namespace debrief
