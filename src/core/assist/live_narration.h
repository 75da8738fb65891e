// Live narration: turns real changes between solve results into events and sends them in batches for narrating.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/dc_solver.h"
#include "assist/api_client.h"
#include "assist/circuit_replies.h"
#include "assist/diagnostics.h"
#include "model/circuit.h"
#include "model/shared_value.h"
#include "state/app_state.h"
#include "state/scheduler.h"
#include "state/state_container.h"

namespace vw {

// At most one narration request per this many wall-clock milliseconds.
inline constexpr double NARRATION_INTERVAL_MS = 4000;

// Whether a part that shows activity (LED, motor, buzzer) counts as on at this
// branch current: its activity min(1, |I| / Iref) is above 0.02.
bool isActiveAt(const std::string& type, double amps);

// The events between two observations, in order: parts turning on or off,
// findings appearing and clearing (matched by message), and the solver
// stopping or resuming.
std::vector<std::string> narrationEvents(const ComponentList& components, const SolveResult& previous,
                                         const SolveResult& current, const std::vector<Finding>& previousFindings,
                                         const std::vector<Finding>& currentFindings);

struct NarrationState {
  bool enabled = false;
  Shared<SolveResult> previousSolveResult;  // null when none is remembered
  std::optional<Circuit> previousCircuit;   // the circuit of the previous solve result
  std::optional<std::string> batchStartSummary;  // the circuit before the first pending event
  std::vector<Finding> previousFindings;
  std::vector<std::string> pendingEvents;  // oldest first
  std::vector<double> pendingEventTimesMs;  // when each pending event was seen (wall clock)
  std::optional<double> lastSendMs;        // nothing until the first send
  bool inFlight = false;
  std::optional<std::string> narration;
  bool narrating = false;
  std::optional<std::string> error;
};

// The state of one open Live Narration dialog. It has no timer: it acts when
// told of a new solve result or of the checkbox. Replies that arrive after it
// is gone are dropped.
class LiveNarration {
 public:
  LiveNarration(ApiClient client, Scheduler& scheduler);
  LiveNarration(const LiveNarration&) = delete;
  LiveNarration& operator=(const LiveNarration&) = delete;

  const NarrationState& state() const { return container_.read(); }
  StateContainer<NarrationState>& container() { return container_; }

  // The checkbox changed; runs an observation step with the circuit as it is now.
  void setEnabled(bool enabled, const Circuit& circuit, const Shared<SolveResult>& solveResult);
  // A new solve result of the circuit was published.
  void observe(const Circuit& circuit, const Shared<SolveResult>& solveResult);
  // Where the circuit in the editor is read: a narration that comes back when its components or wires
  // changed is dropped, and its events are sent once more about the circuit as it stands.
  void setCircuitSource(std::function<Circuit()> circuitNow);

  static constexpr const char* TOPIC = "narration";

 private:
  void send(NarrateRequest request);

  ApiClient client_;
  Scheduler& scheduler_;
  StateContainer<NarrationState> container_;
  CircuitReplies replies_;
  Subscription view_;
  std::function<Circuit()> circuitNow_;
  std::optional<NarrateRequest> lastSent_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Runs an observation step with the editor's circuit whenever the store
// publishes a new solve result; the dialog holds the subscription while open.
Subscription followSolveResults(StateContainer<AppState>& store, LiveNarration& narration);

}  // namespace vw
