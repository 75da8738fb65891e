// The netlist builder: groups terminals joined by wires into electrical nodes "n0", "n1", ...
#pragma once

#include <span>
#include <string>
#include <vector>

#include "model/circuit.h"

namespace vw {

// The document's components with a node for every terminal. Instead of copying
// each component to stamp node names on its terminals, the graph shares the
// components and keeps the node index of every terminal in one flat array;
// the node's name is "n" followed by that index.
struct CircuitGraph {
  ComponentListPtr components = emptyComponentList();
  std::vector<int> terminalNodes;           // node of each terminal, component by component
  std::vector<size_t> firstTerminal{0};     // where each component's terminals start; one extra at the end
  int nodeCount = 0;

  std::span<const int> nodesOf(size_t component) const {
    return {terminalNodes.data() + firstTerminal[component], firstTerminal[component + 1] - firstTerminal[component]};
  }
  size_t terminalCount(size_t component) const { return firstTerminal[component + 1] - firstTerminal[component]; }
  int node(size_t component, size_t terminal) const { return terminalNodes[firstTerminal[component] + terminal]; }
  std::string nodeId(size_t component, size_t terminal) const { return nodeName(node(component, terminal)); }
  static std::string nodeName(int index) { return "n" + std::to_string(index); }
};

CircuitGraph buildGraph(const Circuit& circuit);

// Node indices 0 .. count-1 in the character order of their names, so that
// "n10" comes before "n2".
std::vector<int> nodesInNameOrder(int count);

}  // namespace vw
