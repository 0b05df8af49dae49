// The teacher's message at the top of the screen: "رسالة من المدرب" over the text, in the panels'
// frame and font, for twenty seconds (a new message takes the place of the one shown).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "play/screen.h"

namespace stationlink {

constexpr int MessageWidth = 640;
constexpr int MessageHeight = 84;
constexpr double MessageSeconds = 20.0;

// Composes the message's picture (MessageWidth x MessageHeight, as panel::ComposeFramed leaves it).
void ComposeMessage(const std::string& text, std::uint32_t* pixels);

void ShowMessageFromTeacher(const std::string& text);
// Where the message stands in a window of this size: at the top, centred, at its own size where
// the window is wide enough, else narrowed to the window.
play::Rect MessagePlace(float windowWidth, float windowHeight);
// Draws the message while it is shown (nothing otherwise), at its place (the screen's overlay
// table, play/screen.h, decides when there is room for it).
void DrawMessageIn(const play::Rect& at);
bool MessageShown();
void ReleaseMessage();

}  // namespace stationlink
