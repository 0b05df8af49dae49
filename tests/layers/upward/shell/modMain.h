// The top of the fixture tree.
#pragma once

#include "device/d3d9.h"
