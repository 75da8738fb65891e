// Challenge verification: the circuit's own solver decides whether a challenge's checks are met.
#include "assist/challenge.h"

#include <cmath>

#include "analysis/dc_solver.h"
#include "analysis/netlist.h"
#include "assist/diagnostics.h"
#include "model/catalogue.h"

namespace vw {

namespace {

// Turns a type and its occurrence, counted from 1 in list order, into an index. With resistor,
// led, resistor, occurrence 2 of "resistor" gives index 2.
std::optional<size_t> resolveIndex(const ComponentList& components, const ComponentRef& ref) {
  const double occurrence = ref.occurrence;
  // The negated comparison also refuses NaN. Bounding the number by the list's size before the
  // cast below keeps huge or infinite values from reaching it.
  if (!(occurrence >= 1) || occurrence != std::floor(occurrence) || occurrence > static_cast<double>(components.size())) {
    return std::nullopt;
  }
  size_t remaining = static_cast<size_t>(occurrence);
  for (size_t i = 0; i < components.size(); ++i) {
    if (components[i]->type == ref.type && --remaining == 0) return i;
  }
  return std::nullopt;
}

// Reads 0 for a terminal the part does not have, a node outside the result or a node without a
// voltage, so a caller can take a difference without testing first.
double nodeVoltage(const SolveResult& result, const CircuitGraph& graph, size_t component, size_t terminal) {
  if (terminal >= graph.terminalCount(component)) return 0;
  const auto node = static_cast<size_t>(graph.node(component, terminal));
  if (node >= result.nodeVoltages.size()) return 0;
  return result.nodeVoltages[node].value_or(0);
}

// Judges one check in three steps: apply its switch settings to a copy of the circuit, solve that
// copy once, and compare each expectation with the solution. The caller's circuit is not changed.
CheckResult verifyCheck(const ChallengeCheck& check, const Circuit& circuit) {
  CheckResult out;
  out.check = check;
  bool resolved = true;

  const ComponentList& components = *circuit.components;
  std::vector<std::optional<size_t>> settingTargets;
  settingTargets.reserve(check.switchSettings.size());
  // A setting that names no part marks the check as unresolved, which fails it at the end, but the
  // remaining steps still run so that the expectations get their results.
  for (const auto& setting : check.switchSettings) {
    settingTargets.push_back(resolveIndex(components, setting.ref));
    if (!settingTargets.back()) resolved = false;
  }

  ComponentList working;
  working.reserve(components.size());
  for (size_t ci = 0; ci < components.size(); ++ci) {
    const ComponentPtr& c = components[ci];
    const SwitchSetting* setting = nullptr;
    for (size_t s = 0; s < settingTargets.size() && !setting; ++s) {
      // An empty target equals no index, so unresolved settings are passed over. When two settings
      // name the same part, the first one counts.
      if (settingTargets[s] == ci) setting = &check.switchSettings[s];
    }
    if (setting && isClosedBased(c->type)) {
      Component copy = *c;
      copy.properties = copy.properties.with("closed", setting->closed);
      working.push_back(std::make_shared<const Component>(std::move(copy)));
    } else {
      // Parts that are not altered are shared with the original list. Order and types stay the
      // same, so a reference resolves to the same position in both lists.
      working.push_back(c);
    }
  }

  const Circuit workingCircuit(std::make_shared<const ComponentList>(std::move(working)), circuit.wires);
  const SolveResult solve = solveCircuit(workingCircuit, SolveOptions{});
  const CircuitGraph graph = buildGraph(workingCircuit);
  const ComponentList& solved = *workingCircuit.components;
  // Parts left floating (an open switch, an undriven pin) solve and read as
  // 0 A and 0 V. A circuit that cannot be solved (a shorted source, sources
  // side by side, oscillating diodes) leaves nothing to read: it meets no expectation.
  const bool unreadable = !solve.converged;

  bool allPassed = true;
  for (const auto& expectation : check.expectations) {
    ExpectationResult r;
    r.expectation = expectation;
    const auto index = resolveIndex(solved, expectation.ref);
    if (!index) {
      resolved = false;
    } else if (unreadable) {
      // No actual value, so the expectation fails.
    } else if (expectation.metric == "current") {
      // Current and voltage are compared by magnitude, so the way round a part is wired does not
      // matter: -0.02 A meets "> 0.01".
      r.actual = std::fabs(solve.branchCurrent(solved[*index]->id).value_or(0));
    } else {
      // Any metric other than "current" is read as the voltage between terminals 0 and 1.
      r.actual = std::fabs(nodeVoltage(solve, graph, *index, 0) - nodeVoltage(solve, graph, *index, 1));
    }
    // Without an actual value the comparison is skipped and the expectation fails, whatever its
    // comparator.
    r.passed = r.actual && compareWithThreshold(*r.actual, expectation.comparator, expectation.thresholdAbs);
    allPassed = allPassed && r.passed;
    out.expectationResults.push_back(std::move(r));
  }
  out.resolvedAllRefs = resolved;
  // Both are needed: a missing switch fails the check even when every expectation holds.
  out.passed = resolved && allPassed;
  return out;
}

}  // namespace

ComponentPtr resolveComponentRef(const ComponentList& components, const ComponentRef& ref) {
  const auto index = resolveIndex(components, ref);
  return index ? components[*index] : nullptr;
}

// The comparison is exact, with no tolerance: 5 against a threshold of 5 meets ">=" and "<=" but
// not ">" or "<". An unknown comparator is never met.
bool compareWithThreshold(double actual, const std::string& comparator, double threshold) {
  if (comparator == ">") return actual > threshold;
  if (comparator == "<") return actual < threshold;
  if (comparator == ">=") return actual >= threshold;
  if (comparator == "<=") return actual <= threshold;
  return false;
}

VerificationResult verifyChallenge(const Challenge& challenge, const Circuit& circuit) {
  VerificationResult result;
  for (const auto& check : challenge.checks) {
    result.checkResults.push_back(verifyCheck(check, circuit));
    // Once a check fails the total stays false, but later checks are still run so that each has
    // its own result.
    result.passed = result.passed && result.checkResults.back().passed;
  }
  return result;
}

Json toJson(const VerificationResult& result) {
  Json checks = Json::array();
  for (const auto& c : result.checkResults) {
    Json expectations = Json::array();
    for (const auto& e : c.expectationResults) {
      expectations.push_back(Json{{"expectation", toJson(e.expectation)},
                                  {"actual", e.actual ? Json(*e.actual) : Json(nullptr)},
                                  {"passed", e.passed}});
    }
    checks.push_back(Json{{"check", toJson(c.check)},
                          {"resolvedAllRefs", c.resolvedAllRefs},
                          {"expectationResults", expectations},
                          {"passed", c.passed}});
  }
  return Json{{"passed", result.passed}, {"checkResults", checks}};
}

}  // namespace vw
