// The application store's simulation tick: one step of every circuit of the open project.
#include <memory>

#include "analysis/netlist.h"
#include "state/app_store.h"

namespace vw {

namespace {

// The serial lines after a step; the same value when the step wrote none.
Shared<SerialMap> withNewLines(const Shared<SerialMap>& kept, const SerialMap& newLines) {
  if (newLines.empty()) return kept;
  return std::make_shared<const SerialMap>(appendSerialLines(*kept, newLines));
}

// The runtime after a step: its selection and undo history, the step's results and its serial lines appended.
CircuitRuntime afterStep(const CircuitRuntime& previous, const StepResult& step, const Circuit& circuit) {
  CircuitRuntime next = previous;
  next.solveResult = step.solveResult;
  if (circuit.components != previous.solvedCircuit.components || circuit.wires != previous.solvedCircuit.wires ||
      !previous.solvedGraph)
    next.solvedGraph = std::make_shared<const CircuitGraph>(buildGraph(circuit));
  next.solvedCircuit = circuit;
  next.solveFailure.reset();
  if (step.solveResult && !step.solveResult->converged) {
    next.solveFailure = explainSolveFailure(*next.solvedGraph, *step.solveResult);
  }
  next.oledFramebuffers = step.oledFramebuffers;
  next.esp32Errors = step.esp32Errors;
  next.esp32ErrorLines = step.esp32ErrorLines;
  next.rgbActivity = step.rgbActivity;
  next.esp32Serial = withNewLines(previous.esp32Serial, *step.newSerialLines);
  return next;
}

}  // namespace

void AppStore::tickSimulation(double nowMs) {
  const AppState& current = state();
  const Project* project = current.activeProject();
  if (!project || !current.activeCircuitId) return;
  AppState next = current;
  CircuitRuntimeMap runtimes = *current.circuitRuntimes;
  for (const auto& entry : project->circuits) {
    const bool inEditor = entry.id == *current.activeCircuitId;
    StepResult step;
    const Circuit circuit = inEditor ? current.circuit() : entry.circuit;
    try {
      step = stepper_.step(entry.id, circuit, nowMs);
    } catch (...) {
      continue;  // a step that fails unexpectedly leaves the circuit's results as they were
    }
    if (inEditor) {
      next.editor = afterStep(current.editor, step, circuit);
      continue;
    }
    const CircuitRuntime* previous = runtimes.find(entry.id);
    runtimes.set(entry.id, afterStep(previous ? *previous : CircuitRuntime{}, step, circuit));
  }
  next.circuitRuntimes = std::make_shared<const CircuitRuntimeMap>(std::move(runtimes));
  container_.set(std::move(next));
}

}  // namespace vw
