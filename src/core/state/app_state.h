// The circuit store's state record and the kept state of circuits outside the editor.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/dc_solver.h"
#include "model/circuit.h"
#include "state/circuit_stepper.h"
#include "state/project.h"
#include "state/settings.h"
#include "model/shared_value.h"

namespace vw {

// Undo entries are circuit documents sharing their lists with the states they were taken from.
using UndoStack = std::vector<Circuit>;
inline constexpr size_t UNDO_LIMIT = 50;

// The kept state of a circuit of the open project that is not in the editor.
struct CircuitRuntime {
  std::optional<std::string> selectedId;
  Shared<UndoStack> past = emptyValue<UndoStack>();
  Shared<UndoStack> future = emptyValue<UndoStack>();
  Shared<SolveResult> solveResult = emptyValue<SolveResult>();
  Shared<OledFramebufferMap> oledFramebuffers = emptyValue<OledFramebufferMap>();
  Shared<Esp32ErrorMap> esp32Errors = emptyValue<Esp32ErrorMap>();
  Shared<SerialMap> esp32Serial = emptyValue<SerialMap>();
  Shared<RgbActivityMap> rgbActivity = emptyValue<RgbActivityMap>();
};

using CircuitRuntimeMap = IdMap<CircuitRuntime>;

// Every list and map is a shared immutable value: a change replaces the
// pointer, so a view sees that a field changed by comparing pointers.
struct AppState {
  ComponentListPtr components = emptyComponentList();
  WireListPtr wires = emptyWireList();
  std::optional<std::string> selectedId;
  Shared<ProjectList> projects = emptyValue<ProjectList>();
  std::optional<std::string> activeProjectId;
  std::optional<std::string> activeCircuitId;
  Shared<CircuitRuntimeMap> circuitRuntimes = emptyValue<CircuitRuntimeMap>();
  Settings settings;
  Shared<UndoStack> past = emptyValue<UndoStack>();
  Shared<UndoStack> future = emptyValue<UndoStack>();
  Shared<SolveResult> solveResult = emptyValue<SolveResult>();
  Shared<OledFramebufferMap> oledFramebuffers = emptyValue<OledFramebufferMap>();
  Shared<Esp32ErrorMap> esp32Errors = emptyValue<Esp32ErrorMap>();
  Shared<SerialMap> esp32Serial = emptyValue<SerialMap>();
  Shared<RgbActivityMap> rgbActivity = emptyValue<RgbActivityMap>();

  Circuit circuit() const { return Circuit(components, wires); }
  const Project* activeProject() const;
};

}  // namespace vw
