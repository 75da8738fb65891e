// JSON text: parsing without exceptions, and writing with the shortest round-trip number form.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "model/expected.h"

namespace vw {

using Json = nlohmann::ordered_json;

// Nesting deeper than this is refused when reading, so that no reader or
// writer recurses without bound on hostile input.
inline constexpr int JSON_MAX_DEPTH = 256;

// Parses JSON text; the error names what is wrong ("not JSON: ...").
Expected<Json> parseJson(std::string_view text);

// Writes JSON the way a browser's JSON.stringify does: numbers in their
// shortest round-trip form with integral values written without a point
// (200, not 200.0), keys in their stored order, non-finite numbers as null.
// indent 0 gives the compact form; otherwise nested values are indented by
// that many spaces per level, with ": " after keys.
std::string dumpJson(const Json& value, int indent = 0);

}  // namespace vw
