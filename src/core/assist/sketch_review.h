// A rule-based review of a sketch: its syntax error explained, then the mistakes beginners make, each at its line.
#pragma once

#include <string>
#include <string_view>

#include "assist/circuit_study.h"

namespace vw {

// Compiles the sketch with the board's names and reviews it. study, when given,
// is the circuit the board sits in: pins read but not wired and display calls
// without an OLED are then pointed out too.
std::string reviewSketch(std::string_view code, const CircuitStudy* study);

}  // namespace vw
