#include "world/modFace.h"

#include "base/frame_state.h"
#include "base/paths.h"

namespace {

struct FaceVertex {
  float x, y, z, u, v;
};

// A unit square in the local xy-plane.
const FaceVertex face[4] = {
    {-0.5f, -0.5f, 0, 0, 1},
    {-0.5f, 0.5f, 0, 0, 0},
    {0.5f, -0.5f, 0, 1, 1},
    {0.5f, 0.5f, 0, 1, 0},
};
Direct3DVertexDeclaration declaration;
Direct3DVertexShader9 face_vs;
Direct3DPixelShader9 face_ps;

}  // namespace

void InitFaces() {
  const D3DVERTEXELEMENT9 elements[] = {
      VertexElement(0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0),
      VertexElement(0, 12, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0),
      DeclEnd(),
  };
  declaration = Device.CreateVertexDeclaration(elements);
  face_vs = Device.CreateVertexShader(ProgramPath("\\ShaderCompiler\\Out\\Face.vsh.shader"));
  face_ps = Device.CreatePixelShader(ProgramPath("\\ShaderCompiler\\Out\\Face.psh.shader"));
}

D3DXMATRIX FaceMatrix(const D3DXVECTOR3& position, float width, float height, bool upright) {
  D3DXVECTOR3 target = CameraPosition;
  if (upright) target = MakeVec3(CameraPosition.x, position.y, CameraPosition.z);
  const D3DXVECTOR3 up = MakeVec3(0, 1, 0);
  D3DXMATRIX look, m, scale, t;
  ql::MatrixLookAtRH(&look, &position, &target, &up);
  ql::MatrixInverse(&m, nullptr, &look);
  ql::MatrixScaling(&scale, width, height, 1.0f);
  ql::MatrixMultiply(&m, &scale, &m);
  ql::MatrixMultiply(&m, &m, &ViewMatrix);
  ql::MatrixMultiply(&m, &m, &ProjectionMatrix);
  ql::MatrixTranspose(&t, &m);
  return t;
}

void DrawFace(const Direct3DTexture9& texture, const D3DXVECTOR3& position, float width, float height,
              bool upright) {
  const D3DXMATRIX m = FaceMatrix(position, width, height, upright);
  Device.SetVertexShaderConstantF(0, &m.m[0][0], 4);
  Device.SetTexture(0, texture);
  Device.SetVertexDeclaration(declaration);
  Device.SetVertexShader(face_vs);
  Device.SetPixelShader(face_ps);
  Device.DrawPrimitiveUp(D3DPT_TRIANGLESTRIP, 2, face, sizeof(FaceVertex));
}

void ReleaseFaces() {
  face_ps.Release();
  face_vs.Release();
  declaration.Release();
}
