// The texture set shared by several drawing objects.
#pragma once

#include <vector>

#include "device/d3d9.h"

extern Direct3DTexture9 texGround, texGrass, texDetail, texSnow, texLand, texFog, texAirport, texTarm,
    texCheck, texCheckT, texCheck2;

void LoadTextures();
// Names the files of LoadTextures to the bridge ahead of time, so that they are decoded while
// the rest of start-up goes on (the land image alone takes most of the decoding).
void PrefetchTextures();

// Heights from the land texture: 2048 x 2048 values of 50 x alpha, row by row from the top, read
// through GetSurfaceLevel(0) and GetData of bands of whole rows. False when the texture is empty or
// cannot be read.
bool FillHeightsFromLandTexture(const Direct3DTexture9& land, std::vector<float>& heights);
void ReleaseTextures();
