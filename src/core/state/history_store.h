// The simulation history: snapshots of the editor's circuit after each tick, for time travel.
#pragma once

#include <optional>
#include <vector>

#include "analysis/dc_solver.h"
#include "analysis/netlist.h"
#include "analysis/solve_failure.h"
#include "state/app_state.h"
#include "state/circuit_stepper.h"
#include "model/shared_value.h"
#include "state/state_container.h"

namespace vw {

inline constexpr size_t HISTORY_LIMIT = 300;
inline constexpr size_t SERIAL_TAIL_LINES = 5;

struct HistorySnapshot {
  double tMs = 0;
  Shared<SolveResult> solveResult = emptyValue<SolveResult>();
  Shared<OledFramebufferMap> oledFramebuffers = emptyValue<OledFramebufferMap>();
  Shared<RgbActivityMap> rgbActivity = emptyValue<RgbActivityMap>();
  SerialMap serialTail;  // each board's last SERIAL_TAIL_LINES lines, boards in first-simulated order
  // The components and wires that tick solved (shared lists, not copies) and their netlist: the node
  // numbers of the result belong to them, so a past moment's readings are taken against them.
  Circuit circuit;
  Shared<CircuitGraph> graph = emptyValue<CircuitGraph>();
  std::optional<SolveFailureExplanation> solveFailure;  // why that solve failed, when the wiring shows it
};

struct HistoryState {
  Shared<std::vector<Shared<HistorySnapshot>>> snapshots = emptyValue<std::vector<Shared<HistorySnapshot>>>();
  std::optional<size_t> scrubIndex;  // none: live; an index: that moment is viewed and the simulation paused
};

class HistoryStore {
 public:
  const HistoryState& state() const { return container_.read(); }
  StateContainer<HistoryState>& container() { return container_; }

  // Records the moment a runtime holds after a tick: its results with the circuit they solved.
  void pushSnapshot(double tMs, const CircuitRuntime& runtime);
  // The same from its parts; the netlist is built here (once for a run of moments of the same lists).
  void pushSnapshot(double tMs, Shared<SolveResult> solveResult, Shared<OledFramebufferMap> oledFramebuffers,
                    Shared<RgbActivityMap> rgbActivity, const SerialMap& esp32Serial, Circuit circuit = {});
  void setScrubIndex(std::optional<size_t> index);
  void clear();

  bool paused() const { return state().scrubIndex.has_value(); }
  // The snapshot being viewed, or none when live or when the index names no snapshot.
  Shared<HistorySnapshot> viewedSnapshot() const;

  // Clears the history whenever the store's activeCircuitId changes.
  Subscription clearOnCircuitChange(StateContainer<AppState>& store);

 private:
  void append(Shared<HistorySnapshot> snapshot);
  StateContainer<HistoryState> container_;
};

}  // namespace vw
