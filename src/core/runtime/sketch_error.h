// The one error of the sketch front half ("Line N: ...") and the result type that carries it.
#pragma once

#include <string>
#include <utility>
#include <variant>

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

// A value or a SketchError.
template <class T>
class SketchResult {
 public:
  SketchResult(T value) : state_(std::move(value)) {}
  SketchResult(SketchError error) : state_(std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(state_); }
  const T& value() const { return std::get<0>(state_); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const SketchError& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, SketchError> state_;
};

}  // namespace vw
