// The teacher's message at the top of the screen: "رسالة من المدرب" over the text, in the panels'
// frame and font, for twenty seconds (a new message takes the place of the one shown).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace stationlink {

constexpr int MessageWidth = 640;
constexpr int MessageHeight = 84;
constexpr double MessageSeconds = 20.0;

// Composes the message's picture (MessageWidth x MessageHeight, as panel::ComposeFramed leaves it).
void ComposeMessage(const std::string& text, std::uint32_t* pixels);

void ShowMessageFromTeacher(const std::string& text);
// Draws the message while it is shown (nothing otherwise).
void DrawMessage();
bool MessageShown();
void ReleaseMessage();

}  // namespace stationlink
