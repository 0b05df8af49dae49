// Placeholder until the texture set lands.
#include "world/modTex.h"
Direct3DTexture9 texGround, texGrass, texDetail, texSnow, texLand, texFog, texAirport, texTarm, texCheck,
    texCheckT, texCheck2;
void LoadTextures() {}
void ReleaseTextures() {}
