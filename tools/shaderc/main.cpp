// shaderc <input.vsh|.psh> <output.shader>: assembles one shader program into its token stream.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "assembler.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: shaderc <input.vsh|.psh> <output.shader>\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s: cannot be read\n", argv[1]);
    return 1;
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::uint32_t> tokens;
  std::string error;
  if (!shaderc::Assemble(text, &tokens, &error)) {
    std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
    return 1;
  }
  // Little-endian words, as the runtime reads them.
  std::string bytes;
  bytes.reserve(tokens.size() * 4);
  for (std::uint32_t t : tokens)
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((t >> (8 * i)) & 0xFF));
  std::ofstream outFile(argv[2], std::ios::binary | std::ios::trunc);
  if (!outFile.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !outFile.flush()) {
    std::fprintf(stderr, "%s: cannot be written\n", argv[2]);
    return 1;
  }
  return 0;
}
