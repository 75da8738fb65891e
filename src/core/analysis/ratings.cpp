// Component ratings: resistance ranges, LED series resistors, and which parts are broken.
#include "analysis/ratings.h"

namespace vw {

// First lists the owners of each node, then looks at both sides of each LED for a node shared with
// exactly one foreign terminal. The flags run parallel to graph.components, which the functions
// below rely on when they index both together.
std::vector<bool> ledSeriesResistorFlags(const CircuitGraph& graph) {
  const ComponentList& components = *graph.components;
  std::vector<bool> flags(components.size(), false);

  bool anyLed = false;
  for (const auto& c : components) anyLed = anyLed || c->type == "led";
  // Without an LED no flag can be set, so the node table need not be built.
  if (!anyLed) return flags;
  // Which components have a terminal on each node, one entry per terminal.
  std::vector<std::vector<int>> ownersOnNode(static_cast<size_t>(graph.nodeCount));
  for (size_t ci = 0; ci < components.size(); ++ci) {
    // A part with two terminals on one node is entered twice; the count below depends on this.
    for (int node : graph.nodesOf(ci)) ownersOnNode[static_cast<size_t>(node)].push_back(static_cast<int>(ci));
  }

  for (size_t ci = 0; ci < components.size(); ++ci) {
    if (components[ci]->type != "led") continue;
    for (int node : graph.nodesOf(ci)) {
      const auto& owners = ownersOnNode[static_cast<size_t>(node)];
      int own = 0;
      for (int n : graph.nodesOf(ci)) own += n == node;
      // An LED and a resistor alone on a node give 2 entries with own at 1, which passes. A third
      // part makes 3 and fails, and so does a resistor with both ends on this node.
      if (owners.size() != static_cast<size_t>(own) + 1) continue;  // not exactly one other terminal
      int other = -1;
      for (int owner : owners) {
        if (owner != static_cast<int>(ci)) other = owner;
      }
      // The size check left exactly one entry that is not this LED, so other has been set and is a
      // valid index.
      if (components[static_cast<size_t>(other)]->type == "resistor") {
        flags[static_cast<size_t>(other)] = true;
      }
    }
  }
  return flags;
}

IdSet findLedSeriesResistorIds(const CircuitGraph& graph) {
  IdSet ids;
  const auto flags = ledSeriesResistorFlags(graph);
  for (size_t i = 0; i < flags.size(); ++i) {
    if (flags[i]) ids.insert((*graph.components)[i]->id);
  }
  return ids;
}

namespace {

std::optional<ResistanceRange> effectiveRange(const Component& c, bool isLedSeriesResistor) {
  // The LED limits replace the catalogue range and are not intersected with it. Only resistors are
  // affected, whatever the flag says for another type.
  if (c.type == "resistor" && isLedSeriesResistor) return LED_SERIES_RESISTOR_RANGE;
  return resistanceRangeOf(c.type);
}

}  // namespace

std::optional<ResistanceRange> getEffectiveRange(const Component& component, const IdSet& ledSeriesResistorIds) {
  // Decides by id where the functions below decide by index, so parts that share an id would get
  // the same answer here.
  return effectiveRange(component, ledSeriesResistorIds.count(component.id) > 0);
}

std::unordered_map<std::string, ResistanceRange> effectiveRanges(const CircuitGraph& graph) {
  const ComponentList& components = *graph.components;
  const auto series = ledSeriesResistorFlags(graph);
  std::unordered_map<std::string, ResistanceRange> ranges;
  for (size_t i = 0; i < components.size(); ++i) {
    // Parts without a range get no entry, and emplace keeps the first range if an id repeats.
    if (const auto range = effectiveRange(*components[i], series[i])) ranges.emplace(components[i]->id, *range);
  }
  return ranges;
}

std::vector<bool> brokenFlags(const CircuitGraph& graph) {
  const ComponentList& components = *graph.components;
  const auto series = ledSeriesResistorFlags(graph);
  std::vector<bool> broken(components.size(), false);
  for (size_t i = 0; i < components.size(); ++i) {
    const auto range = effectiveRange(*components[i], series[i]);
    if (!range) continue;
    // A missing resistance counts as 0, which breaks a part whose minimum is above 0.
    const double r = components[i]->properties.number("resistance").value_or(0);
    // Both limits are allowed: for a resistor beside an LED, 110 and 400 pass while 109 and 401
    // are broken.
    broken[i] = r < range->min || r > range->max;
  }
  return broken;
}

std::vector<std::string> computeBrokenResistanceIds(const CircuitGraph& graph) {
  std::vector<std::string> ids;
  IdSet seen;
  const auto flags = brokenFlags(graph);
  for (size_t i = 0; i < flags.size(); ++i) {
    const auto& id = (*graph.components)[i]->id;
    // A repeated id is listed once, at its first broken part, which keeps the document order.
    if (flags[i] && seen.insert(id).second) ids.push_back(id);
  }
  return ids;
}

}  // namespace vw
