// The component catalogue: the 37 types, their labels, categories, families, defaults and value labels.
#include "model/catalogue.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "model/number_text.h"

namespace vw {

namespace {

struct TypeEntry {
  std::string_view type;
  std::string_view label;
};

// Palette order.
constexpr TypeEntry TYPE_TABLE[] = {
    {"battery", "Battery"},
    {"solarcell", "Solar Cell"},
    {"currentsource", "Current Source"},
    {"resistor", "Resistor"},
    {"potentiometer", "Potentiometer"},
    {"rheostat", "Rheostat"},
    {"photoresistor", "Photoresistor"},
    {"thermistor", "Thermistor"},
    {"forcesensor", "Force/Flex Sensor"},
    {"varistor", "Varistor (MOV)"},
    {"soundsensor", "Sound Sensor"},
    {"gassensor", "Gas Sensor (MQ-series)"},
    {"led", "LED"},
    {"diode", "Diode"},
    {"zener", "Zener Diode"},
    {"schottky", "Schottky Diode"},
    {"photodiode", "Photodiode"},
    {"switch", "Switch"},
    {"toggle", "Toggle Switch"},
    {"rocker", "Rocker Switch"},
    {"pushbutton", "Pushbutton"},
    {"limitswitch", "Limit Switch"},
    {"fuse", "Fuse"},
    {"breaker", "Circuit Breaker"},
    {"jumper", "Jumper"},
    {"reedswitch", "Reed Switch"},
    {"tiltswitch", "Tilt Switch"},
    {"buzzer", "Buzzer"},
    {"motor", "DC Motor"},
    {"lightbulb", "Light Bulb"},
    {"ammeter", "Ammeter"},
    {"voltmeter", "Voltmeter"},
    {"esp32", "ESP32 (Arduino-compatible)"},
    {"oled96", "0.96\" OLED Display"},
    {"ultrasonic", "Ultrasonic Distance Sensor"},
    {"rgbled", "RGB LED"},
    {"ground", "Ground"},
};

template <size_t N>
bool contains(const std::array<std::string_view, N>& list, std::string_view type) {
  return std::find(list.begin(), list.end(), type) != list.end();
}

constexpr std::array<std::string_view, 9> CLOSED_BASED_TYPES = {
    "switch", "toggle", "rocker", "pushbutton", "limitswitch", "fuse", "breaker", "reedswitch", "tiltswitch"};
constexpr std::array<std::string_view, 5> VOLTAGE_BASED_TYPES = {"battery", "diode", "zener", "schottky",
                                                                 "solarcell"};

struct LedColorEntry {
  std::string_view color;
  std::string_view symbolColor;
};
constexpr LedColorEntry LED_COLOR_TABLE[] = {
    {"red", "#ef4444"},  {"yellow", "#eab308"}, {"green", "#22c55e"},   {"blue", "#3b82f6"},
    {"white", "#e5e7eb"}, {"rgb", "#a855f7"},   {"infrared", "#7f1d1d"},
};

}  // namespace

const std::array<std::string_view, 37> COMPONENT_TYPES = [] {
  std::array<std::string_view, 37> types{};
  for (size_t i = 0; i < types.size(); ++i) types[i] = TYPE_TABLE[i].type;
  return types;
}();

const std::vector<ComponentCategory> COMPONENT_CATEGORIES = {
    {"Power", {"battery", "solarcell", "currentsource"}},
    {"Passive",
     {"resistor", "potentiometer", "rheostat", "photoresistor", "thermistor", "forcesensor", "varistor", "soundsensor",
      "gassensor"}},
    {"Semiconductor", {"led", "diode", "zener", "schottky", "photodiode"}},
    {"Switching",
     {"switch", "toggle", "rocker", "pushbutton", "limitswitch", "fuse", "breaker", "jumper", "reedswitch",
      "tiltswitch"}},
    {"Output", {"buzzer", "motor", "lightbulb"}},
    {"Meters", {"ammeter", "voltmeter"}},
    {"Microcontrollers", {"esp32"}},
    {"Peripherals", {"oled96", "ultrasonic", "rgbled"}},
    {"Misc", {"ground"}},
};

const std::array<std::string_view, 15> RESISTANCE_BASED_TYPES = {
    "resistor",  "potentiometer", "rheostat", "photoresistor", "thermistor",  "forcesensor", "varistor", "photodiode",
    "lightbulb", "ammeter",       "voltmeter", "motor",        "buzzer",      "soundsensor", "gassensor"};
const std::array<std::string_view, 2> VOLTAGE_SOURCE_TYPES = {"battery", "solarcell"};
const std::array<std::string_view, 1> CURRENT_BASED_TYPES = {"currentsource"};
const std::array<std::string_view, 4> DIODE_FAMILY_TYPES = {"led", "diode", "zener", "schottky"};
const std::array<std::string_view, 11> SWITCH_LIKE_TYPES = {
    "switch", "toggle", "rocker", "pushbutton", "limitswitch", "fuse", "breaker", "reedswitch", "tiltswitch",
    "jumper", "ground"};

const std::array<std::string_view, 7> LED_COLORS = {"red", "yellow", "green", "blue", "white", "rgb", "infrared"};

const std::string DEFAULT_SKETCH =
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

std::optional<std::string_view> componentLabel(std::string_view type) {
  for (const auto& entry : TYPE_TABLE) {
    if (entry.type == type) return entry.label;
  }
  return std::nullopt;
}

std::string_view componentLabelOrType(std::string_view type) { return componentLabel(type).value_or(type); }

bool isKnownType(std::string_view type) { return componentLabel(type).has_value(); }

bool isResistanceBased(std::string_view type) { return contains(RESISTANCE_BASED_TYPES, type); }
bool isVoltageBased(std::string_view type) { return contains(VOLTAGE_BASED_TYPES, type); }
bool isCurrentBased(std::string_view type) { return contains(CURRENT_BASED_TYPES, type); }
bool isClosedBased(std::string_view type) { return contains(CLOSED_BASED_TYPES, type); }
bool isVoltageSource(std::string_view type) { return contains(VOLTAGE_SOURCE_TYPES, type); }
bool isDiodeFamily(std::string_view type) { return contains(DIODE_FAMILY_TYPES, type); }
bool isSwitchLike(std::string_view type) { return contains(SWITCH_LIKE_TYPES, type); }
bool isInSolverFamily(std::string_view type) { return solverFamilyOf(type) != SolverFamily::None; }

SolverFamily solverFamilyOf(std::string_view type) {
  static const std::unordered_map<std::string_view, SolverFamily> FAMILIES = [] {
    std::unordered_map<std::string_view, SolverFamily> m;
    for (auto t : RESISTANCE_BASED_TYPES) m.emplace(t, SolverFamily::Resistance);
    for (auto t : VOLTAGE_SOURCE_TYPES) m.emplace(t, SolverFamily::VoltageSource);
    for (auto t : CURRENT_BASED_TYPES) m.emplace(t, SolverFamily::CurrentSource);
    for (auto t : DIODE_FAMILY_TYPES) m.emplace(t, SolverFamily::Diode);
    for (auto t : SWITCH_LIKE_TYPES) m.emplace(t, SolverFamily::SwitchLike);
    return m;
  }();
  auto it = FAMILIES.find(type);
  return it == FAMILIES.end() ? SolverFamily::None : it->second;
}

double computeActivity(std::string_view type, double amps) {
  double reference = 0;
  if (type == "led") reference = 0.02;
  else if (type == "motor") reference = 0.05;
  else if (type == "buzzer") reference = 0.03;
  if (reference == 0) return 0;
  return std::min(1.0, std::fabs(amps) / reference);
}

std::optional<std::string_view> ledSymbolColor(std::string_view color) {
  for (const auto& entry : LED_COLOR_TABLE) {
    if (entry.color == color) return entry.symbolColor;
  }
  return std::nullopt;
}

ComponentProperties getDefaultProperties(std::string_view type) {
  ComponentProperties p;
  struct Default {
    std::string_view type;
    std::string_view key;
    double value;
  };
  static constexpr Default NUMBER_DEFAULTS[] = {
      {"battery", "voltage", 5},          {"solarcell", "voltage", 0.5},    {"currentsource", "current", 0.01},
      {"resistor", "resistance", 220},    {"potentiometer", "resistance", 10000},
      {"rheostat", "resistance", 1000},   {"photoresistor", "resistance", 5000},
      {"thermistor", "resistance", 10000}, {"forcesensor", "resistance", 2000},
      {"varistor", "resistance", 100000}, {"soundsensor", "resistance", 4000},
      {"gassensor", "resistance", 20000}, {"diode", "voltage", 0.7},        {"zener", "voltage", 5.1},
      {"schottky", "voltage", 0.3},       {"photodiode", "resistance", 8000}, {"buzzer", "resistance", 30},
      {"motor", "resistance", 20},        {"lightbulb", "resistance", 50},  {"ammeter", "resistance", 0.01},
      {"voltmeter", "resistance", 1000000}, {"ultrasonic", "distance", 20},
  };
  for (const auto& d : NUMBER_DEFAULTS) {
    if (d.type == type) p.set(d.key, d.value);
  }
  if (type == "led") p.set("color", std::string("red"));
  if (type == "esp32") p.set("code", DEFAULT_SKETCH);
  if (type == "pushbutton" || type == "limitswitch" || type == "reedswitch" || type == "tiltswitch") {
    p.set("closed", false);
  } else if (isClosedBased(type)) {
    p.set("closed", true);
  }
  return p;
}

std::string formatOhms(double ohms) {
  if (ohms >= 1000000) return formatRounded2(ohms / 1000000) + " M\u03A9";
  if (ohms >= 1000) return formatRounded2(ohms / 1000) + " k\u03A9";
  return formatRounded2(ohms) + " \u03A9";
}

std::string formatVolts(double volts) { return formatRounded2(volts) + " V"; }

std::string formatAmps(double amps) {
  if (amps >= 1) return formatRounded2(amps) + " A";
  if (amps >= 0.001) return formatRounded2(amps * 1000) + " mA";
  return formatRounded2(amps * 1000000) + " \u00B5A";
}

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
  if (type == "fuse") return closed ? "intact" : "blown";
  if (type == "breaker") return closed ? "closed" : "tripped";
  if (isClosedBased(type)) return closed ? "closed" : "open";
  if (type == "ultrasonic") return formatNumber(p.number("distance").value_or(0)) + " cm";
  return "";
}

}  // namespace vw
