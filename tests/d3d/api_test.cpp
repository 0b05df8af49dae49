#include "d3d/d3d_fixture.h"
