// Keyboard: the table of key-down flags and the mapping of keys to aircraft commands.
#pragma once

#include <cstdint>

// Factor applied to the Up and Down keys: -1 after ClearKeys (+1 with the elevators swapped in the
// settings), negated by each press of I.
extern float ElevatorSign;

namespace vk {
constexpr int Return = 13, Escape = 27, Space = 32, PageUp = 33, PageDown = 34, End = 35, Home = 36;
constexpr int Left = 37, Up = 38, Right = 39, Down = 40, Insert = 45, Delete = 46;
constexpr int Key0 = 48, Key1 = 49, Key2 = 50, Key3 = 51, KeyI = 73, F1 = 112;
}  // namespace vk

void ClearKeys();
// The player's choice of elevator keys: swapped, ClearKeys leaves ElevatorSign at +1 (Up raises
// the nose) instead of -1.
void SetElevatorsSwapped(bool swapped);

// Turns the key table into commands to any receiver of them: the aircraft and the lesson flow in
// the program (ApplyControls, beside LessonStep), a recorder in tests.
template <class Receiver>
void ApplyControlsTo(Receiver& r);

// Key events of the main window (virtual-key codes; the shift state is ignored).
void KeyDown(int virtualKey);
void KeyUp(int virtualKey);

// A key pressed and released again before any simulation step ran (a quick tap while a frame is
// slow) would never be seen: its release waits until one step has run. The main loop reports each
// step, and the window applies the waiting releases before it takes new events.
void NoteSimulationStep();
void ApplyDeferredKeyReleases();

// The Windows virtual-key code of an SDL key, or -1 for keys without one.
int VirtualKeyFromSdl(std::int32_t sdlKeycode);
// The same for a key event: letters, digits and punctuation by their place on the keyboard (the
// scancode, as on a US keyboard), so that the I key is I under an Arabic or any other layout; the
// other keys by their key code.
int VirtualKeyFromSdlEvent(std::int32_t sdlScancode, std::int32_t sdlKeycode);

#include "base/frame_state.h"

template <class Receiver>
void ApplyControlsTo(Receiver& r) {
  if (KeyState[vk::Escape]) {
    r.EnterWelcome();
    KeyState[vk::Escape] = 0;
  }
  if (KeyState[vk::Return]) {
    r.Reset();
    KeyState[vk::Return] = 0;
  }
  // One engine key per step, in the order 1, 2, 3, 0; the others wait for later steps.
  if (KeyState[vk::Key1]) {
    r.SetEngineMode(1);
    KeyState[vk::Key1] = 0;
  } else if (KeyState[vk::Key2]) {
    r.SetEngineMode(2);
    KeyState[vk::Key2] = 0;
  } else if (KeyState[vk::Key3]) {
    r.SetEngineMode(3);
    KeyState[vk::Key3] = 0;
  } else if (KeyState[vk::Key0]) {
    r.SetEngineMode(0);
    KeyState[vk::Key0] = 0;
  }
  if (KeyState[vk::KeyI]) {
    KeyState[vk::KeyI] = 0;
    ElevatorSign = -ElevatorSign;
  }
  if (KeyState[vk::Up]) r.MoveElevators(ElevatorSign);
  if (KeyState[vk::Down]) r.MoveElevators(-ElevatorSign);
  if (KeyState[vk::Left]) r.MoveAilerons(-1.0f);
  if (KeyState[vk::Right]) r.MoveAilerons(1.0f);
  if (KeyState[vk::Home]) r.MoveFlaps(1.0f);
  if (KeyState[vk::End]) r.MoveFlaps(-1.0f);
  r.CenterControls();
}
