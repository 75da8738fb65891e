// Diagnostics: the wiring rules and solver reports that become the findings of the Diagnostics dialog.
#pragma once

#include <optional>
#include <string>
#include <string_view>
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

// A part named by its type and its place among the parts of that type: "the resistor", or "the
// second resistor" when the circuit holds more than one.
std::string partByType(const ComponentList& parts, size_t index);

// Whether an LED carrying this current (either way) is being over-driven: more than the about
// 25 mA a real LED takes. The ratings never break an LED; the canvas marks it in danger.
bool ledInDanger(const Component& component, double amps);

// A resistor marked broken only by the rule that a resistor right beside an LED lies between 110
// and 400 ohms (its value is within a plain resistor's range), with what the LED beside it would
// carry in the same circuit with that resistor kept in, as a real part would be.
struct LedNeighbourRuleBreak {
  std::string componentId;
  std::string ledId;                 // the LED it sits beside
  double ohms = 0;
  std::optional<double> realLedAmps; // none when the circuit with the resistor kept in cannot be solved
};
std::vector<LedNeighbourRuleBreak> ledNeighbourRuleBreaks(const CircuitGraph& graph, const SolveResult& result);

// "a real 1 kΩ here would light the LED dimly, at about 3 mA".
std::string realPartWords(const LedNeighbourRuleBreak& rule);
// The sentence the properties panel and the Diagnostics finding add: that the rule is this
// simulator's, and what the real part would do.
std::string ledNeighbourRuleSentence(const LedNeighbourRuleBreak& rule);
// The two short lines the canvas writes under such a resistor: the rule, then the real part
// ("real part: LED dim, about 3 mA").
std::vector<std::string> ledNeighbourRuleCanvasNote(const LedNeighbourRuleBreak& rule);

// {"id", "severity", "message", "componentIds"}.
Json findingToJson(const Finding& finding);

}  // namespace vw
