// Placeholder until the texture set lands.
#include "world/modTex.h"
Direct3DTexture9 texGround, texGrass, texDetail, texSnow, texLand, texFog, texAirport, texTarm, texCheck,
    texCheckT, texCheck2;
void LoadTextures() {}
void ReleaseTextures() {}
bool FillHeightsFromLandTexture(const Direct3DTexture9&, std::vector<float>& h) { h.assign(2048 * 2048, 0.0f); return true; }
