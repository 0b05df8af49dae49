#include "world/cSky.h"

#include <cmath>
#include <memory>

#include "base/frame_state.h"
#include "base/paths.h"
#include "world/D3DX9.h"
#include "world/modFace.h"
#include "world/modTex.h"

namespace {

const float Alpha = 2.0f * 3.14159265f / 64.0f;  // one step round the ring
std::unique_ptr<cSky> sky;
const TextureFile SunImage{"\\data\\sun.lemsa", 0, 0, 0, D3DFMT_A8R8G8B8, D3DX_FILTER_LINEAR,
                           D3DX_FILTER_LINEAR};

}  // namespace

std::vector<SkyVertex> cSky::UpperFan() {
  std::vector<SkyVertex> v(66);
  v[0] = {0, 1, 0, 1.0894f};
  for (int i = 1; i <= 65; ++i) v[i] = {std::sin(i * Alpha), -0.2f, -std::cos(i * Alpha), 0.3838f};
  return v;
}

std::vector<SkyVertex> cSky::LowerFan() {
  std::vector<SkyVertex> v(66);
  v[0] = {0, -1, 0, 0.3838f};
  for (int i = 1; i <= 65; ++i) v[i] = {std::sin(i * Alpha), -0.2f, std::cos(i * Alpha), 0.3838f};
  return v;
}

cSky::cSky() {
  stride_ = 16;
  const std::vector<SkyVertex> up = UpperFan();
  upper_ = Device.CreateVertexBuffer(16 * 66, 0, D3DFVF_XYZ, D3DPOOL_MANAGED);
  upper_.SetData(0, 16 * 66, up.data(), 0);
  const std::vector<SkyVertex> down = LowerFan();
  lower_ = Device.CreateVertexBuffer(16 * 66, 0, D3DFVF_XYZ, D3DPOOL_MANAGED);
  lower_.SetData(0, 16 * 66, down.data(), 0);
  const D3DVERTEXELEMENT9 elements[] = {
      VertexElement(0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0),
      VertexElement(0, 12, D3DDECLTYPE_FLOAT1, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0),
      DeclEnd(),
  };
  declaration_ = Device.CreateVertexDeclaration(elements);
  vertexShader_ = Device.CreateVertexShader(ProgramPath("\\ShaderCompiler\\Out\\Sky.vsh.shader"));
  pixelShader_ = Device.CreatePixelShader(ProgramPath("\\ShaderCompiler\\Out\\Sky.psh.shader"));
  texSun_ = LoadTexture(Device, SunImage);
}

cSky::~cSky() {
  vertexShader_.Release();
  pixelShader_.Release();
  texSun_.Release();
  declaration_.Release();
  upper_.Release();
  lower_.Release();
}

void cSky::Render(const D3DXVECTOR3& position) {
  const D3DXVECTOR3& e = CameraPosition;
  D3DXMATRIX m, t;
  ql::MatrixTranslation(&m, position.x, position.y, position.z);
  ql::MatrixMultiply(&m, &m, &ViewMatrix);
  ql::MatrixMultiply(&m, &m, &ProjectionMatrix);
  ql::MatrixTranspose(&t, &m);
  Device.SetVertexShaderConstantF(0, &t.m[0][0], 4);
  const D3DXVECTOR4 c4 = MakeVec4(e.x, 0.02f * e.y, e.z, 0.5f);
  Device.SetVertexShaderConstantF(4, &c4.x, 1);
  Device.SetRenderState(D3DRS_ZENABLE, 0);
  Device.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
  Device.SetVertexDeclaration(declaration_);
  Device.SetVertexShader(vertexShader_);
  Device.SetPixelShader(pixelShader_);
  Device.SetTexture(0, texFog);
  Device.SetStreamSource(0, upper_, 0, stride_);
  Device.DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 64);
  Device.SetStreamSource(0, lower_, 0, stride_);
  Device.DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 64);
  const D3DXVECTOR3 offset = MakeVec3(0, 1, 2.55f);
  D3DXVECTOR3 sun;
  ql::Vec3Add(&sun, &e, &offset);
  Device.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  Device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  Device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  DrawFace(texSun_, sun, 1.0f, 1.0f, false);
}

cSky& Sky() {
  if (!sky) sky = std::make_unique<cSky>();
  return *sky;
}

void RenderSky(const D3DXVECTOR3& position) { Sky().Render(position); }

void PrefetchSky() { PrefetchTexture(SunImage); }

void ReleaseSky() { sky.reset(); }
