// Screen-aligned textured quads at pixel positions of the main window.
#pragma once

#include "device/d3d9.h"

void InitSprites();
// Takes the window's size again (HalfWidth, HalfHeight) after it changed.
void SetSpriteScreen();
void DrawSprite(const Direct3DTexture9& texture, float x, float y, float w, float h);
void DrawSpriteWindow(const Direct3DTexture9& texture, float x, float y, float w, float h, float scale,
                      float offsetU, float offsetV);
void DrawSpriteRotated(const Direct3DTexture9& texture, float x, float y, float w, float h, float s, float c);
void ReleaseSprites();

namespace sprite_test {
// The shared quad as 4 x (x, y, u, v) floats, as the last draw left it.
const float* Quad();
}  // namespace sprite_test
