// Placeholder until the cockpit lands.
#include "cockpit/modConsole.h"

float GaugeA = 0, GaugeB = 0, PitchDial[2] = {0, 0}, BankDial[2] = {0, 0};
void LoadConsole() {}
void ReleaseConsole() {}
void SetInstrumentValues(float, float, float, float) {}
void Render() {}
void ShowMessage(const std::string&, const std::vector<std::string>&, const std::string&) {}
