// The current each wire carries in a solve: what flows between the terminals it joins.
#pragma once

#include <vector>

#include "analysis/dc_solver.h"
#include "model/circuit.h"

namespace vw {

// The current along each wire of the circuit in the solve, in wire order: positive from its
// fromTerminal to its toTerminal, 0 for a wire with an end that is no terminal.
//
// Each terminal puts its part's current into its node: a part's branch current comes out of its
// terminal 1 and goes in at its terminal 0. Within a node that current is carried along the wires
// from terminal to terminal, on a spanning tree of them (a wire that closes a loop of wires carries
// none), so a wire carries current only where parts beyond it take or give some. The board pins the
// solve drove, and their board's GND, give or take what the other terminals of their node do not
// balance; in a node without them, the terminals of parts the solve has no current for do.
std::vector<double> computeWireCurrents(const Circuit& circuit, const SolveResult& result);

}  // namespace vw
