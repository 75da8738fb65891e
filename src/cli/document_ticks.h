// The tick loop shared by run and render: steps a document's circuits with their boards, tick by tick.
#pragma once

#include <functional>
#include <optional>

#include "state/circuit_file.h"
#include "runtime/cosim_step.h"

namespace vw::cli {

using TickCallback = std::function<void(long long tick, double tMs, const LoadedCircuit& circuit, const StepResult& step)>;

// Runs `ticks` ticks; tick k happens at k times the period, so every run of a file is the same.
// Each tick steps every circuit of the document in order, or only circuit `only` when given.
void runDocumentTicks(const CircuitFile& doc, long long ticks, double periodMs, std::optional<size_t> only,
                      const TickCallback& onStep);

}  // namespace vw::cli
