// The circuit store's simulation tick: one step of every circuit of the open project.
#include <memory>

#include "state/circuit_store.h"

namespace vw {

namespace {

// The serial lines after a step; the same value when the step wrote none.
Shared<SerialMap> withNewLines(const Shared<SerialMap>& kept, const SerialMap& newLines) {
  if (newLines.empty()) return kept;
  return std::make_shared<const SerialMap>(appendSerialLines(*kept, newLines));
}

}  // namespace

void CircuitStore::tickSimulation(double nowMs) {
  const AppState& current = state();
  const Project* project = current.activeProject();
  if (!project || !current.activeCircuitId) return;
  AppState next = current;
  CircuitRuntimeMap runtimes = *current.circuitRuntimes;
  for (const auto& entry : project->circuits) {
    const bool inEditor = entry.id == *current.activeCircuitId;
    StepResult step;
    try {
      step = stepper_.step(entry.id, inEditor ? current.circuit() : entry.circuit, nowMs);
    } catch (...) {
      continue;  // a step that fails unexpectedly leaves the circuit's results as they were
    }
    if (inEditor) {
      next.solveResult = step.solveResult;
      next.oledFramebuffers = step.oledFramebuffers;
      next.esp32Errors = step.esp32Errors;
      next.rgbActivity = step.rgbActivity;
      next.esp32Serial = withNewLines(current.esp32Serial, *step.newSerialLines);
      continue;
    }
    const CircuitRuntime* previous = runtimes.find(entry.id);
    CircuitRuntime updated;
    if (previous) {
      updated.selectedId = previous->selectedId;
      updated.past = previous->past;
      updated.future = previous->future;
    }
    updated.solveResult = step.solveResult;
    updated.oledFramebuffers = step.oledFramebuffers;
    updated.esp32Errors = step.esp32Errors;
    updated.rgbActivity = step.rgbActivity;
    updated.esp32Serial = withNewLines(previous ? previous->esp32Serial : emptyValue<SerialMap>(), *step.newSerialLines);
    runtimes.set(entry.id, std::move(updated));
  }
  next.circuitRuntimes = std::make_shared<const CircuitRuntimeMap>(std::move(runtimes));
  container_.set(std::move(next));
}

}  // namespace vw
