// The summary reader: a summary read back gives the circuit it describes, solved to the same currents.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "analysis/dc_solver.h"
#include "assist/circuit_summary.h"
#include "assist/summary_reader.h"
#include "model/circuit_json.h"
#include "state/project_file.h"

namespace vw {
namespace {

// Every circuit of an example file: a circuit document or a project export.
std::vector<Circuit> exampleCircuits(const std::filesystem::path& path) {
  // Loads the whole file into one string, since both parsers below take text and not a stream.
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  // A plain circuit document is tried first, and only when that fails is the text read as a
  // project export, which may hold several circuits.
  if (auto circuit = parseCircuit(text.str())) return {*circuit};
  auto file = projectFileFromText(text.str());
  // EXPECT and not ASSERT, because gtest's fatal assertions need a function that returns void. On
  // failure the list stays empty and the caller goes on to the next entry.
  EXPECT_TRUE(file.ok()) << path;
  std::vector<Circuit> out;
  if (file) {
    for (const auto& c : file->circuits) out.push_back(c.circuit);
  }
  return out;
}

TEST(SummaryReader, ExamplesSolveToTheSameCurrentsAfterTheRoundTrip) {
  // Counts the circuits compared, so that a folder without circuits can't let the loops pass with
  // nothing checked.
  size_t circuits = 0;
  for (const auto& entry : std::filesystem::directory_iterator(VOLTWICK_SOURCE_DIR "/examples")) {
    for (const Circuit& original : exampleCircuits(entry.path())) {
      ++circuits;
      const std::string summary = buildCircuitSummary(original);
      const auto read = readCircuitSummary(summary);
      ASSERT_TRUE(read.ok()) << entry.path() << ": " << read.error();
      // The same text again: same parts, values and node numbering.
      EXPECT_EQ(buildCircuitSummary(read->circuit), summary) << entry.path();

      const SolveResult before = solveCircuit(original);
      const SolveResult after = solveCircuit(read->circuit);
      // Convergence is compared, not demanded: an example that doesn't converge passes as long as
      // its copy doesn't either.
      EXPECT_EQ(before.converged, after.converged) << entry.path();
      EXPECT_EQ(before.brokenComponentIds, after.brokenComponentIds) << entry.path();
      // Fatal, because the loop below indexes both lists up to the size of the first.
      ASSERT_EQ(before.branchCurrents.size(), after.branchCurrents.size()) << entry.path();
      // Currents are paired by position, so the round trip has to keep their order as well as
      // their ids. The allowed error is a thousandth of the current plus 1 nA: 20 mA may be off by
      // about 20 uA, and a current of zero still has a little room.
      for (size_t i = 0; i < before.branchCurrents.size(); ++i) {
        const auto& [id, amps] = before.branchCurrents[i];
        EXPECT_EQ(after.branchCurrents[i].first, id);
        // Values come back as the summary rounds them: two decimals of their unit.
        EXPECT_NEAR(after.branchCurrents[i].second, amps, 1e-3 * std::fabs(amps) + 1e-9) << entry.path() << " " << id;
      }
    }
  }
  EXPECT_GE(circuits, 10u);
}

TEST(SummaryReader, ReadsEachKindOfValueAndTerminal) {
  // This summary is written by hand instead of coming from buildCircuitSummary, so a format change
  // made to writer and reader alike still shows up here.
  const auto read = readCircuitSummary(
      "7 component(s):\n"
      "- Resistor (id r1), value: 4.7 k\u03A9, terminals on nodes: n0, n1\n"
      "- Voltmeter (id vm), value: 1.5 M\u03A9, terminals on nodes: n0, n1\n"
      "- Current Source (id cs), value: 500 \u00B5A, terminals on nodes: n1, n0\n"
      "- Pushbutton (id pb), value: closed, terminals on nodes: n2, n3\n"
      "- Varistor (MOV) (id v(1)), value: 2 k\u03A9, terminals on nodes: n2, n3\n"
      "- LED (id l1), value: blue, terminals on nodes: n4, n5\n"
      "- ESP32 (Arduino-compatible) (id esp), terminals on nodes: D0=n4, D1=n6\n"
      "Nodes with more than one component attached (i.e. wired together):\n"
      "- n0: Resistor (r1), Voltmeter (vm), Current Source (cs)\n");
  ASSERT_TRUE(read.ok()) << read.error();
  const ComponentList& parts = *read->circuit.components;
  ASSERT_EQ(parts.size(), 7u);
  EXPECT_EQ(parts[0]->properties.number("resistance"), 4700);
  EXPECT_EQ(parts[1]->properties.number("resistance"), 1.5e6);
  // Needs a tolerance, as scaling 500 by a millionth may miss the double nearest 0.0005.
  // EXPECT_NEAR takes plain doubles, hence the dereference; the two checks above compare the
  // optional itself and so also fail when the property is absent.
  EXPECT_NEAR(*parts[2]->properties.number("current"), 0.0005, 1e-12);
  EXPECT_EQ(parts[3]->properties.boolean("closed"), true);
  EXPECT_EQ(parts[4]->type, "varistor");
  // Both the label "Varistor (MOV)" and this id contain brackets, so neither the first opening
  // bracket nor the first closing one marks the id.
  EXPECT_EQ(parts[4]->id, "v(1)");
  EXPECT_EQ(*parts[5]->properties.text("color"), "blue");
  EXPECT_EQ(parts[6]->type, "esp32");
  ASSERT_EQ(parts[6]->terminals.size(), 2u);  // only the listed terminals
  EXPECT_EQ(parts[6]->terminals[0].label, "D0");
  EXPECT_EQ(read->totalComponents, 7u);
}

TEST(SummaryReader, EmptyCanvasAndCutLists) {
  const auto empty = readCircuitSummary("The circuit canvas is empty -- no components placed yet.");
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->circuit.components->empty());

