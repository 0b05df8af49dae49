// What the flight figures and the coach's line have in common: texts on a dark field, composed with
// Pango and Cairo into premultiplied A8R8G8B8 pixels, and drawn over the scene pixel for pixel.
#pragma once

#include <cstdint>
#include <functional>

#include "cockpit/message_panel.h"
#include "device/d3d9.h"

namespace overlay {

// The field: nearly black, 88 % opaque, with a two-pixel teal edge like the panels' frame. Over a
// white scene it stays darker than 45/255, so light text on it keeps a contrast above 4.5:1.
constexpr double FieldAlpha = 0.88;
constexpr panel::Rgb FieldColour{0.01, 0.03, 0.04};
constexpr panel::Rgb EdgeColour = panel::FrameColour;

// Clears pixels (textureWidth x textureHeight) to transparent, fills a box of boxWidth x boxHeight at
// the top-left with the field and calls texts for what stands on it.
void ComposeOnField(std::uint32_t* pixels, int textureWidth, int textureHeight, int boxWidth, int boxHeight,
                    const std::function<void(panel::PanelText&)>& texts);

// A managed texture of the size, filled with pixels; empty when the device refuses it.
Direct3DTexture9 MakeTexture(int width, int height);
void Fill(const Direct3DTexture9& texture, int width, int height, const std::uint32_t* pixels);

// Draws the whole texture with its top-left texel on the window's pixel (left, top), blended as
// premultiplied alpha, without depth testing.
void Draw(const Direct3DTexture9& texture, int width, int height, int left, int top);

}  // namespace overlay
