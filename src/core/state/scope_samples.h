// The scope's data: each trace sampled over the simulation history, the cursor's values, and the CSV form.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "analysis/dc_solver.h"
#include "analysis/netlist.h"
#include "model/circuit.h"
#include "state/history_store.h"

namespace vw {

// One trace over the history: a value per moment, nothing where the moment has none (its part was
// not in the circuit then, or the circuit was not solved).
struct ScopeSeries {
  ScopeTrace trace;
  std::string name;  // "Resistor current", "LED voltage", "D13"
  std::string unit;  // "A" or "V"
  std::vector<std::optional<double>> values;
  bool operator==(const ScopeSeries&) const = default;
};

struct ScopeSamples {
  std::vector<double> timesSeconds;  // each moment's time from the first moment's
  std::vector<ScopeSeries> series;   // one per trace, in the circuit's order
  bool operator==(const ScopeSamples&) const = default;
};

// The value of each trace in one solve of the graph's document, in the order of the traces.
std::vector<std::optional<double>> sampleTraces(const CircuitGraph& graph, const SolveResult& result,
                                                std::span<const ScopeTrace> traces);

// The name and unit of a trace, from the first of the circuits that holds its part (the live one,
// then the moments' from the newest back, so that a removed part keeps its name).
std::string traceName(const ScopeTrace& trace, std::span<const Circuit> circuits);
std::string traceUnit(const ScopeTrace& trace);

// Samples the traces of the live circuit over the snapshots, oldest first (samples and snapshots
// share their indices, so the scope's cursor is the shown moment's snapshotIndex); each moment is read
// against the components and wires that moment solved, so a trace ends where its part was removed.
ScopeSamples sampleScope(const Circuit& live, std::span<const Shared<HistorySnapshot>> snapshots);

// The value with its unit in three significant digits ("13.9 mA", "3.06 V"), or "—" for none.
std::string formatTraceValue(const ScopeSeries& series, std::optional<double> value);

// CSV: a header "time (s)" and "<name> (<unit>)" per trace, then one row per moment with the time
// in seconds and the values in amperes or volts (an empty cell for none); a text cell that would
// begin like a formula (=, +, -, @, a tab or a carriage return) begins with an apostrophe, one
// holding a comma, a double quote, a line feed or a carriage return is quoted; lines end with a
// line feed.
std::string scopeCsvHeader(std::span<const ScopeSeries> series);
std::string scopeCsvRow(double timeSeconds, std::span<const std::optional<double>> values);
std::string scopeCsv(const ScopeSamples& samples);

}  // namespace vw
