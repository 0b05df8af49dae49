// The drawing side of the aircraft: meshes, texture, shaders, the sun's view, and the two passes.
#include <memory>

#include "aircraft/cAP.h"
#include "aircraft/cMesh.h"
#include "base/frame_state.h"
#include "base/paths.h"
#include "world/D3DX9.h"

namespace {

// The eight parts, in the order they are loaded.
struct Parts {
  cMesh body, glass, zl, zr, rl, rr, el, er;
};
std::unique_ptr<Parts> parts;

const char* const PartFiles[8] = {
    "\\data\\Airplane\\body.mesh", "\\data\\Airplane\\glass.mesh", "\\data\\Airplane\\zl.mesh",
    "\\data\\Airplane\\zr.mesh",   "\\data\\Airplane\\rl.mesh",    "\\data\\Airplane\\rr.mesh",
    "\\data\\Airplane\\el.mesh",   "\\data\\Airplane\\er.mesh",
};

const TextureFile AircraftImage{
    "\\data\\Airplane\\ap.lemsa", 0, 0, 0, D3DFMT_A8R8G8B8, D3DX_FILTER_LINEAR, D3DX_FILTER_LINEAR};

void SetMatrix(std::uint32_t reg, const D3DXMATRIX& m) {
  D3DXMATRIX t;
  ql::MatrixTranspose(&t, &m);
  Device.SetVertexShaderConstantF(reg, &t.m[0][0], 4);
}

}  // namespace

bool CheckAircraftMeshes(std::string* error) {
  for (const char* file : PartFiles) {
    MeshData data;
    if (!ReadMeshFile(ProgramPath(file).string(), &data, error)) return false;
  }
  return true;
}

void PrefetchAircraftTexture() { PrefetchTexture(AircraftImage); }

void cAP::CreateGraphics() {
  // The files' -x axis becomes the nose (+z) and their +z the right wing (+x), at 0.3 scale.
  D3DXMATRIX rotation, scaling, load;
  ql::MatrixRotationY(&rotation, 3.14159265f / 2.0f);
  ql::MatrixScaling(&scaling, 0.3f, 0.3f, 0.3f);
  ql::MatrixMultiply(&load, &rotation, &scaling);

  parts = std::make_unique<Parts>();
  cMesh* order[8] = {&parts->body, &parts->glass, &parts->zl, &parts->zr,
                     &parts->rl,   &parts->rr,    &parts->el, &parts->er};
  for (int i = 0; i < 8; ++i) order[i]->Load(PartFiles[i], load);

  texture = LoadTexture(Device, AircraftImage);

  const D3DVERTEXELEMENT9 elements[] = {
      VertexElement(0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0),
      VertexElement(0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0),
      VertexElement(0, 24, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0),
      DeclEnd(),
  };
  vertexDeclaration = Device.CreateVertexDeclaration(elements);
  meshVertexShader = Device.CreateVertexShader(ProgramPath("\\ShaderCompiler\\Out\\Mesh.vsh.shader"));
  shadowVertexShader = Device.CreateVertexShader(ProgramPath("\\ShaderCompiler\\Out\\MeshShad.vsh.shader"));
  meshPixelShader = Device.CreatePixelShader(ProgramPath("\\ShaderCompiler\\Out\\Mesh.psh.shader"));
  shadowPixelShader = Device.CreatePixelShader(ProgramPath("\\ShaderCompiler\\Out\\MeshShad.psh.shader"));

  const D3DXVECTOR3 sun = MakeVec3(0, 100, 255);
  ql::Vec3Normalize(&lightDir, &sun);
  const D3DXVECTOR3 eye = MakeVec3(0, 10, 25.5f), origin = MakeVec3(0, 0, 0), yUp = MakeVec3(0, 1, 0);
  ql::MatrixLookAtLH(&lightView, &eye, &origin, &yUp);
  ql::MatrixOrthoLH(&lightProj, 1.7f, 1.7f, 1.0f, 1000.0f);
}

