// A device header that reaches up into the shell: the check must refuse it.
#pragma once

#include "shell/modMain.h"
