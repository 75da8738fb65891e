// The catalogue's sensor and knob curves: the figures they are defined by, the named conditions and
// the clamp to the rated range.
#include <algorithm>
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

TEST(SensorCurves, InputsAndSliderPositionsComeBackFromTheResistance) {
  // Round trips inside the rated range: input -> ohms -> input, and position -> ohms -> position.
  const struct {
    const char* type;
    double input;
  } inputs[] = {{"photoresistor", 300}, {"photoresistor", 1}, {"photodiode", 100},   {"thermistor", 25},
                {"thermistor", -10},    {"thermistor", 60},   {"forcesensor", 1},     {"forcesensor", 20},
                {"forcesensor", 0},     {"potentiometer", 0}, {"potentiometer", 0.5}, {"rheostat", 0.8}};
  for (const auto& c : inputs) {
    const auto back = sensorInputAt(c.type, *sensorOhms(c.type, c.input));
    ASSERT_TRUE(back) << c.type;
    EXPECT_NEAR(*back, c.input, 1e-6 * std::max(1.0, c.input)) << c.type << " at " << c.input;
  }
  for (const auto type : {"photoresistor", "thermistor", "forcesensor", "potentiometer", "rheostat"}) {
    for (const double position : {0.0, 0.25, 0.5, 1.0}) {
      // Three significant digits stay within a thousandth of the travel.
      EXPECT_NEAR(*sensorSliderPosition(type, *sensorSliderOhms(type, position)), position, 1e-3) << type;
    }
  }
  // A knob's slider is its turn; a sensor's runs the way its input grows, so its resistance falls.
  EXPECT_EQ(*sensorSliderOhms("potentiometer", 0.5), 1000);
  EXPECT_EQ(*sensorSliderOhms("potentiometer", 0.69), 13800);  // not 13803.84
  EXPECT_EQ(*sensorSliderOhms("rheostat", 0.5), 316);
  EXPECT_NEAR(*sensorSliderOhms("potentiometer", 1), 1000000, 1e-6);
  EXPECT_NEAR(*sensorSliderOhms("photoresistor", 0), 1000000, 1e-6);
  EXPECT_NEAR(*sensorSliderOhms("photoresistor", 1), 50, 1e-9);
  EXPECT_GT(*sensorInputAt("thermistor", *sensorSliderOhms("thermistor", 0.6)),
            *sensorInputAt("thermistor", *sensorSliderOhms("thermistor", 0.4)));
}

TEST(SensorCurves, InversesClampToTheRatedRange) {
  // Positions beyond the travel and resistances beyond the rated range give the ends.
  EXPECT_NEAR(*sensorSliderOhms("rheostat", -3), 1, 1e-12);
  EXPECT_NEAR(*sensorSliderOhms("rheostat", 9), 100000, 1e-6);
  EXPECT_EQ(*sensorSliderPosition("potentiometer", 0.01), 0);
  EXPECT_EQ(*sensorSliderPosition("potentiometer", 5e9), 1);
  EXPECT_EQ(*sensorSliderPosition("photoresistor", 5e9), 0);  // darker than dark
  EXPECT_EQ(*sensorInputAt("potentiometer", 5e9), 1);
  EXPECT_EQ(*sensorInputAt("forcesensor", 5e9), 0);  // untouched
  EXPECT_NEAR(*sensorInputAt("forcesensor", 1), 50, 1e-9);  // the most it can tell: 200 Ω
  // A torch on a photodiode reads as the most light its range can tell (1 kΩ).
  EXPECT_NEAR(*sensorInputAt("photodiode", *sensorOhms("photodiode", 10000)), 268.27, 0.01);
  EXPECT_NEAR(*sensorInputAt("photoresistor", 1), *sensorInputAt("photoresistor", 50), 1e-9);
  // No curve, or no number: nothing.
  EXPECT_FALSE(sensorInputAt("resistor", 1000));
  EXPECT_FALSE(sensorSliderOhms("resistor", 0.5));
  EXPECT_FALSE(sensorSliderPosition("led", 100));
  EXPECT_FALSE(sensorSliderPosition("rheostat", std::numeric_limits<double>::quiet_NaN()));
  EXPECT_FALSE(sensorSliderOhms("rheostat", std::numeric_limits<double>::quiet_NaN()));
}

}  // namespace
}  // namespace vw
