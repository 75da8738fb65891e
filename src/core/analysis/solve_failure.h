// Why a circuit cannot be solved, in a learner's words, with the parts to blame.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/dc_solver.h"
#include "analysis/netlist.h"

namespace vw {

struct SolveFailureExplanation {
  std::string text;                       // one short sentence
  std::vector<std::string> componentIds;  // the parts it names, in document order

  bool operator==(const SolveFailureExplanation&) const = default;
};

// For a solve that failed as singular: the first of its causes that the wiring
// shows (a source whose terminals a wire joins, sources side by side, a loop
// of sources, a current source with no way round). Nothing for a solve that
// converged, for other failures, or when no such cause is found.
std::optional<SolveFailureExplanation> explainSolveFailure(const CircuitGraph& graph, const SolveResult& result);

// A part as a learner sees it on the canvas: "the 9 V battery", or "the second 9 V battery" when
// other parts of its type read the same (counted in the circuit's order).
std::string partLabel(const ComponentList& parts, size_t index);

}  // namespace vw
