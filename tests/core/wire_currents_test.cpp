// The current each wire carries: only wires on the path of a current carry one, each with its part's current.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>

#include "analysis/dc_solver.h"
#include "analysis/wire_currents.h"
#include "circuit_fixture.h"

namespace vw {
namespace {

using test::CircuitBuilder;

// What a wire carries: the current of the named part, with a sign (+1: from its first end to its
// second); none when no part is named.
struct Carries {
  const char* part = nullptr;
  double sign = 1;
};

struct Case {
  const char* name;
  std::function<void(CircuitBuilder&)> build;
  std::vector<Carries> wires;
  bool driveD13 = false;  // the board "board" drives its D13 at 3.3 V
};

TEST(WireCurrents, OnlyWiresOnTheCurrentsPathCarryIt) {
  const Carries none;
  const std::vector<Case> cases{
      {"a series loop: every wire carries the loop's current",
       [](CircuitBuilder& b) { b.add("battery", "bat").add("resistor", "r").add("led", "led").loop({0, 1, 2}); },
       {{"r"}, {"r"}, {"r"}}},
      {"a reversed LED's loop beside a resistor across the battery",
       [](CircuitBuilder& b) {
         b.add("battery", "bat").add("resistor", "r1").add("led", "led").add("resistor", "r2");
         b.wire(0, 1, 1, 0).wire(1, 1, 2, 1).wire(2, 0, 0, 0);  // + -> r1 -> LED the wrong way round -> -
         b.wire(0, 1, 3, 0).wire(3, 1, 0, 0);                    // + -> r2 -> -
       },
       {none, none, none, {"r2"}, {"r2"}}},
      {"the live resistor wired on from the dead one's terminal",
       [](CircuitBuilder& b) {
         b.add("battery", "bat").add("resistor", "r1").add("led", "led").add("resistor", "r2");
         b.wire(0, 1, 1, 0).wire(1, 1, 2, 1).wire(2, 0, 0, 0);
         b.wire(1, 0, 3, 0).wire(3, 1, 0, 0);  // r2 hangs off r1's first terminal
       },
       {{"r2"}, none, none, {"r2"}, {"r2"}}},
      {"wires drawn against the current",
       [](CircuitBuilder& b) {
         b.add("battery", "bat").add("resistor", "r");
         b.wire(1, 0, 0, 1).wire(0, 0, 1, 1);
       },
       {{"r", -1}, {"r", -1}}},
      {"an open switch stops the loop",
       [](CircuitBuilder& b) {
         b.add("battery", "bat").add("resistor", "r").add("switch", "s").set("closed", false).loop({0, 1, 2});
       },
       {none, none, none}},
      {"two resistors in parallel share the battery's wire",
       [](CircuitBuilder& b) {
         b.add("battery", "bat").add("resistor", "r1").add("resistor", "r2").set("resistance", 470.0);
         b.wire(0, 1, 1, 0).wire(1, 0, 2, 0).wire(1, 1, 0, 0).wire(2, 1, 1, 1);
       },
       {{"bat"}, {"r2"}, {"bat"}, {"r2"}}},
      {"a board's pin drives an LED; the RGB LED on the same pin takes nothing",
       [](CircuitBuilder& b) {
         b.add("esp32", "board").add("resistor", "r").add("led", "led").add("rgbled", "rgb");
         b.wire(0, 13, 1, 0).wire(1, 1, 2, 0).wire(2, 1, 0, 27).wire(0, 13, 3, 0);
       },
       {{"r"}, {"r"}, {"r"}, none},
       true},
  };
  for (const Case& c : cases) {
    CircuitBuilder b;
    c.build(b);
    const Circuit circuit = b.build();
    SolveOptions options;
    if (c.driveD13) options.pinDrives.push_back({b.terminal(0, "D13").id, b.terminal(0, "GND").id, 3.3});
    const SolveResult result = solveCircuit(circuit, options);
    ASSERT_TRUE(result.converged) << c.name;
    const std::vector<double> amps = computeWireCurrents(circuit, result);
    ASSERT_EQ(amps.size(), c.wires.size()) << c.name;
    for (size_t k = 0; k < amps.size(); ++k) {
      const Carries& want = c.wires[k];
      const double expected = want.part ? want.sign * result.branchCurrent(want.part).value() : 0;
      if (want.part) EXPECT_GT(std::abs(expected), 1e-4) << c.name << ": the part carries current";
      EXPECT_NEAR(amps[k], expected, 1e-12) << c.name << ", wire " << k;
    }
  }
}

// Wherever wires close a loop among themselves, what each terminal's part gives still leaves along its wires.
TEST(WireCurrents, WhatEachTerminalGivesLeavesAlongItsWires) {
  CircuitBuilder b;
  b.add("battery", "bat").add("resistor", "r1").add("resistor", "r2").add("led", "led");
  b.wire(0, 1, 1, 0).wire(1, 0, 2, 0).wire(2, 0, 0, 1);  // a triangle of wires at the + side
  b.wire(1, 1, 3, 0).wire(2, 1, 3, 0).wire(3, 1, 0, 0);
  b.wire(0, 0, 0, 0);  // to itself
  Circuit circuit = b.build();
  auto wires = std::make_shared<WireList>(*circuit.wires);
  auto loose = std::make_shared<Wire>();
  loose->id = "loose";
  loose->fromTerminal = circuit.components->front()->terminals[1].id;
  loose->toTerminal = "gone";
  wires->push_back(loose);
  circuit.wires = wires;
  const SolveResult result = solveCircuit(circuit);
  ASSERT_TRUE(result.converged);
  const std::vector<double> amps = computeWireCurrents(circuit, result);
  ASSERT_EQ(amps.size(), 8u);
  EXPECT_EQ(amps[6], 0);
  EXPECT_EQ(amps[7], 0);
  std::map<std::string, double> leaving;
  for (size_t k = 0; k < amps.size(); ++k) {
    leaving[(*circuit.wires)[k]->fromTerminal] += amps[k];
    leaving[(*circuit.wires)[k]->toTerminal] -= amps[k];
  }
  for (const auto& part : *circuit.components) {
    const double current = result.branchCurrent(part->id).value();
    EXPECT_NEAR(leaving[part->terminals[1].id], current, 1e-12) << part->id;
    EXPECT_NEAR(leaving[part->terminals[0].id], -current, 1e-12) << part->id;
  }
  // Nothing solved: nothing flows.
  for (const double a : computeWireCurrents(circuit, SolveResult{})) EXPECT_EQ(a, 0);
}

}  // namespace
}  // namespace vw
