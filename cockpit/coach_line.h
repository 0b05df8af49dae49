// The coach's line: one short Arabic line near the top centre of the window, on a dark field, for
// about four seconds of simulation after the coach says it, with a soft chime. Praise shows in
// green and chimes higher; a correction shows in amber.
#pragma once

#include <cstdint>
#include <string>

#include "cockpit/screen_rect.h"

namespace coach {

// How long a line stays: four seconds of simulation steps (1/256 s each).
constexpr int LineSteps = 4 * 256;

// Shows text (UTF-8) in place of any line shown, for LineSteps steps, and plays the coach's chime.
// An empty text clears the line.
void Say(const std::string& text, bool praise);
// Once per simulation step: counts the line's time down.
void StepLine();
void ClearLine();
bool LineShown();
// The line shown; empty when none is.
const std::string& LineText();
bool LinePraise();

// Draws the line when one is shown, in Flight and FreeFlight, centred in LineRect, after the
// cockpit inside the scene. Its picture is composed only when the text (or the room the window
// gives it) changes.
void RenderLine();
// The same centred in a band of the caller's choosing (at most its width wide, at its top), in
// whatever screen the caller draws it on; nothing when no line is shown.
void RenderLineIn(const ScreenRect& band);
void ReleaseLine();

// The band the line may take in a window of the given size (the line's box is centred in it, as
// wide as its text): at the top between the map and the console where that gap is 480 pixels wide
// (windows of 1272 pixels and wider), else under the console right of the map, and at the top
// across a window narrower than 600 pixels.
ScreenRect LineRect(int windowWidth, int windowHeight);

namespace line_layout {
constexpr int TextureWidth = 1024, TextureHeight = 64, BoxHeight = 44;
constexpr double Em = 22, SmallestEm = 15, Padding = 16;
}  // namespace line_layout
// The line's picture at the top-left of a TextureWidth x TextureHeight texture (premultiplied
// A8R8G8B8, transparent outside the box), at most maxWidth wide: the em shrinks (down to
// SmallestEm) for a text that would not fit, and a text that does not fit even so is cut at the
// box's edges. Gives the box's width.
int ComposeLine(const std::string& text, bool praise, int maxWidth, std::uint32_t* pixels);
// How many times the picture has been composed, for tests.
int LineCompositions();

}  // namespace coach
