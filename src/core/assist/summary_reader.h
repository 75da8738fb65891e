// Reading a circuit summary back into a circuit: the parts, their values and how their terminals share nodes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "model/circuit.h"
#include "model/expected.h"

namespace vw {

// Summaries longer than this are refused rather than read.
inline constexpr size_t SUMMARY_READER_MAX_BYTES = 1 << 20;
inline constexpr size_t SUMMARY_READER_MAX_TERMINALS = 64;

struct SummaryCircuit {
  // The listed parts, in summary order, with the terminals the summary lists (ids
  // "s<part index>-t<terminal index>", so repeated part ids stay apart), the values the summary gives laid over the type's defaults, and one wire from the
  // first terminal of every node to each later terminal on it. Its netlist numbers the
  // nodes as the summary did.
  Circuit circuit;
  // The count line's number: more than the listed parts when the summary cut the list short.
  size_t totalComponents = 0;
};

// Reads the text that buildCircuitSummary writes. The empty-canvas line gives an
// empty circuit. A label outside the catalogue is kept as the type; a value that
// does not read as its type's value keeps the type's default. The error names the
// first line that is not a summary line; more than SUMMARY_COMPONENT_LIMIT listed
// parts, or more than SUMMARY_READER_MAX_TERMINALS terminals on one part, are refused.
Expected<SummaryCircuit> readCircuitSummary(std::string_view text);

}  // namespace vw
