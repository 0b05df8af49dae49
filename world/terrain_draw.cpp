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
#include "world/terrain_tiles.h"

namespace {

// Widens every box tested against the view: the vertex program's rounding is far below a unit.
constexpr float CullMargin = 1.0f;
bool cullingOn = true;
TerrainDetail detail = TerrainDetail::Exact;
TerrainDrawCount lastDraw;
bool lastShadowSkipped = false;

// The cells by distance for each level. Exact: unit cells everywhere and the full pixel program.
// Balanced: cells of 2 and 4 units from 128 and 192 units where they depart from the land by no
// more than 0.001 units per unit of distance (about 0.4 pixels at 1280 x 720, before the haze: a
// far skyline seen edge on moves by less than that), and the far program past the detail texture's
// reach (the same pixels); fast: 2, 4 and 8 units from 24, 48 and 96 units whatever the land, and
// the far program from 24 units, where the detail texture has faded to less than two thirds.
TerrainLevels LevelsFor(TerrainDetail d) {
  TerrainLevels l;
  if (d == TerrainDetail::Balanced) {
    l.coarseFrom[0] = 128;
    l.coarseFrom[1] = 192;
    l.farFrom = 66;
    l.errorPerUnit = 0.001f;
  } else if (d == TerrainDetail::Fast) {
    l.coarseFrom[0] = 24;
    l.coarseFrom[1] = 48;
    l.coarseFrom[2] = 96;
    l.farFrom = 24;
  }
  return l;
}

// Members are destroyed in reverse order: the airports first, then the index buffers, the vertex
// buffer, the pixel shaders, the vertex shader and the declaration.
struct TerrainDrawing {
  std::int32_t stride = 8, vertexCount = 0, indexCount = 0, triangleCount = 0;
  Direct3DVertexDeclaration declaration;
  Direct3DVertexShader9 vertexShader;
  Direct3DPixelShader9 pixelShader;
  Direct3DPixelShader9 farPixelShader;
  Direct3DVertexBuffer9 vertexBuffer;
  // Unit cells in tiles, built once for the grid offset (0, 0): the exact level.
  Direct3DIndexBuffer9 indexBuffer;
  std::vector<TerrainPart> parts;
  // The coarser levels' tiles, rebuilt whenever the grid offset or the level changes.
  Direct3DIndexBuffer9 coarseIndexBuffer;
  std::vector<TerrainPart> coarseParts;
  std::vector<std::uint32_t> coarseIndices;
  std::uint32_t coarseCapacity = 0;
  int coarseX = 0, coarseZ = 0;
  TerrainDetail coarseDetail = TerrainDetail::Exact;
  bool coarseStale = true;  // the heights changed since the last build
  // The disc in the mesh's own ring order, drawn whole with the culling off.
  Direct3DIndexBuffer9 wholeIndexBuffer;
  std::unique_ptr<TerrainGrid> grid;
  std::unique_ptr<TerrainTiler> tiler;
  std::future<void> errorsAhead;   // the tiler taking the land's heights
  std::vector<IndexRange> ranges;  // this frame's, kept to spare an allocation a frame
  cAirPort AirPort2;
  cAirPort AirPort1;
};
std::unique_ptr<TerrainDrawing> drawing;

// The disc and its tiles as the processor builds them, before anything goes to the device.
struct BuiltMesh {
  TerrainMesh mesh;
  std::unique_ptr<TerrainGrid> grid;
  std::vector<std::uint32_t> indices;
  std::vector<TerrainPart> parts;
};
BuiltMesh BuildMeshAndParts() {
  BuiltMesh b{BuildTerrainMesh(), nullptr, {}, {}};
  b.grid = std::make_unique<TerrainGrid>(b.mesh);
  TerrainTiler(*b.grid).Build(0, 0, TerrainLevels{}, &b.indices, &b.parts);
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
    const auto bytes = static_cast<std::uint32_t>(built.indices.size() * 4);
    d.indexBuffer = Device.CreateIndexBuffer(bytes, 0, D3DFMT_INDEX32, D3DPOOL_MANAGED);
    d.indexBuffer.SetData(0, bytes, built.indices.data(), 0);
    d.parts = std::move(built.parts);
    d.grid = std::move(built.grid);
    d.tiler = std::make_unique<TerrainTiler>(*d.grid);
  }
  const D3DVERTEXELEMENT9 elements[] = {
      VertexElement(0, 0, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0),
      DeclEnd(),
  };
  d.declaration = Device.CreateVertexDeclaration(elements);
  d.vertexShader = Device.CreateVertexShader(ProgramPath("\\ShaderCompiler\\Out\\Land.vsh.shader"));
  d.pixelShader = Device.CreatePixelShader(ProgramPath("\\ShaderCompiler\\Out\\Land.psh.shader"));
  d.farPixelShader = Device.CreatePixelShader(ProgramPath("\\ShaderCompiler\\Out\\LandFar.psh.shader"));
  d.AirPort2.BuildAlongZ(static_cast<float>(26 * 50 / 255.0), -1920, 1040);
  d.AirPort1.BuildAlongX(static_cast<float>(13 * 50 / 255.0), 380, 1000);
  glidepath::CreateLights();
}

