// The drawing side of the aircraft: meshes, texture, shaders, the sun's view, and the two passes.
#include "aircraft/cAP.h"

void cAP::CreateGraphics() {}

void cAP::ReleaseGraphics() {}

void cAP::Render() {}

void cAP::RenderShadow() {}
