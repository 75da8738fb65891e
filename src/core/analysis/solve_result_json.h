// The JSON form of a solve result, as voltwick-sim prints it.
#pragma once

#include "analysis/dc_solver.h"
#include "model/json_text.h"

namespace vw {

// {"converged", "error" (only when not converged), "nodeVoltages" (by node
// index), "branchCurrents" (document order), "brokenComponentIds"}.
Json solveResultToJson(const SolveResult& result);

}  // namespace vw
