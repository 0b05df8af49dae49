// The drawing side of the landscape: the terrain mesh, its shaders and the two airports, and the
// runway and terrain passes.
#include <cmath>
#include <future>
#include <memory>
#include <utility>

#include "base/frame_state.h"
#include "base/paths.h"
#include "world/cAirPort.h"
#include "world/cLandScape.h"
#include "world/glide_path_lights.h"
#include "world/modTex.h"
#include "world/terrain_mesh.h"
#include "world/terrain_parts.h"

namespace {

// Cells in a part of the disc: measured on llvmpipe, long enough that a view draws a few hundred
// ranges, short enough that a ring's side is left out in pieces.
constexpr int CellsPerPart = 64;
// Widens every box tested against the view: the vertex program's rounding is far below a unit.
constexpr float CullMargin = 1.0f;
bool cullingOn = true;
TerrainDrawCount lastDraw;

// Members are destroyed in reverse order: the airports first, then the index buffer, the vertex
// buffer, the pixel shader, the vertex shader and the declaration.
struct TerrainDrawing {
  std::int32_t stride = 8, vertexCount = 0, indexCount = 0, triangleCount = 0;
  Direct3DVertexDeclaration declaration;
  Direct3DVertexShader9 vertexShader;
  Direct3DPixelShader9 pixelShader;
  Direct3DVertexBuffer9 vertexBuffer;
  Direct3DIndexBuffer9 indexBuffer;
  std::vector<TerrainPart> parts;
  std::vector<IndexRange> ranges;  // this frame's, kept to spare an allocation a frame
  cAirPort AirPort2;
  cAirPort AirPort1;
};
std::unique_ptr<TerrainDrawing> drawing;

// The disc and its parts as the processor builds them, before anything goes to the device.
struct BuiltMesh {
  TerrainMesh mesh;
  std::vector<TerrainPart> parts;
};
BuiltMesh BuildMeshAndParts() {
  BuiltMesh b{BuildTerrainMesh(), {}};
  b.parts = SplitTerrainMesh(b.mesh, CellsPerPart);
  return b;
}
std::future<BuiltMesh> meshAhead;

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

// The constants both passes share, for the grid offset o, the projection proj and the shadow
// matrix of o (ShadowMatrix). Gives the grid-local to clip matrix.
D3DXMATRIX SetPassConstants(const D3DXVECTOR4& o, const D3DXMATRIX& proj, const D3DXMATRIX& shadow) {
  SetMatrix(6, shadow);
  D3DXMATRIX m;
  ql::MatrixTranslation(&m, o.x, 0, o.z);
  ql::MatrixMultiply(&m, &m, &ViewMatrix);
  ql::MatrixMultiply(&m, &m, &proj);
  SetMatrix(0, m);
  Device.SetVertexShaderConstantF(4, &o.x, 1);
  const D3DXVECTOR3& e = CameraPosition;
  const D3DXVECTOR4 c5 = MakeVec4(e.x - o.x, e.y, e.z - o.z, 0.02f * e.y);
  Device.SetVertexShaderConstantF(5, &c5.x, 1);
  return m;
}

// The ground's pixel stage finds the shadow from the grid-local point itself, so that only two
// registers travel from its vertices: c10 the grid offset's x and z, and 0.02 x camera height
// (the fog table's row); c11 and c12 the grid-local point (x, height / 50, z, 1) to the shadow
// texture's u and v, the columns of the shadow matrix with the height's scale folded in.
void SetGroundPixelConstants(const D3DXVECTOR4& o, const D3DXMATRIX& s) {
  const float c[3][4] = {
      {o.x, o.z, 0.02f * CameraPosition.y, 0},
      {s.m[0][0], 50 * s.m[1][0], s.m[2][0], s.m[3][0]},
      {s.m[0][1], 50 * s.m[1][1], s.m[2][1], s.m[3][1]},
  };
  Device.SetPixelShaderConstantF(10, &c[0][0], 3);
}

// A runway is drawn unless it lies wholly outside the view.
void RenderRunway(cAirPort& runway, const ViewVolume& view) {
  if (cullingOn) {
    const D3DXVECTOR3 lo = runway.BoundsLow(), hi = runway.BoundsHigh();
    const D3DXVECTOR3 a = MakeVec3(lo.x - CullMargin, lo.y - CullMargin, lo.z - CullMargin);
    const D3DXVECTOR3 b = MakeVec3(hi.x + CullMargin, hi.y + CullMargin, hi.z + CullMargin);
    if (!view.MayShow(a, b)) return;
  }
  runway.Render();
}

}  // namespace

