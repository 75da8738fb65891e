// The component catalogue: the 37 types, their labels, categories, families, defaults and value labels.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/circuit.h"

namespace vw {

using ComponentType = std::string_view;

struct ComponentCategory {
  std::string_view label;
  std::vector<std::string_view> types;
};

// The palette: nine categories, each with its types in palette order.
extern const std::vector<ComponentCategory> COMPONENT_CATEGORIES;

// Every type of the catalogue, in palette order.
extern const std::array<std::string_view, 37> COMPONENT_TYPES;

extern const std::array<std::string_view, 15> RESISTANCE_BASED_TYPES;
extern const std::array<std::string_view, 2> VOLTAGE_SOURCE_TYPES;
extern const std::array<std::string_view, 1> CURRENT_BASED_TYPES;
extern const std::array<std::string_view, 4> DIODE_FAMILY_TYPES;
extern const std::array<std::string_view, 11> SWITCH_LIKE_TYPES;

// The seven LED colours in the order the properties panel offers them.
extern const std::array<std::string_view, 7> LED_COLORS;

extern const std::string DEFAULT_SKETCH;

// The label of a type ("Battery"), or nothing for a type outside the catalogue.
std::optional<std::string_view> componentLabel(std::string_view type);
// The label, or the bare identifier for a type outside the catalogue.
std::string_view componentLabelOrType(std::string_view type);
bool isKnownType(std::string_view type);

bool isResistanceBased(std::string_view type);
bool isVoltageBased(std::string_view type);
bool isCurrentBased(std::string_view type);
bool isClosedBased(std::string_view type);
bool isVoltageSource(std::string_view type);
bool isDiodeFamily(std::string_view type);
bool isSwitchLike(std::string_view type);
// Resistance-based, voltage source, current-based, diode family or switch-like:
// the parts that take part in the DC solve.
bool isInSolverFamily(std::string_view type);

// How the DC solver models a type, found with one lookup.
enum class SolverFamily : unsigned char { None, Resistance, VoltageSource, CurrentSource, Diode, SwitchLike };
SolverFamily solverFamilyOf(std::string_view type);

// The symbol colour of an LED colour ("#ef4444"), or nothing for an unknown colour.
std::optional<std::string_view> ledSymbolColor(std::string_view color);

ComponentProperties getDefaultProperties(std::string_view type);

// How strongly a part shows its current, from 0 to 1: full at 20 mA for an LED,
// 50 mA for a motor and 30 mA for a buzzer; every other type shows none.
double computeActivity(std::string_view type, double amps);

std::string formatOhms(double ohms);
std::string formatVolts(double volts);
std::string formatAmps(double amps);
std::string getValueLabel(const Component& component);

}  // namespace vw
