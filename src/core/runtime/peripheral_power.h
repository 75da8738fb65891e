// The supply a powered peripheral needs between its VCC and GND pins, and whether a solve gives it.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "analysis/netlist.h"

namespace vw {

struct SupplyRange {
  double minVolts = 0;
  double maxVolts = 0;
};

// The OLED display works from 3.0 to 5.5 V, the ultrasonic sensor from 4.5 to 5.5 V.
inline constexpr SupplyRange OLED_SUPPLY_RANGE{3.0, 5.5};
inline constexpr SupplyRange ULTRASONIC_SUPPLY_RANGE{4.5, 5.5};

// The range of a type that needs a supply ("oled96", "ultrasonic"), or none.
std::optional<SupplyRange> supplyRangeOf(std::string_view type);

// The volts between the component's VCC and GND pins in the node voltages, or none when either
// pin has no node or its node no voltage.
std::optional<double> supplyVolts(const CircuitGraph& graph, size_t component,
                                  const std::vector<std::optional<double>>& nodeVoltages);

// Whether the component gets a supply within its range (a type without a range always does).
bool isPowered(const CircuitGraph& graph, size_t component, const std::vector<std::optional<double>>& nodeVoltages);

}  // namespace vw
