#include "mkdata.h"
namespace mkdata {
void WriteMissionPack(const std::filesystem::path&, const std::filesystem::path&) {}
}  // namespace mkdata
