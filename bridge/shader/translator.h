// Direct3D 9 shader token streams (vs/ps 2.0, 2.x, 3.0) read, validated and written as GLSL 3.30.
//
// This header is the contract between the token reader/translator and the device that compiles,
// links and feeds the programs. The conventions of the generated GLSL:
//
//  * Float constants: vertex `uniform vec4 vc[256];`, pixel `uniform vec4 pc[224];`.
//    Integer constants: `uniform ivec4 vi[16];` / `uniform ivec4 pi[16];`.
//    Boolean constants: `uniform int vb[16];` / `uniform int pb[16];` (0 false, non-zero true).
//    `def`, `defi` and `defb` values override the uniform register inside the program (the
//    translator emits them as local constants and uses them in place of the uniform).
//  * Samplers: pixel sampler register s<n> is `uniform sampler2D ps_s<n>;` (samplerCube,
//    sampler3D by its dcl type), bound by the device to texture unit n (0..15). Vertex sampler
//    s<n> is `uniform sampler2D vs_s<n>;`, bound to texture unit 16 + n (n = 0..3, the samplers
//    D3DVERTEXTEXTURESAMPLER0..3 = 257..260).
//  * Vertex inputs: input register v<n> is attribute `in vec4 va<n>;` at `layout(location = n)`;
//    `inputs` tells the device the (usage, usage index) that each register was declared with, so
//    that a vertex declaration binds to it by semantic. For vs_2_0 the dcl tokens give the same.
//  * Varyings meet by semantic: a vertex output or pixel input of usage U and index i is named
//    `q_<USAGE><i>` (for example q_TEXCOORD0, q_COLOR1, q_FOG0), vec4. vs_2_0 oT<n> is TEXCOORD<n>,
//    oD<n> is COLOR<n>, oFog is FOG0, oPts PSIZE0; ps_2_0 t<n> is TEXCOORD<n>, v<n> is COLOR<n>.
//    Colour varyings are saturated on output as Direct3D does.
//  * Position: the vertex program ends with
//        gl_Position = vec4(p.x + q_posfix.x * p.w, -p.y + q_posfix.y * p.w,
//                           p.z * q_zfix.x + p.w * q_zfix.y, p.w);
//    with `uniform vec4 q_posfix;` = (1 / target width, 1 / target height, 0, 0) and
//    `uniform vec2 q_zfix;` = (1, 0) under glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE), or (2, -1)
//    without clip control. The y negation keeps render-target rows top-first (row 0 of memory is
//    the top of the picture, as in Direct3D); the device therefore flips the winding it culls and
//    flips the picture when presenting. The q_posfix term moves Direct3D's integer pixel centres
//    onto OpenGL's half-integer ones.
//  * Pixel outputs: oC<n> is `layout(location = n) out vec4 q_oC<n>;`, oDepth writes gl_FragDepth.
//    ps_2_0 r0 written as the colour is oC0 as Direct3D defines.
//  * vPos is the pixel position with Direct3D's integer pixel centres
//    (gl_FragCoord.xy - 0.5, rows top-first); vFace is +1 for front faces, -1 for back faces,
//    where front means clockwise on screen as Direct3D counts it. The device supplies
//    `uniform float q_frontsign;` (+1 or -1) so the translator can write
//    vFace = (gl_FrontFacing ? 1.0 : -1.0) * q_frontsign.
//
// Nothing from a comment token (the constant table and the like) ever reaches the GLSL text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quillon::shader {

enum class Stage { Vertex, Pixel };

enum class SamplerType { Tex2D, Cube, Volume };

struct VertexInput {
  int reg;             // input register v<reg>, attribute location reg
  std::uint8_t usage;  // D3DDECLUSAGE_*
  std::uint8_t usageIndex;
};

struct SamplerUse {
  int reg;  // sampler register s<reg>
  SamplerType type;
};

struct Program {
  Stage stage = Stage::Vertex;
  std::uint32_t major = 0, minor = 0;
  std::string glsl;                   // complete GLSL 3.30 core source
  std::vector<VertexInput> inputs;    // vertex programs: the declared input registers
  std::vector<std::string> varyings;  // vertex: outputs written; pixel: inputs read (q_ names)
  std::vector<SamplerUse> samplers;   // samplers the program declares or uses
  std::size_t tokenCount = 0;         // tokens from the version token to the end token, inclusive
  bool writesDepth = false;
  int colorOutputs = 0;  // pixel programs: highest oC<n> written + 1
};

// Reads at most maxTokens tokens. On success fills *out and returns true. On failure returns false
// with a one-line reason in *error (malformed stream, unsupported version or instruction); nothing
// beyond the stream's own end token, or beyond maxTokens, is read.
bool Translate(const std::uint32_t* tokens, std::size_t maxTokens, Program* out, std::string* error);

// The vertex program's GLSL completed for linking with this pixel program: every varying that the
// pixel program reads and the vertex program does not write is declared and set as Direct3D
// gives it: (1, 1, 1, 1) for a colour of a vs_2_x program, 0 otherwise (GLSL would refuse to link).
std::string VertexSourceFor(const Program& vertex, const Program& pixel);

// Either stage's GLSL with every colour varying (q_COLOR<n>) declared `flat`, for the flat shade
// mode: with the first-vertex convention each triangle takes its colours from its first vertex.
std::string WithFlatColours(const std::string& glsl);

}  // namespace quillon::shader
