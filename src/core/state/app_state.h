// The application store's state record and the runtime of each circuit of the open project.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/dc_solver.h"
#include "analysis/netlist.h"
#include "analysis/solve_failure.h"
#include "model/circuit.h"
#include "state/circuit_stepper.h"
#include "state/course_progress.h"
#include "state/project.h"
#include "state/settings.h"
#include "model/shared_value.h"

namespace vw {

// Undo entries are circuit documents sharing their lists with the states they were taken from.
using UndoStack = std::vector<Circuit>;
inline constexpr size_t UNDO_LIMIT = 50;

// The state of one circuit of the open project beside its content: the one in
// the editor (AppState::editor) and each of the others (AppState::circuitRuntimes).
struct CircuitRuntime {
  std::optional<std::string> selectedId;
  Shared<UndoStack> past = emptyValue<UndoStack>();
  Shared<UndoStack> future = emptyValue<UndoStack>();
  Shared<SolveResult> solveResult = emptyValue<SolveResult>();
  // The components and wires that solve was of, and their netlist: the result's node names belong to
  // them, not to the live lists an edit since has replaced. A step of unchanged lists keeps the graph,
  // so it is built once for each value of the lists (empty before the first step).
  Circuit solvedCircuit;
  Shared<CircuitGraph> solvedGraph = emptyValue<CircuitGraph>();
  // Why that solve failed and which parts are to blame, when the wiring shows it.
  std::optional<SolveFailureExplanation> solveFailure;
  Shared<OledFramebufferMap> oledFramebuffers = emptyValue<OledFramebufferMap>();
  Shared<Esp32ErrorMap> esp32Errors = emptyValue<Esp32ErrorMap>();
  Shared<Esp32ErrorLineMap> esp32ErrorLines = emptyValue<Esp32ErrorLineMap>();  // the sketch line of each error
  Shared<SerialMap> esp32Serial = emptyValue<SerialMap>();
  Shared<RgbActivityMap> rgbActivity = emptyValue<RgbActivityMap>();
};

using CircuitRuntimeMap = IdMap<CircuitRuntime>;

// What the user is to be told about the key-value store.
struct StorageStatus {
  // The text of the last failed write; the next write that succeeds clears it.
  std::optional<std::string> writeError;
  // The key under which a stored project list that could not be read was set aside at start.
  std::optional<std::string> keptUnreadableKey;
  // The last write of the project list failed: the list held in memory is newer than the stored one.
  bool listUnwritten = false;
  bool operator==(const StorageStatus&) const = default;
};

// Every list and map is a shared immutable value: a change replaces the
// pointer, so a view sees that a field changed by comparing pointers.
struct AppState {
  ComponentListPtr components = emptyComponentList();
  WireListPtr wires = emptyWireList();
  ScopeTraceListPtr scope = emptyScopeTraceList();  // the scope's traces of the circuit in the editor
  CircuitRuntime editor;  // the runtime of the circuit in the editor
  Shared<ProjectList> projects = emptyValue<ProjectList>();
  std::optional<std::string> activeProjectId;
  std::optional<std::string> activeCircuitId;
  Shared<CircuitRuntimeMap> circuitRuntimes = emptyValue<CircuitRuntimeMap>();
  Settings settings;
  // The learner's lesson progress, as last read from the key-value store or marked since.
  Shared<CourseProgress> courseProgress = emptyValue<CourseProgress>();
  StorageStatus storage;

  Circuit circuit() const { return Circuit(components, wires, scope); }
  const Project* activeProject() const;
  // The project with the editor's live content in place of its stored content
  // of the circuit in the editor (the project unchanged when it is not open).
  Project withEditorContent(const Project& project) const;
  // Whether the circuit in the editor holds edits its entry in the project list does not have: its
  // live lists are not the very lists last saved for it (an undo back to them counts as saved).
  bool editorUnsaved() const;
  // Whether the state holds work the key-value store does not: unsaved edits of the circuit in the
  // editor, or a project list whose last write failed.
  bool hasUnsavedWork() const { return editorUnsaved() || storage.listUnwritten; }
};

}  // namespace vw