  // A cut list is valid although its header and its lines disagree: one part is listed, 60 are
  // only mentioned, and the total of 61 comes back separately from the list.
  const auto cut = readCircuitSummary("61 component(s):\n- Battery (id b), value: 9 V, terminals on nodes: n0, n1\n"
                                      "... and 60 more component(s) not listed.");
  ASSERT_TRUE(cut.ok());
  EXPECT_EQ(cut->totalComponents, 61u);
  EXPECT_EQ(cut->circuit.components->size(), 1u);
}

TEST(SummaryReader, RefusesTextThatIsNoSummary) {
  // Here all 61 parts are really listed. The cut list above has the same header and is accepted,
  // so it is the number of listed parts that gets refused, not the announced total.
  std::string tooMany = "61 component(s):";
  for (int i = 0; i < 61; ++i) tooMany += "\n- Resistor (id r" + std::to_string(i) + "), value: 1 \u03A9, terminals on nodes: n0, n1";
  std::string manyTerminals = "1 component(s):\n- ESP32 (Arduino-compatible) (id e), terminals on nodes: ";
  // Puts one part on nodes n0 to n64, which makes 65 terminals.
  for (int i = 0; i < 65; ++i) manyTerminals += (i ? ", n" : "n") + std::to_string(i);
  for (const std::string& text : {std::string(""), std::string("hello"), std::string("x component(s):"),
                                   std::string("1 component(s):\nnot a part"),
                                   std::string("1 component(s):\n- Resistor r1 terminals n0"),
                                   std::string("1 component(s):\n- Resistor (id r), terminals on nodes: 7"),
                                   std::string("0 component(s):\n- Resistor (id r), terminals on nodes: n0, n1"),
                                   tooMany, manyTerminals}) {
    // Only the start of the text is printed, since the two generated ones run to many hundreds of
    // characters.
    EXPECT_FALSE(readCircuitSummary(text).ok()) << text.substr(0, 80);
  }
}

}  // namespace
}  // namespace vw
