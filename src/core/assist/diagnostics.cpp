// Diagnostics: the wiring rules and solver reports that become the findings of the Diagnostics dialog.
#include "assist/diagnostics.h"

#include <algorithm>
#include <unordered_map>

#include "analysis/ratings.h"
#include "analysis/solve_failure.h"
#include "model/catalogue.h"

namespace vw {

namespace {

bool isPowerSource(const std::string& type) { return isVoltageSource(type) || type == "esp32" || type == "currentsource"; }

std::string rangeText(const std::unordered_map<std::string, ResistanceRange>& ranges, const std::string& id) {
  const auto range = ranges.find(id);
  return range == ranges.end() ? "" : " (valid range: " + formatOhmsRange(range->second) + ")";
}

// "D0, D1, ..." for the labelled unconnected terminals, "one lead" when none has a label.
std::string unconnectedList(const Component& component, const std::vector<bool>& unconnected) {
  std::string list;
  for (size_t t = 0; t < component.terminals.size(); ++t) {
    if (!unconnected[t] || !component.terminals[t].label) continue;
    if (!list.empty()) list += ", ";
    list += *component.terminals[t].label;
  }
  return list.empty() ? "one lead" : list;
}

}  // namespace

std::vector<Finding> computeDiagnostics(const CircuitGraph& graph, const SolveResult* solveResult) {
  std::vector<Finding> findings;
  const ComponentList& components = *graph.components;

  if (solveResult) {
    if (solveResult->error && !solveResult->error->empty()) {
      // The solver's words, then which parts are to blame and why, when the wiring shows it.
      Finding finding{"solver-error", "error", *solveResult->error, {}};
      if (const auto why = explainSolveFailure(graph, *solveResult)) {
        finding.message += "\n" + why->text;
        finding.componentIds = why->componentIds;
      }
      findings.push_back(std::move(finding));
    }
    if (!solveResult->brokenComponentIds.empty()) {
      const auto ranges = effectiveRanges(graph);
      for (const std::string& id : solveResult->brokenComponentIds) {
        const auto it = std::find_if(components.begin(), components.end(), [&](const ComponentPtr& c) { return c->id == id; });
        if (it == components.end()) continue;
        const Component& c = **it;
        findings.push_back({"broken-resistance-" + id, "warning",
                            c.type + " is out of its valid resistance range at " +
                                formatOhms(c.properties.number("resistance").value_or(0)) + rangeText(ranges, id) +
                                " and is being treated as an open circuit.",
                            {id}});
      }
    }
  }

  if (components.empty()) return findings;

  if (std::none_of(components.begin(), components.end(), [](const ComponentPtr& c) { return isPowerSource(c->type); })) {
    findings.push_back({"no-power-source", "info",
                        "This circuit has no power source (battery, solar cell, current source, or ESP32) yet, so "
                        "nothing will be driven.",
                        {}});
  }

  std::vector<int> occupancy(static_cast<size_t>(graph.nodeCount), 0);
  for (const int node : graph.terminalNodes) ++occupancy[static_cast<size_t>(node)];
  const auto connected = [&](int node) { return occupancy[static_cast<size_t>(node)] > 1; };

  for (size_t ci = 0; ci < components.size(); ++ci) {
    const Component& c = *components[ci];
    const auto nodes = graph.nodesOf(ci);
    std::vector<bool> unconnected(nodes.size());
    size_t count = 0;
    for (size_t t = 0; t < nodes.size(); ++t) {
      unconnected[t] = !connected(nodes[t]);
      if (unconnected[t]) ++count;
    }
    if (count == nodes.size()) {
      findings.push_back({"unwired-" + c.id, "info", c.type + " isn't wired to anything yet.", {c.id}});
    } else if (count > 0) {
      findings.push_back({"partial-" + c.id, "warning",
                          c.type + " has an unconnected terminal (" + unconnectedList(c, unconnected) + " not wired).",
                          {c.id}});
    }
  }

  for (size_t ci = 0; ci < components.size(); ++ci) {
    const Component& c = *components[ci];
    if (isShortedSource(graph, ci)) {
      findings.push_back({"short-" + c.id, "error",
                          c.type + " is short-circuited -- its two terminals are wired directly together.", {c.id}});
    }
  }

  const bool anyLed = std::any_of(components.begin(), components.end(), [](const ComponentPtr& c) { return c->type == "led"; });
  if (anyLed) {
    const IdSet ledSeries = findLedSeriesResistorIds(graph);
    // Nodes that carry a terminal of a resistor directly in series with some LED.
    std::vector<bool> seriesResistorNode(static_cast<size_t>(graph.nodeCount), false);
    for (size_t ci = 0; ci < components.size(); ++ci) {
      if (components[ci]->type != "resistor" || !ledSeries.contains(components[ci]->id)) continue;
      for (const int node : graph.nodesOf(ci)) seriesResistorNode[static_cast<size_t>(node)] = true;
    }
    for (size_t ci = 0; ci < components.size(); ++ci) {
      const Component& c = *components[ci];
      if (c.type != "led") continue;
      const auto nodes = graph.nodesOf(ci);
      const bool wired = std::any_of(nodes.begin(), nodes.end(), connected);
      const bool hasResistor =
          std::any_of(nodes.begin(), nodes.end(), [&](int node) { return seriesResistorNode[static_cast<size_t>(node)]; });
      if (wired && !hasResistor) {
        findings.push_back({"led-no-resistor-" + c.id, "warning",
                            "LED has no current-limiting resistor directly in series with it -- this usually draws "
                            "excessive current.",
                            {c.id}});
      }
    }
  }
  return findings;
}

std::vector<Finding> findingsToShow(const std::vector<Finding>& findings) {
  const auto solverError = std::find_if(findings.begin(), findings.end(), [](const Finding& f) {
    return f.id == "solver-error" && f.message.find('\n') != std::string::npos;
  });
  std::vector<Finding> shown;
  for (const auto& f : findings) {
    const bool explainedShort = solverError != findings.end() && f.id.starts_with("short-") && f.componentIds.size() == 1 &&
                                std::ranges::find(solverError->componentIds, f.componentIds.front()) !=
                                    solverError->componentIds.end();
    if (!explainedShort) shown.push_back(f);
  }
  return shown;
}

bool isShortedSource(const CircuitGraph& graph, size_t index) {
  return isVoltageSource((*graph.components)[index]->type) && graph.terminalCount(index) >= 2 &&
         graph.node(index, 0) == graph.node(index, 1);
}

Json findingToJson(const Finding& finding) {
  Json ids = Json::array();
  for (const auto& id : finding.componentIds) ids.push_back(id);
  return Json{{"id", finding.id}, {"severity", finding.severity}, {"message", finding.message}, {"componentIds", ids}};
}

}  // namespace vw
