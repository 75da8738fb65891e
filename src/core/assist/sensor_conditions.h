// The resistance a sensor or knob has in a condition a learner names ("dark", "a torch", "hot", "all
// the way"), from one curve per type, clamped to the type's rated range.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vw {

// Light-dependent resistor: 10 kΩ at 10 lux, γ 0.7 (R = 10 kΩ · (lux/10)^-0.7).
inline constexpr double LDR_OHMS_AT_10_LUX = 10000;
inline constexpr double LDR_GAMMA = 0.7;
inline constexpr double DARK_LUX = 1, ROOM_LUX = 300, TORCH_LUX = 10000;
// Thermistor: 10 kΩ at 25 °C, B = 3950.
inline constexpr double THERMISTOR_OHMS_AT_25C = 10000;
inline constexpr double THERMISTOR_B = 3950;
inline constexpr double COLD_CELSIUS = 0, ROOM_CELSIUS = 25, HOT_CELSIUS = 60;
// Force sensor: R = 10 kΩ / F (newtons); a light touch is 1 N, a firm squeeze 20 N, untouched 0 N
// (the top of its rated range).
inline constexpr double FORCE_OHMS_AT_1_NEWTON = 10000;
inline constexpr double LIGHT_TOUCH_NEWTONS = 1, SQUEEZE_NEWTONS = 20;

struct SensorSetting {
  double ohms = 0;
  std::string said;  // "covered (about 1 lux)", "heated to 60 °C", "turned all the way (1 MΩ)"
};

// The resistance of the type in the condition ("dark", "room", "torch", "hot", "cold", "pressed",
// "light", "none", "max", "half", "min"), nothing when the type has no such condition.
std::optional<SensorSetting> sensorSetting(std::string_view type, std::string_view condition);

}  // namespace vw
