#include "cockpit/modSprite.h"

#include "base/frame_state.h"
#include "base/paths.h"

namespace {

struct SpriteVertex {
  float x, y, u, v;
};

SpriteVertex quad[4];
float rx = 0, ry = 0;
Direct3DVertexDeclaration declaration;
Direct3DVertexShader9 sprite_vs;
Direct3DVertexShader9 sprite_window_vs;
Direct3DPixelShader9 sprite_ps;

// Pixel positions of the window (origin top-left, y down) to clip space.
void Place(int i, float px, float py) {
  quad[i].x = px * rx - 1.0f;
  quad[i].y = 1.0f - py * ry;
}

void SetCorners(float x, float y, float w, float h) {
  const float hw = w * 0.5f, hh = h * 0.5f;
  Place(0, x - hw, y + hh);
  Place(1, x - hw, y - hh);
  Place(2, x + hw, y + hh);
  Place(3, x + hw, y - hh);
}

void Draw(const Direct3DTexture9& texture, const Direct3DVertexShader9& vs) {
  Device.SetTexture(1, texture);
  Device.SetVertexDeclaration(declaration);
  Device.SetVertexShader(vs);
  Device.SetPixelShader(sprite_ps);
  Device.DrawPrimitiveUp(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SpriteVertex));
}

}  // namespace

void SetSpriteScreen() {
  rx = 1.0f / HalfWidth;
  ry = 1.0f / HalfHeight;
}

void InitSprites() {
  SetSpriteScreen();
  const D3DVERTEXELEMENT9 elements[] = {
      VertexElement(0, 0, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0),
      VertexElement(0, 8, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0),
      DeclEnd(),
  };
  declaration = Device.CreateVertexDeclaration(elements);
  sprite_vs = Device.CreateVertexShader(ProgramPath("\\ShaderCompiler\\Out\\Sprite.vsh.shader"));
  sprite_window_vs = Device.CreateVertexShader(ProgramPath("\\ShaderCompiler\\Out\\SpriteT.vsh.shader"));
  sprite_ps = Device.CreatePixelShader(ProgramPath("\\ShaderCompiler\\Out\\Sprite.psh.shader"));
  quad[0].u = 0;
  quad[0].v = 1;
  quad[1].u = 0;
  quad[1].v = 0;
  quad[2].u = 1;
  quad[2].v = 1;
  quad[3].u = 1;
  quad[3].v = 0;
}

void DrawSprite(const Direct3DTexture9& texture, float x, float y, float w, float h) {
  SetCorners(x, y, w, h);
  Draw(texture, sprite_vs);
}

void DrawSpriteWindow(const Direct3DTexture9& texture, float x, float y, float w, float h, float scale,
                      float offsetU, float offsetV) {
  SetCorners(x, y, w, h);
  const float window[4] = {offsetU, offsetV, scale, 0.0f};
  Device.SetVertexShaderConstantF(0, window, 1);
  Draw(texture, sprite_window_vs);
}

void DrawSpriteRotated(const Direct3DTexture9& texture, float x, float y, float w, float h, float s,
                       float c) {
  const float hw = w * 0.5f, hh = h * 0.5f;
  // A corner at local offset (a, b) goes to (x + a c + b s, y - a s + b c): positive angles turn
  // the sprite counter-clockwise on the screen.
  auto corner = [&](int i, float a, float b) { Place(i, x + a * c + b * s, y - a * s + b * c); };
  corner(0, -hw, hh);
  corner(1, -hw, -hh);
  corner(2, hw, hh);
  corner(3, hw, -hh);
  Draw(texture, sprite_vs);
}

void ReleaseSprites() {
  sprite_ps.Release();
  sprite_window_vs.Release();
  sprite_vs.Release();
  declaration.Release();
}

namespace sprite_test {
// The clip-space corners of the shared quad, for tests.
const float* Quad() { return &quad[0].x; }
}  // namespace sprite_test
