// The JSON form of one co-simulation step, as voltwick-sim run prints it.
#pragma once

#include <string>

#include "model/json_text.h"
#include "runtime/cosim_step.h"

namespace vw {

// {"tick", "tMs", "circuitId", the solve's members, "serial", "errors", "rgb", "oled"}.
Json stepResultToJson(long long tick, double tMs, const std::string& circuitId, const StepResult& step);

}  // namespace vw
