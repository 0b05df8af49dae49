#include "mkdata.h"
namespace mkdata {
void WriteMeshes(const std::filesystem::path&) {}
}  // namespace mkdata