void TerrainHeightsChanged(const std::vector<float>& heights) {
  if (!drawing) return;
  TerrainDrawing& d = *drawing;
  if (d.errorsAhead.valid()) d.errorsAhead.get();
  // About 20 ms of the processor, off the drawing thread while start-up goes on; the first coarse
  // frame waits for it.
  d.errorsAhead = std::async(std::launch::async, [&d, &heights] { d.tiler->SetHeights(heights); });
  d.coarseStale = true;
}

void ReleaseTerrainDrawing() {
  glidepath::ReleaseLights();
  drawing.reset();
}

void SetTerrainCulling(bool on) { cullingOn = on; }

void SetTerrainDetail(TerrainDetail level) { detail = level; }

TerrainDetail CurrentTerrainDetail() { return detail; }

TerrainDrawCount LastTerrainDraw() { return lastDraw; }

namespace {

// Where the aircraft's shadow can fall, in world coordinates: the shadow texture is the aircraft
// seen along the sun's ray, (0, 100, 255) toward the sun, in a square 1.7 units wide, so its ground
// lies along that ray from the aircraft between the lowest and the highest ground, a square of
// about 2.4 units in z and 1.7 in x around each point of it.
void ShadowBox(const D3DXVECTOR3& aircraft, D3DXVECTOR3* lo, D3DXVECTOR3* hi) {
  constexpr float RunPerRise = 2.55f, AcrossX = 2.0f, AcrossZ = 3.0f;
  const float zLow = aircraft.z - RunPerRise * aircraft.y;
  const float zHigh = aircraft.z - RunPerRise * (aircraft.y - cLandScape::MaxHeight);
  *lo = MakeVec3(aircraft.x - AcrossX, 0.0f, zLow - AcrossZ);
  *hi = MakeVec3(aircraft.x + AcrossX, cLandScape::MaxHeight, zHigh + AcrossZ);
}

// The coarser levels' tiles for the grid offset o, rebuilt and uploaded when it or the level moved.
void UpdateCoarseTiles(TerrainDrawing& d, const D3DXVECTOR4& o) {
  const int ox = static_cast<int>(o.x), oz = static_cast<int>(o.z);
  if (!d.coarseStale && d.coarseX == ox && d.coarseZ == oz && d.coarseDetail == detail) return;
  if (d.errorsAhead.valid()) d.errorsAhead.get();
  d.tiler->Build(ox, oz, LevelsFor(detail), &d.coarseIndices, &d.coarseParts);
  d.coarseX = ox;
  d.coarseZ = oz;
  d.coarseDetail = detail;
  d.coarseStale = false;
  const auto count = static_cast<std::uint32_t>(d.coarseIndices.size());
  if (!d.coarseIndexBuffer || count > d.coarseCapacity) {
    // Room for the largest offsets' lists: they differ by a few hundred indices.
    d.coarseCapacity = count + count / 8;
    d.coarseIndexBuffer =
        Device.CreateIndexBuffer(d.coarseCapacity * 4, D3DUSAGE_DYNAMIC, D3DFMT_INDEX32, D3DPOOL_MANAGED);
  }
  // The whole buffer at once, so the renderer can take fresh storage instead of waiting for the
  // frame that still reads the old one.
  d.coarseIndices.resize(d.coarseCapacity, 0);
  d.coarseIndexBuffer.SetData(0, d.coarseCapacity * 4, d.coarseIndices.data(), 0);
}

void DrawWholeDisc(TerrainDrawing& d) {
  if (!d.wholeIndexBuffer) {
    const TerrainMesh mesh = BuildTerrainMesh();
    d.wholeIndexBuffer = Device.CreateIndexBuffer(mesh.indexCount * 4, 0, D3DFMT_INDEX32, D3DPOOL_MANAGED);
    d.wholeIndexBuffer.SetData(0, mesh.indexCount * 4, mesh.indices.data(), 0);
  }
  Device.SetIndices(d.wholeIndexBuffer);
  Device.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, d.vertexCount, 0, d.triangleCount);
  lastDraw = {1, static_cast<std::uint32_t>(d.indexCount), 0};
}

}  // namespace

