// Placeholder until the drawing primitives land.
#include "cockpit/modSprite.h"
void InitSprites() {}
void DrawSprite(const Direct3DTexture9&, float, float, float, float) {}
void DrawSpriteWindow(const Direct3DTexture9&, float, float, float, float, float, float, float) {}
void DrawSpriteRotated(const Direct3DTexture9&, float, float, float, float, float, float) {}
void ReleaseSprites() {}
