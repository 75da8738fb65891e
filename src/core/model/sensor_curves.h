// The resistance of the catalogue's sensors and knobs from what they sense: a light-dependent
// resistor from the light on it, a thermistor from its temperature, a force sensor from the force on
// it, a knob from how far it is turned; and the everyday conditions ("dark", "hot", "all the way")
// as values of those quantities. Every resistance is clamped to the type's rated range.
#pragma once

#include <optional>
#include <string_view>

namespace vw {

// Light-dependent resistor: 10 kΩ at 10 lux, γ 0.7 (R = 10 kΩ · (lux/10)^-0.7).
inline constexpr double LDR_OHMS_AT_10_LUX = 10000;
inline constexpr double LDR_GAMMA = 0.7;
// Thermistor (NTC): 10 kΩ at 25 °C, B = 3950 (R = 10 kΩ · e^(B (1/T - 1/T25))).
inline constexpr double THERMISTOR_OHMS_AT_25C = 10000;
inline constexpr double THERMISTOR_B = 3950;
// Force sensor: R = 10 kΩ / F (newtons); untouched it has the top of its rated range.
inline constexpr double FORCE_OHMS_AT_1_NEWTON = 10000;

// What a type's resistance follows.
enum class SensorInput {
  None,
  Light,        // lux
  Temperature,  // °C
  Force,        // newtons
  Turn,         // a knob's share of its travel, 0 (down) to 1 (all the way up)
};
SensorInput sensorInputOf(std::string_view type);

// The type's resistance with the input at the value, nothing for a type without that curve.
// Knobs span their rated range evenly on a logarithmic scale.
std::optional<double> sensorOhms(std::string_view type, double input);

// The input at which the type has the resistance (the inverse of sensorOhms), the resistance first
// clamped to the rated range; nothing for a type without a curve. A force sensor at the top of its
// range is untouched (0 N).
std::optional<double> sensorInputAt(std::string_view type, double ohms);

// A slider over the type's rated range, its position 0 to 1 spread evenly on a logarithmic scale of
// the resistance and running the way the input grows (a knob up, more light, warmer, more force).
// The resistance at a position (clamped to 0..1; to three significant digits), and the position of a
// resistance (clamped to the range).
std::optional<double> sensorSliderOhms(std::string_view type, double position);
std::optional<double> sensorSliderPosition(std::string_view type, double ohms);

// A named condition of an input: "dark" is 1 lux, "hot" 60 °C, "max" a knob all the way up.
struct SensorCondition {
  SensorInput input;
  std::string_view name;
  double value;
};
inline constexpr SensorCondition SENSOR_CONDITIONS[] = {
    {SensorInput::Light, "dark", 1},           {SensorInput::Light, "room", 300},         {SensorInput::Light, "torch", 10000},
    {SensorInput::Temperature, "cold", 0},     {SensorInput::Temperature, "room", 25},    {SensorInput::Temperature, "hot", 60},
    {SensorInput::Force, "none", 0},           {SensorInput::Force, "light", 1},          {SensorInput::Force, "pressed", 20},
    {SensorInput::Turn, "min", 0},             {SensorInput::Turn, "half", 0.5},          {SensorInput::Turn, "max", 1},
};
// The input value of the condition for the type ("dark" for a photoresistor: 1 lux), if it has one.
std::optional<double> sensorConditionValue(std::string_view type, std::string_view condition);

}  // namespace vw
