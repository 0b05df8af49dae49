// Small helpers shared by the device's source files (d3d_device.cpp and the d3d_*.cpp files that
// hold its state, flushes, programs, draws and present).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "d3d/d3d_device.h"
#include "d3d/gl_translate.h"

namespace quillon::d3d {

inline std::uint32_t FloatBits(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}
// Bit-exact: a setter that writes the same bits changes nothing.
inline bool SameBits(const float* a, const float* b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (FloatBits(a[i]) != FloatBits(b[i])) return false;
  return true;
}

// Offsets into buffer objects travel as pointers in OpenGL.
inline const void* BufferOffset(std::uintptr_t offset) {
  return reinterpret_cast<const void*>(offset);  // NOLINT(performance-no-int-to-ptr)
}

inline Object* HandleObject(Handle h) {
  return reinterpret_cast<Object*>(h);  // NOLINT(performance-no-int-to-ptr)
}

inline float BitsFloat(std::uint32_t u) {
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

inline void ArgbToFloats(std::uint32_t c, float out[4]) {
  out[0] = static_cast<float>((c >> 16) & 0xFF) / 255.0f;
  out[1] = static_cast<float>((c >> 8) & 0xFF) / 255.0f;
  out[2] = static_cast<float>(c & 0xFF) / 255.0f;
  out[3] = static_cast<float>((c >> 24) & 0xFF) / 255.0f;
}

inline D3DMATRIX Identity() {
  D3DMATRIX m{};
  for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
  return m;
}

// The slot of a sampler number: 0..15 the pixel samplers, then the four vertex samplers; -1 none.
inline int SamplerSlot(std::uint32_t sampler) {
  if (sampler < kPixelSamplers) return static_cast<int>(sampler);
  if (sampler >= D3DVERTEXTEXTURESAMPLER0 && sampler <= D3DVERTEXTEXTURESAMPLER3)
    return kPixelSamplers + static_cast<int>(sampler - D3DVERTEXTEXTURESAMPLER0);
  return -1;
}

}  // namespace quillon::d3d