D3DXVECTOR4 TerrainGridOffset(const D3DXVECTOR3& camera) {
  return MakeVec4(std::floor(camera.x), 0, std::floor(camera.z), 1);
}

void PrepareTerrainMesh() {
  if (!meshAhead.valid()) meshAhead = std::async(std::launch::async, BuildMeshAndParts);
}

void cLandScape::BuildTerrainMeshAndAirports() {
  // Built once: start-up builds it before the land image is read, and Build then only reads the
  // heights.
  if (drawing) return;
  drawing = std::make_unique<TerrainDrawing>();
  TerrainDrawing& d = *drawing;
  {
    // The scratch arrays live only for the upload.
    BuiltMesh built = meshAhead.valid() ? meshAhead.get() : BuildMeshAndParts();
    const TerrainMesh& mesh = built.mesh;
    d.stride = 8;
    d.vertexCount = mesh.vertexCount;
    d.indexCount = mesh.indexCount;
    d.triangleCount = mesh.triangleCount;
    d.vertexBuffer = Device.CreateVertexBuffer(mesh.vertexCount * 8, 0, D3DFVF_XYZW, D3DPOOL_MANAGED);
    d.vertexBuffer.SetData(0, mesh.vertexCount * 8, mesh.vertices.data(), 0);
    d.indexBuffer = Device.CreateIndexBuffer(mesh.indexCount * 4, 0, D3DFMT_INDEX32, D3DPOOL_MANAGED);
    d.indexBuffer.SetData(0, mesh.indexCount * 4, mesh.indices.data(), 0);
    d.parts = std::move(built.parts);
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
  glidepath::CreateLights();
}

void ReleaseTerrainDrawing() {
  glidepath::ReleaseLights();
  drawing.reset();
}

void SetTerrainCulling(bool on) { cullingOn = on; }

TerrainDrawCount LastTerrainDraw() { return lastDraw; }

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
  const ViewVolume runwayView(SetPassConstants(zero, runwayProjection, ShadowMatrix(zero, aircraft)));
  Device.SetTexture(0, texFog);
  Device.SetTexture(1, texTarm);
  Device.SetTexture(4, texAirport);
  Device.SetTexture(5, ShadowTexture);
  Device.SetTexture(D3DVERTEXTEXTURESAMPLER0, texLand);
  RenderRunway(d.AirPort1, runwayView);
  RenderRunway(d.AirPort2, runwayView);
  glidepath::RenderLights(aircraft);

  // Terrain: the disc moved by whole units under the camera.
  const D3DXVECTOR4 o = TerrainGridOffset(CameraPosition);
  const D3DXMATRIX shadow = ShadowMatrix(o, aircraft);
  const D3DXMATRIX toClip = SetPassConstants(o, ProjectionMatrix, shadow);
  SetGroundPixelConstants(o, shadow);
  Device.SetTexture(1, texGround);
  Device.SetTexture(2, texGrass);
  Device.SetTexture(3, texDetail);
  Device.SetTexture(4, texSnow);
  Device.SetVertexDeclaration(d.declaration);
  Device.SetVertexShader(d.vertexShader);
  Device.SetPixelShader(d.pixelShader);
  Device.SetStreamSource(0, d.vertexBuffer, 0, d.stride);
  Device.SetIndices(d.indexBuffer);
  if (!cullingOn) {
    Device.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, d.vertexCount, 0, d.triangleCount);
    lastDraw = {1, static_cast<std::uint32_t>(d.indexCount)};
    return;
  }
  // Only the parts the view may show, in the disc's order: the ground is no lower than 0 and no
  // higher than MaxHeight.
  VisibleRanges(d.parts, ViewVolume(toClip), 0.0f, MaxHeight, CullMargin, &d.ranges);
  lastDraw = {static_cast<std::uint32_t>(d.ranges.size()), 0};
  for (const IndexRange& r : d.ranges) {
    Device.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, d.vertexCount, r.firstIndex, r.indexCount / 3);
    lastDraw.indices += r.indexCount;
  }
}