void cAP::ReleaseGraphics() {
  meshPixelShader.Release();
  meshVertexShader.Release();
  shadowPixelShader.Release();
  shadowVertexShader.Release();
  vertexDeclaration.Release();
  texture.Release();
  parts.reset();  // body, glass, zl, zr, rl, rr, el, er
}

namespace {

// c0-c3: the part to clip space; c4: the sun's direction and c8: the eye, both in the part's space.
void SetWorld(const D3DXMATRIX& w, const D3DXVECTOR3& lightDir) {
  D3DXMATRIX m;
  ql::MatrixMultiply(&m, &w, &ViewMatrix);
  ql::MatrixMultiply(&m, &m, &ProjectionMatrix);
  SetMatrix(0, m);
  D3DXMATRIX inverse;
  ql::MatrixInverse(&inverse, nullptr, &w);
  D3DXVECTOR3 d;
  ql::Vec3TransformNormal(&d, &lightDir, &inverse);
  const D3DXVECTOR4 c4 = MakeVec4(d.x, d.y, d.z, 0);
  Device.SetVertexShaderConstantF(4, &c4.x, 1);
  D3DXVECTOR3 eye;
  ql::Vec3TransformCoord(&eye, &CameraPosition, &inverse);
  const D3DXVECTOR4 c8 = MakeVec4(eye.x, eye.y, eye.z, 1);
  Device.SetVertexShaderConstantF(8, &c8.x, 1);
}

}  // namespace

void cAP::Render() {
  if (!parts) return;
  Device.SetVertexShaderConstantF(5, &sunColour.r, 1);
  Device.SetVertexShaderConstantF(6, &ambientColour.r, 1);
  Device.SetVertexShaderConstantF(7, &highlightColour.r, 1);
  SetWorld(world, lightDir);
  Device.SetTexture(1, texture);
  Device.SetVertexDeclaration(vertexDeclaration);
  Device.SetVertexShader(meshVertexShader);
  Device.SetPixelShader(meshPixelShader);
  Device.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  Device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  Device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  Device.SetRenderState(D3DRS_ZENABLE, 1);
  Device.SetRenderState(D3DRS_ZWRITEENABLE, 0);
  parts->glass.Render();
  Device.SetRenderState(D3DRS_ZWRITEENABLE, 1);
  Device.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
  parts->body.Render();
  const std::pair<const D3DXMATRIX*, const cMesh*> moving[6] = {
      {&partMatrixRl, &parts->rl}, {&partMatrixRr, &parts->rr}, {&partMatrixEl, &parts->el},
      {&partMatrixEr, &parts->er}, {&partMatrixZl, &parts->zl}, {&partMatrixZr, &parts->zr},
  };
  for (const auto& [hinge, mesh] : moving) {
    D3DXMATRIX w;
    ql::MatrixMultiply(&w, hinge, &world);
    SetWorld(w, lightDir);
    mesh->Render();
  }
}

void cAP::RenderShadow() {
  if (!parts) return;
  Device.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
  Device.SetRenderState(D3DRS_ZENABLE, 0);
  Device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  Device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  // The aircraft's rotation alone: the shadow is drawn centred on the model origin.
  const D3DXVECTOR3 origin = MakeVec3(0, 0, 0);
  D3DXMATRIX look, rotation, m;
  ql::MatrixLookAtLH(&look, &origin, &forward, &up);
  ql::MatrixInverse(&rotation, nullptr, &look);
  ql::MatrixMultiply(&m, &rotation, &lightView);
  ql::MatrixMultiply(&m, &m, &lightProj);
  SetMatrix(0, m);
  Device.SetVertexDeclaration(vertexDeclaration);
  Device.SetVertexShader(shadowVertexShader);
  Device.SetPixelShader(shadowPixelShader);
  for (const cMesh* mesh :
       {&parts->body, &parts->rl, &parts->rr, &parts->el, &parts->er, &parts->zl, &parts->zr})
    mesh->Render();
}
