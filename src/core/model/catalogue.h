// The component catalogue: one row per type (label, category, families, default, rating, activity),
// one per LED colour, and the value labels.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "model/circuit.h"

namespace vw {

using ComponentType = std::string_view;

// How the DC solver models a type.
enum class SolverFamily : unsigned char { None, Resistance, VoltageSource, CurrentSource, Diode, SwitchLike };

// The resistance a part stands without breaking, in ohms.
struct ResistanceRange {
  double min = 0;
  double max = 0;
  bool operator==(const ResistanceRange&) const = default;
};

// A type's default property: a number, a switch state or a text (the key is empty for none).
struct DefaultProperty {
  std::string_view key;
  std::variant<double, bool, std::string_view> value = 0.0;
};

// How the properties panel edits a type's properties.
enum class EditorKind : unsigned char {
  None,             // the type's label alone
  ResistanceField,  // a value field with the resistance presets and the out-of-range note
  ValueField,       // a value field
  ColorChoice,      // the LED colours
  SketchEditor,     // the sketch, its error, the review and the serial monitor
  Toggle,           // the switch state and a button that flips it
};

// The editor of a type: its kind, the property it edits, and a value field's minimum and step
// (which govern its step buttons only; a step of 0 is any step).
struct PropertyEditor {
  EditorKind kind = EditorKind::None;
  std::string_view key;
  double minimum = 0;
  double step = 0;
};

// Everything the system knows of one component type. Adding a type is adding a row.
struct ComponentTypeInfo {
  std::string_view type;
  std::string_view label;
  std::string_view category;      // the palette heading it is listed under
  SolverFamily solverFamily;      // the element the DC solver makes of it
  PropertyEditor editor;          // what the properties panel shows for it
  DefaultProperty defaultProperty;
  std::optional<ResistanceRange> rating;  // the resistance it stands, for resistance-based parts
  double activityReferenceAmps;   // the current at which it shows full activity; 0 for none
};

// One LED colour: its name and the forward voltage the solver gives it.
struct LedColorInfo {
  std::string_view color;
  double forwardVolts;
};

// Every type, in palette order, and every LED colour in the order the properties panel offers them.
std::span<const ComponentTypeInfo> componentTypeInfos();
std::span<const LedColorInfo> ledColorInfos();

// The row of a type, or nothing for a type outside the catalogue.
const ComponentTypeInfo* componentTypeInfo(std::string_view type);
const LedColorInfo* ledColorInfo(std::string_view color);

struct ComponentCategory {
  std::string_view label;
  std::vector<std::string_view> types;
};

// The palette: nine categories, each with its types in palette order.
extern const std::vector<ComponentCategory> COMPONENT_CATEGORIES;

// Every type of the catalogue, in palette order.
extern const std::vector<std::string_view> COMPONENT_TYPES;

// The members of each family, in palette order.
extern const std::vector<std::string_view> RESISTANCE_BASED_TYPES;
extern const std::vector<std::string_view> VOLTAGE_SOURCE_TYPES;
extern const std::vector<std::string_view> CURRENT_BASED_TYPES;
extern const std::vector<std::string_view> DIODE_FAMILY_TYPES;
extern const std::vector<std::string_view> SWITCH_LIKE_TYPES;

// The seven LED colours in the order the properties panel offers them.
extern const std::vector<std::string_view> LED_COLORS;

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
SolverFamily solverFamilyOf(std::string_view type);

// The forward voltage of an LED colour, or nothing for an unknown colour.
std::optional<double> ledForwardVolts(std::string_view color);

// The resistance a type stands, or nothing for a type without a rating.
std::optional<ResistanceRange> resistanceRangeOf(std::string_view type);

ComponentProperties getDefaultProperties(std::string_view type);

// How strongly a part shows its current, from 0 to 1: full at its type's
// activity reference current; a type without one shows none.
double computeActivity(std::string_view type, double amps);

std::string formatOhms(double ohms);
// "110 Ω–400 Ω": the bounds in formatOhms form joined by an en dash.
std::string formatOhmsRange(const ResistanceRange& range);
std::string formatVolts(double volts);
std::string formatAmps(double amps);
std::string getValueLabel(const Component& component);

// A measured value in three significant digits and the fitting unit, signed when negative:
// "4.09 mA", "-6.00 V", "0.100 µA"; a value that rounds to nothing reads "0.00 A" / "0.00 V".
std::string formatReadingAmps(double amps);
std::string formatReadingVolts(double volts);
std::string formatReadingWatts(double watts);
// What a meter reads for its branch current (positive from terminal 0 to terminal 1): an ammeter the
// current entering at its "+" (terminal 1), a voltmeter its "+" terminal's voltage above its "−"
// terminal's. Nothing for a part that is not a meter.
std::optional<std::string> meterReading(const Component& component, double branchAmps);

}  // namespace vw
