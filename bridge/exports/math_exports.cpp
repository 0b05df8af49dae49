// The math exports, made from the export list: each hands its arguments to the function of the
// same name in quillon::math (whose declarations must match, or this does not compile).
#include "math/math.h"
#include "quillon.h"

#define QUILLON_FORWARD_MATH(ret, name, params, args) \
  QUILLON_API ret name params noexcept { return quillon::math::name args; }
QUILLON_MATH_EXPORTS(QUILLON_FORWARD_MATH)
#undef QUILLON_FORWARD_MATH
