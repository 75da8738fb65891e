// The catalogue's sensor and knob curves: the figures they are defined by, the named conditions and
// the clamp to the rated range.
#include <limits>

#include <gtest/gtest.h>

#include "model/catalogue.h"
#include "model/sensor_curves.h"

namespace vw {
namespace {

TEST(SensorCurves, GiveTheDefiningFiguresAndStayInTheRatedRange) {
  struct Case {
    const char* type;
    double input;
    double ohms;
  };
  const Case cases[] = {
      {"photoresistor", 10, 10000},        {"photoresistor", 1, 50118.72},    {"photoresistor", 10000, 79.43},
      {"photoresistor", 1e9, 50},          // brighter than any torch: the bottom of its range
      {"thermistor", 25, 10000},           {"thermistor", 60, 2488.4},        {"thermistor", 0, 33620.6},
      {"thermistor", -273, 1000000},       // colder than it can measure: the top of its range
      {"forcesensor", 1, 10000},           {"forcesensor", 20, 500},          {"forcesensor", 0, 10000000},
      {"potentiometer", 0, 1},             {"potentiometer", 0.5, 1000},      {"potentiometer", 1, 1000000},
      {"potentiometer", 7, 1000000},       {"rheostat", 0.5, 316.23},
  };
  for (const auto& c : cases) {
    const auto ohms = sensorOhms(c.type, c.input);
    ASSERT_TRUE(ohms) << c.type;
    EXPECT_NEAR(*ohms, c.ohms, 0.01 * c.ohms) << c.type << " at " << c.input;
  }
  EXPECT_FALSE(sensorOhms("resistor", 1));
  EXPECT_FALSE(sensorOhms("photoresistor", std::numeric_limits<double>::quiet_NaN()));
}

TEST(SensorCurves, NamedConditionsBelongToTheirInput) {
  EXPECT_EQ(sensorConditionValue("photoresistor", "dark"), 1);
  EXPECT_EQ(sensorConditionValue("photodiode", "torch"), 10000);
  EXPECT_EQ(sensorConditionValue("thermistor", "hot"), 60);
  EXPECT_EQ(sensorConditionValue("forcesensor", "pressed"), 20);
  EXPECT_EQ(sensorConditionValue("rheostat", "half"), 0.5);
  EXPECT_FALSE(sensorConditionValue("thermistor", "dark"));
  EXPECT_FALSE(sensorConditionValue("resistor", "max"));
  // Every type with a curve has a rated range to clamp to.
  for (const auto type : {"photoresistor", "photodiode", "thermistor", "forcesensor", "potentiometer", "rheostat"}) {
    EXPECT_NE(sensorInputOf(type), SensorInput::None) << type;
    EXPECT_TRUE(resistanceRangeOf(type)) << type;
  }
}

}  // namespace
}  // namespace vw
