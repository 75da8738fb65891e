// The JSON form of one co-simulation step, as voltwick-sim run prints it.
#pragma once

#include <string>

#include "runtime/cosim_step.h"

namespace vw {

// One compact JSON object: {"tick", "tMs", "circuitId", the solve's members,
// "serial", "errors", "rgb", "oled"}.
std::string stepResultText(long long tick, double tMs, const std::string& circuitId, const StepResult& step);

}  // namespace vw
