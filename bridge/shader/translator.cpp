// Direct3D 9 shader token streams (vs/ps 2.0, 2.x, 3.0) read, validated and written as GLSL 3.30.
//
// Two passes: the reader (shader_reader.cpp) walks the stream once and keeps the instructions;
// the writer (glsl_writer.cpp) then turns them into GLSL.
#include "shader/translator.h"

#include <exception>
#include <string>

#include "shader/translator_internal.h"

namespace quillon::shader {

using detail::Failure;
using detail::Reader;

bool Translate(const std::uint32_t* tokens, std::size_t maxTokens, Program* out, std::string* error) {
  try {
    Reader reader{tokens, maxTokens};
    reader.Read();
    Program program;
    program.stage = reader.stage;
    program.major = reader.major;
    program.minor = reader.minor;
    program.tokenCount = reader.endOffset + 1;
    program.samplers = reader.samplers;
    if (reader.stage == Stage::Vertex)
      for (auto& d : reader.inputs)
        program.inputs.push_back(
            {d.reg, static_cast<std::uint8_t>(d.usage), static_cast<std::uint8_t>(d.index)});
    detail::WriteGlsl(reader, program);
    if (out) *out = std::move(program);
    return true;
  } catch (const Failure& f) {
    if (error) *error = f.reason;
  } catch (const std::exception& e) {
    if (error) *error = std::string("shader translation failed: ") + e.what();
  }
  return false;
}

std::string WithFlatColours(const std::string& glsl) {
  std::string s = glsl;
  for (const char* decl : {"out vec4 q_COLOR", "in vec4 q_COLOR"}) {
    const std::string from = std::string("\n") + decl, to = std::string("\nflat ") + decl;
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
      s.replace(at, from.size(), to);
  }
  return s;
}

std::string VertexSourceFor(const Program& vertex, const Program& pixel) {
  std::string decl, assign;
  for (const std::string& name : pixel.varyings) {
    bool written = false;
    for (const std::string& v : vertex.varyings)
      if (v == name) written = true;
    if (written) continue;
    decl += "out vec4 " + name + ";\n";
    // A colour that a vs_2_x program leaves unwritten reaches the pixel program as (1, 1, 1, 1).
    const bool colour = name.rfind("q_COLOR", 0) == 0;
    assign += "  " + name + (colour && vertex.major == 2 ? " = vec4(1.0);\n" : " = vec4(0.0);\n");
  }
  std::string src = vertex.glsl;
  if (decl.empty()) return src;
  const std::string declMark = "// quillon:extra-varyings\n";
  const std::string setMark = "  // quillon:extra-assignments\n";
  auto d = src.find(declMark);
  if (d != std::string::npos) src.insert(d + declMark.size(), decl);
  auto s = src.find(setMark);
  if (s != std::string::npos) src.insert(s + setMark.size(), assign);
  return src;
}

}  // namespace quillon::shader
