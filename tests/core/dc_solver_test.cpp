// Tests of the DC solver: element models, reference node, diodes, drives and both failures.
#include <gtest/gtest.h>

#include <cmath>

#include "analysis/dc_solver.h"
#include "analysis/netlist.h"
#include "circuit_fixture.h"

namespace vw {
namespace {

using test::CircuitBuilder;

constexpr double TOL = 1e-6;

Circuit ledLoop(const char* color = "red", double ohms = 220) {
  // Battery, resistor, LED (anode toward the resistor) in one loop.
  return CircuitBuilder().add("battery", "bat").add("resistor", "r").set("resistance", ohms)
      .add("led", "led").set("color", std::string(color)).loop({0, 1, 2}).build();
}

double nodeVoltage(const SolveResult& r, const Circuit& c, size_t comp, size_t term) {
  return r.nodeVoltages.at(static_cast<size_t>(buildGraph(c).node(comp, term))).value();
}

TEST(DcSolver, LedLoop) {
  const Circuit c = ledLoop();
  const SolveResult r = solveCircuit(c);
  ASSERT_TRUE(r.converged);
  EXPECT_FALSE(r.error);
  const double loop = (5 - 1.8) / 230;
  EXPECT_NEAR(loop, 0.013913, 1e-6);
  EXPECT_NEAR(*r.branchCurrent("bat"), loop, 1e-12);
  EXPECT_NEAR(*r.branchCurrent("r"), loop, 1e-12);
  EXPECT_NEAR(*r.branchCurrent("led"), loop, 1e-12);
  EXPECT_NEAR(nodeVoltage(r, c, 2, 0) - nodeVoltage(r, c, 2, 1), 1.9391, 1e-4);
  EXPECT_EQ(nodeVoltage(r, c, 0, 0), 0);  // battery terminal 0 is the reference
  EXPECT_NEAR(nodeVoltage(r, c, 0, 1), 5, 1e-12);
}

TEST(DcSolver, ReversedLedCarriesNothing) {
  const Circuit c = CircuitBuilder().add("battery").add("resistor").add("led", "led")
      .wire(0, 1, 1, 0).wire(1, 1, 2, 1).wire(2, 0, 0, 0).build();
  const SolveResult r = solveCircuit(c);
  ASSERT_TRUE(r.converged);
  ASSERT_EQ(r.branchCurrents.size(), 3u);
  for (const auto& [id, amps] : r.branchCurrents) EXPECT_EQ(amps, 0) << id;
}

TEST(DcSolver, ResultsThatOverflowAreAFailure) {
  const struct {
    const char* name;
    Circuit circuit;
  } cases[] = {
      // 3.4e308 V across the resistor is beyond the largest double.
      {"two huge batteries in series",
       CircuitBuilder().add("battery").set("voltage", 1.7e308).add("battery").set("voltage", 1.7e308)
           .add("resistor").loop({0, 1, 2}).build()},
      // Finite volts, but the closed switch's current is 1.7e308 / 0.000001.
      {"huge battery across a switch",
       CircuitBuilder().add("battery").set("voltage", 1.7e308).add("switch").loop({0, 1}).build()},
  };
  for (const auto& c : cases) {
    for (LinearMethod method : {LinearMethod::Automatic, LinearMethod::Reference, LinearMethod::Ordered}) {
      const SolveResult r = solveCircuitWith(c.circuit, {}, method);
      EXPECT_FALSE(r.converged) << c.name;
      EXPECT_EQ(r.error, SINGULAR_MATRIX_MESSAGE) << c.name;
      EXPECT_TRUE(r.nodeVoltages.empty()) << c.name;
      EXPECT_TRUE(r.branchCurrents.empty()) << c.name;
    }
  }
  // Large but representable results still solve.
  const SolveResult big = solveCircuit(
      CircuitBuilder().add("battery").set("voltage", 1e300).add("resistor", "r").loop({0, 1}).build());
  ASSERT_TRUE(big.converged);
  EXPECT_NEAR(*big.branchCurrent("r") / (1e300 / 220), 1, 1e-12);
}

struct FailureCase {
  const char* name;
  Circuit circuit;
  std::vector<SharedText> broken;
};

// Circuits with no answer: a source shorted, sources fighting, a current with no way round.
TEST(DcSolver, SingularCircuits) {
  const FailureCase cases[] = {
      {"shorted battery", CircuitBuilder().add("battery").wire(0, 0, 0, 1).build(), {}},
      {"shorted battery beside a working loop",
       CircuitBuilder().add("battery").add("resistor").loop({0, 1}).add("battery").wire(2, 0, 2, 1).build(), {}},
      {"batteries of different voltage in parallel",
       CircuitBuilder().add("battery").add("battery").set("voltage", 9.0).wire(0, 0, 1, 0).wire(0, 1, 1, 1).build(), {}},
      {"loop of batteries", CircuitBuilder().add("battery").add("battery").add("battery").loop({0, 1, 2}).build(), {}},
      {"current source with no path", CircuitBuilder().add("currentsource").add("resistor").build(), {}},
      {"battery shorted by a wire beside an unwired LED",
       CircuitBuilder().add("led").add("battery").wire(1, 0, 1, 1).build(), {}},
  };
  for (const auto& c : cases) {
    const SolveResult r = solveCircuit(c.circuit);
    EXPECT_FALSE(r.converged) << c.name;
    EXPECT_EQ(r.error, SINGULAR_MATRIX_MESSAGE) << c.name;
    EXPECT_TRUE(r.nodeVoltages.empty()) << c.name;
    EXPECT_TRUE(r.branchCurrents.empty()) << c.name;
    EXPECT_EQ(r.brokenComponentIds, c.broken) << c.name;
  }
}

// Parts that no source can reach through conducting parts carry nothing and
// read 0 V; the rest of the circuit solves as if they were not there.
TEST(DcSolver, PartsNoSourceReachesCarryNothing) {
  struct Case {
    const char* name;
    Circuit circuit;
    std::vector<std::pair<std::string, double>> currents;
    std::vector<SharedText> broken;
  };
  const double lit = (5 - 1.8) / 230;
  const Case cases[] = {
      {"unwired buzzer beside a lit LED",
       CircuitBuilder().add("battery", "bat").add("resistor", "r").set("resistance", 220.0).add("led", "led")
           .loop({0, 1, 2}).add("buzzer", "bz").build(),
       {{"bat", lit}, {"led", lit}, {"bz", 0}}, {}},
      {"open pushbutton before the LED",
       CircuitBuilder().add("battery", "bat").add("pushbutton", "pb").add("led", "led").add("resistor", "r")
           .loop({0, 1, 2, 3}).build(),
       {{"bat", 0}, {"pb", 0}, {"led", 0}, {"r", 0}}, {}},
      {"broken series resistor", ledLoop("red", 1000), {{"bat", 0}, {"r", 0}, {"led", 0}}, {"r"}},
      {"loop returning to a second, unwired ground",
       CircuitBuilder().add("ground", "g1").add("battery", "bat").add("resistor", "r").set("resistance", 100.0)
           .add("ground", "g2").wire(1, 1, 2, 0).wire(2, 1, 3, 0).wire(1, 0, 3, 0).build(),
       {{"bat", 0.05}, {"r", 0.05}, {"g1", 0}}, {}},
      {"LED hanging from the battery's positive side",
       CircuitBuilder().add("battery", "bat").add("led", "led").add("resistor", "r").wire(0, 1, 1, 0)
           .wire(1, 1, 2, 0).build(),
       {{"bat", 0}, {"led", 0}, {"r", 0}}, {}},
      {"two unwired parts and nothing else",
       CircuitBuilder().add("resistor", "r").add("led", "led").build(), {{"r", 0}, {"led", 0}}, {}},
  };
  for (const auto& c : cases) {
    const SolveResult r = solveCircuit(c.circuit);
    ASSERT_TRUE(r.converged) << c.name << ": " << r.error.value_or("");
    for (const auto& [id, amps] : c.currents) {
      ASSERT_TRUE(r.branchCurrent(id)) << c.name << " " << id;
      EXPECT_NEAR(*r.branchCurrent(id), amps, 1e-9) << c.name << " " << id;
    }
    EXPECT_EQ(r.brokenComponentIds, c.broken) << c.name;
  }
  // The buzzer's nodes read 0 V; the loop's reference is the battery's terminal 0 as before.
  const Circuit buzzer = cases[0].circuit;
  const SolveResult r = solveCircuit(buzzer);
  EXPECT_EQ(nodeVoltage(r, buzzer, 3, 0), 0.0);
  EXPECT_EQ(nodeVoltage(r, buzzer, 3, 1), 0.0);
  EXPECT_EQ(nodeVoltage(r, buzzer, 0, 0), 0.0);
  EXPECT_NEAR(nodeVoltage(r, buzzer, 0, 1), 5, 1e-12);
  // The second ground's terminal 0 is its loop's reference.
  const Circuit grounds = cases[3].circuit;
  const SolveResult g = solveCircuit(grounds);
  EXPECT_EQ(nodeVoltage(g, grounds, 3, 0), 0.0);
  EXPECT_NEAR(nodeVoltage(g, grounds, 1, 1), 5, 1e-9);
  // Closing the button lights the LED.
  const Circuit closed = CircuitBuilder().add("battery").add("pushbutton").set("closed", true).add("led", "led")
      .add("resistor").loop({0, 1, 2, 3}).build();
  const SolveResult on = solveCircuit(closed);
  ASSERT_TRUE(on.converged);
  EXPECT_GT(*on.branchCurrent("led"), 0.01);
}

TEST(DcSolver, ElementModelsAndSigns) {
  // A closed switch straight across the battery.
  auto shorted = solveCircuit(CircuitBuilder().add("battery").add("switch", "s").loop({0, 1}).build());
  ASSERT_TRUE(shorted.converged);
  EXPECT_NEAR(*shorted.branchCurrent("s"), 5000000, 1e-3);

  // Voltmeter across the battery, ammeter in series with a resistor.
  auto meters = solveCircuit(CircuitBuilder().add("battery").add("voltmeter", "vm").loop({0, 1}).build());
  EXPECT_NEAR(*meters.branchCurrent("vm"), 0.000005, 1e-15);
  auto series = solveCircuit(
      CircuitBuilder().add("battery").add("ammeter", "am").add("resistor", "r").set("resistance", 100.0)
          .loop({0, 1, 2}).build());
  EXPECT_NEAR(*series.branchCurrent("am"), 5 / 100.01, 1e-12);

  // A current source alone with a resistor: its terminal 0 is the reference.
  const Circuit cs = CircuitBuilder().add("currentsource", "cs").add("resistor", "r").loop({0, 1}).build();
  auto csr = solveCircuit(cs);
  ASSERT_TRUE(csr.converged);
  EXPECT_NEAR(*csr.branchCurrent("r"), 0.01, 1e-12);
  EXPECT_EQ(*csr.branchCurrent("cs"), 0.01);
  EXPECT_EQ(nodeVoltage(csr, cs, 0, 0), 0);
  EXPECT_NEAR(nodeVoltage(csr, cs, 0, 1), 2.2, 1e-12);

  // Open switch, jumper and an unknown part: no element, jumper always closed.
  auto misc = solveCircuit(CircuitBuilder().add("battery").add("jumper", "j").add("resistor", "r")
                               .add("mystery", "m").loop({0, 1, 2}).build());
  ASSERT_TRUE(misc.converged);
  EXPECT_NEAR(*misc.branchCurrent("j"), 5.0 / 220, 1e-9);
  EXPECT_FALSE(misc.branchCurrent("m"));
}

TEST(DcSolver, GroundPicksTheReference) {
  // The ground's terminal 0 joins the battery's positive side: that node reads 0.
  const Circuit c = CircuitBuilder().add("battery").add("resistor").add("ground").loop({0, 1})
      .wire(2, 0, 0, 1).build();
  auto r = solveCircuit(c);
  ASSERT_TRUE(r.converged);
  EXPECT_EQ(nodeVoltage(r, c, 0, 1), 0);
  EXPECT_NEAR(nodeVoltage(r, c, 0, 0), -5, 1e-12);
}

TEST(DcSolver, EmptyAndInertCircuits) {
  const SolveResult empty = solveCircuit(Circuit());
  EXPECT_TRUE(empty.converged);
  EXPECT_TRUE(empty.nodeVoltages.empty());

  const Circuit board = CircuitBuilder().add("esp32").build();
  const SolveResult alone = solveCircuit(board);
  ASSERT_TRUE(alone.converged);
  // A board alone holds its supply pins above its GND (the reference) and nothing else.
  const auto& pins = (*board.components)[0]->terminals;
  std::vector<std::optional<double>> expected(alone.nodeVoltages.size());
  for (size_t t = 0; t < pins.size(); ++t) {
    if (pins[t].label == "GND") expected[t] = 0.0;
    if (pins[t].label == "3V3") expected[t] = 3.3;
    if (pins[t].label == "5V") expected[t] = 5.0;
  }
  EXPECT_EQ(alone.nodeVoltages, expected);
  EXPECT_TRUE(alone.branchCurrents.empty());
  EXPECT_EQ(alone.drivenTerminalIds.size(), 2u);
}

TEST(DcSolver, PinDriveThroughResistorAndLed) {
  CircuitBuilder b;
  b.add("esp32", "board").add("resistor", "r").add("led", "led");
  b.wire(0, 13, 1, 0).wire(1, 1, 2, 0).wire(2, 1, 0, 27);  // D13 -> R -> LED -> GND
  const Circuit c = b.build();
  SolveOptions opts;
  opts.pinDrives.push_back({b.terminal(0, "D13").id, b.terminal(0, "GND").id, 3.3});
  const SolveResult r = solveCircuit(c, opts);
  ASSERT_TRUE(r.converged);
  EXPECT_EQ(nodeVoltage(r, c, 0, 27), 0);
  EXPECT_NEAR(nodeVoltage(r, c, 0, 13), 3.3, 1e-12);
  EXPECT_NEAR(*r.branchCurrent("led"), (3.3 - 1.8) / 230, 1e-12);
  EXPECT_FALSE(r.branchCurrent("board"));

  // A drive on GND itself, or naming no terminal, cannot be held.
  SolveOptions onGround;
  onGround.pinDrives.push_back({b.terminal(0, "GND").id, b.terminal(0, "GND").id, 3.3});
  EXPECT_FALSE(solveCircuit(c, onGround).converged);
  SolveOptions nowhere;
  nowhere.pinDrives.push_back({"no-such", "nor-this", 3.3});
  EXPECT_FALSE(solveCircuit(c, nowhere).converged);
}

TEST(DcSolver, LedColoursSetTheForwardVoltage) {
  const std::pair<const char*, double> colours[] = {{"red", 1.8},  {"yellow", 2}, {"green", 2.1},   {"blue", 3.2},
                                                    {"white", 3.2}, {"rgb", 2.2},  {"infrared", 1.2}};
  for (const auto& [colour, vf] : colours) {
    auto r = solveCircuit(ledLoop(colour));
    ASSERT_TRUE(r.converged) << colour;
    EXPECT_NEAR(*r.branchCurrent("led"), (5 - vf) / 230, 1e-12) << colour;
  }
  // An unknown colour never lights.
  auto unknown = solveCircuit(ledLoop("ultraviolet"));
  ASSERT_TRUE(unknown.converged);
  EXPECT_EQ(*unknown.branchCurrent("led"), 0);
}

// Circuits whose nodes touch only diodes while all diodes are off: they light in real life.
TEST(DcSolver, NodesHeldOnlyByDiodesSolveFromAllOn) {
  {
    const Circuit two = CircuitBuilder().add("battery").add("resistor", "r").set("resistance", 150.0)
        .add("led", "a").add("led", "b").loop({0, 1, 2, 3}).build();
    auto r = solveCircuit(two);
    ASSERT_TRUE(r.converged) << r.error.value_or("");
    EXPECT_NEAR(*r.branchCurrent("a"), (5 - 3.6) / 170, 1e-12);
  }
  {
    const Circuit string = CircuitBuilder().add("battery").set("voltage", 9.0).add("led", "a")
        .add("resistor", "r").add("led", "b").loop({0, 1, 2, 3}).build();
    auto r = solveCircuit(string);
    ASSERT_TRUE(r.converged);
    EXPECT_NEAR(*r.branchCurrent("r"), (9 - 3.6) / 240, 1e-12);
  }
  {
    const Circuit source = CircuitBuilder().add("currentsource").add("led", "led").loop({0, 1}).build();
    auto r = solveCircuit(source);
    ASSERT_TRUE(r.converged);
    EXPECT_NEAR(*r.branchCurrent("led"), 0.01, 1e-12);
  }
  {
    // Bridge rectifier: battery + on A, - on B; D1 A->P, D2 B->P, D3 N->A, D4 N->B; load P-N.
    CircuitBuilder b;
    b.add("battery").add("diode", "d1").add("diode", "d2").add("diode", "d3").add("diode", "d4")
        .add("resistor", "load");
    b.wire(0, 1, 1, 0).wire(0, 0, 2, 0);  // A = battery+ = d1 anode; B = battery- = d2 anode
    b.wire(1, 1, 5, 0).wire(2, 1, 5, 0);  // P = cathodes of d1, d2 = load terminal 0
    b.wire(3, 1, 0, 1).wire(4, 1, 0, 0);  // d3 cathode on A, d4 cathode on B
    b.wire(3, 0, 5, 1).wire(4, 0, 5, 1);  // N = anodes of d3, d4 = load terminal 1
    auto r = solveCircuit(b.build());
    ASSERT_TRUE(r.converged) << r.error.value_or("");
    const double i = (5 - 1.4) / 222;
    EXPECT_NEAR(*r.branchCurrent("load"), i, 1e-12);
    EXPECT_NEAR(*r.branchCurrent("d1"), i, 1e-12);
    EXPECT_NEAR(*r.branchCurrent("d4"), i, 1e-12);
    EXPECT_EQ(*r.branchCurrent("d2"), 0);
    EXPECT_EQ(*r.branchCurrent("d3"), 0);
  }
}

}  // namespace
}  // namespace vw
