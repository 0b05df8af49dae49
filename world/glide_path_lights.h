// Glide-path lights: four lights side by side on the left of each runway's touchdown zone, at both
// ends of both strips. Each light shows white to an eye above its own angle and red below it, the
// angles rising toward the runway (2.5, 2.83, 3.17 and 3.5 degrees), so an approach on the 3 degree
// path sees two white lights outside and two red ones inside.
//
// The colours are worked out for the aircraft, not for the chase camera (which rides behind and
// above it): the lights tell the pilot where the aircraft is against the path. They are drawn as
// camera-facing discs at least a few pixels across, so that they show from 1 to 3 km on a small
// window, beyond the distance the land is drawn to.
#pragma once

#include <array>

#include "quillon_types.h"

namespace glidepath {

constexpr int LightsPerSet = 4;
// The angle above the horizontal (degrees) over which each light shows white, from the light
// nearest the runway outward.
constexpr std::array<float, LightsPerSet> LightAngles = {3.5f, 3.17f, 2.83f, 2.5f};
// The path the lights mark, in degrees.
constexpr float PathAngle = 3.0f;

// One runway end's lights.
struct LightSet {
  D3DXVECTOR3 aim;    // the touchdown point on the centre line, at the strip's height: the path leads here
  D3DXVECTOR3 along;  // unit, horizontal: the direction of landing
  D3DXVECTOR3 left;   // unit, horizontal: toward the side the lights stand on
};
// Both ends of the home strip (landing west, then east) and of the second strip (north, south).
const std::array<LightSet, 4>& LightSets();

// Where the lights stand beside the touchdown point: the first this far from the centre line, the
// others outward one spacing apart, their centres this high above the strip.
constexpr float FirstLightOffset = 3.5f, LightSpacing = 1.3f, LightHeight = 0.15f;
// Light i (0 nearest the runway) of the set, as it stands.
D3DXVECTOR3 LightPosition(const LightSet& set, int i);
// Whether light i shows white to an eye at eye (above its angle), else red.
bool ShowsWhite(const LightSet& set, int i, const D3DXVECTOR3& eye);
// How many of the set's lights show white to eye.
int WhiteLights(const LightSet& set, const D3DXVECTOR3& eye);
// Whether the set can be seen from eye: from the approach side, within 30 degrees of the extended
// centre line and 5 km of the lights.
bool SeenFrom(const LightSet& set, const D3DXVECTOR3& eye);

// Where light i is drawn for a camera at camera, as a disc facing it: at least MinRadiusPixels in
// radius and MinSpacingPixels from its neighbour on the screen (for the window's height), and
// pulled along the line of sight to within PullIn units of the camera with its size scaled alike,
// so that it stays inside the runway pass's depth range and looks the same.
constexpr float LightRadius = 0.2f, MinRadiusPixels = 2.0f, MinSpacingPixels = 10.0f, PullIn = 200.0f;
struct DrawnLight {
  D3DXVECTOR3 centre;
  float radius;
};
DrawnLight Drawn(const LightSet& set, int i, const D3DXVECTOR3& camera);

// The programs, made at start-up with the runways; released before the device.
void CreateLights();
void ReleaseLights();
// Draws the lights the camera can see, coloured for the aircraft at `aircraft`, inside the runway
// pass (its world-to-clip matrix in c0-c3, depth testing on, blending off).
void RenderLights(const D3DXVECTOR3& aircraft);

}  // namespace glidepath
