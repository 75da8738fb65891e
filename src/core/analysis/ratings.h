// Component ratings: resistance ranges, LED series resistors, and which parts are broken.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "analysis/netlist.h"

namespace vw {

struct ResistanceRange {
  double min = 0;
  double max = 0;
  bool operator==(const ResistanceRange&) const = default;
};

struct RatedType {
  std::string_view type;
  ResistanceRange range;
};
extern const std::vector<RatedType> RESISTANCE_RANGES;
inline constexpr ResistanceRange LED_SERIES_RESISTOR_RANGE{110, 400};

using IdSet = std::unordered_set<std::string>;

std::optional<ResistanceRange> resistanceRangeOf(std::string_view type);

// Resistors that are, at some end of an LED, the only other thing on that node.
IdSet findLedSeriesResistorIds(const CircuitGraph& graph);
std::optional<ResistanceRange> getEffectiveRange(const Component& component, const IdSet& ledSeriesResistorIds);

// Ids of parts whose resistance lies outside their effective range, in document order.
std::vector<std::string> computeBrokenResistanceIds(const CircuitGraph& graph);

// The same decisions by component index, for callers that walk the graph.
std::vector<bool> ledSeriesResistorFlags(const CircuitGraph& graph);
std::vector<bool> brokenFlags(const CircuitGraph& graph);

}  // namespace vw
