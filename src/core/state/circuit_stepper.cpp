// The solve-only circuit step.
#include "state/circuit_stepper.h"

#include <memory>

namespace vw {

StepResult SolveOnlyStepper::step(const std::string&, const Circuit& circuit, double) {
  StepResult result;
  result.solveResult = std::make_shared<const SolveResult>(solveCircuit(circuit));
  return result;
}

}  // namespace vw
