// Why a circuit cannot be solved, in a learner's words, with the parts to blame.
#include "analysis/solve_failure.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <numeric>

#include "model/catalogue.h"

namespace vw {

namespace {

// Disjoint sets over node indices.
struct NodeSets {
  // Each node's parent in its set; a root is its own parent, as every node is at the start.
  std::vector<int> parent;
  explicit NodeSets(int count) : parent(static_cast<size_t>(count)) { std::iota(parent.begin(), parent.end(), 0); }
  int find(int n) {
    while (parent[static_cast<size_t>(n)] != n) {
      // Each step points the node at its grandparent, which shortens the path for later calls
      // without a second pass.
      parent[static_cast<size_t>(n)] = parent[static_cast<size_t>(parent[static_cast<size_t>(n)])];
      n = parent[static_cast<size_t>(n)];
    }
    return n;
  }
  // False means the two nodes were already connected. loopOfSources takes that answer as the sign
  // that a source closes a loop.
  bool join(int a, int b) {
    a = find(a);
    b = find(b);
    if (a == b) return false;
    parent[static_cast<size_t>(a)] = b;
    return true;
  }
};

// A palette name in running text: "Current Source" becomes "current source"; a word in capitals such
// as "LED", "ESP32" or "MQ-series" stays as it is.
std::string lowerFirst(std::string_view text) {
  std::string out(text);
  for (size_t i = 0; i < out.size(); ++i) {
    const bool wordStart = i == 0 || !std::isalnum(static_cast<unsigned char>(out[i - 1]));
    if (!wordStart) continue;
    // A second capital marks a word to keep: the "E" of "ESP32" is followed by "S" and stays,
    // while the "C" of "Current" is followed by "u" and is lowered.
    const bool capitals = i + 1 < out.size() && std::isupper(static_cast<unsigned char>(out[i + 1]));
    if (!capitals) out[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(out[i])));
  }
  return out;
}

// "batteries", "solar cells", or "voltage sources" when the types differ.
std::string pluralOf(const ComponentList& parts, const std::vector<size_t>& chosen) {
  // The chosen list must not be empty, since its first part sets the type the others are compared
  // with.
  const std::string& type = parts[chosen.front()]->type;
  const bool same = std::all_of(chosen.begin(), chosen.end(), [&](size_t i) { return parts[i]->type == type; });
  if (!same) return "voltage sources";
  if (type == "battery") return "batteries";
  return lowerFirst(componentLabelOrType(type)) + "s";
}

std::string upperFirst(std::string text) {
  if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text;
}

std::string joinedNames(const ComponentList& parts, const std::vector<size_t>& chosen) {
  std::string out;
  for (size_t k = 0; k < chosen.size(); ++k) {
    // The last name is joined with "and", the others with commas, as in "a, b and c".
    if (k > 0) out += k + 1 == chosen.size() ? " and " : ", ";
    out += partLabel(parts, chosen[k]);
  }
  return out;
}

double voltsOf(const Component& c) { return c.properties.number("voltage").value_or(0); }

// The voltage sources joined into a loop, the closing one last: found by
// adding sources one by one until one joins two nodes already joined by the
// sources before it, then walking back the path between those two nodes.
std::vector<size_t> loopOfSources(const CircuitGraph& graph) {
  const ComponentList& parts = *graph.components;
  NodeSets sets(graph.nodeCount);
  std::vector<size_t> added;
  for (size_t ci = 0; ci < parts.size(); ++ci) {
    // Only terminals 0 and 1 count as the ends of a source, so a part with fewer than two cannot
    // take part.
    if (!isVoltageSource(parts[ci]->type) || graph.terminalCount(ci) < 2) continue;
    const int a = graph.node(ci, 0), b = graph.node(ci, 1);
    if (sets.join(a, b)) {
      // Only sources that joined two separate sets are added, so they never form a loop among
      // themselves and there is just one path between two connected nodes.
      added.push_back(ci);
      continue;
    }
    // Breadth-first from a to b over the sources added so far.
    std::vector<int> cameBy(static_cast<size_t>(graph.nodeCount), -1);
    std::vector<int> queue{a};
    std::vector<char> seen(static_cast<size_t>(graph.nodeCount), 0);
    seen[static_cast<size_t>(a)] = 1;
    // A source with both ends on one node has b marked as seen from the start. The search and the
    // walk back are then skipped, and the loop holds that source alone, the case
    // explainSolveFailure reports as shorted.
    for (size_t q = 0; q < queue.size() && !seen[static_cast<size_t>(b)]; ++q) {
      const int at = queue[q];
      for (size_t k = 0; k < added.size(); ++k) {
        const int n0 = graph.node(added[k], 0), n1 = graph.node(added[k], 1);
        // The node at the far end of the source, or -1 when the source does not touch the current
        // node.
        const int other = n0 == at ? n1 : n1 == at ? n0 : -1;
        if (other < 0 || seen[static_cast<size_t>(other)]) continue;
        seen[static_cast<size_t>(other)] = 1;
        // This is a position in added, not a component index; the walk back translates it.
        cameBy[static_cast<size_t>(other)] = static_cast<int>(k);
        queue.push_back(other);
      }
    }
    std::vector<size_t> loop;
    // The failed join proves that a and b are connected, so b was reached and each step has a
    // source to follow. Taking the far end of that source each time leads back to a.
    for (int at = b; at != a;) {
      const size_t via = added[static_cast<size_t>(cameBy[static_cast<size_t>(at)])];
      loop.push_back(via);
      at = graph.node(via, 0) == at ? graph.node(via, 1) : graph.node(via, 0);
    }
    // The closing source comes later in the circuit than all those added before it, so sorting the
    // rest puts the whole list in document order.
    std::sort(loop.begin(), loop.end());
    loop.push_back(ci);
    return loop;
  }
  return {};
}

// The first current source that nothing but itself joins terminal to terminal.
std::optional<size_t> currentSourceWithNoPath(const CircuitGraph& graph, const SolveResult& result) {
  const ComponentList& parts = *graph.components;
  NodeSets sets(graph.nodeCount);
  for (size_t ci = 0; ci < parts.size(); ++ci) {
    const Component& c = *parts[ci];
    // A broken part carries nothing, so it cannot serve as a way back.
    if (graph.terminalCount(ci) < 2 || result.isBroken(c.id)) continue;
    const SolverFamily family = solverFamilyOf(c.type);
    bool conducts = false;
    if (family == SolverFamily::Resistance) conducts = c.properties.number("resistance").value_or(0) > 0;
    // Types that isClosedBased rejects count as conducting. The others conduct unless "closed" is
    // stored as false; a missing value means closed.
    if (family == SolverFamily::SwitchLike) conducts = !isClosedBased(c.type) || c.properties.boolean("closed").value_or(true);
    // A diode counts in either direction, since this looks for wiring that joins the nodes and not
    // for the way current flows. Current sources are left out, so two of them cannot serve as each
    // other's path.
    if (family == SolverFamily::Diode || family == SolverFamily::VoltageSource) conducts = true;
    if (conducts) sets.join(graph.node(ci, 0), graph.node(ci, 1));
  }
  // A second pass is needed because a part later in the list may complete the path of an earlier
  // source.
  for (size_t ci = 0; ci < parts.size(); ++ci) {
    if (solverFamilyOf(parts[ci]->type) != SolverFamily::CurrentSource || graph.terminalCount(ci) < 2) continue;
    const int a = graph.node(ci, 0), b = graph.node(ci, 1);
    // Different sets mean that no chain of conducting parts links the two ends. A source whose
    // ends share a node is passed over, as its current closes through that node.
    if (a != b && sets.find(a) != sets.find(b)) return ci;
  }
  return std::nullopt;
}

}  // namespace

