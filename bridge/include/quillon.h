// Declarations of Quillon's exported functions, for the library's own sources and for tests that
// link the library directly. Every definition must match its declaration here (C linkage refuses a
// mismatch), so the export list cannot drift from the code.
#pragma once

#include "quillon_exports.h"

#define QUILLON_API extern "C" __attribute__((visibility("default")))

#define QUILLON_DECLARE_EXPORT(ret, name, params, args) QUILLON_API ret name params noexcept;
QUILLON_EXPORTS(QUILLON_DECLARE_EXPORT)
#undef QUILLON_DECLARE_EXPORT
