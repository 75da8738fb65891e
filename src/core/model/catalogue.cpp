// The component catalogue: one row per type (label, category, families, default, rating, activity),
// one per LED colour, and the value labels.
#include "model/catalogue.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>
#include <unordered_map>

#include "model/number_text.h"

namespace vw {

namespace {

// Holds the fixed facts about component types and LED colours in constant tables and derives
// lists, predicates, default properties and display text from them. Lookups by type go through
// componentTypeInfo, whose null result for an unknown type is turned into an empty or neutral
// answer by its callers here. The public lists are filled from the tables at start-up and so
// follow row order. Text takes two paths: getValueLabel shows the values stored on a part, while
// the reading functions pass measured values through formatReading.
constexpr std::string_view DEFAULT_SKETCH_TEXT =
    "void setup() {\n"
    "  pinMode(D13, OUTPUT);\n"
    "}\n"
    "\n"
    "void loop() {\n"
    "  digitalWrite(D13, HIGH);\n"
    "  delay(1000);\n"
    "  digitalWrite(D13, LOW);\n"
    "  delay(1000);\n"
    "}\n";

constexpr SolverFamily NONE = SolverFamily::None, RESISTANCE = SolverFamily::Resistance,
                       SOURCE = SolverFamily::VoltageSource, CURRENT = SolverFamily::CurrentSource,
                       DIODE = SolverFamily::Diode, SWITCH = SolverFamily::SwitchLike;
// The key ties three places together: getDefaultProperties stores the default under the row's own
// key, the editor names the same one, and getValueLabel reads it by literal. If one spelling
// changes alone, the label falls back to 0.
constexpr PropertyEditor RESISTANCE_FIELD{EditorKind::ResistanceField, "resistance", 0.1, 0};
constexpr PropertyEditor VOLTAGE_FIELD{EditorKind::ValueField, "voltage", 0, 0.1};
constexpr PropertyEditor CURRENT_FIELD{EditorKind::ValueField, "current", 0, 0.001};
constexpr PropertyEditor DISTANCE_FIELD{EditorKind::ValueField, "distance", 0, 1};
constexpr PropertyEditor COLOR_CHOICE{EditorKind::ColorChoice, "color", 0, 0};
constexpr PropertyEditor SKETCH_EDITOR{EditorKind::SketchEditor, "code", 0, 0};
constexpr PropertyEditor TOGGLE{EditorKind::Toggle, "closed", 0, 0};
constexpr PropertyEditor NO_EDITOR{};
constexpr DefaultProperty NO_DEFAULT{};
// The argument's C++ type picks the variant alternative, and getDefaultProperties branches on that
// alternative, so a number must be given as a double and a switch state as a bool.
constexpr DefaultProperty ohms(double value) { return {"resistance", value}; }
constexpr DefaultProperty volts(double value) { return {"voltage", value}; }
constexpr DefaultProperty closed(bool value) { return {"closed", value}; }
constexpr std::optional<ResistanceRange> UNRATED;
constexpr std::optional<ResistanceRange> rated(double min, double max) { return ResistanceRange{min, max}; }

// Palette order.
constexpr ComponentTypeInfo TYPE_TABLE[] = {
    {"battery", "Battery", "Power", SOURCE, VOLTAGE_FIELD, volts(5), UNRATED, 0},
    {"solarcell", "Solar Cell", "Power", SOURCE, VOLTAGE_FIELD, volts(0.5), UNRATED, 0},
    {"currentsource", "Current Source", "Power", CURRENT, CURRENT_FIELD, {"current", 0.01}, UNRATED, 0},
    {"resistor", "Resistor", "Passive", RESISTANCE, RESISTANCE_FIELD, ohms(220), rated(1, 10000000), 0},
    {"potentiometer", "Potentiometer", "Passive", RESISTANCE, RESISTANCE_FIELD, ohms(10000), rated(1, 1000000), 0},
    {"rheostat", "Rheostat", "Passive", RESISTANCE, RESISTANCE_FIELD, ohms(1000), rated(1, 100000), 0},
    {"photoresistor", "Photoresistor", "Passive", RESISTANCE, RESISTANCE_FIELD, ohms(5000), rated(50, 1000000), 0},
    {"thermistor", "Thermistor", "Passive", RESISTANCE, RESISTANCE_FIELD, ohms(10000), rated(100, 1000000), 0},
    {"forcesensor", "Force/Flex Sensor", "Passive", RESISTANCE, RESISTANCE_FIELD, ohms(2000), rated(200, 10000000), 0},
    {"varistor", "Varistor (MOV)", "Passive", RESISTANCE, RESISTANCE_FIELD, ohms(100000), rated(1, 1000000), 0},
    {"soundsensor", "Sound Sensor", "Passive", RESISTANCE, RESISTANCE_FIELD, ohms(4000), rated(100, 1000000), 0},
    {"gassensor", "Gas Sensor (MQ-series)", "Passive", RESISTANCE, RESISTANCE_FIELD, ohms(20000), rated(100, 1000000), 0},
    {"led", "LED", "Semiconductor", DIODE, COLOR_CHOICE, {"color", std::string_view("red")}, UNRATED, 0.02},
    {"diode", "Diode", "Semiconductor", DIODE, VOLTAGE_FIELD, volts(0.7), UNRATED, 0},
    {"zener", "Zener Diode", "Semiconductor", DIODE, VOLTAGE_FIELD, volts(5.1), UNRATED, 0},
    {"schottky", "Schottky Diode", "Semiconductor", DIODE, VOLTAGE_FIELD, volts(0.3), UNRATED, 0},
    {"photodiode", "Photodiode", "Semiconductor", RESISTANCE, RESISTANCE_FIELD, ohms(8000), rated(1000, 10000000), 0},
    {"switch", "Switch", "Switching", SWITCH, TOGGLE, closed(true), UNRATED, 0},
    {"toggle", "Toggle Switch", "Switching", SWITCH, TOGGLE, closed(true), UNRATED, 0},
    {"rocker", "Rocker Switch", "Switching", SWITCH, TOGGLE, closed(true), UNRATED, 0},
    {"pushbutton", "Pushbutton", "Switching", SWITCH, TOGGLE, closed(false), UNRATED, 0},
    {"limitswitch", "Limit Switch", "Switching", SWITCH, TOGGLE, closed(false), UNRATED, 0},
    {"fuse", "Fuse", "Switching", SWITCH, TOGGLE, closed(true), UNRATED, 0},
    {"breaker", "Circuit Breaker", "Switching", SWITCH, TOGGLE, closed(true), UNRATED, 0},
    {"jumper", "Jumper", "Switching", SWITCH, NO_EDITOR, NO_DEFAULT, UNRATED, 0},
    {"reedswitch", "Reed Switch", "Switching", SWITCH, TOGGLE, closed(false), UNRATED, 0},
    {"tiltswitch", "Tilt Switch", "Switching", SWITCH, TOGGLE, closed(false), UNRATED, 0},
    {"buzzer", "Buzzer", "Output", RESISTANCE, RESISTANCE_FIELD, ohms(30), rated(1, 500), 0.03},
    {"motor", "DC Motor", "Output", RESISTANCE, RESISTANCE_FIELD, ohms(20), rated(1, 500), 0.05},
    {"lightbulb", "Light Bulb", "Output", RESISTANCE, RESISTANCE_FIELD, ohms(50), rated(1, 1000), 0.1},
    {"ammeter", "Ammeter", "Meters", RESISTANCE, RESISTANCE_FIELD, ohms(0.01), UNRATED, 0},
    {"voltmeter", "Voltmeter", "Meters", RESISTANCE, RESISTANCE_FIELD, ohms(1000000), UNRATED, 0},
    {"esp32", "ESP32 (Arduino-compatible)", "Microcontrollers", NONE, SKETCH_EDITOR, {"code", DEFAULT_SKETCH_TEXT},
     UNRATED, 0},
    {"oled96", "0.96\" OLED Display", "Peripherals", NONE, NO_EDITOR, NO_DEFAULT, UNRATED, 0},
    {"ultrasonic", "Ultrasonic Distance Sensor", "Peripherals", NONE, DISTANCE_FIELD, {"distance", 20.0}, UNRATED, 0},
    {"rgbled", "RGB LED", "Peripherals", NONE, NO_EDITOR, NO_DEFAULT, UNRATED, 0},
    {"ground", "Ground", "Misc", SWITCH, NO_EDITOR, NO_DEFAULT, UNRATED, 0},
};

constexpr LedColorInfo LED_COLOR_TABLE[] = {
    {"red", 1.8},   {"yellow", 2},  {"green", 2.1},    {"blue", 3.2},
    {"white", 3.2}, {"rgb", 2.2},   {"infrared", 1.2},
};

// Walks the table from top to bottom, so each list built with it keeps palette order. The views
// point at string literals and stay valid for the whole run.
template <typename Keep>
std::vector<std::string_view> typesWhere(Keep keep) {
  std::vector<std::string_view> types;
  for (const auto& row : TYPE_TABLE) {
    if (keep(row)) types.push_back(row.type);
  }
  return types;
}

std::vector<std::string_view> typesOfFamily(SolverFamily family) {
  return typesWhere([family](const ComponentTypeInfo& row) { return row.solverFamily == family; });
}

}  // namespace

std::span<const ComponentTypeInfo> componentTypeInfos() { return TYPE_TABLE; }
std::span<const LedColorInfo> ledColorInfos() { return LED_COLOR_TABLE; }

const ComponentTypeInfo* componentTypeInfo(std::string_view type) {
  static const std::unordered_map<std::string_view, const ComponentTypeInfo*> BY_TYPE = [] {
    std::unordered_map<std::string_view, const ComponentTypeInfo*> rows;
    for (const auto& row : TYPE_TABLE) rows.emplace(row.type, &row);
    return rows;
  }();
  // A type longer than every known one is none of them, however long: it is not hashed.
  static const size_t LONGEST = [] {
    size_t n = 0;
    for (const auto& row : TYPE_TABLE) n = std::max(n, row.type.size());
    return n;
  }();
  if (type.size() > LONGEST) return nullptr;
  auto it = BY_TYPE.find(type);
  return it == BY_TYPE.end() ? nullptr : it->second;
}

// Matches the exact spelling, including case; a scan is enough for a table this short.
const LedColorInfo* ledColorInfo(std::string_view color) {
  for (const auto& row : LED_COLOR_TABLE) {
    if (row.color == color) return &row;
  }
  return nullptr;
}

// This list and those below are filled during start-up, so the initialiser of a global in another
// source file cannot rely on them being ready.
const std::vector<std::string_view> COMPONENT_TYPES = typesWhere([](const ComponentTypeInfo&) { return true; });

const std::vector<ComponentCategory> COMPONENT_CATEGORIES = [] {
  std::vector<ComponentCategory> categories;
  for (const auto& row : TYPE_TABLE) {
    // Only the last category is compared, so the rows of one category must stand together in the
    // table. A "Power" row placed after the "Passive" rows would open a second "Power" heading.
    if (categories.empty() || categories.back().label != row.category) categories.push_back({row.category, {}});
    categories.back().types.push_back(row.type);
  }
  return categories;
}();

const std::vector<std::string_view> RESISTANCE_BASED_TYPES = typesOfFamily(SolverFamily::Resistance);
const std::vector<std::string_view> VOLTAGE_SOURCE_TYPES = typesOfFamily(SolverFamily::VoltageSource);
const std::vector<std::string_view> CURRENT_BASED_TYPES = typesOfFamily(SolverFamily::CurrentSource);
const std::vector<std::string_view> DIODE_FAMILY_TYPES = typesOfFamily(SolverFamily::Diode);
const std::vector<std::string_view> SWITCH_LIKE_TYPES = typesOfFamily(SolverFamily::SwitchLike);

const std::vector<std::string_view> LED_COLORS = [] {
  std::vector<std::string_view> colors;
  for (const auto& row : LED_COLOR_TABLE) colors.push_back(row.color);
  return colors;
}();

const std::string DEFAULT_SKETCH(DEFAULT_SKETCH_TEXT);

std::optional<std::string_view> componentLabel(std::string_view type) {
  const ComponentTypeInfo* row = componentTypeInfo(type);
  return row ? std::optional(row->label) : std::nullopt;
}

// For an unknown type the result is the argument's own view, so the caller's text must outlive it.
std::string_view componentLabelOrType(std::string_view type) { return componentLabel(type).value_or(type); }

bool isKnownType(std::string_view type) { return componentTypeInfo(type) != nullptr; }

// None is the answer both for an unknown type and for a known one outside the solve, such as
// "esp32"; isKnownType tells them apart.
SolverFamily solverFamilyOf(std::string_view type) {
  const ComponentTypeInfo* row = componentTypeInfo(type);
  return row ? row->solverFamily : SolverFamily::None;
}

bool isResistanceBased(std::string_view type) { return solverFamilyOf(type) == SolverFamily::Resistance; }
// Decided by the editor, not the solver family: "diode", "zener" and "schottky" count as well as
// "battery" and "solarcell", because their stored value is a voltage. Use isVoltageSource for the
// solver's sources.
bool isVoltageBased(std::string_view type) {
  const ComponentTypeInfo* row = componentTypeInfo(type);
  return row && row->editor.kind == EditorKind::ValueField && row->editor.key == "voltage";
}
bool isCurrentBased(std::string_view type) { return solverFamilyOf(type) == SolverFamily::CurrentSource; }
// Narrower than isSwitchLike: "jumper" and "ground" are switch-like for the solver but have no
// toggle and no stored state.
bool isClosedBased(std::string_view type) {
  const ComponentTypeInfo* row = componentTypeInfo(type);
  return row && row->editor.kind == EditorKind::Toggle;
}
bool isVoltageSource(std::string_view type) { return solverFamilyOf(type) == SolverFamily::VoltageSource; }
bool isDiodeFamily(std::string_view type) { return solverFamilyOf(type) == SolverFamily::Diode; }
bool isSwitchLike(std::string_view type) { return solverFamilyOf(type) == SolverFamily::SwitchLike; }
bool isInSolverFamily(std::string_view type) { return solverFamilyOf(type) != SolverFamily::None; }

double computeActivity(std::string_view type, double amps) {
  const ComponentTypeInfo* row = componentTypeInfo(type);
  // Types without a reference current hold 0, which would otherwise be a divisor below.
  if (!row || row->activityReferenceAmps <= 0) return 0;
  // The direction of the current does not matter. With the "led" reference of 0.02 A, -0.01 A
  // gives 0.5 and 0.05 A is capped at 1.
  return std::min(1.0, std::fabs(amps) / row->activityReferenceAmps);
}

std::optional<double> ledForwardVolts(std::string_view color) {
  const LedColorInfo* row = ledColorInfo(color);
  return row ? std::optional(row->forwardVolts) : std::nullopt;
}

std::optional<ResistanceRange> resistanceRangeOf(std::string_view type) {
  const ComponentTypeInfo* row = componentTypeInfo(type);
  return row ? row->rating : std::nullopt;
}

ComponentProperties getDefaultProperties(std::string_view type) {
  ComponentProperties properties;
  const ComponentTypeInfo* row = componentTypeInfo(type);
  if (!row || row->defaultProperty.key.empty()) return properties;
  const auto& [key, value] = row->defaultProperty;
  if (const auto* text = std::get_if<std::string_view>(&value)) {
    // The table holds a view, but a property value has no view alternative, so the text is copied
    // into a string.
    properties.set(key, std::string(*text));
  } else if (const auto* number = std::get_if<double>(&value)) {
    properties.set(key, *number);
  } else {
    properties.set(key, std::get<bool>(value));
  }
  return properties;
}

// Tests run from the largest unit down, so the first match is the right one: 4700 skips the mega
// test and is formatted as 4.7 in kilo-ohms.
std::string formatOhms(double ohms) {
  if (ohms >= 1000000) return formatRounded2(ohms / 1000000) + " M\u03A9";
  if (ohms >= 1000) return formatRounded2(ohms / 1000) + " k\u03A9";
  return formatRounded2(ohms) + " \u03A9";
}

std::string formatOhmsRange(const ResistanceRange& range) {
  return formatOhms(range.min) + "\u2013" + formatOhms(range.max);
}

std::string formatVolts(double volts) { return formatRounded2(volts) + " V"; }

std::string formatAmps(double amps) {
  if (amps >= 1) return formatRounded2(amps) + " A";
  if (amps >= 0.001) return formatRounded2(amps * 1000) + " mA";
  return formatRounded2(amps * 1000000) + " \u00B5A";
}

// A missing property, or one of the wrong kind, reads as 0, "red" or not closed, so a label can
// always be made. Types that match no case, such as "jumper" or "esp32", get an empty label.
std::string getValueLabel(const Component& c) {
  const auto& p = c.properties;
  const std::string_view type = c.type;
  if (isResistanceBased(type)) return formatOhms(p.number("resistance").value_or(0));
  if (isVoltageBased(type)) return formatVolts(p.number("voltage").value_or(0));
  if (isCurrentBased(type)) return formatAmps(p.number("current").value_or(0));
  if (type == "led") {
    const std::string* color = p.text("color");
    return color ? *color : std::string("red");
  }
  const bool closed = p.boolean("closed").value_or(false);
  // "fuse" and "breaker" also have a toggle, so their own wording must come before the general
  // isClosedBased test.
  if (type == "fuse") return closed ? "intact" : "blown";
  if (type == "breaker") return closed ? "closed" : "tripped";
  if (isClosedBased(type)) return closed ? "closed" : "open";
  if (type == "ultrasonic") return formatNumber(p.number("distance").value_or(0)) + " cm";
  return "";
}

namespace {

// The arrays below must run from small to large and end with scale 1: formatReading takes the last
// entry as the base unit and keeps the last unit that fits.
struct ReadingUnit {
  double scale;
  std::string_view suffix;
};
constexpr ReadingUnit AMP_UNITS[] = {{1e-6, " \u00B5A"}, {1e-3, " mA"}, {1, " A"}};
constexpr ReadingUnit VOLT_UNITS[] = {{1e-3, " mV"}, {1, " V"}};
constexpr ReadingUnit WATT_UNITS[] = {{1e-6, " \u00B5W"}, {1e-3, " mW"}, {1, " W"}};

// Units from the smallest to the base unit (scale 1). The value is rounded to three significant
// digits before the unit is chosen, so that 999.5 \u00B5A reads 1.00 mA rather than 1000 \u00B5A.
std::string formatReading(double value, std::span<const ReadingUnit> units) {
  const ReadingUnit& base = units.back();
  // Infinity and NaN leave before the logarithms and the conversion to int, which have no meaning
  // for them.
  if (!std::isfinite(value)) return formatNumber(value) + std::string(base.suffix);
  double magnitude = std::fabs(value);
  if (magnitude > 0) {
    // The value of the third significant digit. For 0.00409 the logarithm floors to -3, so the
    // step is 1e-5 and the value counts as 409 steps.
    const double step = std::pow(10.0, std::floor(std::log10(magnitude)) - 2);
    // A hair above the quotient so that a half entered in decimal (999.5) rounds up as written.
    magnitude = std::round(magnitude / step * (1 + 1e-12)) * step;
  }
  // Below a thousandth of the smallest unit, 1e-9 A for currents, the reading is a plain zero in
  // the base unit without a sign. Zero itself also leaves here, before log10(shown).
  if (magnitude < units.front().scale * 1e-3) return "0.00" + std::string(base.suffix);
  const ReadingUnit* unit = &units.front();
  for (const ReadingUnit& u : units) {
    // The tolerance lets a value that rounding left a hair under a unit's scale still take that
    // unit. If none fits, the smallest stays, as for 0.1 µA.
    if (magnitude >= u.scale * (1 - 1e-9)) unit = &u;
  }
  const double shown = magnitude / unit->scale;
  char digits[64];
  // Fixed notation of a huge value could outgrow the buffer, so it switches to an exponent.
  if (shown >= 1e6) {
    std::snprintf(digits, sizeof digits, "%.2e", shown);
  } else {
    // Decimals shrink as the whole part grows: 4.09 gets 2, 40.9 gets 1, 409 gets 0, while 0.1
    // gets 3 and prints 0.100. The small addend keeps a value just under a power of ten from
    // gaining a digit.
    const int decimals = std::max(0, 2 - static_cast<int>(std::floor(std::log10(shown) + 1e-9)));
    std::snprintf(digits, sizeof digits, "%.*f", decimals, shown);
  }
  return (value < 0 ? "-" : "") + std::string(digits) + std::string(unit->suffix);
}

}  // namespace

std::string formatReadingAmps(double amps) { return formatReading(amps, AMP_UNITS); }
std::string formatReadingVolts(double volts) { return formatReading(volts, VOLT_UNITS); }
std::string formatReadingWatts(double watts) { return formatReading(watts, WATT_UNITS); }

// The voltmeter's voltage is its current times its own resistance: at 1000000 ohms, a branch
// current of -0.000006 A reads 6.00 V.
std::optional<std::string> meterReading(const Component& component, double branchAmps) {
  if (component.type == "ammeter") return formatReadingAmps(-branchAmps);
  if (component.type == "voltmeter")
    return formatReadingVolts(-branchAmps * component.properties.number("resistance").value_or(0));
  return std::nullopt;
}

}  // namespace vw
