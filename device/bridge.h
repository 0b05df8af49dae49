// Korvel's view of Quillon: every export as a function in namespace ql that loads libQuillon.so
// from the program folder at the first call of any export and binds itself by name at its own first
// call. A missing library or export stops the program with a message naming it.
#pragma once

#include <string>

#include "quillon_exports.h"

namespace ql {

// Resolves one export; never returns null (reports and exits instead).
void* BindExport(const char* name);

// Tests point the loader at a library outside the program folder. Must be called before the first
// export call.
void SetLibraryPath(const std::string& path);

// NOLINTBEGIN(bugprone-macro-parentheses): ret and params are a type and a parameter list
#define QL_DEFINE_BINDING(ret, name, params, args)                \
  inline ret name params {                                        \
    using Fn = ret(*) params;                                     \
    static const Fn fn = reinterpret_cast<Fn>(BindExport(#name)); \
    return fn args;                                               \
  }
QUILLON_EXPORTS(QL_DEFINE_BINDING)
#undef QL_DEFINE_BINDING
// NOLINTEND(bugprone-macro-parentheses)

}  // namespace ql
