// Placeholder until the drawing primitives land.
#include "cockpit/modFace.h"
void InitFaces() {}
void DrawFace(const Direct3DTexture9&, const D3DXVECTOR3&, float, float, bool) {}
void ReleaseFaces() {}
