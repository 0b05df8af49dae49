// The drawing side of the landscape: the terrain mesh, its shaders and the two airports, and the
// runway and terrain passes.
#include <cmath>
#include <memory>

#include "base/frame_state.h"
#include "base/paths.h"
#include "world/cAirPort.h"
#include "world/cLandScape.h"
#include "world/modTex.h"
#include "world/terrain_mesh.h"

namespace {

// Members are destroyed in reverse order: the airports first, then the index buffer, the vertex
// buffer, the pixel shader, the vertex shader and the declaration.
struct TerrainDrawing {
  std::int32_t stride = 8, vertexCount = 0, indexCount = 0, triangleCount = 0;
  Direct3DVertexDeclaration declaration;
  Direct3DVertexShader9 vertexShader;
  Direct3DPixelShader9 pixelShader;
  Direct3DVertexBuffer9 vertexBuffer;
  Direct3DIndexBuffer9 indexBuffer;
  cAirPort AirPort2;
  cAirPort AirPort1;
};
std::unique_ptr<TerrainDrawing> drawing;

void SetMatrix(std::uint32_t reg, const D3DXMATRIX& m) {
  D3DXMATRIX t;
  ql::MatrixTranspose(&t, &m);
  Device.SetVertexShaderConstantF(reg, &t.m[0][0], 4);
}

// Grid-local position to shadow-texture coordinates for the grid offset o.
D3DXMATRIX ShadowMatrix(const D3DXVECTOR4& o, const D3DXVECTOR3& p) {
  D3DXMATRIX t, look, s, shift, m;
  ql::MatrixTranslation(&t, o.x - p.x, -p.y, o.z - p.z);
  const D3DXVECTOR3 eye = MakeVec3(0, 100, 255), at = MakeVec3(0, 0, 0), up = MakeVec3(0, 1, 0);
  ql::MatrixLookAtLH(&look, &eye, &at, &up);
  ql::MatrixScaling(&s, 0.588f, -0.588f, 0.588f);
  ql::MatrixTranslation(&shift, 0.5f, 0.5f, 0.0f);
  ql::MatrixMultiply(&m, &t, &look);
  ql::MatrixMultiply(&m, &m, &s);
  ql::MatrixMultiply(&m, &m, &shift);
  return m;
}

// The constants both passes share, for the grid offset o, the projection proj and the aircraft
// at p (whose shadow falls on the ground).
void SetPassConstants(const D3DXVECTOR4& o, const D3DXMATRIX& proj, const D3DXVECTOR3& p) {
  SetMatrix(6, ShadowMatrix(o, p));
  D3DXMATRIX m;
  ql::MatrixTranslation(&m, o.x, 0, o.z);
  ql::MatrixMultiply(&m, &m, &ViewMatrix);
  ql::MatrixMultiply(&m, &m, &proj);
  SetMatrix(0, m);
  Device.SetVertexShaderConstantF(4, &o.x, 1);
  const D3DXVECTOR3& e = CameraPosition;
  const D3DXVECTOR4 c5 = MakeVec4(e.x - o.x, e.y, e.z - o.z, 0.02f * e.y);
  Device.SetVertexShaderConstantF(5, &c5.x, 1);
}

}  // namespace

D3DXVECTOR4 TerrainGridOffset(const D3DXVECTOR3& camera) {
  return MakeVec4(std::floor(camera.x), 0, std::floor(camera.z), 1);
}

void cLandScape::BuildTerrainMeshAndAirports() {
  drawing = std::make_unique<TerrainDrawing>();
  TerrainDrawing& d = *drawing;
  {
    // The scratch arrays live only for the upload.
    TerrainMesh mesh = BuildTerrainMesh();
    d.stride = 8;
    d.vertexCount = mesh.vertexCount;
    d.indexCount = mesh.indexCount;
    d.triangleCount = mesh.triangleCount;
    d.vertexBuffer = Device.CreateVertexBuffer(mesh.vertexCount * 8, 0, D3DFVF_XYZW, D3DPOOL_MANAGED);
    d.vertexBuffer.SetData(0, mesh.vertexCount * 8, mesh.vertices.data(), 0);
    d.indexBuffer = Device.CreateIndexBuffer(mesh.indexCount * 4, 0, D3DFMT_INDEX32, D3DPOOL_MANAGED);
    d.indexBuffer.SetData(0, mesh.indexCount * 4, mesh.indices.data(), 0);
  }
  const D3DVERTEXELEMENT9 elements[] = {
      VertexElement(0, 0, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0),
      DeclEnd(),
  };
  d.declaration = Device.CreateVertexDeclaration(elements);
  d.vertexShader = Device.CreateVertexShader(ProgramPath("\\ShaderCompiler\\Out\\Land.vsh.shader"));
  d.pixelShader = Device.CreatePixelShader(ProgramPath("\\ShaderCompiler\\Out\\Land.psh.shader"));
  d.AirPort2.BuildAlongZ(static_cast<float>(26 * 50 / 255.0), -1920, 1040);
  d.AirPort1.BuildAlongX(static_cast<float>(13 * 50 / 255.0), 380, 1000);
}

void ReleaseTerrainDrawing() { drawing.reset(); }

void cLandScape::Render(const D3DXVECTOR3& aircraft) {
  if (!drawing) return;
  TerrainDrawing& d = *drawing;
  Device.SetRenderState(D3DRS_ZENABLE, 1);
  Device.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);

  // Runways: their own projection with nearer and farther planes, so that they win the depth
  // test against terrain at the same height.
  const D3DXVECTOR4 zero = MakeVec4(0, 0, 0, 1);
  D3DXMATRIX runwayProjection;
  ql::MatrixPerspectiveFovLH(&runwayProjection, 1.4137167f, AspectRatio, 0.0102f, 260.0f);
  SetPassConstants(zero, runwayProjection, aircraft);
  Device.SetTexture(0, texFog);
  Device.SetTexture(1, texTarm);
  Device.SetTexture(4, texAirport);
  Device.SetTexture(5, ShadowTexture);
  Device.SetTexture(D3DVERTEXTEXTURESAMPLER0, texLand);
  d.AirPort1.Render();
  d.AirPort2.Render();

  // Terrain: the disc moved by whole units under the camera.
  const D3DXVECTOR4 o = TerrainGridOffset(CameraPosition);
  SetPassConstants(o, ProjectionMatrix, aircraft);
  Device.SetTexture(1, texGround);
  Device.SetTexture(2, texGrass);
  Device.SetTexture(3, texDetail);
  Device.SetTexture(4, texSnow);
  Device.SetVertexDeclaration(d.declaration);
  Device.SetVertexShader(d.vertexShader);
  Device.SetPixelShader(d.pixelShader);
  Device.SetStreamSource(0, d.vertexBuffer, 0, d.stride);
  Device.SetIndices(d.indexBuffer);
  Device.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, d.vertexCount, 0, d.triangleCount);
}
