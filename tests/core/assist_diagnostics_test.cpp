// Tests of the diagnostic rules and the circuit summary.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

#include "analysis/dc_solver.h"
#include "analysis/netlist.h"
#include "assist/circuit_study.h"
#include "assist/circuit_summary.h"
#include "assist/diagnosis_explanation.h"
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

TEST(Diagnostics, BrokenSeriesResistorReportsTheLedSeriesRange) {
  const Circuit circuit =
      CircuitBuilder().add("battery", "b").add("resistor", "r").set("resistance", 50.0).add("led", "d").loop({0, 1, 2}).build();
  const auto findings = diagnose(circuit);
  // The open resistor leaves the LED with no source: it carries nothing, and the solve stands.
  ASSERT_EQ(idsOf(findings), (std::vector<std::string>{"broken-resistance-r"}));
  EXPECT_EQ(findings[0].severity, "warning");
  EXPECT_EQ(findings[0].message,
            "resistor is out of its valid resistance range at 50 \u03A9 (valid range: 110 \u03A9\u2013400 \u03A9) and "
            "is being treated as an open circuit. This is Voltwick's rule for a resistor next to an LED (110 \u03A9\u2013400 "
            "\u03A9), not a fault of the part: a real 50 \u03A9 here would let about 53 mA through the LED, more than "
            "the 25 mA it can take.");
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

// battery + -> resistor -> LED -> battery -, the loop every finding below spoils in one way.
CircuitBuilder ledLoop(double ohms = 220) {
  CircuitBuilder b;
  b.add("battery", "b").add("resistor", "r").set("resistance", ohms).add("led", "d");
  return b;
}

// Each finding read from the solve fires on its faulty circuit, and the circuit put right gives none.
TEST(Diagnostics, SolvedCircuitFindingsFireOnTheirFaultOnly) {
  const RuleCase cases[] = {
      {"LED the right way round", ledLoop().loop({0, 1, 2}).build(), {}},
      {"LED the wrong way round",
       ledLoop().wire(0, 1, 1, 0).wire(1, 1, 2, 1).wire(2, 0, 0, 0).build(),
       {"led-reversed-d"}},
      {"ammeter in series", ledLoop().add("ammeter", "a").loop({0, 3, 1, 2}).build(), {}},
      {"ammeter across the battery",
       CircuitBuilder().add("battery", "b").add("resistor", "r").add("ammeter", "a").loop({0, 1}).wire(2, 0, 0, 0).wire(2, 1, 0, 1).build(),
       {"ammeter-across-a"}},
      {"voltmeter across the battery",
       ledLoop().add("voltmeter", "v").loop({0, 1, 2}).wire(3, 0, 0, 0).wire(3, 1, 0, 1).build(),
       {}},
      {"voltmeter in series", ledLoop().add("voltmeter", "v").loop({0, 3, 1, 2}).build(), {"voltmeter-in-series-v"}},
      {"open switch across the LED",
       ledLoop().add("switch", "s").set("closed", false).loop({0, 1, 2}).wire(3, 0, 2, 0).wire(3, 1, 2, 1).build(),
       {}},
      {"closed switch across the LED",
       ledLoop().add("switch", "s").loop({0, 1, 2}).wire(3, 0, 2, 0).wire(3, 1, 2, 1).build(),
       {"led-shorted-d"}},
      {"wire across the LED", ledLoop().loop({0, 1, 2}).wire(2, 0, 2, 1).build(), {"led-shorted-d"}},
      {"intact fuse", ledLoop().add("fuse", "f").loop({0, 3, 1, 2}).build(), {}},
      {"blown fuse in the only path",
       ledLoop().add("fuse", "f").set("closed", false).loop({0, 3, 1, 2}).build(),
       {"fuse-blown-f"}},
      {"blown fuse with a resistor beside it",
       ledLoop().add("fuse", "f").set("closed", false).add("resistor", "r2").loop({0, 3, 1, 2}).wire(4, 0, 3, 0).wire(4, 1, 3, 1).build(),
       {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(idsOf(diagnose(c.circuit)), c.ids) << c.name;
  }
}

TEST(Diagnostics, SolvedCircuitFindingsSayWhatIsWrongInLearnerWords) {
  const auto reversed = diagnose(ledLoop().wire(0, 1, 1, 0).wire(1, 1, 2, 1).wire(2, 0, 0, 0).build());
  ASSERT_EQ(reversed.size(), 1u);
  EXPECT_TRUE(reversed[0].message.starts_with("The LED is the wrong way round: its + (anode) is on the lower voltage."));

  const auto shorted = diagnose(ledLoop().add("pushbutton", "s").set("closed", true).loop({0, 1, 2}).wire(3, 0, 2, 0).wire(3, 1, 2, 1).build());
  ASSERT_EQ(shorted.size(), 1u);
  EXPECT_TRUE(shorted[0].message.starts_with("The LED is shorted by the pushbutton:")) << shorted[0].message;
  EXPECT_EQ(shorted[0].componentIds, (std::vector<std::string>{"d", "s"}));

  const auto across = diagnose(
      CircuitBuilder().add("battery", "b").add("resistor", "r").add("ammeter", "a").loop({0, 1}).wire(2, 0, 1, 0).wire(2, 1, 1, 1).build());
  ASSERT_EQ(idsOf(across), std::vector<std::string>{"ammeter-across-a"});
  EXPECT_TRUE(across[0].message.starts_with("The ammeter is wired across the resistor, so it shorts it")) << across[0].message;

  const auto series = diagnose(ledLoop().add("voltmeter", "v").loop({0, 3, 1, 2}).build());
  EXPECT_TRUE(series[0].message.starts_with("The voltmeter is wired in series, so almost no current flows")) << series[0].message;

  const auto fuse = diagnose(ledLoop().add("fuse", "f").set("closed", false).loop({0, 3, 1, 2}).build());
  EXPECT_TRUE(fuse[0].message.starts_with("The fuse is blown and the current has no other way round")) << fuse[0].message;

  // A loose lead names the part by its place when parts share a type; a part alone keeps its type.
  const auto loose = diagnose(
      CircuitBuilder().add("battery", "b").add("resistor", "r1").add("resistor", "r2").loop({0, 1}).wire(0, 1, 2, 0).build());
  ASSERT_EQ(idsOf(loose), std::vector<std::string>{"partial-r2"});
  EXPECT_EQ(loose[0].message, "the second resistor has an unconnected terminal (one lead not wired).");
}

// A board (part 0) and a display or sensor (part 1), with the listed pins joined (board pin, its pin),
// and an optional battery (part 2) of the given volts from the part's GND (-) to its VCC (+).
Circuit peripheralCircuit(const std::string& type, std::vector<std::pair<std::string, std::string>> joins,
                          std::optional<double> battery = std::nullopt) {
  CircuitBuilder b;
  b.add("esp32", "board").add(type, "p");
  const auto index = [&](size_t part, const std::string& label) {
    const Circuit built = b.build();
    const auto& terminals = built.components->at(part)->terminals;
    for (size_t t = 0; t < terminals.size(); ++t)
      if (terminals[t].label == label) return t;
    throw std::runtime_error("no pin " + label);
  };
  for (const auto& [boardPin, pin] : joins) b.wire(0, index(0, boardPin), 1, index(1, pin));
  if (battery) b.add("battery", "cell").set("voltage", *battery).wire(2, 0, 1, index(1, "GND")).wire(2, 1, 1, index(1, "VCC"));
  return b.build();
}

// The power findings of the display or sensor alone (the board's loose pins are not the point).
std::vector<Finding> powerFindings(const Circuit& circuit) {
  std::vector<Finding> power;
  for (const Finding& f : diagnose(circuit))
    if (f.id.ends_with("power-p")) power.push_back(f);
  return power;
}

TEST(Diagnostics, DisplaysAndSensorsSayWhatSupplyTheyLack) {
  using Joins = std::vector<std::pair<std::string, std::string>>;
  const Joins oledData = {{"SCL", "SCL"}, {"SDA", "SDA"}};
  struct PowerCase {
    const char* name;
    Circuit circuit;
    std::string id;       // empty: no power finding
    std::string severity;
    std::string message;
  };
  const auto with = [](Joins joins, std::initializer_list<std::pair<std::string, std::string>> more) {
    joins.insert(joins.end(), more);
    return joins;
  };
  const PowerCase cases[] = {
      {"OLED on its data pins and GND", peripheralCircuit("oled96", with(oledData, {{"GND", "GND"}})), "no-power-p", "warning",
       "The OLED display has no power: wire its VCC to the board's 3V3."},
      {"OLED on its data pins and VCC", peripheralCircuit("oled96", with(oledData, {{"3V3", "VCC"}})), "no-power-p", "warning",
       "The OLED display has no power: wire its GND to the board's GND."},
      {"OLED on its data pins only", peripheralCircuit("oled96", oledData), "no-power-p", "warning",
       "The OLED display has no power: wire its VCC to the board's 3V3 and its GND to the board's GND."},
      {"OLED from 3V3", peripheralCircuit("oled96", with(oledData, {{"GND", "GND"}, {"3V3", "VCC"}})), "", "", ""},
      {"OLED from 5V", peripheralCircuit("oled96", with(oledData, {{"GND", "GND"}, {"5V", "VCC"}})), "", "", ""},
      {"OLED wired the wrong way round", peripheralCircuit("oled96", with(oledData, {{"GND", "VCC"}, {"3V3", "GND"}})),
       "no-power-p", "warning", "The OLED display is powered the wrong way round: its VCC is 3.3 V below its GND. Swap its VCC and GND wires."},
      {"OLED with VCC on GND", peripheralCircuit("oled96", with(oledData, {{"GND", "GND"}, {"D5", "VCC"}})), "no-power-p", "warning",
       "The OLED display has no power: nothing holds its VCC above its GND. Wire its VCC to the board's 3V3."},
      {"OLED on a 9 V battery", peripheralCircuit("oled96", oledData, 9), "over-power-p", "error",
       "The OLED display gets 9 V, more than it can take (it needs 3\u20135.5 V): wire its VCC to the board's 3V3 instead."},
      {"OLED on a 3 V battery", peripheralCircuit("oled96", oledData, 3), "", "", ""},
      {"sensor without VCC", peripheralCircuit("ultrasonic", {{"D7", "ECHO"}, {"GND", "GND"}}), "no-power-p", "warning",
       "The ultrasonic sensor has no power: wire its VCC to the board's 5V."},
      {"sensor from 3V3", peripheralCircuit("ultrasonic", {{"D7", "ECHO"}, {"GND", "GND"}, {"3V3", "VCC"}}), "low-power-p", "warning",
       "The ultrasonic sensor gets only 3.3 V, too little to work (it needs 4.5\u20135.5 V): wire its VCC to the board's 5V."},
      {"sensor from 5V", peripheralCircuit("ultrasonic", {{"D7", "ECHO"}, {"GND", "GND"}, {"5V", "VCC"}}), "", "", ""},
  };
  for (const auto& c : cases) {
    const auto power = powerFindings(c.circuit);
    if (c.id.empty()) {
      EXPECT_TRUE(power.empty()) << c.name << ": " << (power.empty() ? "" : power[0].message);
      continue;
    }
    ASSERT_EQ(power.size(), 1u) << c.name;
    EXPECT_EQ(power[0].id, c.id) << c.name;
    EXPECT_EQ(power[0].severity, c.severity) << c.name;
    EXPECT_EQ(power[0].message, c.message) << c.name;
    EXPECT_EQ(power[0].componentIds, std::vector<std::string>{"p"}) << c.name;
  }
  // A part wired to nothing is told so once, by the loose-part rule.
  EXPECT_TRUE(powerFindings(peripheralCircuit("oled96", {})).empty());
}

// The explanation of the findings reads the loose part named by its place as the part it is.
TEST(Diagnostics, ALooseLeadNamedByItsPlaceIsExplainedAsThatPart) {
  const Circuit circuit =
      CircuitBuilder().add("battery", "b").add("resistor", "r1").add("resistor", "r2").loop({0, 1}).wire(0, 1, 2, 0).build();
  const SolveResult solve = solveCircuit(circuit);
  std::vector<FindingBrief> briefs;
  for (const auto& f : computeDiagnostics(buildGraph(circuit), &solve)) briefs.push_back({f.severity, f.message});
  const std::string text = explainDiagnosis(briefs, studyCircuit(buildCircuitSummary(circuit)));
  EXPECT_NE(text.find("The second "), std::string::npos) << text;
  EXPECT_NE(text.find(" has a loose end (one lead)"), std::string::npos) << text;
  EXPECT_EQ(text.find("The the"), std::string::npos) << text;
}

// A resistor broken only by the rule for a resistor beside an LED says that the rule is the
// simulator's, and what the real part would do in the same circuit.
TEST(Diagnostics, LedNeighbourRuleSaysWhatARealResistorWouldDo) {
  struct Case {
    double ohms;
    const char* real;
  };
  const Case cases[] = {
      {1000, "a real 1 k\u03A9 here would light the LED dimly, at about 3 mA."},
      {470, "a real 470 \u03A9 here would light the LED, at about 7 mA."},
      {50, "a real 50 \u03A9 here would let about 53 mA through the LED, more than the 25 mA it can take."},
  };
  for (const auto& c : cases) {
    const Circuit circuit = ledLoop(c.ohms).loop({0, 1, 2}).build();
    const auto findings = diagnose(circuit);
    ASSERT_EQ(idsOf(findings), std::vector<std::string>{"broken-resistance-r"}) << c.ohms;
    EXPECT_NE(findings[0].message.find(" and is being treated as an open circuit. This is Voltwick's rule for a resistor "
                                       "next to an LED (110 \u03A9\u2013400 \u03A9), not a fault of the part: "),
              std::string::npos)
        << findings[0].message;
    EXPECT_TRUE(findings[0].message.ends_with(c.real)) << findings[0].message;
  }
  // The real current follows the circuit: a 9 V battery drives more through the same resistor.
  const Circuit nine = CircuitBuilder().add("battery", "b").set("voltage", 9.0).add("resistor", "r").set("resistance", 1000.0).add("led", "d").loop({0, 1, 2}).build();
  const SolveResult solve = solveCircuit(nine);
  const auto breaks = ledNeighbourRuleBreaks(buildGraph(nine), solve);
  ASSERT_EQ(breaks.size(), 1u);
  EXPECT_EQ(breaks[0].ledId, "d");
  EXPECT_EQ(realPartWords(breaks[0]), "a real 1 k\u03A9 here would light the LED, at about 7 mA");
  EXPECT_EQ(ledNeighbourRuleCanvasNote(breaks[0]),
            (std::vector<std::string>{"Voltwick's rule next to an LED: 110 \u03A9\u2013400 \u03A9", "real part: LED lit, about 7 mA"}));
  // A resistor out of a plain resistor's own range is simply broken, whatever sits beside it.
  const Circuit huge = ledLoop(2e7).loop({0, 1, 2}).build();
  EXPECT_TRUE(ledNeighbourRuleBreaks(buildGraph(huge), solveCircuit(huge)).empty());
}

TEST(Diagnostics, AnLedAboveItsMaximumCurrentIsInDanger) {
  const Circuit bare = CircuitBuilder().add("battery", "b").add("led", "d").loop({0, 1}).build();
  const Circuit safe = ledLoop().loop({0, 1, 2}).build();
  const auto ledOf = [](const Circuit& c) { return *(*c.components).back(); };
  EXPECT_TRUE(ledInDanger(ledOf(bare), solveCircuit(bare).branchCurrent("d").value_or(0)));
  EXPECT_FALSE(ledInDanger(ledOf(safe), solveCircuit(safe).branchCurrent("d").value_or(0)));
  EXPECT_TRUE(ledInDanger(ledOf(bare), -0.03)) << "either way through it";
  EXPECT_FALSE(ledInDanger(*(*bare.components)[0], 1.0)) << "only LEDs";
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
