// State shared by the whole frame: written by the shell, the main window and the aircraft, read by
// all drawing. Each value has one writer (see the comments).
#pragma once

#include <cstdint>

#include "device/d3d9.h"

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

// The device and the shadow target, owned by modMain.
extern Direct3DDevice9 Device;
extern Direct3DTexture9 ShadowTexture;
