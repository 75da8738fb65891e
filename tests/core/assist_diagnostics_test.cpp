// Tests of the diagnostic rules and the circuit summary.
#include <gtest/gtest.h>

#include "analysis/dc_solver.h"
#include "analysis/netlist.h"
#include "assist/circuit_summary.h"
#include "assist/diagnostics.h"
#include "circuit_fixture.h"

namespace vw {
namespace {

using test::CircuitBuilder;

// These tests run the diagnostic rules and the circuit summary on small circuits made with
// CircuitBuilder. This helper takes the usual path: the circuit is solved, its graph is built, and
// both go to computeDiagnostics, whose findings come back in rule order. Tests that need a solver
// outcome the circuit would not give fill in a SolveResult by hand instead. The summary needs no
// solve and is compared as text.
std::vector<Finding> diagnose(const Circuit& circuit) {
  const SolveResult solve = solveCircuit(circuit);
  return computeDiagnostics(buildGraph(circuit), &solve);
}

// Keeps the order of the findings, so comparing the ids also checks the order of the rules and
// exposes extra findings.
std::vector<std::string> idsOf(const std::vector<Finding>& findings) {
  std::vector<std::string> ids;
  for (const auto& f : findings) ids.push_back(f.id);
  return ids;
}

struct RuleCase {
  const char* name;
  Circuit circuit;
  std::vector<std::string> ids;
};

// The builder's numbers are positions in order of adding: wire(0, 0, 0, 1) joins terminal 0 of the
// first part to terminal 1 of the same part, a short. A part without wires is "unwired", while one
// with some terminals wired is "partial": wire(0, 1, 1, 0) leaves one lead free on both battery
// and resistor. In the parallel case the resistor's second lead meets both LEDs, so it is directly
// in series with neither and both are reported. An LED without wires gets "unwired" and no
// resistor warning.
TEST(Diagnostics, RulesProduceTheirFindingsInRuleOrder) {
  const RuleCase cases[] = {
      {"empty circuit", Circuit(), {}},
      {"lone battery", CircuitBuilder().add("battery", "b").build(), {"unwired-b"}},
      {"lone resistor", CircuitBuilder().add("resistor", "r").build(), {"no-power-source", "unwired-r"}},
      {"shorted battery", CircuitBuilder().add("battery", "b").wire(0, 0, 0, 1).build(), {"solver-error", "short-b"}},
      {"one lead wired",
       CircuitBuilder().add("battery", "b").add("resistor", "r").wire(0, 1, 1, 0).build(),
       {"partial-b", "partial-r"}},
      {"LED with series resistor",
       CircuitBuilder().add("battery", "b").add("resistor", "r").set("resistance", 220.0).add("led", "d").loop({0, 1, 2}).build(),
       {}},
      {"LED straight across a battery", CircuitBuilder().add("battery", "b").add("led", "d").loop({0, 1}).build(),
       {"led-no-resistor-d"}},
      {"two LEDs in parallel sharing one resistor",
       CircuitBuilder()
           .add("battery", "b")
           .add("resistor", "r")
           .set("resistance", 220.0)
           .add("led", "d1")
           .add("led", "d2")
           .wire(0, 1, 1, 0)
           .wire(1, 1, 2, 0)
           .wire(1, 1, 3, 0)
           .wire(2, 1, 0, 0)
           .wire(3, 1, 0, 0)
           .build(),
       {"led-no-resistor-d1", "led-no-resistor-d2"}},
      {"unwired LED", CircuitBuilder().add("battery", "b").add("led", "d").wire(0, 0, 0, 1).build(), {"solver-error", "unwired-d", "short-b"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(idsOf(diagnose(c.circuit)), c.ids) << c.name;
  }
}

// A shorted source is explained once: by the solver's finding when it names that source.
TEST(Diagnostics, ShownFindingsSayAShortOnce) {
  // Two findings describe this short, the solver's and the wiring rule's. The solver's one names
  // "b" in its component ids, which is what lets findingsToShow drop "short-b".
  const auto shorted = diagnose(CircuitBuilder().add("battery", "b").wire(0, 0, 0, 1).build());
  const auto shown = findingsToShow(shorted);
  EXPECT_EQ(idsOf(shown), std::vector<std::string>{"solver-error"});
  EXPECT_NE(shown[0].message.find("\nThe 5 V battery is shorted"), std::string::npos);
  EXPECT_EQ(shown[0].componentIds, std::vector<std::string>{"b"});

  // The hand-made findings test when a short may be dropped. `bare` names no component and
  // `aboutA` names another one, so "short-b" stays in both lists; without that it would go
  // unmentioned. A finding of another kind about the same battery stays as well, and a short
  // without a solver finding is shown.
  const Finding bare{"solver-error", "error", "Singular matrix", {}};
  const Finding aboutA{"solver-error", "error", "Singular matrix\nThe 5 V battery is shorted.", {"a"}};
  const Finding shortB{"short-b", "error", "battery is short-circuited", {"b"}};
  const Finding unwired{"unwired-b", "info", "battery isn't wired", {"b"}};
  EXPECT_EQ(idsOf(findingsToShow({bare, shortB})), (std::vector<std::string>{"solver-error", "short-b"}));
  EXPECT_EQ(idsOf(findingsToShow({aboutA, shortB, unwired})), (std::vector<std::string>{"solver-error", "short-b", "unwired-b"}));
  EXPECT_EQ(idsOf(findingsToShow({shortB})), std::vector<std::string>{"short-b"});
}

// The texts name a part by its type and not by its id, which is carried in componentIds. The
// missing power source concerns the whole circuit, so its finding lists no components.
TEST(Diagnostics, MessagesAreExact) {
  auto shorted = diagnose(CircuitBuilder().add("battery", "b").wire(0, 0, 0, 1).build());
  ASSERT_EQ(shorted.size(), 2u);
  shorted.erase(shorted.begin());  // the solver's own report of the short
  EXPECT_EQ(shorted[0].severity, "error");
  EXPECT_EQ(shorted[0].message, "battery is short-circuited -- its two terminals are wired directly together.");
  EXPECT_EQ(shorted[0].componentIds, std::vector<std::string>{"b"});

  const auto lone = diagnose(CircuitBuilder().add("resistor", "r").build());
  ASSERT_EQ(lone.size(), 2u);
  EXPECT_EQ(lone[0].severity, "info");
  EXPECT_EQ(lone[0].message,
            "This circuit has no power source (battery, solar cell, current source, or ESP32) yet, so nothing will be "
            "driven.");
  EXPECT_TRUE(lone[0].componentIds.empty());
  EXPECT_EQ(lone[1].message, "resistor isn't wired to anything yet.");

  const auto oneLead = diagnose(CircuitBuilder().add("battery", "b").add("resistor", "r").wire(0, 1, 1, 0).build());
  // Index 1 is the resistor: the battery was added first and its own "partial" finding comes
  // before.
  EXPECT_EQ(oneLead[1].severity, "warning");
  EXPECT_EQ(oneLead[1].message, "resistor has an unconnected terminal (one lead not wired).");

  const auto led = diagnose(CircuitBuilder().add("battery", "b").add("led", "d").loop({0, 1}).build());
  EXPECT_EQ(led.back().message,
            "LED has no current-limiting resistor directly in series with it -- this usually draws excessive current.");
}

TEST(Diagnostics, PartlyWiredEsp32ListsEveryOtherPinInPinOrder) {
  CircuitBuilder b;
  b.add("esp32", "board").add("resistor", "r");
  // The first build serves just to look up terminal positions by label, so the test does not
  // depend on where the pins stand. The same builder is then extended with the wires and built
  // again.
  const Circuit probe = b.build();
  const auto& pins = (*probe.components)[0]->terminals;
  size_t d13 = 0, gnd = 0;
  for (size_t t = 0; t < pins.size(); ++t) {
    if (pins[t].label == "D13") d13 = t;
    if (pins[t].label == "GND") gnd = t;
  }
  // The resistor bridges D13 and GND, so both its leads are wired and it yields no finding. The
  // board counts as a power source, which is why "no-power-source" is missing too. The message
  // must list each pin but these two.
  const auto findings = diagnose(b.wire(0, d13, 1, 0).wire(0, gnd, 1, 1).build());
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0].id, "partial-board");
  EXPECT_EQ(findings[0].message,
            "esp32 has an unconnected terminal (D0, D1, D2, D3, D4, D5, D6, D7, D8, D9, D10, D11, D12, SCL, SDA, A0, "
            "A1, A2, A3, A4, A5, A6, A7, VIN, 5V, 3V3, RST, AREF not wired).");
}

// The permitted range depends on the resistor's place. In series with an LED it is 110 Ω to 400 Ω,
// so 50 Ω is broken here although it lies well inside the general range of 1 Ω to 10 MΩ. The
// resistor still counts as being in series, so there is no second finding about a missing one.
TEST(Diagnostics, BrokenSeriesResistorReportsTheLedSeriesRange) {
  const Circuit circuit =
      CircuitBuilder().add("battery", "b").add("resistor", "r").set("resistance", 50.0).add("led", "d").loop({0, 1, 2}).build();
  const auto findings = diagnose(circuit);
  // The open resistor leaves the LED with no source: it carries nothing, and the solve stands.
  ASSERT_EQ(idsOf(findings), (std::vector<std::string>{"broken-resistance-r"}));
  EXPECT_EQ(findings[0].severity, "warning");
  EXPECT_EQ(findings[0].message,
            "resistor is out of its valid resistance range at 50 \u03A9 (valid range: 110 \u03A9\u2013400 \u03A9) and "
            "is being treated as an open circuit.");
}

// The result is filled in by hand to separate the rules from the solver. The resistor has its
// default 220 Ω, inside its range, and is reported all the same: the rule trusts
// brokenComponentIds and does not check the value again. "gone" matches no part, so it gives no
// finding and must not be looked up blindly.
TEST(Diagnostics, SolverErrorComesFirstAndUnknownBrokenIdsAreSkipped) {
  const Circuit circuit = CircuitBuilder().add("battery", "b").add("resistor", "r").loop({0, 1}).build();
  SolveResult solve;
  solve.converged = false;
  solve.error = SINGULAR_MATRIX_MESSAGE;
  solve.brokenComponentIds = {"gone", "r"};
  const auto findings = computeDiagnostics(buildGraph(circuit), &solve);
  ASSERT_EQ(idsOf(findings), (std::vector<std::string>{"solver-error", "broken-resistance-r"}));
  EXPECT_EQ(findings[0].message, "Singular matrix \u2014 check for floating nodes or short circuits.");
  EXPECT_TRUE(findings[0].componentIds.empty());
  EXPECT_EQ(findings[1].message,
            "resistor is out of its valid resistance range at 220 \u03A9 (valid range: 1 \u03A9\u201310 M\u03A9) and is "
            "being treated as an open circuit.")
      << "a resistor away from any LED reports its own range";

  // Without a solve result only the wiring rules run; on an empty circuit the solver's findings still show.
  EXPECT_TRUE(computeDiagnostics(buildGraph(circuit), nullptr).empty());
  // On an empty circuit "r" is unknown as well as "gone", so both are skipped. The missing power
  // source is not reported either, since there is nothing to drive.
  EXPECT_EQ(idsOf(computeDiagnostics(buildGraph(Circuit()), &solve)), std::vector<std::string>{"solver-error"});
}

TEST(CircuitSummary, WorkedExample) {
  const Circuit circuit = CircuitBuilder()
                              .add("battery", "b1")
                              .set("voltage", 5.0)
                              .add("resistor", "r1")
                              .set("resistance", 220.0)
                              .wire(0, 0, 1, 0)
                              .build();
  // Nodes are numbered as terminals are first met: the battery takes n0 and n1, the resistor's
  // first lead shares n0 and its second gets n2. The closing list holds just n0, the one node with
  // two components.
  EXPECT_EQ(buildCircuitSummary(circuit),
            "2 component(s):\n"
            "- Battery (id b1), value: 5 V, terminals on nodes: n0, n1\n"
            "- Resistor (id r1), value: 220 \u03A9, terminals on nodes: n0, n2\n"
            "Nodes with more than one component attached (i.e. wired together):\n"
            "- n0: Battery (b1), Resistor (r1)");
  EXPECT_EQ(buildCircuitSummary(Circuit()), "The circuit canvas is empty -- no components placed yet.");
}

TEST(CircuitSummary, LabelledTerminalsEmptyValuesAndSelfWiredParts) {
  CircuitBuilder b;
  b.add("esp32", "e").add("resistor", "r").set("resistance", 330.0);
  // The second wire joins the resistor's two leads, and the first ties them to D13, so everything
  // sits on n13. The pins come first and take a node each, which is why D13 is n13.
  const Circuit circuit = b.wire(0, 13, 1, 0).wire(1, 0, 1, 1).build();
  const std::string summary = buildCircuitSummary(circuit);
  // The board has no value to show, so the "value:" part is left out instead of appearing empty.
  EXPECT_NE(summary.find("- ESP32 (Arduino-compatible) (id e), terminals on nodes: D0=n0, D1=n1"), std::string::npos) << summary;
  EXPECT_NE(summary.find("D13=n13, SCL=n14"), std::string::npos) << summary;
  EXPECT_NE(summary.find("- Resistor (id r), value: 330 \u03A9, terminals on nodes: n13, n13"), std::string::npos);
  // The resistor has both ends on one node but counts once there.
  EXPECT_NE(summary.find("\n- n13: ESP32 (Arduino-compatible) (e), Resistor (r)"), std::string::npos) << summary;
}

TEST(CircuitSummary, ListsSixtyComponentsAndBuildsNodesFromThemOnly) {
  CircuitBuilder b;
  for (int i = 0; i < 61; ++i) b.add("resistor", "r" + std::to_string(i));
  // r59 and r60 share a node, but r60 is past the limit of 60. If nodes were built from the whole
  // circuit, the summary would mention a part it never lists.
  b.wire(59, 1, 60, 0);  // only the unlisted 61st shares a node with a listed part
  const std::string summary = buildCircuitSummary(b.build());
  std::vector<std::string> lines;
  for (size_t start = 0;;) {
    const size_t end = summary.find('\n', start);
    // For the last line `end` is npos. Subtracting start still leaves a count no smaller than the
    // rest of the text, and substr stops at the end.
    lines.push_back(summary.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // One heading, 60 parts and the note on the remaining one make 62 lines, so there is no section
  // on shared nodes. With two free leads each, r59 gets nodes 118 and 119.
  ASSERT_EQ(lines.size(), 62u);
  EXPECT_EQ(lines[0], "61 component(s):");
  EXPECT_EQ(lines[60], "- Resistor (id r59), value: 220 \u03A9, terminals on nodes: n118, n119");
  EXPECT_EQ(lines[61], "... and 1 more component(s) not listed.");
}

}  // namespace
}  // namespace vw
