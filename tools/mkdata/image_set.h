// Every image of the program's data folder except the land itself (land.h), each drawn into a
// canvas by a pure function, so tests can check them without writing files.
#pragma once

#include <cstdint>
#include <vector>

#include "image_common.h"

namespace mkdata {

// Terrain surface textures, 512 x 512, repeating at their edges.
Canvas DrawGroundTexture();  // rock and dirt
Canvas DrawGrassTexture();
Canvas DrawDetailTexture();  // neutral grey (mean 0.5) grain, to be multiplied in at twice its value
Canvas DrawSnowTexture();

// The sky and haze table, 256 x 64 (layout in the design page).
Canvas DrawFogTable();
// The sun's glow, 128 x 128, black outside (it is added onto the sky).
Canvas DrawSun();

// Runway surface with its markings, 64 x 2048: u across the strip, v along it.
Canvas DrawRunwayTexture();
// Asphalt grain laid over the runway at a finer repeat, 256 x 256, mean about 0.5.
Canvas DrawAirportTexture();

// Checkpoint markers, 128 x 128 with alpha: the waypoint (and raised touch point) ring, the touch
// point target and the stop sign.
Canvas DrawWaypointMarker();
Canvas DrawTouchMarker();
Canvas DrawStopMarker();

// Cockpit display.
Canvas DrawBarSprite();     // 16 x 16
Canvas DrawConsolePanel();  // 512 x 128, black where it adds nothing
Canvas DrawDialCard();      // 64 x 64
Canvas DrawArrow();         // 64 x 64, pointing up
// The mouse pointer, 32 x 32 RGB, magenta (255, 0, 255) where it is transparent.
std::vector<uint8_t> DrawPointerRgb();

// The aircraft's texture atlas, 512 x 512 (layout in the design page).
Canvas DrawAircraftTexture();

}  // namespace mkdata
