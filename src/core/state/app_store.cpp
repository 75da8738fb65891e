// The application store: its state record, the editing actions, undo and redo, and autosave.
#include "state/app_store.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "model/catalogue.h"
#include "model/geometry.h"

namespace vw {

namespace {

// Holds the editor's state and changes it by building new lists and swapping them in, never by
// editing a shared one. An editing action first checks the current state, then runs a change on
// the container, in which record saves the present circuit for undo before the lists are replaced.
// Undo and redo move such entries between two stacks. The container reports each change to
// onChange, which compares list pointers and restarts the autosave timer after a real edit.
// Project changes go through commit, which writes to storage before it publishes the new state.
bool holdsComponent(const ComponentList& components, std::string_view id) {
  return std::any_of(components.begin(), components.end(), [&](const ComponentPtr& c) { return c && c->id == id; });
}

// The pointer belongs to the list and lasts only while something holds that component, so copy
// what is needed before a change replaces the list.
const Component* findComponent(const ComponentList& components, std::string_view id) {
  for (const auto& c : components) {
    if (c && c->id == id) return c.get();
  }
  return nullptr;
}

// The truth of a property value as the canvas reads it: a missing value is false.
bool truthOf(const PropertyValue* value) {
  if (!value) return false;
  if (const bool* b = std::get_if<bool>(value)) return *b;
  // The self-comparison is false only for not-a-number, so NaN counts as false just like 0.
  if (const double* d = std::get_if<double>(value)) return *d == *d && *d != 0;
  if (const std::string* s = std::get_if<std::string>(value)) return !s->empty();
  const auto& json = std::get<JsonValuePtr>(*value);
  // Only a null pointer, JSON null and JSON false are false here; an object or array is true even
  // when empty.
  return json && !json->is_null() && !(json->is_boolean() && !json->get<bool>());
}

}  // namespace

const Project* AppState::activeProject() const {
  return activeProjectId ? findProject(*projects, *activeProjectId) : nullptr;
}

Project AppState::withEditorContent(const Project& project) const {
  Project live = project;
  // An empty activeProjectId compares unequal to every id, so with no project open the copy goes
  // back unchanged.
  if (activeProjectId != project.id || !activeCircuitId) return live;
  for (auto& c : live.circuits) {
    if (c.id == *activeCircuitId) c.circuit = circuit();
  }
  return live;
}

bool AppState::editorUnsaved() const {
  const Project* open = activeProject();
  const ProjectCircuit* entry = open && activeCircuitId ? open->findCircuit(*activeCircuitId) : nullptr;
  if (!entry) return false;
  const Circuit& saved = entry->circuit;
  return saved.components != components || saved.wires != wires || saved.scope != scope;
}

std::string loadTheme(KeyValueStore& storage) {
  auto stored = storage.get(THEME_KEY);
  // A stored value that is no known theme name is ignored, so the caller gets a usable theme even
  // from a damaged entry.
  if (stored && isThemeName(*stored)) return *stored;
  return "light";
}

AppStore::AppStore(KeyValueStore& storage, Scheduler& scheduler, IdSource& ids, CircuitStepper& stepper)
    : storage_(storage), scheduler_(scheduler), ids_(ids), stepper_(stepper) {
  autosaveSubscription_ =
      container_.subscribe([this](const AppState& next, const AppState& previous) { onChange(next, previous); });
}

AppStore::~AppStore() {
  // The timer's callback captures this, so a pending one must not outlive the store.
  if (autosaveTimer_) scheduler_.cancelTimer(*autosaveTimer_);
}

double AppStore::nowMs() const { return std::floor(scheduler_.wallClockMs()); }

bool AppStore::writeKey(std::string_view key, std::string_view value) {
  auto written = storage_.write(key, value);
  noteWrite(written);
  return written.ok();
}

// writeProblem_ follows the latest write and is cleared by a success, while lastWriteError_ keeps
// the last error text even after later writes succeed.
void AppStore::noteWrite(const Expected<void>& written) {
  if (written) {
    writeProblem_.reset();
  } else {
    lastWriteError_ = written.error();
    writeProblem_ = written.error();
  }
}

void AppStore::commit(Draft& d) {
  if (d.writeList) {
    // Reading what others stored, merging and writing is one write transaction,
    // so that a writer in another process waits instead of being overwritten.
    // The mark is taken before the commit: once the transaction ends, another
    // process may commit before we could look, and its projects would then pass
    // for seen and be overwritten by the next save.
    std::uint64_t mark = storedMark_;
    auto written = storage_.writeTransaction([&]() -> Expected<void> {
      keepProjectsAddedElsewhere(d.state);
      auto list = storage_.write(PROJECTS_KEY, listWriter_.write(*d.state.projects));
      if (!list) return list;
      if (d.removeOldCircuit) storage_.remove(OLD_CIRCUIT_KEY);
      mark = storage_.othersChangeMark();
      return {};
    });
    noteWrite(written);
    listUnwritten_ = !written;
    if (written) storedMark_ = mark;
    for (const auto& p : *d.state.projects) {
      if (p) knownProjectIds_.insert(p->id);
    }
  }
  if (d.writeActiveId) writeKey(ACTIVE_PROJECT_KEY, *d.writeActiveId);
  d.state.storage = storageStatus();
  container_.set(std::move(d.state));
}

// Autosave: 500 ms after the last edit of a burst, unless the editor holds the
// very lists that were loaded into it.
void AppStore::onChange(const AppState& next, const AppState& previous) {
  // Pointer comparison is enough because lists are replaced, not modified. Changes of the
  // selection or of results leave these three alone and start no save.
  if (next.components == previous.components && next.wires == previous.wires && next.scope == previous.scope) return;
  // enterEditor sets loaded_ along with the state's lists, so opening a circuit is not mistaken
  // for an edit.
  if (next.components == loaded_.components && next.wires == loaded_.wires && next.scope == loaded_.scope) return;
  if (!next.settings.autoSaveEnabled) return;
  // Each edit restarts the wait: edits at 0, 300 and 600 ms give one save at 1100 ms.
  if (autosaveTimer_) scheduler_.cancelTimer(*autosaveTimer_);
  autosaveTimer_ = scheduler_.startTimer(AUTOSAVE_DELAY_MS, [this] {
    // Forget the fired timer first, so that a later edit or the destructor does not cancel a timer
    // that is already over.
    autosaveTimer_.reset();
    saveActiveCircuit();
  });
}

bool AppStore::hasUnsavedWork() const { return state().hasUnsavedWork() && !autosaveTimer_; }

void AppStore::flushAutosave() {
  const AppState& s = state();
  if (!autosaveTimer_ && !(s.settings.autoSaveEnabled && s.hasUnsavedWork())) return;
  if (autosaveTimer_) scheduler_.cancelTimer(*autosaveTimer_);
  autosaveTimer_.reset();
  saveActiveCircuit();
}

// Call this before replacing the draft's lists, since it stores the circuit as it stands at that
// moment. It also drops the redo entries, which no longer follow from the new edit.
void AppStore::record(AppState& s) {
  auto past = std::make_shared<UndoStack>();
  const UndoStack& old = *s.editor.past;
  // Leaves room for the new entry by dropping the oldest: with 50 entries the newest 49 are kept
  // and the push makes 50 again; with 3, all are kept and there are 4.
  const size_t keep = std::min(old.size(), UNDO_LIMIT - 1);
  past->reserve(keep + 1);
  past->insert(past->end(), old.end() - static_cast<std::ptrdiff_t>(keep), old.end());
  past->push_back(s.circuit());
  s.editor.past = std::move(past);
  s.editor.future = emptyValue<UndoStack>();
}

void AppStore::enterEditor(AppState& s, const Circuit& circuit, CircuitRuntime runtime) {
  loaded_ = circuit;
  s.components = circuit.components;
  s.wires = circuit.wires;
  s.scope = circuit.scope;
  s.editor = std::move(runtime);
}

void AppStore::loadIntoEditor(AppState& s, const Circuit& circuit) {
  // The results shown stay until the next tick replaces them. Serial lines are not replaced but added
  // to, and belong to the boards of the circuit that printed them: the incoming circuit's monitors start
  // empty, even where its boards have the ids of the ones that leave.
  CircuitRuntime runtime = s.editor;
  runtime.esp32Serial = emptyValue<SerialMap>();
  runtime.selectedId.reset();
  runtime.past = emptyValue<UndoStack>();
  runtime.future = emptyValue<UndoStack>();
  enterEditor(s, circuit, std::move(runtime));
}

std::string AppStore::addComponent(std::string_view type, double x, double y) {
  std::string id = ids_.newId();
  auto component = std::make_shared<const Component>(createComponent(id, type, snapToGrid(x), snapToGrid(y), nowMs()));
  container_.change([&](AppState& s) {
    record(s);
    auto list = std::make_shared<ComponentList>(*s.components);
    list->push_back(std::move(component));
    s.components = std::move(list);
    s.editor.selectedId = id;
  });
  return id;
}

// Scope changes record no undo entry, and undo and redo leave the traces alone, but onChange still
// autosaves them. A duplicate, or a trace beyond the limit, is ignored.
void AppStore::addScopeTrace(const ScopeTrace& trace) {
  const ScopeTraceList& traces = *state().scope;
  if (traces.size() >= SCOPE_TRACE_LIMIT || std::find(traces.begin(), traces.end(), trace) != traces.end()) return;
  container_.change([&](AppState& s) {
    auto list = std::make_shared<ScopeTraceList>(*s.scope);
    list->push_back(trace);
    s.scope = std::move(list);
  });
}

void AppStore::removeScopeTrace(const ScopeTrace& trace) {
  const ScopeTraceList& traces = *state().scope;
  if (std::find(traces.begin(), traces.end(), trace) == traces.end()) return;
  container_.change([&](AppState& s) {
    auto list = std::make_shared<ScopeTraceList>(*s.scope);
    std::erase(*list, trace);
    s.scope = list->empty() ? emptyScopeTraceList() : std::move(list);
  });
}

// Appends to the circuit in the editor and keeps the given ids, so the caller must supply ids that
// do not clash with those present. An empty import returns early and leaves no undo entry.
void AppStore::importCircuit(const ComponentList& components, const WireList& wires) {
  if (components.empty() && wires.empty()) return;
  container_.change([&](AppState& s) {
    record(s);
    auto cs = std::make_shared<ComponentList>(*s.components);
    cs->insert(cs->end(), components.begin(), components.end());
    auto ws = std::make_shared<WireList>(*s.wires);
    ws->insert(ws->end(), wires.begin(), wires.end());
    s.components = std::move(cs);
    s.wires = std::move(ws);
    s.editor.selectedId.reset();
  });
}

// Replaces the component with the id by an edited copy, sharing the others.
// Records first unless honourTransaction and a transaction is open. When no
// component has the id the entry is still recorded and the list is kept.
void AppStore::replaceComponentWith(std::string_view id, bool honourTransaction,
                                        const std::function<Component(const Component&)>& edit) {
  container_.change([&](AppState& s) {
    // With a transaction open, beginTransaction has already recorded the state to return to, so a
    // run of edits becomes one undo step.
    if (!(honourTransaction && transactionOpen_)) record(s);
    const ComponentList& old = *s.components;
    for (size_t i = 0; i < old.size(); ++i) {
      if (!old[i] || old[i]->id != id) continue;
      auto list = std::make_shared<ComponentList>(old);
      (*list)[i] = std::make_shared<const Component>(edit(*old[i]));
      s.components = std::move(list);
      // old refers to the list that was just replaced and may be gone by now, so the loop must not
      // go on.
      return;
    }
  });
}

void AppStore::moveComponent(std::string_view id, double x, double y) {
  const double sx = snapToGrid(x);
  const double sy = snapToGrid(y);
  replaceComponentWith(id, true, [&](const Component& c) {
    Component moved = c;
    moved.x = sx;
    moved.y = sy;
    // Terminals are derived from the component's placement, so they have to be recomputed after
    // the new position is set.
    return withRecomputedTerminals(moved);
  });
}

void AppStore::rotateComponent(std::string_view id) {
  // Checked here because replaceComponentWith would record an undo entry even for an unknown id.
  if (!holdsComponent(*state().components, id)) return;
  replaceComponentWith(id, false, [](const Component& c) {
    Component turned = c;
    // Keeps the angle below a full turn: 270 + 90 = 360 becomes 0.
    turned.rotation = std::fmod(c.rotation + 90, 360);
    return withRecomputedTerminals(turned);
  });
}

void AppStore::deleteComponent(std::string_view id) {
  const Component* doomed = findComponent(*state().components, id);
  if (!doomed) return;
  // The ids are copied out before the change, because doomed points into the list that the change
  // replaces.
  std::vector<std::string> terminalIds;
  for (const auto& t : doomed->terminals) terminalIds.push_back(t.id);
  const std::string doomedId = doomed->id;
  container_.change([&](AppState& s) {
    record(s);
    auto cs = std::make_shared<ComponentList>();
    for (const auto& c : *s.components) {
      if (!c || c->id != doomedId) cs->push_back(c);
    }
    const auto touches = [&](const std::string& terminal) {
      return std::find(terminalIds.begin(), terminalIds.end(), terminal) != terminalIds.end();
    };
    auto ws = std::make_shared<WireList>();
    for (const auto& w : *s.wires) {
      // A wire goes when either of its ends is on the deleted component, so none is left hanging
      // from it. Undo brings component and wires back together, as both are in one entry.
      if (!w || !(touches(w->fromTerminal) || touches(w->toTerminal))) ws->push_back(w);
    }
    s.components = std::move(cs);
    s.wires = std::move(ws);
    if (s.editor.selectedId == doomedId) s.editor.selectedId.reset();
  });
}

void AppStore::selectComponent(std::optional<std::string> id) {
  container_.change([&](AppState& s) { s.editor.selectedId = std::move(id); });
}

void AppStore::addWire(std::string_view fromTerminal, std::string_view toTerminal) {
  if (fromTerminal == toTerminal) return;
  for (const auto& w : *state().wires) {
    if (!w) continue;
    // Wires have no direction here: an existing wire from A to B also blocks one from B to A. A
    // refused wire leaves no undo entry.
    if ((w->fromTerminal == fromTerminal && w->toTerminal == toTerminal) ||
        (w->fromTerminal == toTerminal && w->toTerminal == fromTerminal)) {
      return;
    }
  }
  auto wire = std::make_shared<Wire>();
  wire->id = ids_.newId();
  wire->fromTerminal = std::string(fromTerminal);
  wire->toTerminal = std::string(toTerminal);
  container_.change([&](AppState& s) {
    record(s);
    auto ws = std::make_shared<WireList>(*s.wires);
    ws->push_back(std::move(wire));
    s.wires = std::move(ws);
  });
}

void AppStore::toggleClosed(std::string_view id) {
  const Component* c = findComponent(*state().components, id);
  if (!c || !isClosedBased(c->type)) return;
  replaceComponentWith(id, false, [](const Component& old) {
    Component toggled = old;
    // A component without the property counts as open, so the first toggle sets it to true.
    toggled.properties.set("closed", !truthOf(old.properties.find("closed")));
    return toggled;
  });
}

void AppStore::setProperty(std::string_view id, std::string_view key, PropertyValue value) {
  replaceComponentWith(id, true, [&](const Component& old) {
    Component changed = old;
    changed.properties.set(key, value);
    return changed;
  });
}

// Records once at the start, and a second call while one is open does nothing. Until it is closed,
// moveComponent and setProperty add no entries, so a drag of twenty moves is undone in one step;
// the other edits still record their own.
void AppStore::beginTransaction() {
  if (transactionOpen_) return;
  transactionOpen_ = true;
  container_.change([](AppState& s) { record(s); });
}

namespace {

// Keeps the selection only when the restored components hold it.
void keepSelectionIfPresent(AppState& s) {
  if (s.editor.selectedId && !holdsComponent(*s.components, *s.editor.selectedId)) s.editor.selectedId.reset();
}

}  // namespace

void AppStore::undo() {
  if (state().editor.past->empty()) return;
  // A gesture still open (a field being visited) ends here: what follows is a step of its own.
  transactionOpen_ = false;
  container_.change([](AppState& s) {
    const UndoStack& old = *s.editor.past;
    Circuit entry = old.back();
    s.editor.past = std::make_shared<const UndoStack>(old.begin(), old.end() - 1);
    auto future = std::make_shared<UndoStack>();
    future->reserve(s.editor.future->size() + 1);
    future->push_back(s.circuit());
    future->insert(future->end(), s.editor.future->begin(), s.editor.future->end());
    s.editor.future = std::move(future);
    s.components = entry.components;
    s.wires = entry.wires;
    keepSelectionIfPresent(s);
  });
}

void AppStore::redo() {
  if (state().editor.future->empty()) return;
  transactionOpen_ = false;
  container_.change([](AppState& s) {
    const UndoStack& old = *s.editor.future;
    Circuit entry = old.front();
    s.editor.future = std::make_shared<const UndoStack>(old.begin() + 1, old.end());
    auto past = std::make_shared<UndoStack>(*s.editor.past);
    past->push_back(s.circuit());
    s.editor.past = std::move(past);
    s.components = entry.components;
    s.wires = entry.wires;
    keepSelectionIfPresent(s);
  });
}

}  // namespace vw
