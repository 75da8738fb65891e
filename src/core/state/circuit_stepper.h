// One simulation step of a circuit, and the records a step produces for the store.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/dc_solver.h"
#include "model/circuit.h"
#include "model/shared_value.h"
#include "runtime/cosim_step.h"

namespace vw {

// Steps the circuits of the open project. The store calls step for every
// circuit on every tick and drop when a circuit's simulation is to start afresh.
class CircuitStepper {
 public:
  virtual ~CircuitStepper() = default;
  virtual StepResult step(const std::string& circuitId, const Circuit& circuit, double nowMs) = 0;
  virtual void drop(const std::string& circuitId) = 0;
};

// Solves each circuit once without pin drives and keeps nothing between
// steps: the step of a circuit without boards.
class SolveOnlyStepper final : public CircuitStepper {
 public:
  StepResult step(const std::string& circuitId, const Circuit& circuit, double nowMs) override;
  void drop(const std::string&) override {}
};

// The real step: boards run their sketches against the circuit.
class CoSimulationStepper final : public CircuitStepper {
 public:
  StepResult step(const std::string& circuitId, const Circuit& circuit, double nowMs) override {
    return cosim_.stepCircuit(circuitId, circuit, nowMs);
  }
  void drop(const std::string& circuitId) override { cosim_.dropCircuitRuntimes(circuitId); }

 private:
  CoSimulation cosim_;
};

}  // namespace vw
