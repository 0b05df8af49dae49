// Game controllers (SDL's game-controller mappings) and plain joysticks without a mapping, plugged
// in before the start or while the program runs. The stick and the throttle are read once in a
// while into a step's input; the buttons press the keys they stand for. The mapping is in the
// README.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "play/recording.h"

class cAP;

namespace play {

// Starts SDL's controller support and opens what is plugged in. Without it the program runs on
// the keyboard alone.
void StartControllers();
void StopControllers();
// How many controllers and joysticks are open.
int OpenControllers();

enum class ControllerEvent { NotOurs, Handled, PausePressed };
// Devices arriving and leaving, and the buttons.
ControllerEvent HandleControllerEvent(const SDL_Event& e);

// Fills the stick and throttle fields of a step's input from the first open device (the fields
// stay clear without one). The stick is sampled every ReadEverySteps steps and held between, so
// that a recording holds at most that many changes of it a second.
constexpr int ReadEverySteps = 8;
void ReadController(StepInput* input, std::uint64_t step);

// The stick's travel as a step's input holds it: -32768..32767 past a dead zone of DeadZone,
// rescaled to -127..127, with a little hysteresis around the previous value.
constexpr double DeadZone = 0.08;
std::int8_t StickLevel(std::int32_t raw, std::int8_t previous);
// A throttle position 0 (idle) .. 1 (full) as ThrottleLow or ThrottleHigh, with hysteresis.
std::uint8_t ThrottleZone(double position, std::uint8_t previous);

// The amount to move a control surface by (as the keys do, -1..1) so that after the step's
// centring it stands at the stick's deflection, moving toward it at most as fast as a held key
// moves it. deflection is where it stands before the move, wanted where the stick puts it.
float StickAmount(float deflection, float wanted);

// Applies a step's stick and throttle to the aircraft, before the controls centre. An axis whose
// keys are held is left to the keys. The throttle acts when it moves from one zone into the other
// (before is the previous step's flags), only on a running engine.
void SteerAircraft(cAP& ap, const StepInput& input, std::uint8_t before);

}  // namespace play
