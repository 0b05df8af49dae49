// The coach's line on the screen: one short text near the top centre for a few seconds of the
// simulation, with a soft tone. This file stands in until the line's drawing lands: it keeps the
// text and counts it down, and draws nothing.
#pragma once

#include <string>

namespace coach {

// Shows the line (a correction, or praise) for a few seconds of simulation.
void Say(const std::string& text, bool praise);
// Once per simulation step in flight: counts the line's time down.
void StepLine();
// When the flight ends.
void ClearLine();
bool LineShown();
const std::string& LineText();

}  // namespace coach
