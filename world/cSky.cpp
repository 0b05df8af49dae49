// Placeholder until the sky lands.
#include "world/cSky.h"
class cSky {};
static cSky g_sky;
cSky& Sky() { return g_sky; }
void RenderSky(const D3DXVECTOR3&) {}
void ReleaseSky() {}
