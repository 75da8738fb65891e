// Sensor and knob curves over the catalogue's rated ranges.
#include "model/sensor_curves.h"

#include <algorithm>
#include <cmath>

#include "model/catalogue.h"

namespace vw {

SensorInput sensorInputOf(std::string_view type) {
  if (type == "photoresistor" || type == "photodiode") return SensorInput::Light;
  if (type == "thermistor") return SensorInput::Temperature;
  if (type == "forcesensor") return SensorInput::Force;
  if (type == "potentiometer" || type == "rheostat") return SensorInput::Turn;
  return SensorInput::None;
}

std::optional<double> sensorOhms(std::string_view type, double input) {
  const auto range = resistanceRangeOf(type);
  const SensorInput kind = sensorInputOf(type);
  if (kind == SensorInput::None || !range || !std::isfinite(input)) return std::nullopt;
  double ohms = 0;
  switch (kind) {
    case SensorInput::Light:
      ohms = LDR_OHMS_AT_10_LUX * std::pow(std::max(input, 1e-3) / 10, -LDR_GAMMA);
      break;
    case SensorInput::Temperature: {
      const double kelvin = std::max(input + 273.15, 1.0), k25 = 25 + 273.15;
      ohms = THERMISTOR_OHMS_AT_25C * std::exp(THERMISTOR_B * (1 / kelvin - 1 / k25));
      break;
    }
    case SensorInput::Force:
      ohms = input > 0 ? FORCE_OHMS_AT_1_NEWTON / input : range->max;
      break;
    case SensorInput::Turn:
      ohms = range->min * std::pow(range->max / range->min, std::clamp(input, 0.0, 1.0));
      break;
    case SensorInput::None:
      return std::nullopt;
  }
  return std::clamp(ohms, range->min, range->max);
}

std::optional<double> sensorInputAt(std::string_view type, double ohms) {
  const auto range = resistanceRangeOf(type);
  const SensorInput kind = sensorInputOf(type);
  if (kind == SensorInput::None || !range || std::isnan(ohms)) return std::nullopt;
  const double r = std::clamp(ohms, range->min, range->max);
  switch (kind) {
    case SensorInput::Light:
      return 10 * std::pow(r / LDR_OHMS_AT_10_LUX, -1 / LDR_GAMMA);
    case SensorInput::Temperature: {
      const double k25 = 25 + 273.15;
      return 1 / (1 / k25 + std::log(r / THERMISTOR_OHMS_AT_25C) / THERMISTOR_B) - 273.15;
    }
    case SensorInput::Force:
      return r >= range->max ? 0 : FORCE_OHMS_AT_1_NEWTON / r;
    case SensorInput::Turn:
      return std::log(r / range->min) / std::log(range->max / range->min);
    case SensorInput::None:
      break;
  }
  return std::nullopt;
}

namespace {
// Whether the type's resistance falls as its input grows (every sensor here; a knob rises).
bool falling(SensorInput kind) { return kind != SensorInput::Turn; }
}  // namespace

std::optional<double> sensorSliderOhms(std::string_view type, double position) {
  const auto range = resistanceRangeOf(type);
  const SensorInput kind = sensorInputOf(type);
  if (kind == SensorInput::None || !range || std::isnan(position)) return std::nullopt;
  double t = std::clamp(position, 0.0, 1.0);
  if (falling(kind)) t = 1 - t;
  // To three significant digits, as a part's value is read and typed ("13.3 kΩ", not 13261.13 Ω).
  const double ohms = range->min * std::pow(range->max / range->min, t);
  const double scale = std::pow(10, std::floor(std::log10(ohms)) - 2);
  return std::clamp(std::round(ohms / scale) * scale, range->min, range->max);
}

std::optional<double> sensorSliderPosition(std::string_view type, double ohms) {
  const auto range = resistanceRangeOf(type);
  const SensorInput kind = sensorInputOf(type);
  if (kind == SensorInput::None || !range || std::isnan(ohms)) return std::nullopt;
  const double r = std::clamp(ohms, range->min, range->max);
  const double t = std::clamp(std::log(r / range->min) / std::log(range->max / range->min), 0.0, 1.0);
  return falling(kind) ? 1 - t : t;
}

std::optional<double> sensorConditionValue(std::string_view type, std::string_view condition) {
  const SensorInput kind = sensorInputOf(type);
  for (const auto& c : SENSOR_CONDITIONS) {
    if (c.input == kind && c.name == condition) return c.value;
  }
  return std::nullopt;
}

}  // namespace vw
