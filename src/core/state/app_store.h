// The application store: the one owner of the working state, with its editing, project, settings, file and tick actions.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "model/circuit.h"
#include "state/app_state.h"
#include "state/circuit_stepper.h"
#include "state/id_source.h"
#include "state/key_value_store.h"
#include "state/scheduler.h"
#include "state/settings.h"
#include "state/start_mark.h"
#include "state/state_container.h"

namespace vw {

inline constexpr double AUTOSAVE_DELAY_MS = 500;

// Makes a theme current on every themed surface; the window provides it.
using ApplyThemeHook = std::function<void(std::string_view theme)>;

// The name under THEME_KEY when it is one of THEMES, otherwise "light".
std::string loadTheme(KeyValueStore& storage);

// Every action is synchronous: when it returns, the new state is current, what
// it writes has been written, and every subscriber has run. Actions report no
// errors; unknown ids make them do nothing unless stated otherwise.
//
// Other programs may share the storage. Each write of the project list is one
// write transaction that first reads the stored list and keeps the projects
// other programs added since this store last read or wrote it; projects this
// store has held are its own to change and to delete.
class AppStore {
 public:
  AppStore(KeyValueStore& storage, Scheduler& scheduler, IdSource& ids, CircuitStepper& stepper);
  ~AppStore();
  AppStore(const AppStore&) = delete;
  AppStore& operator=(const AppStore&) = delete;

  const AppState& state() const { return container_.read(); }
  StateContainer<AppState>& container() { return container_; }
  void setApplyThemeHook(ApplyThemeHook hook) { applyTheme_ = std::move(hook); }

  // --- Editing, undo and redo ---
  std::string addComponent(std::string_view type, double x, double y);
  void importCircuit(const ComponentList& components, const WireList& wires);
  void moveComponent(std::string_view id, double x, double y);
  void rotateComponent(std::string_view id);
  void deleteComponent(std::string_view id);
  void selectComponent(std::optional<std::string> id);
  void addWire(std::string_view fromTerminal, std::string_view toTerminal);
  void toggleClosed(std::string_view id);
  void setProperty(std::string_view id, std::string_view key, PropertyValue value);
  Circuit getCircuit() const { return state().circuit(); }
  // The scope's traces belong to the circuit and are saved with it, but they are not edits of
  // it: undo leaves them. Adding does nothing when the trace is there or SCOPE_TRACE_LIMIT are.
  void addScopeTrace(const ScopeTrace& trace);
  void removeScopeTrace(const ScopeTrace& trace);
  void beginTransaction();
  void endTransaction() { transactionOpen_ = false; }
  bool transactionOpen() const { return transactionOpen_; }
  // Both end an open transaction: what is edited after them is a step of its own.
  void undo();
  void redo();

  // --- Projects and circuits ---
  // Loads the stored projects and opens the last open one; with FreshProject, opens a fresh
  // project instead, added to the list (the stored ones all stay). When nothing is stored yet,
  // the first project is the example welcomeExampleId names (a fresh project when it names none).
  void initProjects(StartOpening opening = StartOpening::ActiveProject, std::string_view welcomeExampleId = {});
  std::string createProject(const std::string& name);
  void renameProject(std::string_view id, const std::string& name);
  void deleteProject(std::string_view id);
  std::string duplicateProject(std::string_view id);
  void switchProject(std::string_view id);
  // Adds a circuit to the open project and brings it into the editor; without a name it is
  // called "Circuit " and the count of circuits it makes (names may repeat).
  std::string addCircuit(const std::optional<std::string>& name = std::nullopt);
  void renameCircuit(std::string_view id, const std::string& name);
  void deleteCircuit(std::string_view id);
  void switchCircuit(std::string_view id);
  void saveActiveCircuit();
  // Whether ending the program now would lose work: the state holds unsaved work (see
  // AppState::hasUnsavedWork) that no pending autosave is about to write.
  bool hasUnsavedWork() const;
  bool autosavePending() const { return autosaveTimer_.has_value(); }
  // Writes at once what autosave would write: the pending autosave, or, with auto-save on, unsaved
  // work that no edit has yet given a timer (an undo back to the loaded lists, or auto-save turned on
  // after the edits). A window that closes calls it, so that the last half second of work is kept.
  void flushAutosave();

