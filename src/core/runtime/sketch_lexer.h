// Sketch tokenizer: splits preprocessed sketch text into numbers, strings, identifiers and punctuators.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/sketch_error.h"

namespace vw {

enum class SketchTokenType { Number, Text, Identifier, Punctuator, End };

struct SketchToken {
  SketchTokenType type = SketchTokenType::End;
  std::string value;  // the token's text; a string's content without quotes and backslashes
  int line = 1;
  int col = 1;
};

// Tokenizes preprocessed text. The list always ends with one eof token placed
// just after the last character. Fails with "unexpected character 'c'".
SketchResult<std::vector<SketchToken>> tokenizeSketch(std::string_view text);

// The value of a number token's text: hexadecimal after "0x", decimal with an
// optional fraction (leading zeros are not octal), not-a-number for any other
// shape; trailing f/u/l suffix letters are ignored.
double sketchNumberValue(std::string_view text);

}  // namespace vw