std::string partLabel(const ComponentList& parts, size_t index) {
  static constexpr const char* ORDINALS[] = {"first", "second", "third", "fourth", "fifth",
                                             "sixth", "seventh", "eighth", "ninth", "tenth"};
  const Component& part = *parts[index];
  const std::string value = getValueLabel(part);
  std::string kind = lowerFirst(componentLabelOrType(part.type));
  if (!value.empty()) kind = value + " " + kind;
  // Parts that read alike are told apart by their order in the circuit.
  size_t alike = 0, place = 0;
  for (size_t i = 0; i < parts.size(); ++i) {
    // Alike means the same type and the same value text, so a 9 V and a 5 V battery are not
    // numbered against each other.
    if (parts[i]->type != part.type || getValueLabel(*parts[i]) != value) continue;
    if (i == index) place = alike;
    ++alike;
  }
  if (alike == 1) return "the " + kind;
  // The place counts from 0: the third alike part has place 2 and reads "third". The eleventh has
  // place 10, past the table, and reads "number 11".
  if (place < std::size(ORDINALS)) return std::string("the ") + ORDINALS[place] + " " + kind;
  return "the " + kind + " number " + std::to_string(place + 1);
}

std::optional<SolveFailureExplanation> explainSolveFailure(const CircuitGraph& graph, const SolveResult& result) {
  // The message is compared exactly, so a failure with another text gets no explanation.
  if (result.converged || result.error != SINGULAR_MATRIX_MESSAGE) return std::nullopt;
  const ComponentList& parts = *graph.components;
  const auto idsOf = [&](const std::vector<size_t>& chosen) {
    std::vector<std::string> ids;
    for (size_t i : chosen) ids.push_back(parts[i]->id);
    return ids;
  };

  // Loops of sources are looked for first; a current source without a path is reported only when
  // there is none.
  const std::vector<size_t> loop = loopOfSources(graph);
  if (loop.size() == 1) {
    return SolveFailureExplanation{upperFirst(partLabel(parts, loop[0])) + " is shorted: a wire joins its two terminals.",
                                   idsOf(loop)};
  }
  if (loop.size() == 2) {
    const double v0 = voltsOf(*parts[loop[0]]), v1 = voltsOf(*parts[loop[1]]);
    // Side by side the same way round they must hold the same voltage; the other way round, opposite ones.
    const bool sameWay = graph.node(loop[0], 0) == graph.node(loop[1], 0);
    // Turning a source round flips its sign. With terminal 0 on the same node, 9 V and 9 V agree;
    // facing opposite ways, 9 V and 9 V conflict, while 9 V and -9 V agree.
    const bool agree = sameWay ? v0 == v1 : v0 == -v1;
    const std::string kinds = pluralOf(parts, loop);
    const std::string volts = formatVolts(v0) + " and " + formatVolts(v1) + ".";
    std::string text;
    if (agree) {
      // Equal voltages still have no unique solution, because nothing settles how the current
      // divides between the two sources.
      text = "Two " + kinds + " are connected side by side: ideal sources cannot share the current (" +
             joinedNames(parts, loop) + ").";
    } else if (sameWay) {
      text = "Two " + kinds + " of different voltage are connected side by side: " + volts;
    } else {
      text = "Two " + kinds + " are connected side by side, facing opposite ways: " + volts;
    }
    return SolveFailureExplanation{text, idsOf(loop)};
  }
  if (loop.size() > 2) {
    return SolveFailureExplanation{upperFirst(joinedNames(parts, loop)) + " form a loop of " + pluralOf(parts, loop) +
                                       ": their voltages cannot all hold at once.",
                                   idsOf(loop)};
  }
  if (const auto source = currentSourceWithNoPath(graph, result)) {
    return SolveFailureExplanation{upperFirst(partLabel(parts, *source)) +
                                       " has no path: nothing carries its current from one terminal back to the other.",
                                   {parts[*source]->id}};
  }
  // The system was singular but neither search found a cause, so none is claimed.
  return std::nullopt;
}

}  // namespace vw
