// The readings shown under the pointer: a part's current, voltage and power, a board pin's voltage and mode.
#include <gtest/gtest.h>

#include "analysis/part_reading.h"
#include "circuit_fixture.h"
#include "example_circuit.h"
#include "state/circuit_file.h"
#include "runtime/cosim_step.h"

namespace vw::test {
namespace {

// The reading functions take a part's position in the list, while the tests know parts by id. An
// unknown id marks the test as failed and still returns an index, since a value is required.
size_t indexOf(const Circuit& c, const std::string& id) {
  for (size_t i = 0; i < c.components->size(); ++i)
    if ((*c.components)[i]->id == id) return i;
  ADD_FAILURE() << "no part " << id;
  return 0;
}

// The unit is chosen after rounding: 0.0009995 W would round to 1000 µW and so appears as 1.00 mW.
// Microwatts are the smallest unit, so 1e-7 W reads 0.100 µW, and 1e-12 W is shown as zero. Large
// values keep three significant digits too, which turns 1234.5 into 1230. A negative value keeps
// its sign.
TEST(ReadingUnits, PowerTakesThreeSignificantDigitsAndItsUnit) {
  const std::pair<double, const char*> cases[] = {
      {0.0426, "42.6 mW"}, {0.0009995, "1.00 mW"}, {1e-7, "0.100 \u00B5W"}, {2.5, "2.50 W"},
      {1234.5, "1230 W"},  {0, "0.00 W"},          {1e-12, "0.00 W"},       {-0.003, "-3.00 mW"},
  };
  for (const auto& [watts, text] : cases) EXPECT_EQ(formatReadingWatts(watts), text) << watts;
}

struct ReadingCase {
  const char* what;
  Circuit circuit;
  std::string partId;
  bool solve;  // false: the result holds no solve yet
  const char* expected;
};

TEST(PartReadings, TextsForPartsAndResults) {
  // battery, open switch, resistor: nothing flows and the resistor's far end floats.
  const Circuit openLoop =
      CircuitBuilder().add("battery", "b").add("switch", "s").set("closed", false).add("resistor", "r").loop({0, 1, 2}).build();
  // A 9 V battery across 1 k\u03A9 in series with a 2 k\u03A9 voltmeter-like load.
  const Circuit divider = CircuitBuilder()
                              .add("battery", "b").set("voltage", 9.0)
                              .add("resistor", "r1").set("resistance", 1000.0)
                              .add("resistor", "r2").set("resistance", 2000.0)
                              .loop({0, 1, 2}).build();
  const Circuit tiny = CircuitBuilder()
                           .add("battery", "b").set("voltage", 0.01)
                           .add("resistor", "r").set("resistance", 1e6)
                           .loop({0, 1}).build();
  const ReadingCase cases[] = {
      {"LED circuit resistor", exampleCircuit("led-with-resistor.json"), "resistor-1", true,
       "13.9 mA \u00B7 3.06 V \u00B7 42.6 mW"},
      {"LED circuit LED", exampleCircuit("led-with-resistor.json"), "led-1", true, "13.9 mA \u00B7 1.94 V \u00B7 27.0 mW"},
      {"a source reads what it supplies", divider, "b", true, "3.00 mA \u00B7 9.00 V \u00B7 27.0 mW"},
      {"divider low side", divider, "r1", true, "3.00 mA \u00B7 3.00 V \u00B7 9.00 mW"},
      {"nanoamps: three digits in µA, power below a nanowatt", tiny, "r", true, "0.0100 \u00B5A \u00B7 10.0 mV \u00B7 0.00 W"},
      {"open switch", openLoop, "s", true, "no current \u00B7 5.00 V"},
      {"resistor behind an open switch", openLoop, "r", true, "no current \u00B7 0.00 V"},
      {"shorted battery", exampleCircuit("shorted-battery.json"), "battery-1", true, "not solved"},
      {"before the first solve", divider, "r1", false, "not solved"},
      {"a board has no reading of its own", exampleCircuit("blink.json"), "board", true, ""},
  };
  for (const auto& c : cases) {
    const SolveResult result = c.solve ? solveCircuit(c.circuit) : SolveResult{};
    EXPECT_EQ(partReadingText(buildGraph(c.circuit), indexOf(c.circuit, c.partId), result), c.expected) << c.what;
  }
}

// One ohm is within a resistor's own range but far below what is allowed in series with an LED, so
// the resistor breaks and stops conducting.
TEST(PartReadings, ABrokenPartReadsNoCurrent) {
  const Circuit c = CircuitBuilder()
                        .add("battery", "b")
                        .add("resistor", "r").set("resistance", 1.0)
                        .add("led", "l")
                        .loop({0, 1, 2}).build();
  const SolveResult result = solveCircuit(c);
  // Fatal on purpose: if the part were not broken, the text check below would test something else.
  ASSERT_TRUE(result.isBroken("r"));
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test. The voltage that follows is left open.
  EXPECT_EQ(partReadingText(buildGraph(c), 1, result).rfind("no current", 0), 0u);
}

TEST(PartReadings, BoardPinsReadTheirVoltageAndMode) {
  const Circuit blink = exampleCircuit("blink.json");
  const size_t board = indexOf(blink, "board");
  CoSimulation cosim;
  cosim.stepCircuit("c", blink, 0);
  const auto high = cosim.stepCircuit("c", blink, 100).solveResult;  // setup ran; D13 is HIGH
  const CircuitGraph graph = buildGraph(blink);
  EXPECT_EQ(pinReadingText(graph, board, "D13", *high), "D13 \u00B7 3.30 V \u00B7 output");
  EXPECT_EQ(pinReadingText(graph, board, "GND", *high), "GND \u00B7 0.00 V \u00B7 ground");
  EXPECT_EQ(pinReadingText(graph, board, "D13", SolveResult{}), "D13 \u00B7 not solved");
  const auto low = cosim.stepCircuit("c", blink, 1100).solveResult;
  EXPECT_EQ(pinReadingText(graph, board, "D13", *low), "D13 \u00B7 0.00 V \u00B7 output");
  // An undriven pin wired to nothing is outside the solved system.
  EXPECT_EQ(pinReadingText(graph, board, "D12", *low), "D12 \u00B7 not solved");
}

// A number is added when several parts share a label, and it counts those parts alone: the
// resistor at index 2 is "Resistor 2", although a battery stands between the two. Single parts
// keep the plain label.
TEST(PartReadings, PartsAreNamedByLabelAndPlace) {
  const Circuit c = CircuitBuilder().add("resistor").add("battery").add("resistor").add("esp32").build();
  EXPECT_EQ(partDisplayName(*c.components, 0), "Resistor 1");
  EXPECT_EQ(partDisplayName(*c.components, 2), "Resistor 2");
  EXPECT_EQ(partDisplayName(*c.components, 1), "Battery");
  EXPECT_EQ(partDisplayName(*c.components, 3), "ESP32 (Arduino-compatible)");
}

}  // namespace
}  // namespace vw::test
