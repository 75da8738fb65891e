// Circuits made of loops around one battery: the solutions of challenge templates and quick what-if solves.
#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "model/circuit.h"

namespace vw {

// A part of a loop: its type and the properties that differ from the type's defaults.
struct LoopPart {
  std::string_view type;
  std::vector<std::pair<std::string_view, PropertyValue>> properties;
};

// A battery of the voltage and, for each loop, its parts wired in order from the
// battery's + (each part's terminal 1 to the next one's terminal 0) back to its -.
// Parts are numbered in order ("battery-1", "resistor-2", ...) and set 120 apart.
Circuit batteryLoops(double volts, const std::vector<std::vector<LoopPart>>& loops);
// Batteries in series (the first one's - is the return), the common parts from the last battery's +,
// then branches from there back to the first battery's -. Parts are numbered in order.
Circuit chainCircuit(const std::vector<double>& batteries, const std::vector<LoopPart>& common,
                     const std::vector<std::vector<LoopPart>>& branches);

}  // namespace vw
