// The DC solver: modified nodal analysis with on/off diodes and pin drives.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/circuit.h"
#include "model/shared_value.h"

namespace vw {

inline constexpr const char* SINGULAR_MATRIX_MESSAGE = "Singular matrix \u2014 check for floating nodes or short circuits.";
inline constexpr const char* DIODE_OSCILLATION_MESSAGE = "Diode state did not converge \u2014 oscillating between on/off.";

// An ideal voltage source between two terminals: V(terminal) - V(ground terminal) = volts.
struct PinDrive {
  SharedText terminalId;
  SharedText groundTerminalId;
  double volts = 0;
};

// A source of volts behind a resistance of ohms between two terminals (a board pin's internal
// pull-up, to the board's ground terminal): it holds the terminal near volts until a load pulls it away.
struct PinPull {
  SharedText terminalId;
  SharedText groundTerminalId;
  double volts = 0;
  double ohms = 0;
};

// A board's supply pins: each is held this many volts above the board's GND whenever the board is
// in the circuit, as its regulator holds it on a real board ("3V3" 3.3 V, "5V" 5 V).
struct BoardSupplyPin {
  std::string_view label;
  double volts;
};
inline constexpr BoardSupplyPin BOARD_SUPPLY_PINS[] = {{"3V3", 3.3}, {"5V", 5.0}};
// The volts a board's supply pin holds, or none for any other label.
std::optional<double> boardSupplyVolts(std::string_view label);

struct SolveOptions {
  std::vector<PinDrive> pinDrives;
  std::vector<PinPull> pinPulls;
};

struct SolveResult {
  // nodeVoltages[i] is the voltage of node "n<i>"; nothing for a node outside the solved system.
  std::vector<std::optional<double>> nodeVoltages;
  // One entry per part of the solved families, in document order (the first entry of a repeated id).
  // The ids share their text with the solved parts (SharedText), so kept results cost no copies.
  std::vector<std::pair<SharedText, double>> branchCurrents;
  bool converged = true;
  std::optional<std::string> error;
  // Ids of parts out of their rated range, in document order.
  std::vector<SharedText> brokenComponentIds;
  // The terminals a pin drive held in this solve (a board's pins set as outputs), in drive order,
  // then the boards' supply pins.
  std::vector<SharedText> drivenTerminalIds;

  std::optional<double> voltage(std::string_view nodeName) const;
  std::optional<double> branchCurrent(std::string_view componentId) const;
  bool isBroken(std::string_view componentId) const;
};

SolveResult solveCircuit(const Circuit& circuit, const SolveOptions& options = {});

// How the linear systems are solved. Reference and Dense run the same
// elimination (over sparse rows and over a dense matrix) with bit-identical
// results. Ordered eliminates along a fill-reducing plan with diagonal pivots
// and, where those will not do, in the plan's order with threshold pivoting;
// both refine the solution with residuals summed in double-double, and hand
// systems with doubtful pivots (or whose refinement does not settle) to
// Reference. Automatic takes Dense for small systems and Ordered for large
// ones. PlanOnly is Ordered's first step alone: diagonal pivots along the
// cached elimination plan, failing where the plan is unsure. Tests force one
// method to compare them.
enum class LinearMethod { Automatic, Reference, Dense, Ordered, PlanOnly };
SolveResult solveCircuitWith(const Circuit& circuit, const SolveOptions& options, LinearMethod method);

// The solve with a linear solve of the caller's: it gets each pass's system
// and right-hand side, and returns false for a singular one. Tests compare the
// eliminations against a solve in higher precision with it.
struct SparseRows;
using LinearSolveHook = std::function<bool(const SparseRows&, const std::vector<double>&, std::vector<double>&)>;
SolveResult solveCircuitWithSolve(const Circuit& circuit, const SolveOptions& options, const LinearSolveHook& solve);

}  // namespace vw
