// The one error of the sketch front half ("Line N: ...") and the result type that carries it.
#pragma once

#include <string>

#include "model/expected.h"

namespace vw {

struct SketchError {
  std::string message;  // "Line N: description"
  int line = 0;         // 1-based
  int col = 0;          // 1-based, in characters of the preprocessed text
};

// Builds the error for a description found at a position.
inline SketchError makeSketchError(int line, int col, const std::string& description) {
  return SketchError{"Line " + std::to_string(line) + ": " + description, line, col};
}

// A value or a SketchError; error() gives the SketchError.
template <class T>
using SketchResult = Expected<T, SketchError>;

}  // namespace vw
