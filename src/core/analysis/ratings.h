// Component ratings: resistance ranges, LED series resistors, and which parts are broken.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "analysis/netlist.h"
#include "model/catalogue.h"

namespace vw {

// Each type's own range is its catalogue rating (resistanceRangeOf); a
// resistor in series with an LED is held to this one instead.
inline constexpr ResistanceRange LED_SERIES_RESISTOR_RANGE{110, 400};

using IdSet = std::unordered_set<std::string>;

// Resistors that are, at some end of an LED, the only other thing on that node.
IdSet findLedSeriesResistorIds(const CircuitGraph& graph);
std::optional<ResistanceRange> getEffectiveRange(const Component& component, const IdSet& ledSeriesResistorIds);

// The valid range of every part of the graph that has one, by id, as its circuit holds it: a resistor
// directly in series with an LED is held to LED_SERIES_RESISTOR_RANGE, every other part to its type's
// rating. The properties panel's note and the Diagnostics findings both read it.
std::unordered_map<std::string, ResistanceRange> effectiveRanges(const CircuitGraph& graph);

// Ids of parts whose resistance lies outside their effective range, in document order.
std::vector<std::string> computeBrokenResistanceIds(const CircuitGraph& graph);

// The same decisions by component index, for callers that walk the graph.
std::vector<bool> ledSeriesResistorFlags(const CircuitGraph& graph);
std::vector<bool> brokenFlags(const CircuitGraph& graph);

}  // namespace vw
