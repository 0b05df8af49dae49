// The flight figures a learner reads: speed, height above the ground, altitude, vertical speed and
// heading, in the debrief's units (metres, metres a second, degrees; a world unit is 7 m), with
// Arabic labels, on a dark field under the instruments. Shown in flight and free flight, on at
// first; H switches them (and the settings keep the choice).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "cockpit/screen_rect.h"

class cAP;

struct FlightFigures {
  float speed = 0;          // m/s, the length of the velocity
  float height = 0;         // m, the lowest wheel above the ground (0 standing on it)
  float altitude = 0;       // m, the aircraft above the sea (height 0)
  float verticalSpeed = 0;  // m/s, climbing positive
  float heading = 0;        // degrees from north (+z) toward east (+x), 0 to 360
};
// The figures of the aircraft as it stands, over the land's ground.
FlightFigures ReadFigures(const cAP& ap);

struct FigureRow {
  std::string label, value;  // UTF-8; the value as shown, its unit after the number
};
constexpr int FigureRowCount = 5;
using FigureRows = std::array<FigureRow, FigureRowCount>;
// The rows as shown: speed and heights in whole metres (a second), the vertical speed in tenths
// with its sign, the heading in three whole degrees.
FigureRows RowsFor(const FlightFigures& f);

// The figures are read again at most every Period seconds of simulation (so the numbers change
// four times a second, not every frame), and at once when the clock goes back (a new flight).
class FigureSchedule {
 public:
  static constexpr float Period = 0.25f;
  bool Due(float simTime);
  void Restart() { started_ = false; }

 private:
  bool started_ = false;
  float last_ = 0;
};

// The picture: a box of BoxWidth x BoxHeight pixels at the top-left of a texture of TextureWidth x
// TextureHeight, premultiplied A8R8G8B8 (transparent outside the box).
namespace figures_layout {
constexpr int BoxWidth = 240, BoxHeight = 124, TextureWidth = 256, TextureHeight = 128;
constexpr double Em = 16, RowPitch = 21, FirstRowTop = 8, Margin = 10;
// Values end this far right of the margin, labels end at the margin on the right.
constexpr double ValueWidth = 78;
}  // namespace figures_layout
void ComposeFigures(const FigureRows& rows, std::uint32_t* pixels);

// Where the figures stand in a window of the given size: under the console at the right, lower
// when the coach's line needs the room under the console (windows narrower than 1272 pixels), and
// inside the window however small it is.
ScreenRect FiguresRect(int windowWidth, int windowHeight);

void ToggleFigures();
void SetFiguresShown(bool shown);
bool FiguresShown();
// Draws the figures in Flight and FreeFlight when shown, at FiguresRect; after the cockpit, inside
// the scene. The texture is made at the first draw and composed again only when the text changes.
void RenderFigures();
// The same at a place of the caller's choosing (the box's top-left pixel), in whatever screen the
// caller draws it on; nothing when the figures are hidden.
void RenderFiguresAt(int left, int top);
void ReleaseFigures();
// How many times the picture has been composed, for tests.
int FigureCompositions();
