// Sensor and knob resistances for the conditions learners name.
#include "assist/sensor_conditions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "model/catalogue.h"

namespace vw {

namespace {

double clampedToRange(std::string_view type, double ohms) {
  if (const auto range = resistanceRangeOf(type)) return std::clamp(ohms, range->min, range->max);
  return ohms;
}

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

}  // namespace

std::optional<SensorSetting> sensorSetting(std::string_view type, std::string_view condition) {
  if (type == "photoresistor" || type == "photodiode") {
    double lux = 0;
    std::string said;
    if (condition == "dark") lux = DARK_LUX, said = "in the dark (about 1 lux)";
    else if (condition == "room") lux = ROOM_LUX, said = "in room light (about 300 lux)";
    else if (condition == "torch") lux = TORCH_LUX, said = "lit by a torch (about 10,000 lux)";
    else return std::nullopt;
    const double ohms = clampedToRange(type, LDR_OHMS_AT_10_LUX * std::pow(lux / 10, -LDR_GAMMA));
    return SensorSetting{ohms, said + ", when it has about " + formatOhms(ohms)};
  }
  if (type == "thermistor") {
    double celsius = 0;
    if (condition == "hot") celsius = HOT_CELSIUS;
    else if (condition == "cold") celsius = COLD_CELSIUS;
    else if (condition == "room") celsius = ROOM_CELSIUS;
    else return std::nullopt;
    const double kelvin = celsius + 273.15, k25 = ROOM_CELSIUS + 273.15;
    const double ohms = clampedToRange(type, THERMISTOR_OHMS_AT_25C * std::exp(THERMISTOR_B * (1 / kelvin - 1 / k25)));
    return SensorSetting{ohms, "at " + number(celsius) + " \u00B0C, when it has about " + formatOhms(ohms)};
  }
  if (type == "forcesensor") {
    double newtons = 0;
    std::string said;
    if (condition == "pressed") newtons = SQUEEZE_NEWTONS, said = "squeezed firmly (about 20 N)";
    else if (condition == "light") newtons = LIGHT_TOUCH_NEWTONS, said = "touched lightly (about 1 N)";
    else if (condition == "none") newtons = 0, said = "left alone";
    else return std::nullopt;
    const double ohms = newtons > 0 ? clampedToRange(type, FORCE_OHMS_AT_1_NEWTON / newtons)
                                    : resistanceRangeOf(type).value_or(ResistanceRange{0, 1e7}).max;
    return SensorSetting{ohms, said + ", when it has about " + formatOhms(ohms)};
  }
  if (type == "potentiometer" || type == "rheostat") {
    const auto range = resistanceRangeOf(type);
    if (!range) return std::nullopt;
    double share = 0;
    std::string said;
    if (condition == "max") share = 1, said = "turned all the way up";
    else if (condition == "half") share = 0.5, said = "turned halfway";
    else if (condition == "min") share = 0, said = "turned all the way down";
    else return std::nullopt;
    // Knobs span their rated range evenly on a logarithmic scale.
    const double ohms = range->min * std::pow(range->max / range->min, share);
    return SensorSetting{ohms, said + ", to about " + formatOhms(ohms)};
  }
  return std::nullopt;
}

}  // namespace vw
