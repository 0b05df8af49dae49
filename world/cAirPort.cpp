#include "world/cAirPort.h"

#include <algorithm>

#include "base/frame_state.h"
#include "base/paths.h"

std::vector<RunwayVertex> cAirPort::StripAlongZ(float h, std::int32_t x, std::int32_t z) {
  std::vector<RunwayVertex> v(66);
  for (int i = 0; i <= 32; ++i)
    for (int j = 0; j <= 1; ++j)
      v[2 * i + j] = {static_cast<float>(x + 3 * j - 2), h, static_cast<float>(z + 4 * i - 64),
                      static_cast<float>(j), static_cast<float>(i) / 32.0f};
  return v;
}

std::vector<RunwayVertex> cAirPort::StripAlongX(float h, std::int32_t x, std::int32_t z) {
  std::vector<RunwayVertex> v(66);
  for (int i = 0; i <= 32; ++i)
    for (int j = 0; j <= 1; ++j)
      v[2 * i + j] = {static_cast<float>(x + 4 * i - 64), h, static_cast<float>(z - 3 * j + 1),
                      static_cast<float>(j), static_cast<float>(i) / 32.0f};
  return v;
}

std::vector<std::uint16_t> cAirPort::StripIndices() {
  std::vector<std::uint16_t> idx;
  idx.reserve(192);
  for (int i = 0; i < 32; ++i) {
    const std::uint16_t q[6] = {std::uint16_t(2 * i), std::uint16_t(2 * i + 2), std::uint16_t(2 * i + 3),
                                std::uint16_t(2 * i), std::uint16_t(2 * i + 3), std::uint16_t(2 * i + 1)};
    idx.insert(idx.end(), q, q + 6);
  }
  return idx;
}

void cAirPort::Upload(const std::vector<RunwayVertex>& vertices) {
  low_ = high_ = MakeVec3(vertices[0].x, vertices[0].y, vertices[0].z);
  for (const RunwayVertex& v : vertices) {
    low_ = MakeVec3(std::min(low_.x, v.x), std::min(low_.y, v.y), std::min(low_.z, v.z));
    high_ = MakeVec3(std::max(high_.x, v.x), std::max(high_.y, v.y), std::max(high_.z, v.z));
  }
  stride_ = 20;
  vertexCount_ = 66;
  triangleCount_ = 64;
  indexCount_ = 192;
  const std::vector<std::uint16_t> indices = StripIndices();
  vertexBuffer_ = Device.CreateVertexBuffer(66 * 20, 0, D3DFVF_XYZ | D3DFVF_DIFFUSE, D3DPOOL_MANAGED);
  vertexBuffer_.SetData(0, 66 * 20, vertices.data(), 0);
  indexBuffer_ = Device.CreateIndexBuffer(192 * 2, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED);
  indexBuffer_.SetData(0, 192 * 2, indices.data(), 0);
  const D3DVERTEXELEMENT9 elements[] = {
      VertexElement(0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0),
      VertexElement(0, 12, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0),
      DeclEnd(),
  };
  declaration_ = Device.CreateVertexDeclaration(elements);
  vertexShader_ = Device.CreateVertexShader(ProgramPath("\\ShaderCompiler\\Out\\AP.vsh.shader"));
  pixelShader_ = Device.CreatePixelShader(ProgramPath("\\ShaderCompiler\\Out\\AP.psh.shader"));
}

void cAirPort::BuildAlongZ(float height, std::int32_t x, std::int32_t z) {
  Upload(StripAlongZ(height, x, z));
}
void cAirPort::BuildAlongX(float height, std::int32_t x, std::int32_t z) {
  Upload(StripAlongX(height, x, z));
}

void cAirPort::Render() {
  Device.SetVertexDeclaration(declaration_);
  Device.SetVertexShader(vertexShader_);
  Device.SetPixelShader(pixelShader_);
  Device.SetStreamSource(0, vertexBuffer_, 0, stride_);
  Device.SetIndices(indexBuffer_);
  Device.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, vertexCount_, 0, triangleCount_);
}

cAirPort::~cAirPort() {
  indexBuffer_.Release();
  vertexBuffer_.Release();
  pixelShader_.Release();
  vertexShader_.Release();
  declaration_.Release();
}
