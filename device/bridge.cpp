#include "device/bridge.h"

#include <dlfcn.h>
#include <elf.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "base/messages.h"
#include "base/paths.h"

namespace ql {
namespace {

std::string& OverridePath() {
  static std::string path;
  return path;
}

// The dynamic loader maps a library's segments without checking that the file holds them, and a
// cut-off library then faults on the first page past its end. Refuse an ELF file whose headers or
// loaded segments reach beyond the file; anything else is left to dlopen and its message.
bool TruncatedElf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const auto size = static_cast<std::uint64_t>(in.tellg());
  Elf64_Ehdr header;
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(&header), sizeof header)) return false;
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
    return false;
  const auto within = [size](std::uint64_t offset, std::uint64_t bytes) {
    return offset <= size && bytes <= size - offset;
  };
  if (header.e_phentsize != sizeof(Elf64_Phdr) ||
      !within(header.e_phoff, std::uint64_t{header.e_phnum} * sizeof(Elf64_Phdr)) ||
      !within(header.e_shoff, std::uint64_t{header.e_shnum} * header.e_shentsize))
    return true;
  for (std::uint16_t i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr segment;
    in.seekg(static_cast<std::streamoff>(header.e_phoff + std::uint64_t{i} * sizeof segment));
    if (!in.read(reinterpret_cast<char*>(&segment), sizeof segment)) return true;
    if (segment.p_type == PT_LOAD && !within(segment.p_offset, segment.p_filesz)) return true;
  }
  return false;
}

void* Library() {
  static void* handle = [] {
    std::string path = OverridePath().empty() ? (ProgramFolder() / "libQuillon.so").string() : OverridePath();
    if (TruncatedElf(path)) FatalError("Cannot load " + path + "\nthe file is cut short (truncated library)");
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
      const char* why = dlerror();
      FatalError("Cannot load " + path + (why ? std::string("\n") + why : std::string()));
    }
    return h;
  }();
  return handle;
}

}  // namespace

void SetLibraryPath(const std::string& path) { OverridePath() = path; }

void* BindExport(const char* name) {
  void* symbol = dlsym(Library(), name);
  if (!symbol) FatalError(std::string("libQuillon.so has no export named ") + name);
  return symbol;
}

}  // namespace ql
