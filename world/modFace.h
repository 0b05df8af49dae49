// Camera-facing textured quads standing in the world (checkpoint markers, the sun).
#pragma once

#include "device/d3d9.h"

void InitFaces();
void DrawFace(const Direct3DTexture9& texture, const D3DXVECTOR3& position, float width, float height,
              bool upright);
void ReleaseFaces();

// The transposed matrix DrawFace writes to c0-c3: the unit square scaled, turned toward the camera
// (about the vertical only when upright), placed at position and projected.
D3DXMATRIX FaceMatrix(const D3DXVECTOR3& position, float width, float height, bool upright);
