// JSON text: parsing without exceptions, and writing with the shortest round-trip number form.
#pragma once

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// The member of an object under key; nothing when the value is not an object or lacks the key.
const Json* jsonMember(const Json& object, const char* key);
// The member's text, or nothing when it is absent or not a string.
std::optional<std::string> jsonTextMember(const Json& object, const char* key);
// The value as a number, or nothing when it is absent or not a number.
std::optional<double> jsonNumber(const Json* value);

// A JSON value kept as it was read, for keys this version does not know.
// Shared and never changed, so copies of a record cost a pointer.
using JsonValuePtr = std::shared_ptr<const Json>;
using ExtraKeys = std::vector<std::pair<std::string, JsonValuePtr>>;

// The keys of a JSON object other than the known ones, with their values, in stored order.
ExtraKeys unknownKeys(const Json& object, std::initializer_list<std::string_view> known);

// Adds each kept key that the object does not hold yet, in kept order. A kept
// key without a value is left out, so a record never gains a key it did not bring.
void appendExtraKeys(Json& object, const ExtraKeys& extra);

// Below this magnitude every integral double is exact, and numberToJson writes it as an integer.
inline constexpr double JSON_EXACT_INTEGER_LIMIT = 9007199254740992.0;  // 2^53

// A number as JSON: integral values below JSON_EXACT_INTEGER_LIMIT in magnitude
// as integers, so that they read back as integers; any other value as a double.
Json numberToJson(double value);

}  // namespace vw
