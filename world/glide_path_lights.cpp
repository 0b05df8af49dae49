#include "world/glide_path_lights.h"

#include <cmath>

#include "base/frame_state.h"
#include "base/paths.h"
#include "device/d3d9.h"

namespace glidepath {
namespace {

constexpr double DegreesPerRadian = 57.29577951308232;
// The touchdown point lies this far past the threshold (210 m), well before the landing grade's
// "long" limit.
constexpr float TouchdownFromThreshold = 30.0f;
// Seen within 30 degrees of the extended centre line, up to 5 km (714 units) away.
constexpr float SeenHalfAngleTangent = 0.57735027f;
constexpr float SeenRange = 714.0f;
// tan of half the scene's vertical field of view (1.4137167 rad).
constexpr float HalfFovTangent = 0.85408069f;

LightSet Set(float x, float height, float z, float alongX, float alongZ) {
  return {MakeVec3(x + TouchdownFromThreshold * alongX, height, z + TouchdownFromThreshold * alongZ),
          MakeVec3(alongX, 0, alongZ), MakeVec3(-alongZ, 0, alongX)};
}

struct LightVertex {
  float x, y, z, u, v, r, g, b, a;
};
constexpr int MaxVertices = 4 * LightsPerSet * 6;
LightVertex vertices[MaxVertices];

Direct3DVertexDeclaration declaration;
Direct3DVertexShader9 vertexShader;
Direct3DPixelShader9 pixelShader;

float Distance(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  return static_cast<float>(std::sqrt(static_cast<double>(a.x - b.x) * (a.x - b.x) +
                                      static_cast<double>(a.y - b.y) * (a.y - b.y) +
                                      static_cast<double>(a.z - b.z) * (a.z - b.z)));
}

}  // namespace

const std::array<LightSet, 4>& LightSets() {
  // The strips as the runway pass draws them: the home strip from x 316 to 444 along z 999.5 at
  // 13 x 50 / 255, the second from z 976 to 1104 along x -1920.5 at 26 x 50 / 255.
  static const std::array<LightSet, 4> sets = [] {
    const float home = 13 * 50 / 255.0f, second = 26 * 50 / 255.0f;
    return std::array<LightSet, 4>{
        Set(444.0f, home, 999.5f, -1, 0),
        Set(316.0f, home, 999.5f, 1, 0),
        Set(-1920.5f, second, 976.0f, 0, 1),
        Set(-1920.5f, second, 1104.0f, 0, -1),
    };
  }();
  return sets;
}

D3DXVECTOR3 LightPosition(const LightSet& set, int i) {
  const float out = FirstLightOffset + LightSpacing * static_cast<float>(i);
  return MakeVec3(set.aim.x + out * set.left.x, set.aim.y + LightHeight, set.aim.z + out * set.left.z);
}

bool ShowsWhite(const LightSet& set, int i, const D3DXVECTOR3& eye) {
  const D3DXVECTOR3 p = LightPosition(set, i);
  const double dx = eye.x - p.x, dz = eye.z - p.z;
  const double angle = std::atan2(static_cast<double>(eye.y) - p.y, std::hypot(dx, dz)) * DegreesPerRadian;
  return angle > static_cast<double>(LightAngles[static_cast<std::size_t>(i)]);
}

int WhiteLights(const LightSet& set, const D3DXVECTOR3& eye) {
  int n = 0;
  for (int i = 0; i < LightsPerSet; ++i) n += ShowsWhite(set, i, eye) ? 1 : 0;
  return n;
}

bool SeenFrom(const LightSet& set, const D3DXVECTOR3& eye) {
  const float vx = eye.x - set.aim.x, vz = eye.z - set.aim.z;
  const float before = -(vx * set.along.x + vz * set.along.z);
  const float across = vx * set.left.x + vz * set.left.z;
  return before > 0 && std::fabs(across) <= before * SeenHalfAngleTangent && std::hypot(vx, vz) <= SeenRange;
}

DrawnLight Drawn(const LightSet& set, int i, const D3DXVECTOR3& camera) {
  // One screen pixel at the lights' distance, in world units.
  const float pixel = Distance(set.aim, camera) * HalfFovTangent / HalfHeight;
  const float spacing = std::fmax(LightSpacing, MinSpacingPixels * pixel);
  const float radius = std::fmax(LightRadius, MinRadiusPixels * pixel);
  const float out = FirstLightOffset + spacing * static_cast<float>(i);
  const D3DXVECTOR3 p =
      MakeVec3(set.aim.x + out * set.left.x, set.aim.y + LightHeight, set.aim.z + out * set.left.z);
  const float d = Distance(p, camera);
  const float k = d > PullIn ? PullIn / d : 1.0f;
  return {MakeVec3(camera.x + (p.x - camera.x) * k, camera.y + (p.y - camera.y) * k,
                   camera.z + (p.z - camera.z) * k),
          radius * k};
}

void CreateLights() {
  const D3DVERTEXELEMENT9 elements[] = {
      VertexElement(0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0),
      VertexElement(0, 12, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0),
      VertexElement(0, 20, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 1),
      DeclEnd(),
  };
  declaration = Device.CreateVertexDeclaration(elements);
  vertexShader = Device.CreateVertexShader(ProgramPath("\\ShaderCompiler\\Out\\Light.vsh.shader"));
  pixelShader = Device.CreatePixelShader(ProgramPath("\\ShaderCompiler\\Out\\Light.psh.shader"));
}

void ReleaseLights() {
  pixelShader.Release();
  vertexShader.Release();
  declaration.Release();
}

void RenderLights(const D3DXVECTOR3& aircraft) {
  if (!vertexShader || !pixelShader) return;
  // The camera's right and up in the world: the view matrix's first two columns.
  const D3DXMATRIX& v = ViewMatrix;
  const D3DXVECTOR3 right = MakeVec3(v.m[0][0], v.m[1][0], v.m[2][0]);
  const D3DXVECTOR3 up = MakeVec3(v.m[0][1], v.m[1][1], v.m[2][1]);
  int n = 0;
  for (const LightSet& set : LightSets()) {
    if (!SeenFrom(set, CameraPosition)) continue;
    for (int i = 0; i < LightsPerSet; ++i) {
      const DrawnLight light = Drawn(set, i, CameraPosition);
      const bool white = ShowsWhite(set, i, aircraft);
      const float r = 1.0f, g = white ? 1.0f : 0.1f, b = white ? 1.0f : 0.06f;
      auto corner = [&](float a, float c) {
        const float s = light.radius;
        vertices[n++] = {light.centre.x + s * (a * right.x + c * up.x),
                         light.centre.y + s * (a * right.y + c * up.y),
                         light.centre.z + s * (a * right.z + c * up.z),
                         a,
                         c,
                         r,
                         g,
                         b,
                         1.0f};
      };
      // Two triangles, clockwise on the screen as the cull mode keeps them.
      corner(-1, 1);
      corner(1, 1);
      corner(-1, -1);
      corner(-1, -1);
      corner(1, 1);
      corner(1, -1);
    }
  }
  if (n == 0) return;
  Device.SetVertexDeclaration(declaration);
  Device.SetVertexShader(vertexShader);
  Device.SetPixelShader(pixelShader);
  Device.DrawPrimitiveUp(D3DPT_TRIANGLELIST, static_cast<std::uint32_t>(n / 3), vertices,
                         sizeof(LightVertex));
}

}  // namespace glidepath
