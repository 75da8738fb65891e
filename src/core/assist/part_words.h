// What the assistant knows about each catalogue type: the words learners call it by, the role it
// plays in a circuit, what a sensor senses, and what it does. Every reader of part facts asks here.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vw {

enum class PartRole {
  Source,      // battery, solar cell, current source
  Resistor,    // a fixed resistance: resistor, varistor
  Control,     // a resistance the learner turns: potentiometer, rheostat
  Sensor,      // senses a physical quantity (see SensedQuantity)
  Diode,       // diode, Zener, Schottky
  Indicator,   // shows by its current whether it works: LED, bulb, motor, buzzer
  Switch,      // a switch or button the learner opens and closes
  Protection,  // fuse and breaker: closed-based parts the learner toggles, never "the switch"
  Link,        // jumper and ground: always closed
  Meter,       // ammeter, voltmeter
  Board,       // the ESP32
  Display,     // the OLED
  ColourLight, // the RGB LED, driven by board pins
};

enum class SensedQuantity { None, Light, Temperature, Force, Sound, Gas, Distance };

struct PartWords {
  std::string_view type;
  std::string_view kind;    // singular, as an answer writes it: "resistor", "DC motor", "LED"
  std::string_view plural;  // "resistors", "DC motors", "LEDs"
  // The words a learner calls it by, longest first where they overlap; empty entries are unused.
  std::array<std::string_view, 5> words;
  PartRole role;
  SensedQuantity senses;
  std::string_view does;  // what it does, in a sentence or three
};

// One row per catalogue type, in no particular order.
extern const std::vector<PartWords> PART_WORDS;

// The row of a type, nothing for a type the catalogue does not have.
const PartWords* partWordsOf(std::string_view type);
// The role of a type (Resistor for a type without a row).
PartRole partRole(std::string_view type);

// An LED, bulb, motor or buzzer: its current says whether it works.
bool isIndicator(std::string_view type);
// Switches and buttons the learner opens and closes (not fuses, breakers, jumpers or ground).
bool isSwitchRole(std::string_view type);
// A kind of part in lower case as a learner writes it: "resistor", "LED", "DC motor", "ESP32"; an
// unknown type as its identifier.
std::string partKind(std::string_view type);
std::string partKindPlural(std::string_view type);

// Board pin labels a sketch may drive or read ("D13", "A0"), as opposed to power pins (GND, 3V3, VIN).
bool isSignalPin(std::string_view label);

}  // namespace vw
