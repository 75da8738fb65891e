// The moment the window shows: the newest results of the circuit in the editor, or the snapshot time travel views.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/dc_solver.h"
#include "analysis/netlist.h"
#include "analysis/solve_failure.h"
#include "model/circuit.h"
#include "model/shared_value.h"
#include "state/app_state.h"
#include "state/history_store.h"

namespace vw {

// Every view that shows results (the canvas, the reading under the pointer, the scope) takes them from
// here, so that they all show the same moment. The values are the store's and the history's own,
// shared: nothing is copied or built on the way, the netlist included.
struct ShownMoment {
  // The components and wires its results were solved for (empty before the first step), and their
  // netlist. The canvas draws the live lists; readings are taken against these.
  Circuit circuit;
  Shared<CircuitGraph> graph = emptyValue<CircuitGraph>();
  Shared<SolveResult> solveResult = emptyValue<SolveResult>();
  std::optional<SolveFailureExplanation> solveFailure;
  Shared<OledFramebufferMap> oledFramebuffers = emptyValue<OledFramebufferMap>();
  Shared<RgbActivityMap> rgbActivity = emptyValue<RgbActivityMap>();
  // The index of the snapshot shown, or none while the newest results are (live, or paused on an
  // index that names no snapshot).
  std::optional<size_t> snapshotIndex;
  bool paused = false;  // time travel holds the simulation

  bool viewingPast() const { return snapshotIndex.has_value(); }
};

// The snapshot at the history's scrub index when it names one, else the editor's newest results.
ShownMoment shownMoment(const AppState& app, const HistoryState& history);

// The reading under the pointer for a part (or, with pin, a board pin) in the moment: the part's name
// on one line and its reading on the next; empty when the moment has no reading for it (the part was
// not in the circuit solved then, or it reads nothing of its own).
std::string shownReadingText(const ShownMoment& moment, std::string_view componentId,
                             const std::optional<std::string>& pin = std::nullopt);

// The value of each trace in the moment, in the order of the traces.
std::vector<std::optional<double>> shownTraceValues(const ShownMoment& moment, std::span<const ScopeTrace> traces);

}  // namespace vw
