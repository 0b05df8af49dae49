// Direct3D 9 shader assembly (vs/ps 2.0, 2.x, 3.0) to token streams in the layout the runtime
// reads: version token, declarations, definitions, instructions with their lengths, end token.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace shaderc {

// Assembles `source`. On success fills *tokens and returns true; otherwise returns false with
// "line N: reason" in *error. Never throws.
bool Assemble(std::string_view source, std::vector<std::uint32_t>* tokens, std::string* error);

}  // namespace shaderc
