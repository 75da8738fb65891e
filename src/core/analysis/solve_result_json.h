// The JSON form of a solve result, as voltwick-sim prints it.
#pragma once

#include <string>

#include "analysis/dc_solver.h"
#include "model/json_writer.h"

namespace vw {

// Writes the result's members into the writer's open object: "converged",
// "error" (only when not converged), "nodeVoltages" (by node index),
// "branchCurrents" (document order), "brokenComponentIds". Node names and
// branch ids are unique, so a large result is written in one linear pass.
void writeSolveResultMembers(JsonWriter& writer, const SolveResult& result);

// The result as one compact JSON object.
std::string solveResultText(const SolveResult& result);

}  // namespace vw
