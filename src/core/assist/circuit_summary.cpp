// The circuit summary: a plain-text account of a circuit's parts and nodes, sent with assistant requests.
#include "assist/circuit_summary.h"

#include <algorithm>
#include <vector>

#include "analysis/netlist.h"
#include "model/catalogue.h"

namespace vw {

// Writes the text account of a circuit that goes with assistant requests: a count, one line per
// part with its value and the node of each terminal, then the nodes that join parts. The node ids
// come from buildGraph, so terminals wired together show the same node. Both sections cover only
// the first SUMMARY_COMPONENT_LIMIT parts, while the count gives the full number. With 75 parts
// and the limit of 60, it says 75, lists 60 and notes 15 more.
std::string buildCircuitSummary(const Circuit& circuit) {
  const ComponentList& components = *circuit.components;
  if (components.empty()) return "The circuit canvas is empty -- no components placed yet.";

  const CircuitGraph graph = buildGraph(circuit);
  const size_t total = components.size();
  const size_t listed = std::min(total, SUMMARY_COMPONENT_LIMIT);

  std::string out = std::to_string(total) + " component(s):";
  for (size_t ci = 0; ci < listed; ++ci) {
    const Component& c = *components[ci];
    out += "\n- ";
    out += componentLabelOrType(c.type);
    out += " (id " + c.id + ")";
    const std::string value = getValueLabel(c);
    if (!value.empty()) out += ", value: " + value;
    out += ", terminals on nodes: ";
    for (size_t t = 0; t < c.terminals.size(); ++t) {
      if (t > 0) out += ", ";
      // A terminal without a label gets its node alone, so the position in the list is then what
      // tells the terminals apart.
      if (c.terminals[t].label) out += *c.terminals[t].label + "=";
      out += graph.nodeId(ci, t);
    }
  }
  if (total > listed) out += "\n... and " + std::to_string(total - listed) + " more component(s) not listed.";

  // Components on each node, distinct and in order of first appearance; nodes likewise.
  std::vector<std::vector<size_t>> membersOf(static_cast<size_t>(graph.nodeCount));
  // Keeps the order in which nodes first appear among the listed parts, so the section below
  // follows the part list and not the graph's node numbers.
  std::vector<int> nodeOrder;
  for (size_t ci = 0; ci < listed; ++ci) {
    for (const int node : graph.nodesOf(ci)) {
      auto& members = membersOf[static_cast<size_t>(node)];
      if (members.empty()) nodeOrder.push_back(node);
      // Parts are visited one at a time, so a repeat can only be the last entry. A part with both
      // terminals on one node is therefore entered once and doesn't count as joined to something.
      if (members.empty() || members.back() != ci) members.push_back(ci);
    }
  }
  bool headed = false;
  for (const int node : nodeOrder) {
    const auto& members = membersOf[static_cast<size_t>(node)];
    // Counts distinct listed parts, so a node that holds just one of them is left out.
    if (members.size() < 2) continue;
    // The heading is written with the first joined node, so a circuit with no joined parts gets no
    // empty section.
    if (!headed) {
      out += "\nNodes with more than one component attached (i.e. wired together):";
      headed = true;
    }
    out += "\n- " + CircuitGraph::nodeName(node) + ": ";
    for (size_t m = 0; m < members.size(); ++m) {
      if (m > 0) out += ", ";
      const Component& c = *components[members[m]];
      out += std::string(componentLabelOrType(c.type)) + " (" + c.id + ")";
    }
  }
  return out;
}

}  // namespace vw
