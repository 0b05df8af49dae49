#include "device/bridge.h"

#include <dlfcn.h>

#include <cstdlib>
#include <string>

#include "shell/messages.h"
#include "shell/paths.h"

namespace ql {
namespace {

std::string& OverridePath() {
  static std::string path;
  return path;
}

void* Library() {
  static void* handle = [] {
    std::string path = OverridePath().empty() ? (ProgramFolder() / "libQuillon.so").string()
                                              : OverridePath();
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
