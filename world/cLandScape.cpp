// Placeholder until the landscape lands.
#include "world/cLandScape.h"
#include <memory>
bool cLandScape::Build() { Heights.assign(Size * Size, 0.0f); return true; }
void cLandScape::FillHeightsFromAlpha(const std::uint8_t*) {}
void cLandScape::FillHeights(const std::vector<float>& h) { Heights = h; }
float cLandScape::GetHeight(float, float) const { return 0; }
float cLandScape::IsLit(const D3DXVECTOR3&) const { return 1; }
void cLandScape::Render() {}
static std::unique_ptr<cLandScape> g_land;
cLandScape& Land() { if (!g_land) g_land = std::make_unique<cLandScape>(); return *g_land; }
void ReleaseLand() { g_land.reset(); }
