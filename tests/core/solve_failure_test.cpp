// Tests of the explanation of a failed solve: which parts are to blame, and why, in a learner's words.
#include <gtest/gtest.h>

#include "analysis/dc_solver.h"
#include "analysis/netlist.h"
#include "analysis/solve_failure.h"
#include "assist/diagnostics.h"
#include "circuit_fixture.h"

namespace vw {
namespace {

using test::CircuitBuilder;

// Builds small circuits, solves them and checks what explainSolveFailure makes of the graph and
// the solve result together. Failing circuits must give an exact sentence and the ids of the parts
// to blame; solved ones, and failures the wiring does not account for, must give nothing. The last
// test follows the explanation one step further, into the findings of computeDiagnostics. This
// helper does the whole path in one call, for tests that do not need the solve result themselves.
std::optional<SolveFailureExplanation> explain(const Circuit& circuit) {
  return explainSolveFailure(buildGraph(circuit), solveCircuit(circuit));
}

// Wires name parts by their position in the order of adding, from 0, and then a terminal: wire(2,
// 0, 2, 1) joins the two terminals of the third part. An ordinal such as "second" appears where
// several batteries share a voltage. Some rows add a resistor that no wire touches, or one in a
// healthy loop, to show that bystanders stay out of the ids.
TEST(SolveFailure, NamesThePartsAndTheCause) {
  const struct {
    const char* name;
    Circuit circuit;
    std::string text;
    std::vector<std::string> ids;
  } cases[] = {
      {"shorted battery", CircuitBuilder().add("battery", "b").wire(0, 0, 0, 1).build(),
       "The 5 V battery is shorted: a wire joins its two terminals.", {"b"}},
      {"shorted battery beside a lit loop",
       CircuitBuilder().add("battery", "a").add("resistor", "r").loop({0, 1}).add("battery", "b").wire(2, 0, 2, 1).build(),
       "The second 5 V battery is shorted: a wire joins its two terminals.", {"b"}},
      {"5 V and 9 V side by side",
       CircuitBuilder().add("battery", "a").add("battery", "b").set("voltage", 9.0).wire(0, 0, 1, 0).wire(0, 1, 1, 1)
           .build(),
       "Two batteries of different voltage are connected side by side: 5 V and 9 V.", {"a", "b"}},
      {"side by side, facing opposite ways",
       CircuitBuilder().add("battery", "a").add("battery", "b").wire(0, 0, 1, 1).wire(0, 1, 1, 0).build(),
       "Two batteries are connected side by side, facing opposite ways: 5 V and 5 V.", {"a", "b"}},
      {"equal batteries side by side",
       CircuitBuilder().add("battery", "a").add("battery", "b").wire(0, 0, 1, 0).wire(0, 1, 1, 1).build(),
       "Two batteries are connected side by side: ideal sources cannot share the current (the first 5 V battery and the second 5 V battery).",
       {"a", "b"}},
      {"a battery beside a solar cell",
       CircuitBuilder().add("solarcell", "s").add("resistor").add("battery", "b").wire(0, 0, 2, 0).wire(0, 1, 2, 1)
           .build(),
       "Two voltage sources of different voltage are connected side by side: 0.5 V and 5 V.",
       {"s", "b"}},
      {"loop of three batteries",
       CircuitBuilder().add("battery", "x").add("resistor").add("battery", "y").add("battery", "z")
           .wire(0, 1, 2, 0).wire(2, 1, 3, 0).wire(3, 1, 0, 0).build(),
       "The first 5 V battery, the second 5 V battery and the third 5 V battery form a loop of batteries: their voltages cannot all hold at once.",
       {"x", "y", "z"}},
      {"current source with no path",
       CircuitBuilder().add("currentsource", "cs").add("resistor").wire(0, 1, 1, 0).build(),
       "The 10 mA current source has no path: nothing carries its current from one terminal back to the other.", {"cs"}},
  };
  for (const auto& c : cases) {
    const SolveResult solve = solveCircuit(c.circuit);
    // Makes sure the row really is a failing circuit before its explanation is judged.
    ASSERT_FALSE(solve.converged) << c.name;
    const auto why = explainSolveFailure(buildGraph(c.circuit), solve);
    // The optional is dereferenced below, so a missing explanation has to end the test here.
    ASSERT_TRUE(why) << c.name;
    EXPECT_EQ(why->text, c.text) << c.name;
    EXPECT_EQ(why->componentIds, c.ids) << c.name;
  }
}

TEST(SolveFailure, NothingToExplainWhenTheSolveStands) {
  // Solved circuits, parts no source reaches, and a closed switch across a battery (a huge current, but an answer).
  const Circuit solved[] = {
      CircuitBuilder().add("battery").add("resistor").loop({0, 1}).add("buzzer").build(),
      CircuitBuilder().add("battery").add("pushbutton").add("led").add("resistor").loop({0, 1, 2, 3}).build(),
      CircuitBuilder().add("battery").add("switch").loop({0, 1}).build(),
  };
  for (const Circuit& c : solved) EXPECT_EQ(explain(c), std::nullopt);
  // A failure of another kind, or a singular result the wiring does not explain, has no explanation.
  const Circuit loop = CircuitBuilder().add("battery").add("resistor").loop({0, 1}).build();
  // Results filled in by hand allow a healthy battery and resistor loop to be paired with any
  // error. The first error is of a kind that gets no explanation.
  SolveResult oscillating;
  oscillating.converged = false;
  oscillating.error = DIODE_OSCILLATION_MESSAGE;
  EXPECT_EQ(explainSolveFailure(buildGraph(loop), oscillating), std::nullopt);
  SolveResult singular = oscillating;
  // Now the error is the one a shorted battery gives, but the graph shows no short, clash or
  // missing path. The message alone is not enough: the wiring must account for it too.
  singular.error = SINGULAR_MATRIX_MESSAGE;
  EXPECT_EQ(explainSolveFailure(buildGraph(loop), singular), std::nullopt);
}

// The finding keeps the solver's message on its first line and puts the explanation on the next.
// Its ids name the battery alone, although the resistor was added first, so they come from the
// explanation and not from the list of parts.
TEST(SolveFailure, DiagnosticsListTheExplanationUnderTheSolverError) {
  const Circuit shorted = CircuitBuilder().add("resistor", "r").add("battery", "b").wire(1, 0, 1, 1).build();
  const SolveResult solve = solveCircuit(shorted);
  const auto findings = computeDiagnostics(buildGraph(shorted), &solve);
  ASSERT_FALSE(findings.empty());
  // The solver error must lead the list of findings.
  EXPECT_EQ(findings[0].id, "solver-error");
  EXPECT_EQ(findings[0].message,
            std::string(SINGULAR_MATRIX_MESSAGE) + "\nThe 5 V battery is shorted: a wire joins its two terminals.");
  EXPECT_EQ(findings[0].componentIds, std::vector<std::string>{"b"});
}

}  // namespace
}  // namespace vw
