// The frame-rate display for slow machines: frames per second and the frame time in the bottom-left
// corner of the window, drawn with the cockpit's sprites over whatever is shown. Off until F12.
#pragma once

#include <string>

// Frames counted over windows of half a second, so that the figures change twice a second.
class FrameRateMeter {
 public:
  static constexpr double Window = 0.5;
  // A frame presented at the clock time now (seconds).
  void NoteFrame(double now);
  // Whether a whole window has been measured yet.
  bool HasFigures() const { return framesPerSecond_ > 0; }
  double FramesPerSecond() const { return framesPerSecond_; }
  double FrameMilliseconds() const { return frameMs_; }
  // "61 fps 16.4 ms"; empty before the first window is complete.
  std::string Text() const;
  void Restart();

 private:
  double start_ = -1;
  int frames_ = 0;
  double framesPerSecond_ = 0, frameMs_ = 0;
};

// F12: shows or hides the display; shown again, it starts counting afresh.
void ToggleFrameRate();
bool FrameRateShown();
// Called after each Present with the clock.
void NoteFramePresented(double now);

// The glyphs' texture (after the device and the sprites); released before the device.
void InitFrameRate();
void ReleaseFrameRate();
// Draws the figures when shown; after the cockpit, inside the scene.
// The text's glyphs centred on the line y (the screen's table places it: the bottom-left corner, or
// above a replay's label).
void RenderFrameRateAt(float y);
// The text shown ("61 fps 16.4 ms", "-- fps" before the first window).
std::string FrameRateText();

namespace frame_rate_layout {
// Each glyph's square on the screen, the step from one glyph to the next, and the text's corner:
// Left pixels from the window's left edge and Bottom pixels above its bottom edge.
constexpr float Glyph = 24, Advance = 14, Left = 8, Bottom = 6;
}  // namespace frame_rate_layout
