// Tests of the netlist builder and of the rating rules that mark parts broken.
#include <gtest/gtest.h>

#include <algorithm>

#include "analysis/netlist.h"
#include "analysis/ratings.h"
#include "circuit_fixture.h"

namespace vw {
namespace {

using test::CircuitBuilder;

// Flattens the graph into one name per terminal, part by part and terminal by terminal. Repeats
// are kept, so two equal entries mean that those two terminals share a node, and one vector
// comparison checks both the numbering and the joins.
std::vector<std::string> nodeNames(const CircuitGraph& g) {
  std::vector<std::string> names;
  for (size_t c = 0; c < g.components->size(); ++c) {
    for (size_t t = 0; t < g.terminalCount(c); ++t) names.push_back(g.nodeId(c, t));
  }
  return names;
}

// Numbers are handed out while walking the parts and their terminals in order, and a terminal
// already joined to an earlier one takes over its number. A circuit without parts has no nodes at
// all.
TEST(Netlist, NamesNodesInOrderOfFirstAppearance) {
  EXPECT_EQ(buildGraph(Circuit()).nodeCount, 0);

  auto lone = buildGraph(CircuitBuilder().add("resistor").build());
  EXPECT_EQ(nodeNames(lone), (std::vector<std::string>{"n0", "n1"}));

  // Battery then resistor, wired into a loop.
  auto loop = buildGraph(CircuitBuilder().add("battery").add("resistor").wire(0, 1, 1, 0).wire(1, 1, 0, 0).build());
  // The entries are battery 0, battery 1, resistor 0, resistor 1. The first wire joins the middle
  // pair as n1 and the second joins the outer pair as n0, so four terminals leave two nodes.
  EXPECT_EQ(nodeNames(loop), (std::vector<std::string>{"n0", "n1", "n1", "n0"}));
  EXPECT_EQ(loop.nodeCount, 2);

  // A closed switch does not join its own terminals.
  auto sw = buildGraph(
      CircuitBuilder().add("resistor").add("switch").add("resistor").wire(0, 1, 1, 0).wire(1, 1, 2, 0).build());
  EXPECT_NE(sw.node(1, 0), sw.node(1, 1));

  EXPECT_EQ(buildGraph(CircuitBuilder().add("esp32").build()).nodeCount, 30);
}

// The function must give the same order as sorting the node names as text, which differs from
// numeric order once names have different lengths: for 11 nodes it is 0, 1, 10, 2, 3 and so on up
// to 9, because "n10" sorts before "n2".
TEST(Netlist, NodesInNameOrder) {
  // The counts sit around the points where names gain a digit. Up to 10 nodes both orders agree;
  // 11 and 101 are the first counts that bring in a longer name.
  for (int count : {0, 1, 9, 10, 11, 25, 100, 101, 1234}) {
    std::vector<int> expected(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) expected[static_cast<size_t>(i)] = i;
    std::sort(expected.begin(), expected.end(),
              [](int a, int b) { return CircuitGraph::nodeName(a) < CircuitGraph::nodeName(b); });
    EXPECT_EQ(nodesInNameOrder(count), expected) << count;
  }
}

// Takes the names with a single wire as the baseline, then adds wires that carry no new connection
// and expects the same names, not merely the same node count.
TEST(Netlist, RedundantSelfAndDanglingWiresChangeNothing) {
  CircuitBuilder b;
  b.add("resistor").add("resistor").wire(0, 1, 1, 0);
  const auto plain = nodeNames(buildGraph(b.build()));
  // The first wire repeats the existing joint with its ends swapped; the second runs from a
  // terminal to itself.
  b.wire(1, 0, 0, 1).wire(0, 0, 0, 0);
  Circuit c = b.build();
  // The circuit holds its wires behind a pointer to const, so the list is copied before the extra
  // wire goes in. The new circuit below reuses the same parts.
  WireList wires = *c.wires;
  // One end is a real terminal and the other names an id that no part has. Such a wire must be
  // passed over without creating a node for the absent end.
  wires.push_back(std::make_shared<const Wire>(Wire{"gone", (*c.components)[0]->terminals[0].id, "t-missing", {}}));
  EXPECT_EQ(nodeNames(buildGraph(Circuit(c.components, std::make_shared<const WireList>(wires)))), plain);
}

TEST(Netlist, DocumentIsNotChangedAndComponentsAreShared) {
  const Circuit c = CircuitBuilder().add("resistor").build();
  const auto g = buildGraph(c);
  // This compares the pointers, not the contents: an equal copy of the part list would fail.
  EXPECT_EQ(g.components, c.components);
}

// The two lists are compared differently. The broken ids must stand in the order the function
// returns them, while the LED series ids must be listed in sorted order.
struct RangeCase {
  const char* name;
  Circuit circuit;
  std::vector<std::string> broken;
  std::vector<std::string> ledSeries;
};

// One battery, resistor and LED in a ring, with only the resistance varying, so these cases probe
// the limits of the LED rule alone.
Circuit ledWithResistor(double ohms) {
  return CircuitBuilder().add("battery", "bat").add("resistor", "r").set("resistance", ohms).add("led", "led")
      .loop({0, 1, 2}).build();
}

// A resistor alone in series with an LED gets a tighter range than its type allows: 1000 ohms
// breaks there but is fine without the LED. A third part on the shared node, such as a meter or a
// parallel resistor, ends the series relation and the wider range returns. No battery is needed,
// as the case with two LEDs shows. Type limits are inclusive: a motor survives 500 and breaks at
// 501.
TEST(Ratings, BrokenPartsAndLedSeriesResistors) {
  const RangeCase cases[] = {
      {"220 in series", ledWithResistor(220), {}, {"r"}},
      {"110 in series", ledWithResistor(110), {}, {"r"}},
      {"400 in series", ledWithResistor(400), {}, {"r"}},
      {"100 in series", ledWithResistor(100), {"r"}, {"r"}},
      {"1000 in series", ledWithResistor(1000), {"r"}, {"r"}},
      {"1000 without LED",
       CircuitBuilder().add("battery").add("resistor", "r").set("resistance", 1000.0).loop({0, 1}).build(), {}, {}},
      {"meter on the anode node",
       CircuitBuilder().add("battery").add("resistor", "r").set("resistance", 1000.0).add("led").add("voltmeter", "vm")
           .loop({0, 1, 2}).wire(1, 1, 3, 0).wire(3, 1, 0, 0).build(),
       {}, {}},
      {"two resistors in parallel",
       CircuitBuilder().add("battery").add("resistor", "r1").set("resistance", 1000.0).add("led")
           .add("resistor", "r2").set("resistance", 1000.0)
           .loop({0, 1, 2}).wire(0, 1, 3, 0).wire(3, 1, 2, 0).build(),
       {}, {}},
      {"resistor between two LEDs",
       CircuitBuilder().add("led").add("resistor", "r").set("resistance", 50.0).add("led").wire(0, 1, 1, 0)
           .wire(1, 1, 2, 0).build(),
       {"r"}, {"r"}},
      {"potentiometer in series",
       CircuitBuilder().add("battery").add("potentiometer", "p").set("resistance", 1000.0).add("led")
           .loop({0, 1, 2}).build(),
       {}, {}},
      {"zero breaks, ammeter never",
       CircuitBuilder().add("resistor", "r").set("resistance", 0.0).add("ammeter", "a").set("resistance", 0.0)
           .add("voltmeter", "v").set("resistance", 1e15).build(),
       {"r"}, {}},
      {"motor and bulb limits",
       CircuitBuilder().add("motor", "m1").set("resistance", 500.0).add("motor", "m2").set("resistance", 501.0)
           .add("lightbulb", "b1").set("resistance", 1000.0).add("lightbulb", "b2").set("resistance", 1001.0).build(),
       {"m2", "b2"}, {}},
      {"unwired half ohm", CircuitBuilder().add("resistor", "r").set("resistance", 0.5).build(), {"r"}, {}},
      {"default thermistor", CircuitBuilder().add("thermistor", "t").build(), {}, {}},
  };
  for (const auto& c : cases) {
    const auto g = buildGraph(c.circuit);
    // Order counts here: "m2" comes before "b2", as the parts were added, not alphabetically.
    EXPECT_EQ(computeBrokenResistanceIds(g), c.broken) << c.name;
    // The iteration order of the returned ids is not part of what is tested, so they are copied
    // and sorted first.
    auto series = findLedSeriesResistorIds(g);
    std::vector<std::string> seriesList(series.begin(), series.end());
    std::sort(seriesList.begin(), seriesList.end());
    EXPECT_EQ(seriesList, c.ledSeries) << c.name;
  }
}

// The LED range needs both conditions: the id is in the series set and the type is a resistor.
// With "r" still in the set, changing the type to potentiometer brings back that type's own range.
// An ammeter yields no range, which callers must check before using the result.
TEST(Ratings, EffectiveRange) {
  Component r;
  r.type = "resistor";
  r.id = "r";
  EXPECT_EQ(getEffectiveRange(r, {"r"}), LED_SERIES_RESISTOR_RANGE);
  EXPECT_EQ(getEffectiveRange(r, {}), (ResistanceRange{1, 10000000}));
  r.type = "potentiometer";
  EXPECT_EQ(getEffectiveRange(r, {"r"}), (ResistanceRange{1, 1000000}));
  r.type = "ammeter";
  EXPECT_FALSE(getEffectiveRange(r, {}));
}

// The ranges of a whole circuit: the LED's series resistor by the LED rule, another resistor by its
// type, and no entry for parts without a range.
TEST(Ratings, EffectiveRangesOfACircuit) {
  // The loop names the first three parts by index, so the parts added after it stay unwired and
  // "spare" cannot count as an LED series resistor.
  const auto g = buildGraph(CircuitBuilder()
                                .add("battery", "b")
                                .add("resistor", "r")
                                .add("led", "d")
                                .loop({0, 1, 2})
                                .add("resistor", "spare")
                                .add("ammeter", "a")
                                .build());
  const auto ranges = effectiveRanges(g);
  // Five parts give two entries: the battery, the LED and the ammeter are absent from the map
  // rather than present with an empty range.
  EXPECT_EQ(ranges.size(), 2u);
  EXPECT_EQ(ranges.at("r"), LED_SERIES_RESISTOR_RANGE);
  EXPECT_EQ(ranges.at("spare"), (ResistanceRange{1, 10000000}));
}

}  // namespace
}  // namespace vw
