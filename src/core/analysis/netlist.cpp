// The netlist builder: groups terminals joined by wires into electrical nodes "n0", "n1", ...
#include "analysis/netlist.h"

#include <string_view>

#include "analysis/id_table.h"

namespace vw {

namespace {

int findRoot(std::vector<int>& parent, int x) {
  int root = x;
  while (parent[root] != root) root = parent[root];
  while (parent[x] != root) {  // path compression
    const int next = parent[x];
    parent[x] = root;
    x = next;
  }
  return root;
}

}  // namespace

CircuitGraph buildGraph(const Circuit& circuit) {
  CircuitGraph graph;
  graph.components = circuit.components;
  const ComponentList& components = *circuit.components;

  // One set per distinct terminal id; terminals sharing an id share a set.
  size_t terminalCount = 0;
  for (const auto& c : components) terminalCount += c->terminals.size();
  IdTable elementOf(terminalCount);
  std::vector<std::vector<int>> elementOfTerminal(components.size());
  int elements = 0;
  for (size_t ci = 0; ci < components.size(); ++ci) {
    const auto& terminals = components[ci]->terminals;
    elementOfTerminal[ci].resize(terminals.size());
    for (size_t ti = 0; ti < terminals.size(); ++ti) {
      const int element = elementOf.insert(terminals[ti].id, elements);
      if (element == elements) ++elements;
      elementOfTerminal[ci][ti] = element;
    }
  }

  std::vector<int> parent(static_cast<size_t>(elements));
  for (int i = 0; i < elements; ++i) parent[static_cast<size_t>(i)] = i;
  for (const auto& w : *circuit.wires) {
    const int from = elementOf.find(w->fromTerminal);
    const int to = elementOf.find(w->toTerminal);
    if (from < 0 || to < 0) continue;
    const int a = findRoot(parent, from);
    const int b = findRoot(parent, to);
    if (a != b) parent[static_cast<size_t>(a)] = b;
  }

  // Names in order of first appearance of each root.
  std::vector<int> nameOfRoot(static_cast<size_t>(elements), -1);
  graph.nodeOf.resize(components.size());
  for (size_t ci = 0; ci < components.size(); ++ci) {
    auto& nodes = graph.nodeOf[ci];
    nodes.resize(elementOfTerminal[ci].size());
    for (size_t ti = 0; ti < nodes.size(); ++ti) {
      const int root = findRoot(parent, elementOfTerminal[ci][ti]);
      int& name = nameOfRoot[static_cast<size_t>(root)];
      if (name < 0) name = graph.nodeCount++;
      nodes[ti] = name;
    }
  }
  return graph;
}

}  // namespace vw
