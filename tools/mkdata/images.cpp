#include "mkdata.h"
namespace mkdata {
void WriteLandAndImages(const std::filesystem::path&) {}
}  // namespace mkdata
