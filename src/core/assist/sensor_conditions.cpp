// Sensor and knob resistances for the conditions learners name, told in their words.
#include "assist/sensor_conditions.h"

#include <cstdio>

#include "model/catalogue.h"
#include "model/sensor_curves.h"

namespace vw {

namespace {

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// How the condition is said, before the resistance it gives.
std::string conditionWords(SensorInput input, std::string_view condition, double value) {
  switch (input) {
    case SensorInput::Light:
      return condition == "dark" ? "in the dark (about 1 lux)" : condition == "room" ? "in room light (about 300 lux)"
                                                                                      : "lit by a torch (about 10,000 lux)";
    case SensorInput::Temperature: return "at " + number(value) + " \u00B0C";
    case SensorInput::Force:
      return condition == "pressed" ? "squeezed firmly (about 20 N)" : condition == "light" ? "touched lightly (about 1 N)" : "left alone";
    case SensorInput::Turn:
      return condition == "max" ? "turned all the way up" : condition == "half" ? "turned halfway" : "turned all the way down";
    case SensorInput::None: break;
  }
  return "";
}

}  // namespace

std::optional<SensorSetting> sensorSetting(std::string_view type, std::string_view condition) {
  const auto value = sensorConditionValue(type, condition);
  if (!value) return std::nullopt;
  const auto ohms = sensorOhms(type, *value);
  if (!ohms) return std::nullopt;
  const SensorInput input = sensorInputOf(type);
  return SensorSetting{*ohms, conditionWords(input, condition, *value) + (input == SensorInput::Turn ? ", to about " : ", when it has about ") +
                                  formatOhms(*ohms)};
}

}  // namespace vw
