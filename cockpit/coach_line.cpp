#include "cockpit/coach_line.h"

namespace coach {
namespace {

constexpr int ShownSteps = 4 * 256;  // four seconds of simulation
std::string text;
int left = 0;

}  // namespace

void Say(const std::string& line, bool /*praise*/) {
  text = line;
  left = ShownSteps;
}

void StepLine() {
  if (left > 0 && --left == 0) text.clear();
}

void ClearLine() {
  left = 0;
  text.clear();
}

bool LineShown() { return left > 0; }
const std::string& LineText() { return text; }

}  // namespace coach
