// State shared by the whole program: written by the main module, the main window, the aircraft and
// the lesson flow, read by all drawing. Each value has one writer (see the comments); the main loop
// and the lesson flow share the run state, as noted there.
#pragma once

#include <cstdint>

#include "quillon_types.h"

// The run state. The main loop sets RunningFlag at start-up and the lesson flow clears it when the
// player quits from the welcome panel (or the window is closed). SimTime is the clock reading the
// steps have reached: the main loop advances it by the steps it runs, and the lesson flow restarts
// it from the clock when a flight begins.
extern bool RunningFlag;
extern float SimTime;

// The command line as the program's arguments joined by single spaces; set once by Main.
const char* CommandLine();
void SetCommandLine(int argc, char** argv);

// Chase camera, written by the aircraft every step.
extern D3DXVECTOR3 CameraPosition;
extern D3DXVECTOR3 CameraVelocity;
extern D3DXVECTOR3 CameraUp;
extern D3DXMATRIX ViewMatrix;

// Scene projection, built once at start-up: field of view 0.45 pi, near 0.01, far 255.
extern D3DXMATRIX ProjectionMatrix;

// Set by the main window from its client size.
extern float AspectRatio;
extern float HalfWidth;
extern float HalfHeight;

// The two airports, set at start-up.
extern D3DXVECTOR3 AirportPos1;
extern D3DXVECTOR3 AirportPos2;

// Key-down flags indexed by Windows virtual-key code; kept by the main window's key events.
extern std::int16_t KeyState[256];