bool AircraftShadowMayShow(const D3DXVECTOR3& aircraft) {
  lastShadowSkipped = false;
  if (!cullingOn) return true;
  D3DXVECTOR3 lo, hi;
  ShadowBox(aircraft, &lo, &hi);
  // The runways' projection reaches a little farther than the terrain's.
  D3DXMATRIX runwayProjection, m;
  ql::MatrixPerspectiveFovLH(&runwayProjection, 1.4137167f, AspectRatio, 0.0102f, 260.0f);
  for (const D3DXMATRIX* proj : {&ProjectionMatrix, &runwayProjection}) {
    ql::MatrixMultiply(&m, &ViewMatrix, proj);
    if (ViewVolume(m).MayShow(lo, hi)) return true;
  }
  lastShadowSkipped = true;
  return false;
}

bool LastShadowPassSkipped() { return lastShadowSkipped; }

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
  if (!cullingOn) {
    DrawWholeDisc(d);
    return;
  }
  const std::vector<TerrainPart>* parts = &d.parts;
  if (detail == TerrainDetail::Exact) {
    Device.SetIndices(d.indexBuffer);
  } else {
    UpdateCoarseTiles(d, o);
    Device.SetIndices(d.coarseIndexBuffer);
    parts = &d.coarseParts;
  }
  // The parts where the shadow may fall keep the full program.
  D3DXVECTOR3 lo, hi;
  ShadowBox(aircraft, &lo, &hi);
  const GroundArea shadowArea{lo.x - o.x, hi.x - o.x, lo.z - o.z, hi.z - o.z};
  // Only the parts the view may show, nearest first: the ground is no lower than 0 and no higher
  // than MaxHeight.
  VisibleRanges(*parts, ViewVolume(toClip), 0.0f, MaxHeight, CullMargin, &shadowArea, &d.ranges);
  lastDraw = {static_cast<std::uint32_t>(d.ranges.size()), 0, 0};
  bool far = false;
  for (const IndexRange& r : d.ranges) {
    if (r.far != far) {
      far = r.far;
      Device.SetPixelShader(far ? d.farPixelShader : d.pixelShader);
    }
    Device.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, d.vertexCount, r.firstIndex, r.indexCount / 3);
    lastDraw.indices += r.indexCount;
    if (far) lastDraw.farIndices += r.indexCount;
  }
}
