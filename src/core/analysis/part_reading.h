// What a part or a board pin reads in a solve: current, voltage and power, and the texts that show them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "analysis/dc_solver.h"
#include "analysis/netlist.h"
#include "model/circuit.h"

namespace vw {

// A part's values in one solve. The current is the branch current (positive from terminal 0 to
// terminal 1 through the part) and the voltage is terminal 0's above terminal 1's; each is nothing
// where the solve gives none (a part outside the solved families, a node outside the system).
struct PartReading {
  std::optional<double> current;
  std::optional<double> voltage;
};

// Whether the result holds a solve of the circuit: converged, with node voltages.
bool resultSolved(const SolveResult& result);

// The reading of the graph's component at index. A broken part, or one that carries no branch in a
// solved result, reads a current of 0.
PartReading readPart(const CircuitGraph& graph, size_t index, const SolveResult& result);

// A board pin's voltage to the board's GND pin (to the reference node when GND is not solved),
// as the board's sketch reads it; nothing when the pin is missing or its node not solved.
std::optional<double> readPinVolts(const CircuitGraph& graph, size_t board, std::string_view pin,
                                   const SolveResult& result);

// The text shown for a part: "13.9 mA · 3.06 V · 42.6 mW" (magnitudes in three significant
// digits), "no current · 5.00 V" when nothing flows, "not solved" when the result holds no solve,
// and the empty text for a part that has no reading of its own (a board, a display).
std::string partReadingText(const CircuitGraph& graph, size_t index, const SolveResult& result);

// The text shown for a board pin: "D13 · 3.30 V · output", where the mode is "output" while its
// sketch drives the pin, "ground" for GND and "input" otherwise; "D13 · not solved" without a solve.
std::string pinReadingText(const CircuitGraph& graph, size_t board, std::string_view pin, const SolveResult& result);

// The name the learner knows a part by: its catalogue label, followed by its place among the parts
// of its type when the document holds more than one ("Resistor", "Resistor 2").
std::string partDisplayName(const ComponentList& components, size_t index);

}  // namespace vw
