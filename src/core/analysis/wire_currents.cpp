// The current each wire carries in a solve.
#include "analysis/wire_currents.h"

#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace vw {

namespace {

struct End {
  const Component* owner;
  size_t index;
};

}  // namespace

std::vector<double> computeWireCurrents(const Circuit& circuit, const SolveResult& result) {
  const WireList& wires = *circuit.wires;
  std::vector<double> out(wires.size(), 0.0);
  if (wires.empty()) return out;

  // The terminals by id (the first of a repeated id), each a vertex of the wire graph.
  std::unordered_map<std::string_view, int> vertexOf;
  std::vector<End> ends;
  for (const auto& c : *circuit.components) {
    for (size_t i = 0; i < c->terminals.size(); ++i) {
      if (vertexOf.try_emplace(c->terminals[i].id, static_cast<int>(ends.size())).second) ends.push_back({c.get(), i});
    }
  }
  struct Edge {
    int to;
    size_t wire;
  };
  std::vector<std::vector<Edge>> edges(ends.size());
  std::vector<int> fromVertex(wires.size(), -1);
  for (size_t k = 0; k < wires.size(); ++k) {
    const auto from = vertexOf.find(wires[k]->fromTerminal), to = vertexOf.find(wires[k]->toTerminal);
    if (from == vertexOf.end() || to == vertexOf.end() || from->second == to->second) continue;
    fromVertex[k] = from->second;
    edges[static_cast<size_t>(from->second)].push_back({to->second, k});
    edges[static_cast<size_t>(to->second)].push_back({from->second, k});
  }

  std::unordered_map<std::string_view, double> branch;
  for (const auto& [id, amps] : result.branchCurrents) branch.try_emplace(id, amps);
  std::unordered_set<std::string_view> driven(result.drivenTerminalIds.begin(), result.drivenTerminalIds.end());
  std::unordered_set<const Component*> drivingBoards;
  for (const End& e : ends) {
    if (driven.contains(e.owner->terminals[e.index].id)) drivingBoards.insert(e.owner);
  }
  // What the terminal's part puts into the node, when the solve tells it.
  const auto given = [&](const End& e) -> std::optional<double> {
    const auto it = branch.find(e.owner->id);
    if (it == branch.end()) return std::nullopt;
    return e.index == 1 ? it->second : e.index == 0 ? -it->second : 0.0;
  };
  // A driven pin, or the GND (the first one) of a board with a driven pin: the drive's current goes through it.
  const auto drives = [&](const End& e) {
    const Terminal& t = e.owner->terminals[e.index];
    if (driven.contains(t.id)) return true;
    if (!drivingBoards.contains(e.owner) || t.label != "GND") return false;
    for (size_t i = 0; i < e.index; ++i)
      if (e.owner->terminals[i].label == "GND") return false;
    return true;
  };

  std::vector<double> inflow(ends.size(), 0.0);
  std::vector<char> seen(ends.size(), 0);
  std::vector<int> order, parent(ends.size(), -1);
  std::vector<size_t> parentWire(ends.size(), 0);
  for (size_t start = 0; start < ends.size(); ++start) {
    if (seen[start] || edges[start].empty()) continue;
    // The node: every terminal the wires reach from this one.
    std::vector<int> node{static_cast<int>(start)};
    seen[start] = 1;
    for (size_t at = 0; at < node.size(); ++at) {
      for (const Edge& e : edges[static_cast<size_t>(node[at])]) {
        if (seen[static_cast<size_t>(e.to)]) continue;
        seen[static_cast<size_t>(e.to)] = 1;
        node.push_back(e.to);
      }
    }
    double known = 0;
    std::vector<int> balancing, unknown;
    for (const int v : node) {
      const End& e = ends[static_cast<size_t>(v)];
      if (drives(e)) balancing.push_back(v);
      if (const auto amps = given(e)) {
        inflow[static_cast<size_t>(v)] = *amps;
        known += *amps;
      } else {
        unknown.push_back(v);
      }
    }
    if (balancing.empty()) balancing = unknown;
    for (const int v : balancing) inflow[static_cast<size_t>(v)] -= known / static_cast<double>(balancing.size());

    // A spanning tree from a balancing terminal (whatever does not balance ends there), then each tree
    // wire carries what the terminals beyond it put in.
    const int root = balancing.empty() ? node.front() : balancing.front();
    for (const int v : node) seen[static_cast<size_t>(v)] = 2;  // in this node, not yet in the tree
    order.assign(1, root);
    seen[static_cast<size_t>(root)] = 3;
    for (size_t at = 0; at < order.size(); ++at) {
      const int v = order[at];
      for (const Edge& e : edges[static_cast<size_t>(v)]) {
        if (seen[static_cast<size_t>(e.to)] == 3) continue;
        seen[static_cast<size_t>(e.to)] = 3;
        parent[static_cast<size_t>(e.to)] = v;
        parentWire[static_cast<size_t>(e.to)] = e.wire;
        order.push_back(e.to);
      }
    }
    for (size_t at = order.size(); at-- > 1;) {
      const size_t v = static_cast<size_t>(order[at]);
      const size_t wire = parentWire[v];
      // inflow[v] is what the subtree at v puts in, and flows from v toward its parent.
      out[wire] = fromVertex[wire] == static_cast<int>(v) ? inflow[v] : -inflow[v];
      inflow[static_cast<size_t>(parent[v])] += inflow[v];
    }
  }
  return out;
}

}  // namespace vw
