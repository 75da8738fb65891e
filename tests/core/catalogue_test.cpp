// Tests of the component catalogue, the number formatters and the value labels.
#include <gtest/gtest.h>

#include <cmath>

#include "model/catalogue.h"
#include "model/geometry.h"
#include "model/number_text.h"

namespace vw {
namespace {

// Holds the formatter as a function pointer, so one table can cover ohms, amps and volts.
struct FormatCase {
  std::string (*format)(double);
  double value;
  const char* expected;
};

TEST(Formatters, RoundAfterChoosingTheUnit) {
  // The unit is chosen from the unrounded value: 999.999 is below 1000, stays in ohms and only
  // then rounds to "1000 Ω", not "1 kΩ". Negative currents land in the smallest unit, so -0.002 A
  // gives "-2000 µA". Ties that are exact in binary round away from zero (0.125 to 0.13), while
  // 1.005 and 2.675 are stored slightly below the tie and round down. A value that rounds to zero
  // loses its sign.
  const FormatCase cases[] = {
      {formatOhms, 1000, "1 k\u03A9"},       {formatOhms, 4700, "4.7 k\u03A9"},
      {formatOhms, 1000000, "1 M\u03A9"},    {formatOhms, 0.01, "0.01 \u03A9"},
      {formatOhms, 0, "0 \u03A9"},           {formatOhms, 999.999, "1000 \u03A9"},
      {formatOhms, 220, "220 \u03A9"},       {formatOhms, 1.0 / 3, "0.33 \u03A9"},
      {formatAmps, 0.001, "1 mA"},           {formatAmps, 0.0005, "500 \u00B5A"},
      {formatAmps, 0.01, "10 mA"},           {formatAmps, -0.002, "-2000 \u00B5A"},
      {formatAmps, 1, "1 A"},                {formatAmps, 0.013913043478260872, "13.91 mA"},
      {formatVolts, 5.1, "5.1 V"},           {formatVolts, 3.333, "3.33 V"},
      {formatVolts, 0.125, "0.13 V"},        {formatVolts, -0.125, "-0.13 V"},
      {formatVolts, 0.375, "0.38 V"},        {formatVolts, 0.625, "0.63 V"},
      {formatVolts, 1.005, "1 V"},           {formatVolts, -0.001, "0 V"},
      {formatVolts, 4.7, "4.7 V"},           {formatVolts, 2.675, "2.67 V"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.format(c.value), c.expected) << "value " << c.value;
  }
}

TEST(NumberText, ShortestRoundTripInBrowserLayout) {
  // These are the layout rules of JavaScript's number-to-string conversion. Plain digits run up to
  // 1e20 and the exponent form starts at 1e21; at the small end 0.000001 is still plain and 1.5e-7
  // is not. Negative zero prints as "0", and 0.1 + 0.2 needs all 17 digits to read back as the
  // same double.
  const std::pair<double, const char*> cases[] = {
      {200, "200"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1e21, "1e+21"},
      {1e20, "100000000000000000000"},
      {1.5e-7, "1.5e-7"},
      {0.000001, "0.000001"},
      {-0.0, "0"},
      {-2.5, "-2.5"},
      {123456789012, "123456789012"},
      {std::nan(""), "NaN"},
      {INFINITY, "Infinity"},
      {-INFINITY, "-Infinity"},
      {0.013913043478260872, "0.013913043478260872"},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(formatNumber(value), expected);
}

TEST(Catalogue, CategoriesHoldAllTypesInPaletteOrder) {
  // Joins the categories' types in order, to be compared with COMPONENT_TYPES as a whole. A type
  // that is missing, listed twice or moved in one of the two lists then fails the test.
  std::vector<std::string_view> flattened;
  for (const auto& cat : COMPONENT_CATEGORIES) {
    for (auto t : cat.types) flattened.push_back(t);
  }
  EXPECT_EQ(COMPONENT_CATEGORIES.size(), 9u);
  EXPECT_EQ(flattened, std::vector<std::string_view>(COMPONENT_TYPES.begin(), COMPONENT_TYPES.end()));
  // Index 3 is the fourth category. Its position is pinned along with its label, so inserting a
  // category before it breaks this check.
  const auto& switching = COMPONENT_CATEGORIES[3];
  EXPECT_EQ(switching.label, "Switching");
  EXPECT_EQ(switching.types[7], "jumper");
  EXPECT_EQ(componentLabel("oled96"), "0.96\" OLED Display");
  // An unknown type has no label, so the type text itself comes back.
  EXPECT_EQ(componentLabelOrType("flux-capacitor"), "flux-capacitor");
}

TEST(Catalogue, FamiliesAndDefaults) {
  EXPECT_TRUE(isResistanceBased("photodiode"));
  EXPECT_FALSE(isResistanceBased("led"));
  EXPECT_TRUE(isVoltageBased("solarcell"));
  // A zener counts as voltage based because it has a voltage property, yet it is not in
  // VOLTAGE_SOURCE_TYPES, which a later test pins to battery and solarcell. The two families must
  // not be used for one another.
  EXPECT_TRUE(isVoltageBased("zener"));
  EXPECT_FALSE(isVoltageBased("led"));
  EXPECT_TRUE(isClosedBased("tiltswitch"));
  EXPECT_FALSE(isClosedBased("jumper"));
  EXPECT_FALSE(isInSolverFamily("esp32"));
  EXPECT_TRUE(isInSolverFamily("ground"));

  EXPECT_TRUE(getDefaultProperties("jumper").empty());
  EXPECT_TRUE(getDefaultProperties("rgbled").empty());
  // The default state differs by type: a pushbutton starts open, a fuse starts closed, that is
  // intact.
  EXPECT_EQ(getDefaultProperties("pushbutton").boolean("closed"), false);
  EXPECT_EQ(getDefaultProperties("fuse").boolean("closed"), true);
  EXPECT_EQ(getDefaultProperties("voltmeter").number("resistance"), 1000000);
  EXPECT_EQ(*getDefaultProperties("esp32").text("code"), DEFAULT_SKETCH);
  // The 15 characters include the line break, so this also fixes the line ending of the sketch;
  // the next check counts its ten line breaks.
  EXPECT_EQ(DEFAULT_SKETCH.substr(0, 15), "void setup() {\n");
  EXPECT_EQ(std::count(DEFAULT_SKETCH.begin(), DEFAULT_SKETCH.end(), '\n'), 10);
}

TEST(Catalogue, FamilyListsFollowTheTypeRows) {
  // The table points to the family lists, and the comparison covers order as well as members.
  const std::pair<const std::vector<std::string_view>*, std::vector<std::string_view>> cases[] = {
      {&VOLTAGE_SOURCE_TYPES, {"battery", "solarcell"}},
      {&CURRENT_BASED_TYPES, {"currentsource"}},
      {&DIODE_FAMILY_TYPES, {"led", "diode", "zener", "schottky"}},
  };
  for (const auto& [family, members] : cases) EXPECT_EQ(*family, members);
  EXPECT_EQ(RESISTANCE_BASED_TYPES.size(), 15u);
  EXPECT_EQ(SWITCH_LIKE_TYPES.size(), 11u);
  // A new type changes this count and, depending on its family, the two sizes above, so they have
  // to be updated together.
  ASSERT_EQ(COMPONENT_TYPES.size(), 37u);
  for (auto type : COMPONENT_TYPES) {
    const ComponentTypeInfo* row = componentTypeInfo(type);
    // Fatal, because the next line reads through the pointer; componentTypeInfo gives null for a
    // type it doesn't know, as checked below.
    ASSERT_NE(row, nullptr) << type;
    // Holds in both directions: a row with a rating must be resistance based, and a resistance
    // based type without one can only be a meter. A new resistance based type therefore needs a
    // rating.
    EXPECT_EQ(isResistanceBased(type), row->rating.has_value() || type == "ammeter" || type == "voltmeter") << type;
  }
  EXPECT_EQ(componentTypeInfo("mystery"), nullptr);
  EXPECT_EQ(resistanceRangeOf("photodiode"), (ResistanceRange{1000, 10000000}));
  EXPECT_FALSE(resistanceRangeOf("led"));
}

// The properties panel's editor of each type: its kind, key, minimum and step.
TEST(Catalogue, EachTypeNamesItsEditor) {
  const struct {
    const char* type;
    EditorKind kind;
    std::string_view key;
    double minimum, step;
  } cases[] = {
      {"resistor", EditorKind::ResistanceField, "resistance", 0.1, 0},
      {"voltmeter", EditorKind::ResistanceField, "resistance", 0.1, 0},
      {"battery", EditorKind::ValueField, "voltage", 0, 0.1},
      {"zener", EditorKind::ValueField, "voltage", 0, 0.1},
      {"currentsource", EditorKind::ValueField, "current", 0, 0.001},
      {"ultrasonic", EditorKind::ValueField, "distance", 0, 1},
      {"led", EditorKind::ColorChoice, "color", 0, 0},
      {"esp32", EditorKind::SketchEditor, "code", 0, 0},
      {"fuse", EditorKind::Toggle, "closed", 0, 0},
      {"jumper", EditorKind::None, "", 0, 0},
      {"ground", EditorKind::None, "", 0, 0},
      {"oled96", EditorKind::None, "", 0, 0},
  };
  for (const auto& c : cases) {
    // The result is dereferenced without a check, so the table may name known types only.
    const PropertyEditor& editor = componentTypeInfo(c.type)->editor;
    EXPECT_EQ(editor.kind, c.kind) << c.type;
    EXPECT_EQ(editor.key, c.key) << c.type;
    EXPECT_EQ(editor.minimum, c.minimum) << c.type;
    EXPECT_EQ(editor.step, c.step) << c.type;
  }
  // The families the panel's sections follow agree with the editors, and an editor edits the property
  // its type is made with.
  for (const auto& row : componentTypeInfos()) {
    // Equality of two booleans tests both directions: a resistance based type without the ohms
    // field fails, and so does such a field on another type.
    EXPECT_EQ(isResistanceBased(row.type), row.editor.kind == EditorKind::ResistanceField) << row.type;
    // Current based types are told apart by the key, since ValueField also serves voltage and
    // distance.
    EXPECT_EQ(isCurrentBased(row.type), row.editor.key == "current") << row.type;
    // Rows without an editor or without a default property are skipped, as there are no two keys
    // to compare.
    if (row.editor.kind != EditorKind::None && row.defaultProperty.key != "")
      EXPECT_EQ(row.editor.key, row.defaultProperty.key) << row.type;
  }
  EXPECT_EQ(formatOhmsRange({110, 400}), "110 \u03A9\u2013400 \u03A9");
}

TEST(Catalogue, LedColourRows) {
  // Fatal, so that front() is not called on an empty list.
  ASSERT_EQ(LED_COLORS.size(), 7u);
  EXPECT_EQ(LED_COLORS.front(), "red");
  EXPECT_EQ(ledForwardVolts("blue"), 3.2);
  EXPECT_FALSE(ledForwardVolts("purple"));
}

TEST(Catalogue, ActivityIsFullAtTheTypesReferenceCurrent) {
  // Activity is the size of the current divided by the type's reference current, capped at 1. An
  // LED at 0.01 A gives 0.5, so its reference is 0.02 A; -0.02 A gives 1 because the direction
  // doesn't count, and 1 A is capped. Types without a reference, known or not, give 0.
  const struct {
    const char* type;
    double amps;
    double activity;
  } cases[] = {
      {"led", 0.01, 0.5},   {"led", -0.02, 1},     {"led", 1, 1},      {"motor", 0.025, 0.5},
      {"buzzer", 0.03, 1},  {"resistor", 1, 0},   {"mystery", 1, 0},  {"led", 0, 0},
      {"lightbulb", 0.05, 0.5}, {"lightbulb", -0.1, 1},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(computeActivity(c.type, c.amps), c.activity) << c.type << " " << c.amps;
}

TEST(Catalogue, ReadingsHaveThreeSignificantDigitsInAFittingUnit) {
  // Unlike formatOhms above, these formatters pick the unit after rounding: 999.5 µA would round
  // to 1000 and so becomes "1.00 mA". Volts go no lower than mV, so 1e-7 reads "0.00 V" where amps
  // still show "0.100 µA". Above 999 the lost digits become zeros (12345 gives 12300), and a value
  // as large as 1e9 takes the exponent form.
  const struct {
    double value;
    const char* amps;
    const char* volts;
  } cases[] = {
      {0, "0.00 A", "0.00 V"},
      {-0.0, "0.00 A", "0.00 V"},
      {1e-15, "0.00 A", "0.00 V"},  // solver noise reads as nothing, without a sign
      {1e-7, "0.100 \u00B5A", "0.00 V"},
      {4.0909e-3, "4.09 mA", "4.09 mV"},
      {999.4e-6, "999 \u00B5A", "0.999 mV"},
      {999.5e-6, "1.00 mA", "1.00 mV"},  // rounding carries into the next unit
      {0.9996, "1.00 A", "1.00 V"},
      {-0.0136, "-13.6 mA", "-13.6 mV"},
      {-6, "-6.00 A", "-6.00 V"},
      {12345, "12300 A", "12300 V"},
      {1e9, "1.00e+09 A", "1.00e+09 V"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatReadingAmps(c.value), c.amps) << c.value;
    EXPECT_EQ(formatReadingVolts(c.value), c.volts) << c.value;
  }
}

TEST(Catalogue, MetersReadTowardTheirPlusTerminal) {
  // Sets just the type and the resistance, which is all meterReading needs besides the branch
  // current.
  const auto part = [](const char* type, double ohms) {
    Component c;
    c.type = type;
    c.properties = ComponentProperties().with("resistance", ohms);
    return c;
  };
  // Current entering the ammeter at "+" (terminal 1) flows from terminal 1 to terminal 0: a negative branch current.
  EXPECT_EQ(meterReading(part("ammeter", 0.01), -0.0040909), "4.09 mA");
  // Positive branch current runs from terminal 0 to terminal 1 and leaves at "+", so the reading
  // is negative.
  EXPECT_EQ(meterReading(part("ammeter", 0.01), 0.002), "-2.00 mA");
  // 6 uA from terminal 0 to terminal 1 of 1 MOhm: terminal 0 is 6 V above terminal 1, the "+" end.
  EXPECT_EQ(meterReading(part("voltmeter", 1e6), 6e-6), "-6.00 V");
  // The voltage is resistance times current with the sign turned: 1e6 times -3e-6 is -3 V, read as
  // 3.00 V.
  EXPECT_EQ(meterReading(part("voltmeter", 1e6), -3e-6), "3.00 V");
  // A part that is not a meter gives an empty result, not a zero reading.
  EXPECT_FALSE(meterReading(part("resistor", 220), 0.01));
}

TEST(Catalogue, ValueLabels) {
  const auto label = [](const std::string& type, ComponentProperties props) {
    Component c;
    c.type = type;
    c.properties = std::move(props);
    return getValueLabel(c);
  };
  EXPECT_EQ(label("resistor", getDefaultProperties("resistor")), "220 \u03A9");
  EXPECT_EQ(label("battery", getDefaultProperties("battery")), "5 V");
  EXPECT_EQ(label("currentsource", getDefaultProperties("currentsource")), "10 mA");
  // Without properties an LED is still labelled with the default colour.
  EXPECT_EQ(label("led", {}), "red");
  EXPECT_EQ(label("led", ComponentProperties().with("color", std::string("blue"))), "blue");
  // A missing closed property counts as false, and each type has its own word for that state: a
  // fuse is blown, a breaker tripped, a pushbutton open.
  EXPECT_EQ(label("fuse", {}), "blown");
  EXPECT_EQ(label("fuse", ComponentProperties().with("closed", true)), "intact");
  EXPECT_EQ(label("breaker", {}), "tripped");
  EXPECT_EQ(label("switch", ComponentProperties().with("closed", true)), "closed");
  EXPECT_EQ(label("pushbutton", getDefaultProperties("pushbutton")), "open");
  EXPECT_EQ(label("ultrasonic", getDefaultProperties("ultrasonic")), "20 cm");
  // Distances keep all their decimals, whereas ohms, amps and volts are cut to two.
  EXPECT_EQ(label("ultrasonic", ComponentProperties().with("distance", 12.345)), "12.345 cm");
  EXPECT_EQ(label("resistor", {}), "0 \u03A9");
  // These types have no value to show, and the esp32 stays blank even though its default
  // properties hold a sketch. An unknown type gives the same empty text.
  for (const char* empty : {"jumper", "ground", "esp32", "oled96", "rgbled", "mystery"}) {
    EXPECT_EQ(label(empty, getDefaultProperties(empty)), "") << empty;
  }
}

}  // namespace
}  // namespace vw
