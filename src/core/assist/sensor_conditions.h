// The resistance a sensor or knob has in a condition a learner names ("dark", "a torch", "hot", "all
// the way"), from the catalogue's sensor curves, with the words that tell it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vw {

struct SensorSetting {
  double ohms = 0;
  std::string said;  // "in the dark (about 1 lux), when it has about 50.12 kΩ", "turned halfway, to about 1 kΩ"
};

// The resistance of the type in the condition ("dark", "room", "torch", "hot", "cold", "pressed",
// "light", "none", "max", "half", "min"), nothing when the type has no such condition.
std::optional<SensorSetting> sensorSetting(std::string_view type, std::string_view condition);

}  // namespace vw
