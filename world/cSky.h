// The sky cones and the sun, centred on the camera.
#pragma once

#include "quillon_types.h"

class cSky;
cSky& Sky();
void RenderSky(const D3DXVECTOR3& position);
void ReleaseSky();
