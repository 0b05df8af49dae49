// The drawing side of the landscape: the terrain mesh, its shaders and the two airports.
#include "world/cLandScape.h"

void cLandScape::BuildTerrainMeshAndAirports() {}

void cLandScape::Render() {}
