// The cockpit display: instruments, map, direction arrow, checkpoint markers and the message panel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "device/d3d9.h"
#include "quillon_types.h"

extern float GaugeA;
extern float GaugeB;
extern float PitchDial[2];  // sine, cosine
extern float BankDial[2];   // sine, cosine

void LoadConsole();
// Names the console's image files for decoding in the background before LoadConsole needs them.
void PrefetchConsole();
void ReleaseConsole();
void SetInstrumentValues(float forwardSpeed, float thrust, float forwardY, float rightY);
// In a flight mode the flight display (instruments, map, arrow, checkpoint marker), else the
// message panel. The program draws the two through the screen's overlay table instead.
void Render();
void RenderInstruments();
void RenderMessagePanel();
// A panel was composed (ShowMessage) and there is a texture to show it in.
bool MessagePanelShown();

struct SpriteRect {
  float x, y, w, h;  // centre and size in pixels
};
// The map's airport marker for an aircraft at p, clipped to the map square; false when nothing of
// it is left inside.
bool AirportMarker(const D3DXVECTOR3& p, SpriteRect* out);
// Where the direction arrow stands and how it turns (sine, cosine) for a checkpoint; false within
// 100 units of the camera.
bool ArrowPlacement(const D3DXVECTOR3& checkpoint, const D3DXMATRIX& orientation, SpriteRect* at, float* s,
                    float* c);
// The arrow for the current checkpoint and the aircraft as they stand; false when there is no
// checkpoint to point at (Climb, FreeFlight, the menus) or it is within 100 units.
bool DirectionArrow(SpriteRect* at, float* s, float* c);

// The billboard that marks a checkpoint of the given kind: which image and how large in world units.
struct MarkerFace {
  const Direct3DTexture9* texture;
  float width, height;
};
MarkerFace CheckpointMarker(std::int32_t kind);

// Composes the 512 x 256 message panel and copies it into the message texture.
void ShowMessage(const std::string& title, const std::vector<std::string>& lines, const std::string& footer);
