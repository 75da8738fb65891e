// The supply a powered peripheral needs between its VCC and GND pins, and whether a solve gives it.
#include "runtime/peripheral_power.h"

namespace vw {

namespace {

// Solved voltages carry rounding: a supply exactly at a bound counts as within it.
constexpr double BOUND_SLACK_VOLTS = 1e-9;

std::optional<double> voltsOfLabel(const CircuitGraph& graph, size_t component, std::string_view label,
                                   const std::vector<std::optional<double>>& volts) {
  const Component& c = *(*graph.components)[component];
  for (size_t t = 0; t < c.terminals.size() && t < graph.terminalCount(component); ++t) {
    if (!c.terminals[t].label || *c.terminals[t].label != label) continue;
    const int node = graph.node(component, t);
    if (node < 0 || static_cast<size_t>(node) >= volts.size()) return std::nullopt;
    return volts[static_cast<size_t>(node)];
  }
  return std::nullopt;
}

}  // namespace

std::optional<SupplyRange> supplyRangeOf(std::string_view type) {
  if (type == "oled96") return OLED_SUPPLY_RANGE;
  if (type == "ultrasonic") return ULTRASONIC_SUPPLY_RANGE;
  return std::nullopt;
}

std::optional<double> supplyVolts(const CircuitGraph& graph, size_t component,
                                  const std::vector<std::optional<double>>& nodeVoltages) {
  const auto vcc = voltsOfLabel(graph, component, "VCC", nodeVoltages);
  const auto gnd = voltsOfLabel(graph, component, "GND", nodeVoltages);
  if (!vcc || !gnd) return std::nullopt;
  return *vcc - *gnd;
}

bool isPowered(const CircuitGraph& graph, size_t component, const std::vector<std::optional<double>>& nodeVoltages) {
  const auto range = supplyRangeOf((*graph.components)[component]->type);
  if (!range) return true;
  const auto volts = supplyVolts(graph, component, nodeVoltages);
  return volts && *volts >= range->minVolts - BOUND_SLACK_VOLTS && *volts <= range->maxVolts + BOUND_SLACK_VOLTS;
}

}  // namespace vw