  // --- Project files ---
  // The export file text of the project, with the live content of the circuit
  // in the editor when it is the open project; nothing when no project has the id.
  std::optional<std::string> exportProject(std::string_view id) const;
  // Appends the project of an export file and returns its new id; nothing, and
  // no change, when the text is not a valid export. It is not opened; its name is
  // importedName of the file's name.
  std::optional<std::string> importProject(std::string_view text);
  // Imports as importProject does and opens the project, as an import in My Projects does. The
  // circuit in the editor is saved first when it holds unsaved work; the project left keeps its
  // simulation, and its time, so that the import stands at the top of the list.
  std::optional<std::string> openImportedProject(std::string_view text);
  // Adds the built-in example as a new project named after it and opens it; returns its id, or
  // nothing, and no change, when no example has that id.
  std::optional<std::string> openExample(std::string_view exampleId);

  // --- Settings ---
  void initSettings();
  void updateSettings(const SettingsPatch& patch);

  // --- Lesson progress ---
  // Reads the progress record from the key-value store into state().courseProgress (the empty record
  // when nothing valid is stored).
  void loadCourseProgress();
  // Marks or unmarks the lesson (unmarking removes every copy of its key) and writes the record, also
  // when nothing changed. A failed write is reported like the store's own (state().storage) and leaves
  // the stored text as it was; the state holds the new record all the same.
  void setLessonComplete(std::string_view levelId, std::string_view lessonId, bool complete);

  // --- Simulation ---
  void tickSimulation(double nowMs);

  // The list and component lists that were last loaded into the editor.
  const Circuit& loadedCircuit() const { return loaded_; }
  // The last failed write to the key-value store, if any since the store was made
  // (state().storage.writeError forgets it at the next good write).
  const std::optional<std::string>& lastWriteError() const { return lastWriteError_; }
  // The key under which initProjects set aside stored project text that it could not load,
  // so that the user can be told where that work went.
  const std::optional<std::string>& keptUnreadableKey() const { return keptUnreadableKey_; }

 private:
  // One action's new state: writes what it marked, then makes the state current.
  struct Draft {
    AppState state;
    bool writeList = false;
    std::optional<std::string> writeActiveId;
    bool removeOldCircuit = false;  // with the list, once the older single-circuit record is taken over
  };
  Draft draft() const { return Draft{state(), false, std::nullopt, false}; }
  void commit(Draft& d);

  static void record(AppState& s);
  // The one way a circuit comes into the editor: its lists become the loaded
  // and the live lists, and runtime the editor's runtime.
  void enterEditor(AppState& s, const Circuit& circuit, CircuitRuntime runtime);
  // Brings a circuit in with no selection and no undo history.
  void loadIntoEditor(AppState& s, const Circuit& circuit);
  // Appends to the list the stored projects this store has never held, when
  // another connection has written since this store last read or wrote the list.
  void keepProjectsAddedElsewhere(AppState& s);
  void setList(Draft& d, ProjectList list);
  // Appends the project, writes the list, opens the project and commits; returns its id.
  std::string appendAndOpen(Draft& d, Project project);
  void saveEditorCircuit(Draft& d);
  void openProject(Draft& d, const Project& project);
  void forgetSimulation(const Project& project);
  void switchCircuitIn(Draft& d, const std::string& targetId);
  Project freshProject(const std::string& name);
  // The example as a project of its own, with new project and circuit ids.
  std::optional<Project> exampleProject(std::string_view exampleId);
  // The project of an export file, with new project and circuit ids and its name beside the list's.
  std::optional<Project> importedProject(std::string_view text);
  double nowMs() const;
  bool writeKey(std::string_view key, std::string_view value);
  // Notes how a write went, for lastWriteError and the state's storage status.
  void noteWrite(const Expected<void>& written);
  // The storage status as the writes so far left it.
  StorageStatus storageStatus() const { return {writeProblem_, keptUnreadableKey_, listUnwritten_}; }
  void keepUnreadableText(const std::string& text);
  void onChange(const AppState& next, const AppState& previous);
  void replaceComponentWith(std::string_view id, bool honourTransaction,
                            const std::function<Component(const Component&)>& edit);

  KeyValueStore& storage_;
  Scheduler& scheduler_;
  IdSource& ids_;
  CircuitStepper& stepper_;
  ApplyThemeHook applyTheme_;
  StateContainer<AppState> container_;
  Subscription autosaveSubscription_;
  std::optional<TimerId> autosaveTimer_;
  bool transactionOpen_ = false;
  Circuit loaded_;
  ProjectListWriter listWriter_;
  std::optional<std::string> lastWriteError_;
  std::optional<std::string> writeProblem_;  // the last write's failure, if it failed
  std::optional<std::string> keptUnreadableKey_;
  bool listUnwritten_ = false;  // the last write of the project list failed
  std::set<std::string> knownProjectIds_;  // every project id the list has held here
  std::uint64_t storedMark_ = 0;           // the storage's change mark when the list was last read or written
};

}  // namespace vw
