// Keyboard: the table of key-down flags and the mapping of keys to aircraft commands.
#pragma once

#include <cstdint>

// Factor applied to the Up and Down keys: -1 after ClearKeys, negated by each press of I.
extern float ElevatorSign;

namespace vk {
constexpr int Return = 13, Escape = 27, Space = 32, PageUp = 33, PageDown = 34, End = 35, Home = 36;
constexpr int Left = 37, Up = 38, Right = 39, Down = 40, Insert = 45, Delete = 46;
constexpr int Key0 = 48, Key1 = 49, Key2 = 50, Key3 = 51, KeyI = 73, F1 = 112;
}  // namespace vk

void ClearKeys();
void ApplyControls();

// Key events of the main window (virtual-key codes; the shift state is ignored).
void KeyDown(int virtualKey);
void KeyUp(int virtualKey);

// The Windows virtual-key code of an SDL key, or -1 for keys without one.
int VirtualKeyFromSdl(std::int32_t sdlKeycode);
