// The translation of Direct3D's enumerations into OpenGL's, as tables indexed by the Direct3D
// value. A value a table does not list takes the table's fallback, as Direct3D's default would.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "d3d/d3d_objects.h"

namespace quillon::d3d {

struct GlPair {
  std::uint32_t d3d;
  GLenum gl;
};

template <std::size_t Size>
struct GlTable {
  GLenum fallback;
  std::array<GLenum, Size> values;
  constexpr GLenum operator[](std::uint32_t v) const { return v < Size ? values[v] : fallback; }
};

// Size is one more than the largest Direct3D value of the enumeration.
template <std::size_t Size, std::size_t N>
constexpr GlTable<Size> MakeGlTable(GLenum fallback, const GlPair (&pairs)[N]) {
  GlTable<Size> t{fallback, {}};
  t.values.fill(fallback);
  for (const GlPair& p : pairs) t.values[p.d3d] = p.gl;
  return t;
}

inline constexpr GlPair kComparePairs[] = {
    {D3DCMP_NEVER, GL_NEVER},         {D3DCMP_LESS, GL_LESS},       {D3DCMP_EQUAL, GL_EQUAL},
    {D3DCMP_LESSEQUAL, GL_LEQUAL},    {D3DCMP_GREATER, GL_GREATER}, {D3DCMP_NOTEQUAL, GL_NOTEQUAL},
    {D3DCMP_GREATEREQUAL, GL_GEQUAL},
};
inline constexpr auto kCompareFuncs = MakeGlTable<D3DCMP_ALWAYS + 1>(GL_ALWAYS, kComparePairs);

// BOTHSRCALPHA and BOTHINVSRCALPHA set both factors (BlendPair); as one factor they are ONE.
inline constexpr GlPair kBlendFactorPairs[] = {
    {D3DBLEND_ZERO, GL_ZERO},
    {D3DBLEND_ONE, GL_ONE},
    {D3DBLEND_SRCCOLOR, GL_SRC_COLOR},
    {D3DBLEND_INVSRCCOLOR, GL_ONE_MINUS_SRC_COLOR},
    {D3DBLEND_SRCALPHA, GL_SRC_ALPHA},
    {D3DBLEND_INVSRCALPHA, GL_ONE_MINUS_SRC_ALPHA},
    {D3DBLEND_DESTALPHA, GL_DST_ALPHA},
    {D3DBLEND_INVDESTALPHA, GL_ONE_MINUS_DST_ALPHA},
    {D3DBLEND_DESTCOLOR, GL_DST_COLOR},
    {D3DBLEND_INVDESTCOLOR, GL_ONE_MINUS_DST_COLOR},
    {D3DBLEND_SRCALPHASAT, GL_SRC_ALPHA_SATURATE},
    {D3DBLEND_BLENDFACTOR, GL_CONSTANT_COLOR},
    {D3DBLEND_INVBLENDFACTOR, GL_ONE_MINUS_CONSTANT_COLOR},
};
inline constexpr auto kBlendFactors = MakeGlTable<D3DBLEND_INVBLENDFACTOR + 1>(GL_ONE, kBlendFactorPairs);

inline constexpr GlPair kBlendEquationPairs[] = {
    {D3DBLENDOP_SUBTRACT, GL_FUNC_SUBTRACT},
    {D3DBLENDOP_REVSUBTRACT, GL_FUNC_REVERSE_SUBTRACT},
    {D3DBLENDOP_MIN, GL_MIN},
    {D3DBLENDOP_MAX, GL_MAX},
};
inline constexpr auto kBlendEquations = MakeGlTable<D3DBLENDOP_MAX + 1>(GL_FUNC_ADD, kBlendEquationPairs);

inline constexpr GlPair kStencilOpPairs[] = {
    {D3DSTENCILOP_ZERO, GL_ZERO},      {D3DSTENCILOP_REPLACE, GL_REPLACE}, {D3DSTENCILOP_INCRSAT, GL_INCR},
    {D3DSTENCILOP_DECRSAT, GL_DECR},   {D3DSTENCILOP_INVERT, GL_INVERT},   {D3DSTENCILOP_INCR, GL_INCR_WRAP},
    {D3DSTENCILOP_DECR, GL_DECR_WRAP},
};
inline constexpr auto kStencilOps = MakeGlTable<D3DSTENCILOP_DECR + 1>(GL_KEEP, kStencilOpPairs);

inline constexpr GlPair kAddressModePairs[] = {
    {D3DTADDRESS_MIRROR, GL_MIRRORED_REPEAT},
    {D3DTADDRESS_CLAMP, GL_CLAMP_TO_EDGE},
    {D3DTADDRESS_BORDER, GL_CLAMP_TO_BORDER},
    {D3DTADDRESS_MIRRORONCE, GL_MIRROR_CLAMP_TO_EDGE},
};
inline constexpr auto kAddressModes = MakeGlTable<D3DTADDRESS_MIRRORONCE + 1>(GL_REPEAT, kAddressModePairs);

inline GLenum CompareFunc(std::uint32_t f) { return kCompareFuncs[f]; }
inline GLenum BlendFactor(std::uint32_t b) { return kBlendFactors[b]; }
inline GLenum BlendEquation(std::uint32_t op) { return kBlendEquations[op]; }
inline GLenum StencilOp(std::uint32_t op) { return kStencilOps[op]; }
inline GLint AddressMode(std::uint32_t a) { return static_cast<GLint>(kAddressModes[a]); }

// BOTHSRCALPHA and BOTHINVSRCALPHA set the destination factor too.
inline void BlendPair(std::uint32_t src, std::uint32_t dst, GLenum* s, GLenum* d) {
  if (src == D3DBLEND_BOTHSRCALPHA) {
    *s = GL_SRC_ALPHA;
    *d = GL_ONE_MINUS_SRC_ALPHA;
  } else if (src == D3DBLEND_BOTHINVSRCALPHA) {
    *s = GL_ONE_MINUS_SRC_ALPHA;
    *d = GL_SRC_ALPHA;
  } else {
    *s = BlendFactor(src);
    *d = BlendFactor(dst);
  }
}

// Primitive types: the OpenGL mode and the vertices a count of primitives takes,
// perPrimitive * count + extra.
struct PrimitiveShape {
  GLenum mode;
  std::uint64_t perPrimitive, extra;
};
inline constexpr PrimitiveShape kPrimitiveShapes[] = {
    {0, 0, 0},                  // (no type 0)
    {GL_POINTS, 1, 0},          // D3DPT_POINTLIST
    {GL_LINES, 2, 0},           // D3DPT_LINELIST
    {GL_LINE_STRIP, 1, 1},      // D3DPT_LINESTRIP
    {GL_TRIANGLES, 3, 0},       // D3DPT_TRIANGLELIST
    {GL_TRIANGLE_STRIP, 1, 2},  // D3DPT_TRIANGLESTRIP
    {GL_TRIANGLE_FAN, 1, 2},    // D3DPT_TRIANGLEFAN
};
static_assert(std::size(kPrimitiveShapes) == D3DPT_TRIANGLEFAN + 1);

// False for an unknown type or more vertices than a draw can take.
inline bool PrimitiveMode(std::int32_t type, std::uint32_t count, GLenum* mode, std::uint32_t* vertices) {
  if (type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN) return false;
  const PrimitiveShape& shape = kPrimitiveShapes[type];
  *mode = shape.mode;
  const std::uint64_t n = shape.perPrimitive * count + shape.extra;
  if (n > 0x7FFFFFFFull) return false;
  *vertices = static_cast<std::uint32_t>(n);
  return true;
}

// Vertex element types (D3DDECLTYPE_*) as OpenGL attribute formats.
struct AttribFormat {
  GLint size;
  GLenum type;
  GLboolean normalized;
  std::uint32_t bytes;
};
inline constexpr AttribFormat kAttribFormats[] = {
    {1, GL_FLOAT, GL_FALSE, 4},
    {2, GL_FLOAT, GL_FALSE, 8},
    {3, GL_FLOAT, GL_FALSE, 12},
    {4, GL_FLOAT, GL_FALSE, 16},
    {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 4},           // D3DCOLOR: B, G, R, A bytes
    {4, GL_UNSIGNED_BYTE, GL_FALSE, 4},                // UBYTE4
    {2, GL_SHORT, GL_FALSE, 4},                        // SHORT2
    {4, GL_SHORT, GL_FALSE, 8},                        // SHORT4
    {4, GL_UNSIGNED_BYTE, GL_TRUE, 4},                 // UBYTE4N
    {2, GL_SHORT, GL_TRUE, 4},                         // SHORT2N
    {4, GL_SHORT, GL_TRUE, 8},                         // SHORT4N
    {2, GL_UNSIGNED_SHORT, GL_TRUE, 4},                // USHORT2N
    {4, GL_UNSIGNED_SHORT, GL_TRUE, 8},                // USHORT4N
    {4, GL_UNSIGNED_INT_2_10_10_10_REV, GL_FALSE, 4},  // UDEC3
    {4, GL_INT_2_10_10_10_REV, GL_TRUE, 4},            // DEC3N
    {2, GL_HALF_FLOAT, GL_FALSE, 4},                   // FLOAT16_2
    {4, GL_HALF_FLOAT, GL_FALSE, 8},                   // FLOAT16_4
};
static_assert(std::size(kAttribFormats) == D3DDECLTYPE_FLOAT16_4 + 1);

inline bool ElementFormat(std::uint8_t type, AttribFormat* f) {
  if (type > D3DDECLTYPE_FLOAT16_4) return false;
  *f = kAttribFormats[type];
  return true;
}

}  // namespace quillon::d3d
