// Random token streams through the reader and the GLSL writer: refusals are fine, faults are not.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "shader/translator.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::size_t n = size / 4;
  // An exact-size copy so that any read past the tokens is caught.
  std::vector<std::uint32_t> tokens(n);
  if (n) std::memcpy(tokens.data(), data, n * 4);
  quillon::shader::Program program;
  std::string error;
  if (quillon::shader::Translate(n ? tokens.data() : nullptr, n, &program, &error)) {
    if (program.stage == quillon::shader::Stage::Vertex)
      (void)quillon::shader::VertexSourceFor(program, program);
  }
  return 0;
}
