// The netlist builder: groups terminals joined by wires into electrical nodes "n0", "n1", ...
#include "analysis/netlist.h"

#include <algorithm>
#include <string_view>

#include "analysis/id_table.h"

namespace vw {

namespace {

// The first pass climbs to the root; the second points each element on the way straight at it, so
// later lookups from there take one step. It relies on each root being its own parent, which
// buildGraph sets up before the first wire is read.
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

  // The extra last entry lets the final component's range be read like the others: components with
  // 2 and 3 terminals give 0, 2, 5.
  graph.firstTerminal.resize(components.size() + 1);
  size_t terminalCount = 0;
  for (size_t ci = 0; ci < components.size(); ++ci) {
    graph.firstTerminal[ci] = terminalCount;
    terminalCount += components[ci]->terminals.size();
  }
  graph.firstTerminal[components.size()] = terminalCount;

  // One set per distinct terminal id; terminals sharing an id share a set.
  IdTable elementOf(terminalCount);
  std::vector<int> elementOfTerminal(terminalCount);
  int elements = 0;
  size_t at = 0;
  for (const auto& c : components) {
    for (const auto& t : c->terminals) {
      const int element = elementOf.insert(t.id, elements);
      // Getting the offered number back means the id was new, so that number is now taken. A
      // repeated id gets its earlier number and the counter stays.
      if (element == elements) ++elements;
      elementOfTerminal[at++] = element;
    }
  }

  std::vector<int> parent(static_cast<size_t>(elements));
  for (int i = 0; i < elements; ++i) parent[static_cast<size_t>(i)] = i;
  for (const auto& w : *circuit.wires) {
    const int from = elementOf.find(w->fromTerminal);
    const int to = elementOf.find(w->toTerminal);
    // A wire end that names no known terminal joins nothing, and the wire is skipped.
    if (from < 0 || to < 0) continue;
    const int a = findRoot(parent, from);
    const int b = findRoot(parent, to);
    // Which root wins does not affect the result, because nodes are numbered later by terminal
    // order and not by root.
    if (a != b) parent[static_cast<size_t>(a)] = b;
  }

  // Names in order of first appearance of each root.
  std::vector<int> nameOfRoot(static_cast<size_t>(elements), -1);
  graph.terminalNodes.resize(terminalCount);
  for (size_t i = 0; i < terminalCount; ++i) {
    int& name = nameOfRoot[static_cast<size_t>(findRoot(parent, elementOfTerminal[i]))];
    // The reference writes the new number back into nameOfRoot, so later terminals of the same set
    // find it.
    if (name < 0) name = graph.nodeCount++;
    graph.terminalNodes[i] = name;
  }
  return graph;
}

namespace {

// A walk of the digit tree below prefix.
void appendInNameOrder(int prefix, int count, std::vector<int>& out) {
  if (prefix >= count) return;
  out.push_back(prefix);
  // Every child would be at least prefix * 10, so none is below count here. The product is widened
  // first because it could overflow an int.
  if (static_cast<long long>(prefix) * 10 >= count) return;
  for (int digit = 0; digit <= 9; ++digit) appendInNameOrder(prefix * 10 + digit, count, out);
}

}  // namespace

std::vector<int> nodesInNameOrder(int count) {
  std::vector<int> out;
  out.reserve(static_cast<size_t>(std::max(count, 0)));
  // Zero is added apart: a digit walk from 0 would reach 0 * 10 + 0 again and never end. A count
  // of 12 gives 0, 1, 10, 11, 2, ... 9.
  if (count > 0) out.push_back(0);
  for (int first = 1; first <= 9; ++first) appendInNameOrder(first, count, out);
  return out;
}

}  // namespace vw
