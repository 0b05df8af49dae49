// The cockpit display: instruments, map, direction arrow, checkpoint markers and the message panel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

extern float GaugeA;
extern float GaugeB;
extern float PitchDial[2];  // sine, cosine
extern float BankDial[2];   // sine, cosine

void LoadConsole();
void ReleaseConsole();
void SetInstrumentValues(float forwardSpeed, float thrust, float forwardY, float rightY);
void Render();  // modConsole's Render: drawn last in every scene pass

// Composes the 512 x 256 message panel and copies it into the message texture.
void ShowMessage(const std::string& title, const std::vector<std::string>& lines,
                 const std::string& footer);
