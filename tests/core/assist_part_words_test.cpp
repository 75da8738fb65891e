// The assistant's facts per part type: one row for every catalogue type, and the roles that decide
// how a part is spoken of.
#include <gtest/gtest.h>

#include <set>

#include "assist/part_words.h"
#include "model/catalogue.h"

namespace vw {
namespace {

TEST(PartWords, EveryCatalogueTypeHasOneFullRow) {
  std::set<std::string_view> seen;
  for (const auto& row : PART_WORDS) {
    EXPECT_TRUE(seen.insert(row.type).second) << "two rows for " << row.type;
    EXPECT_NE(std::find(COMPONENT_TYPES.begin(), COMPONENT_TYPES.end(), row.type), COMPONENT_TYPES.end())
        << row.type << " is not a catalogue type";
    EXPECT_FALSE(row.kind.empty()) << row.type;
    EXPECT_FALSE(row.plural.empty()) << row.type;
    EXPECT_FALSE(row.words[0].empty()) << row.type;
    EXPECT_FALSE(row.does.empty()) << row.type;
    EXPECT_EQ(row.role == PartRole::Sensor, row.senses != SensedQuantity::None) << row.type;
  }
  for (const auto type : COMPONENT_TYPES) EXPECT_NE(partWordsOf(type), nullptr) << type << " has no row";
}

TEST(PartWords, RolesKeepProtectionAndLinksApartFromSwitches) {
  for (const auto type : {"switch", "toggle", "rocker", "pushbutton", "limitswitch", "reedswitch", "tiltswitch"}) {
    EXPECT_EQ(partRole(type), PartRole::Switch) << type;
    EXPECT_TRUE(isSwitchRole(type)) << type;
  }
  for (const auto type : {"fuse", "breaker"}) {
    EXPECT_EQ(partRole(type), PartRole::Protection) << type;
    EXPECT_TRUE(isClosedBased(type)) << type;
  }
  for (const auto type : {"jumper", "ground"}) {
    EXPECT_EQ(partRole(type), PartRole::Link) << type;
    EXPECT_FALSE(isSwitchRole(type)) << type;
  }
  // Every part the learner opens and closes is a switch or a protection.
  for (const auto type : COMPONENT_TYPES) {
    const PartRole role = partRole(type);
    EXPECT_EQ(isClosedBased(type), role == PartRole::Switch || role == PartRole::Protection) << type;
  }
  for (const auto type : {"led", "lightbulb", "motor", "buzzer"}) EXPECT_TRUE(isIndicator(type)) << type;
  EXPECT_FALSE(isIndicator("rgbled"));
  EXPECT_EQ(partWordsOf("thermistor")->senses, SensedQuantity::Temperature);
  EXPECT_EQ(partWordsOf("ultrasonic")->senses, SensedQuantity::Distance);
}

TEST(PartWords, KindsReadAsALearnerWritesThem) {
  EXPECT_EQ(partKind("motor"), "DC motor");
  EXPECT_EQ(partKind("esp32"), "ESP32");
  EXPECT_EQ(partKind("oled96"), "OLED display");
  EXPECT_EQ(partKindPlural("led"), "LEDs");
  EXPECT_EQ(partKindPlural("battery"), "batteries");
  EXPECT_EQ(partKind("capacitor"), "capacitor");
}

TEST(PartWords, SignalPinsAreTheOnesASketchDrivesOrReads) {
  for (const auto pin : {"D0", "D13", "A0", "A7"}) EXPECT_TRUE(isSignalPin(pin)) << pin;
  for (const auto pin : {"GND", "3V3", "5V", "VIN", "AREF", "RST", "SCL", "D"}) EXPECT_FALSE(isSignalPin(pin)) << pin;
}

}  // namespace
}  // namespace vw
