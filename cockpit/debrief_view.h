// The debrief on the screen: its picture in a texture of its own, drawn where the message panel is
// drawn and over it, and the strip under a lesson's briefing with the best landing score so far.
#pragma once

#include <cstdint>
#include <string>

namespace debrief {

// Copies a composed picture into the debrief's texture (made when first needed, or when the size
// changes) and shows it. Without a device the picture is only kept for the caller.
void ShowPicture(const std::uint32_t* pixels, int width, int height);
void HidePicture();
bool PictureShown();

// The strip under the briefing; an empty text hides it. Composed only when the text changes.
void ShowBestStrip(const std::string& text);

// The picture (when shown), opaque and centred; the strip centred at (x, y) when it has a text.
void RenderPicture();
void RenderStrip(float x, float y);
bool StripShown();
int PictureWidth();
int PictureHeight();
void ReleaseView();

// The strip's picture size.
constexpr int StripWidth = 512;
constexpr int StripHeight = 40;
// Composes the strip (blue, green, red, 255 per pixel) with the message panel's font and rules.
void ComposeStrip(const std::string& text, std::uint32_t* pixels);

}  // namespace debrief
