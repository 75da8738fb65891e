// A circuit studied from its summary: read back, solved, rated and diagnosed, with the words that name its parts.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/dc_solver.h"
#include "analysis/netlist.h"
#include "assist/diagnostics.h"
#include "model/circuit.h"

namespace vw {

struct CircuitStudy {
  std::optional<std::string> unreadable;  // why the summary could not be read; the rest is then empty
  Circuit circuit;
  size_t totalComponents = 0;  // more than the parts read when the summary cut its list short
  CircuitGraph graph;
  SolveResult solve;
  std::vector<Finding> findings;

  const ComponentList& parts() const { return *circuit.components; }
  bool empty() const { return parts().empty(); }
};

CircuitStudy studyCircuit(std::string_view summary);

// Above this current an LED, motor or buzzer counts as on (as live narration decides).
bool isRunning(const Component& c, double amps);

// The magnitude of a part's branch current (0 when the solve has none for it).
double currentThrough(const CircuitStudy& study, size_t part);
// The magnitude of the voltage between a part's first two terminals.
double voltageAcross(const CircuitStudy& study, size_t part);
// Voltage of a part's terminal, nothing when its node was not solved.
std::optional<double> terminalVoltage(const CircuitStudy& study, size_t part, size_t terminal);
// How many other terminals share the node of a part's terminal.
size_t neighboursOf(const CircuitStudy& study, size_t part, size_t terminal);

// "the LED", or "the LED led-2" when the circuit has more than one part of that type.
std::string partName(const CircuitStudy& study, size_t part);
// The same with a capital first letter, to start a sentence.
std::string capitalized(std::string text);
// The text in lower case (ASCII letters only), for matching a learner's words.
std::string lowercased(std::string_view text);

// The supply a learner would quote: the largest battery or solar cell voltage, nothing without one.
std::optional<double> supplyVolts(const CircuitStudy& study);

// Why the solve failed: the solver's error, then which parts are to blame when the wiring shows it.
std::string solveFailureText(const CircuitStudy& study);

// A few sentences on what the circuit does: which parts are on and the main currents.
std::string describeCircuit(const CircuitStudy& study);

}  // namespace vw
