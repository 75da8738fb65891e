// Challenge verification: the circuit's own solver decides whether a challenge's checks are met.
#include "assist/challenge.h"

#include <algorithm>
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

// How many terminals of the circuit meet at each node.
std::vector<size_t> nodeDegrees(const CircuitGraph& graph) {
  std::vector<size_t> degree(static_cast<size_t>(std::max(graph.nodeCount, 0)), 0);
  for (const int node : graph.terminalNodes) {
    if (node >= 0 && static_cast<size_t>(node) < degree.size()) ++degree[static_cast<size_t>(node)];
  }
  return degree;
}

bool wiredIn(const CircuitGraph& graph, const std::vector<size_t>& degree, size_t component) {
  const size_t terminals = graph.terminalCount(component);
  if (terminals == 0) return false;
  for (size_t t = 0; t < terminals; ++t) {
    const auto node = static_cast<size_t>(graph.node(component, t));
    if (node >= degree.size() || degree[node] < 2) return false;
  }
  return true;
}

// The wired parts of the type (with the colour and voltage asked for).
double partsFound(const PartRequirement& need, const ComponentList& parts, const CircuitGraph& graph,
                  const std::vector<size_t>& degree) {
  double found = 0;
  for (size_t i = 0; i < parts.size(); ++i) {
    const Component& c = *parts[i];
    if (c.type != need.type || !wiredIn(graph, degree, i)) continue;
    if (need.color) {
      const std::string* color = c.properties.text("color");
      const std::string fallback = getDefaultProperties(c.type).text("color") ? *getDefaultProperties(c.type).text("color") : "";
      if ((color ? *color : fallback) != *need.color) continue;
    }
    if (need.voltage) {
      const double v = c.properties.number("voltage").value_or(getDefaultProperties(c.type).number("voltage").value_or(0));
      if (std::fabs(v - *need.voltage) > 0.01 * std::fabs(*need.voltage) + 1e-9) continue;
    }
    ++found;
  }
  return found;
}

// The series chain a two-terminal part lies in: the parts joined to it through nodes where only two
// terminals meet, and the nodes where the chain ends (none for a closed loop).
struct Chain {
  std::vector<size_t> members;
  std::vector<int> ends;
};

Chain chainOf(const CircuitGraph& graph, const std::vector<size_t>& degree, size_t start) {
  Chain chain{{start}, {}};
  if (graph.terminalCount(start) != 2) {
    for (size_t t = 0; t < graph.terminalCount(start); ++t) chain.ends.push_back(graph.node(start, t));
    return chain;
  }
  const size_t count = graph.firstTerminal.size() - 1;
  for (size_t side = 0; side < 2; ++side) {
    size_t at = start;
    int node = graph.node(start, side);
    for (size_t guard = 0; guard <= count; ++guard) {
      const auto n = static_cast<size_t>(node);
      if (n >= degree.size() || degree[n] != 2) {
        chain.ends.push_back(node);
        break;
      }
      // The other terminal on this node.
      std::optional<std::pair<size_t, size_t>> other;
      for (size_t c = 0; c < count && !other; ++c) {
        for (size_t t = 0; t < graph.terminalCount(c); ++t) {
          if (c != at && graph.node(c, t) == node) {
            other = std::pair{c, t};
            break;
          }
        }
      }
      if (!other || other->first == start) break;  // a closed loop
      const size_t next = other->first;
      if (graph.terminalCount(next) != 2) {
        chain.ends.push_back(node);
        break;
      }
      chain.members.push_back(next);
      at = next;
      node = graph.node(next, 1 - other->second);
    }
  }
  std::sort(chain.ends.begin(), chain.ends.end());
  return chain;
}

bool arranged(const Arrangement& arrangement, const ComponentList& parts, const CircuitGraph& graph,
              const std::vector<size_t>& degree, bool& resolved) {
  std::vector<size_t> indexes;
  for (const auto& ref : arrangement.refs) {
    const auto index = resolveIndex(parts, ref);
    if (!index) {
      resolved = false;
      return false;
    }
    indexes.push_back(*index);
  }
  if (indexes.size() < 2) return false;
  const Chain first = chainOf(graph, degree, indexes[0]);
  const auto inFirst = [&](size_t i) { return std::find(first.members.begin(), first.members.end(), i) != first.members.end(); };
  if (arrangement.kind == "series") {
    return std::all_of(indexes.begin() + 1, indexes.end(), inFirst);
  }
  if (arrangement.kind == "parallel") {
    if (first.ends.size() != 2 || first.ends[0] == first.ends[1]) return false;
    std::vector<std::vector<size_t>> seen{first.members};
    for (size_t k = 1; k < indexes.size(); ++k) {
      for (const auto& members : seen) {
        if (std::find(members.begin(), members.end(), indexes[k]) != members.end()) return false;
      }
      const Chain other = chainOf(graph, degree, indexes[k]);
      if (other.ends != first.ends) return false;
      seen.push_back(other.members);
    }
    return true;
  }
  return false;
}

CheckResult verifyCheck(const ChallengeCheck& check, const Circuit& circuit) {
  CheckResult out;
  out.check = check;
  bool resolved = true;

  const ComponentList& components = *circuit.components;
  std::vector<std::optional<size_t>> settingTargets;
  settingTargets.reserve(check.switchSettings.size());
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
      if (settingTargets[s] == ci) setting = &check.switchSettings[s];
    }
    if (setting && isClosedBased(c->type)) {
      Component copy = *c;
      copy.properties = copy.properties.with("closed", setting->closed);
      working.push_back(std::make_shared<const Component>(std::move(copy)));
    } else {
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
      r.actual = std::fabs(solve.branchCurrent(solved[*index]->id).value_or(0));
    } else {
      r.actual = std::fabs(nodeVoltage(solve, graph, *index, 0) - nodeVoltage(solve, graph, *index, 1));
    }
    r.passed = r.actual && compareWithThreshold(*r.actual, expectation.comparator, expectation.thresholdAbs);
    allPassed = allPassed && r.passed;
    out.expectationResults.push_back(std::move(r));
  }
  // What the solve cannot say: the parts wired in, and how they are arranged. Each gives one more
  // result after the expectations: the count found, or 1 for an arrangement that holds and 0 when not.
  if (!check.parts.empty() || check.arrangement) {
    const std::vector<size_t> degree = nodeDegrees(graph);
    for (const auto& need : check.parts) {
      ExpectationResult r;
      r.expectation = Expectation{ComponentRef{need.type, 1}, "count", ">=", need.count, need.description};
      r.actual = partsFound(need, solved, graph, degree);
      r.passed = *r.actual >= need.count;
      allPassed = allPassed && r.passed;
      out.expectationResults.push_back(std::move(r));
    }
    if (check.arrangement) {
      ExpectationResult r;
      const ComponentRef first = check.arrangement->refs.empty() ? ComponentRef{} : check.arrangement->refs.front();
      r.expectation = Expectation{first, check.arrangement->kind, ">=", 1, check.arrangement->description};
      bool refsFound = true;
      const bool holds = arranged(*check.arrangement, solved, graph, degree, refsFound);
      if (refsFound) r.actual = holds ? 1 : 0;
      else resolved = false;
      r.passed = holds;
      allPassed = allPassed && r.passed;
      out.expectationResults.push_back(std::move(r));
    }
  }
  out.resolvedAllRefs = resolved;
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
