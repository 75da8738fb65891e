// The circuit summary: a plain-text account of a circuit's parts and nodes, sent with assistant requests.
#pragma once

#include <string>

#include "model/circuit.h"

namespace vw {

// At most this many components are listed; the count line still gives the full number.
inline constexpr size_t SUMMARY_COMPONENT_LIMIT = 60;

std::string buildCircuitSummary(const Circuit& circuit);

}  // namespace vw
