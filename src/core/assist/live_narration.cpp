// Live narration: turns real changes between solve results into events and sends them in batches for narrating.
#include "assist/live_narration.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "analysis/netlist.h"
#include "assist/circuit_summary.h"
#include "model/catalogue.h"

namespace vw {

namespace {

// The parts whose activity narration follows.
bool showsActivity(const std::string& type) { return type == "led" || type == "motor" || type == "buzzer"; }

// Compares text alone, not finding ids. Two LEDs without a resistor share one message, so the
// second brings no "New" event while the first one's finding stands. A message whose numbers
// change counts as one finding resolved and another one new.
bool hasMessage(const std::vector<Finding>& findings, const std::string& message) {
  return std::any_of(findings.begin(), findings.end(), [&](const Finding& f) { return f.message == message; });
}

}  // namespace

bool isActiveAt(const std::string& type, double amps) {
  // The comparison is strict, so an activity of exactly 0.02 is off. With a reference current of
  // 20 mA, 0.5 mA gives 0.025 and is on, while 0.3 mA gives 0.015 and is off.
  return computeActivity(type, amps) > 0.02;
}

std::vector<std::string> narrationEvents(const ComponentList& components, const SolveResult& previous,
                                         const SolveResult& current, const std::vector<Finding>& previousFindings,
                                         const std::vector<Finding>& currentFindings) {
  std::vector<std::string> events;
  for (const auto& c : components) {
    if (!showsActivity(c->type)) continue;
    // A part without a recorded current counts as off, so one that is new in this result and
    // already running is told as turned on. Only the current components are walked, so a removed
    // part gives no "off" event.
    const bool wasOn = isActiveAt(c->type, previous.branchCurrent(c->id).value_or(0));
    const bool isOn = isActiveAt(c->type, current.branchCurrent(c->id).value_or(0));
    if (wasOn == isOn) continue;
    // switchOf in event_narration.cpp reads the label, id and state back out of this exact
    // wording, so the two must change together.
    events.push_back(std::string(componentLabelOrType(c->type)) + " (" + c->id + ") turned " + (isOn ? "on." : "off."));
  }
  for (const auto& f : currentFindings) {
    if (!hasMessage(previousFindings, f.message)) events.push_back("New " + f.severity + ": " + f.message);
  }
  for (const auto& f : previousFindings) {
    if (!hasMessage(currentFindings, f.message)) events.push_back("Resolved: " + f.message);
  }
  if (previous.converged && !current.converged) {
    events.push_back("Circuit stopped solving: " + current.error.value_or("unknown error") + ".");
  } else if (!previous.converged && current.converged) {
    events.push_back("Circuit is solving again.");
  }
  return events;
}

LiveNarration::LiveNarration(ApiClient client, Scheduler& scheduler) : client_(std::move(client)), scheduler_(scheduler) {
  // The narration is shown for as long as this lives (the dialog is open).
  view_ = replies_.openView(TOPIC, [this] {
    if (!lastSent_ || !circuitNow_) return;
    NarrateRequest again = *lastSent_;
    again.circuitSummary = buildCircuitSummary(circuitNow_());
    // The next batch waits its interval from this repeat.
    container_.change([&](NarrationState& s) { s.lastSendMs = scheduler_.wallClockMs(); });
    send(std::move(again));
  });
}

void LiveNarration::setCircuitSource(std::function<Circuit()> circuitNow) {
  circuitNow_ = circuitNow;
  replies_.setCircuitSource(std::move(circuitNow));
}

void LiveNarration::setEnabled(bool enabled, const Circuit& circuit, const Shared<SolveResult>& solveResult) {
  // The flag is set first because observe reads it from the state: switching off makes that step
  // clear the memory, and switching on makes it store a first result to compare with.
  container_.change([&](NarrationState& s) { s.enabled = enabled; });
  observe(circuit, solveResult);
}

void LiveNarration::observe(const Circuit& circuit, const Shared<SolveResult>& solveResult) {
  NarrationState next = state();
  if (!next.enabled) {
    next.previousSolveResult.reset();
    next.previousCircuit.reset();
    next.batchStartSummary.reset();
    next.previousFindings.clear();
    next.pendingEvents.clear();
    next.pendingEventTimesMs.clear();
    container_.set(std::move(next));
    return;
  }
  std::vector<Finding> findings = computeDiagnostics(buildGraph(circuit), solveResult.get());
  const double now = scheduler_.wallClockMs();
  if (next.previousSolveResult && solveResult) {
    auto events =
        narrationEvents(*circuit.components, *next.previousSolveResult, *solveResult, next.previousFindings, findings);
    if (next.pendingEvents.empty() && !events.empty() && next.previousCircuit) {
      next.batchStartSummary = buildCircuitSummary(*next.previousCircuit);
    }
    next.pendingEvents.insert(next.pendingEvents.end(), events.begin(), events.end());
    next.pendingEventTimesMs.insert(next.pendingEventTimesMs.end(), events.size(), now);
  }
  next.previousSolveResult = solveResult;
  next.previousCircuit = circuit;
  next.previousFindings = std::move(findings);

  const bool due = !next.lastSendMs || now - *next.lastSendMs >= NARRATION_INTERVAL_MS;
  if (next.pendingEvents.empty() || !due || next.inFlight) {
    container_.set(std::move(next));
    return;
  }
  NarrateRequest request{std::exchange(next.pendingEvents, {}), buildCircuitSummary(circuit),
                         std::exchange(next.pendingEventTimesMs, {}), std::exchange(next.batchStartSummary, {})};
  next.lastSendMs = now;
  next.inFlight = true;
  next.narrating = true;
  next.error.reset();
  container_.set(std::move(next));

  send(std::move(request));
}

void LiveNarration::send(NarrateRequest request) {
  if (!state().inFlight) {
    container_.change([](NarrationState& s) {
      s.inFlight = true;
      s.narrating = true;
      s.error.reset();
    });
  }
  lastSent_ = request;
  std::weak_ptr<bool> alive = alive_;
  apiAiNarrate(client_, request, [this, alive, asked = replies_.asking(TOPIC)](ApiResult<NarrateReply> result) {
    if (!alive.lock()) return;
    const auto fate = replies_.fateOf(asked);
    container_.change([&](NarrationState& s) {
      // A narration of a circuit no longer shown is dropped.
      if (fate == CircuitReplies::Fate::Show) {
        if (result) {
          s.narration = result->narration;
        } else {
          s.error = narrationErrorMessage(result.error());
        }
      }
      s.inFlight = false;
      s.narrating = false;
    });
    if (fate == CircuitReplies::Fate::AskAgain) replies_.askAgain(asked);
  });
}

Subscription followSolveResults(StateContainer<AppState>& store, LiveNarration& narration) {
  narration.setCircuitSource([&store] { return store.read().circuit(); });
  return store.subscribe([&narration](const AppState& next, const AppState& previous) {
    if (next.editor.solveResult != previous.editor.solveResult) narration.observe(next.circuit(), next.editor.solveResult);
  });
}

}  // namespace vw
