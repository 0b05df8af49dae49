// The texture set shared by several drawing objects.
#pragma once

#include "device/d3d9.h"

extern Direct3DTexture9 texGround, texGrass, texDetail, texSnow, texLand, texFog, texAirport, texTarm,
    texCheck, texCheckT, texCheck2;

void LoadTextures();
void ReleaseTextures();
