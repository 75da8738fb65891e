// Diagnostics: the wiring rules and solver reports that become the findings of the Diagnostics dialog.
#pragma once

#include <string>
#include <vector>

#include "analysis/dc_solver.h"
#include "analysis/netlist.h"
#include "model/json_text.h"

namespace vw {

struct Finding {
  std::string id;        // unique within one list: "solver-error", "no-power-source" or a rule prefix + component id
  std::string severity;  // "error", "warning" or "info"
  std::string message;
  std::vector<std::string> componentIds;

  bool operator==(const Finding&) const = default;
};

// The findings for the graph's components and the latest solve result, in rule
// order. solveResult may be null: the solver's error and the broken parts are
// then not reported.
std::vector<Finding> computeDiagnostics(const CircuitGraph& graph, const SolveResult* solveResult);

// The findings as a list shows them to a learner: a source's "short-" finding is left out when the
// "solver-error" finding already explains that short (its second line names the same source), so the
// list does not say the same thing twice. The order of the others stays.
std::vector<Finding> findingsToShow(const std::vector<Finding>& findings);

// Whether the component at index is a voltage source whose two terminals share a node.
bool isShortedSource(const CircuitGraph& graph, size_t index);

// {"id", "severity", "message", "componentIds"}.
Json findingToJson(const Finding& finding);

}  // namespace vw
