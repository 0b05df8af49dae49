// Placeholder until the aircraft lands.
#include "aircraft/cAP.h"
#include <memory>
struct cAP::State {};
cAP::cAP(Graphics) : s_(new State) {}
cAP::~cAP() { delete s_; }
void cAP::Reset() {}
void cAP::SetEngineMode(std::int32_t) {}
void cAP::MoveFlaps(float) {}
void cAP::MoveAilerons(float) {}
void cAP::MoveElevators(float) {}
void cAP::CenterControls() {}
void cAP::Crash() {}
void cAP::Step() {}
void cAP::GetSpeed(float* o) const { *o = 0; }
void cAP::GetPosition(D3DXVECTOR3* o) const { *o = {}; }
void cAP::GetDirection(D3DXVECTOR3* o) const { *o = {0, 0, 1}; }
void cAP::GetOrientation(D3DXMATRIX* o) const { *o = {}; }
void cAP::Render() {}
void cAP::RenderShadow() {}
cAP::State& cAP::state() { return *s_; }
const cAP::State& cAP::state() const { return *s_; }
static std::unique_ptr<cAP> g_ap;
cAP& AP() { if (!g_ap) g_ap = std::make_unique<cAP>(); return *g_ap; }
void ReleaseAP() { g_ap.reset(); }
