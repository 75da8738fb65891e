// Sketch preprocessing: comments, #define substitution and other directives removed, line numbers kept.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "runtime/sketch_error.h"

namespace vw {

// How much longer than the sketch text the #define substitutions may make it.
inline constexpr std::size_t MAX_DEFINE_GROWTH = 4u << 20;

// Skips a leading UTF-8 byte-order mark, removes comments (keeping their line breaks), applies every "#define NAME VALUE"
// as a whole-word substitution over the whole text in order of appearance, and
// empties every other line that starts with "#". Line numbers are kept.
// Fails only when the substitutions would grow the text by more than
// MAX_DEFINE_GROWTH characters (definitions that expand into each other can
// double the text per line).
SketchResult<std::string> preprocessSketch(std::string_view text);

}  // namespace vw
