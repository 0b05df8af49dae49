#include "shell/frame_state.h"

D3DXVECTOR3 CameraPosition{};
D3DXVECTOR3 CameraVelocity{};
D3DXVECTOR3 CameraUp{0, 1, 0};
D3DXMATRIX ViewMatrix{};
D3DXMATRIX ProjectionMatrix{};
float AspectRatio = 1.0f;
float HalfWidth = 0.0f;
float HalfHeight = 0.0f;
D3DXVECTOR3 AirportPos1{};
D3DXVECTOR3 AirportPos2{};
std::int16_t KeyState[256] = {};
Direct3DDevice9 Device;
Direct3DTexture9 ShadowTexture;
