// The netlist builder: groups terminals joined by wires into electrical nodes "n0", "n1", ...
#pragma once

#include <string>
#include <vector>

#include "model/circuit.h"

namespace vw {

// The document's components with a node for every terminal. Instead of copying
// each component to stamp node names on its terminals, the graph shares the
// components and keeps the node index of terminal t of component c in
// nodeOf[c][t]; the node's name is "n" followed by that index.
struct CircuitGraph {
  ComponentListPtr components = emptyComponentList();
  std::vector<std::vector<int>> nodeOf;
  int nodeCount = 0;

  int node(size_t component, size_t terminal) const { return nodeOf[component][terminal]; }
  std::string nodeId(size_t component, size_t terminal) const { return nodeName(node(component, terminal)); }
  static std::string nodeName(int index) { return "n" + std::to_string(index); }
};

CircuitGraph buildGraph(const Circuit& circuit);

}  // namespace vw
