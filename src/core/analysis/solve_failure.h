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

// "Battery battery-1": the part's type as the palette names it, then its id.
std::string partLabel(const Component& component);

}  // namespace vw
