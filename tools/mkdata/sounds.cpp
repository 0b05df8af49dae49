#include "mkdata.h"
namespace mkdata {
void WriteSounds(const std::filesystem::path&) {}
}  // namespace mkdata
