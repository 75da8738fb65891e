// The circuit store's project and circuit actions, and the project list kept in the key-value store.
#include <memory>

#include "model/circuit_json.h"
#include "state/circuit_store.h"
#include "state/project_file.h"

namespace vw {

namespace {

// The list with the project of the same id replaced.
Shared<ProjectList> withReplaced(const ProjectList& list, Project replacement) {
  // The copied list holds shared pointers, so the other projects are shared with the old list and
  // not duplicated. A replacement whose id matches no entry leaves an equal list.
  auto out = std::make_shared<ProjectList>(list);
  auto record = std::make_shared<const Project>(std::move(replacement));
  for (auto& p : *out) {
    if (p && p->id == record->id) p = record;
  }
  return out;
}

// The values are matched to the members of CircuitRuntime by position, so their order here has to
// follow its declaration.
CircuitRuntime runtimeOf(const AppState& s) {
  return CircuitRuntime{s.selectedId,      s.past,         s.future,      s.solveResult, s.oledFramebuffers,
                        s.esp32Errors,     s.esp32Serial,  s.rgbActivity};
}

// The reverse of runtimeOf. A default CircuitRuntime passed here wipes the selection, undo history
// and results of the circuit that was in the editor before.
void restoreRuntime(AppState& s, const CircuitRuntime& r) {
  s.selectedId = r.selectedId;
  s.past = r.past;
  s.future = r.future;
  s.solveResult = r.solveResult;
  s.oledFramebuffers = r.oledFramebuffers;
  s.esp32Errors = r.esp32Errors;
  s.esp32Serial = r.esp32Serial;
  s.rgbActivity = r.rgbActivity;
}

}  // namespace

// Changes only the draft; the published state keeps its old list until the caller commits.
void CircuitStore::setList(Draft& d, ProjectList list) {
  d.state.projects = std::make_shared<const ProjectList>(std::move(list));
  d.writeList = true;
}

// Builds a project that already has one empty circuit, so circuits.front() and activeCircuitId are
// valid at once. The caller still has to add it to the list.
Project CircuitStore::freshProject(const std::string& name) {
  Project p;
  p.id = ids_.newId();
  p.name = name;
  p.circuits.push_back({ids_.newId(), FIRST_CIRCUIT_NAME, Circuit(), {}});
  p.activeCircuitId = p.circuits.front().id;
  p.updatedAt = nowMs();
  return p;
}

// Edits live in the editor fields of the state, apart from the project's own record, and this
// copies them back into it. It has to run before openProject, which loads another circuit over
// those fields. With no open project or circuit it does nothing and leaves writeList as it was.
void CircuitStore::saveEditorCircuit(Draft& d) {
  AppState& s = d.state;
  const Project* open = s.activeProject();
  if (!open || !s.activeCircuitId) return;
  // The record is shared with the published state, so the change is made on a copy that then takes
  // its place in the list.
  Project saved = *open;
  saved.updatedAt = nowMs();
  for (auto& c : saved.circuits) {
    if (c.id == *s.activeCircuitId) c.circuit = s.circuit();
  }
  s.projects = withReplaced(*s.projects, std::move(saved));
  d.writeList = true;
}

// Loads the project's circuit into the editor without saving what is there, so callers that want
// to keep the edits run saveEditorCircuit first. The project list is left alone.
void CircuitStore::openProject(Draft& d, const Project& project) {
  d.writeActiveId = project.id;
  AppState& s = d.state;
  s.activeProjectId = project.id;
  const ProjectCircuit& toOpen = project.circuitToOpen();
  s.activeCircuitId = toOpen.id;
  // The kept runtimes belong to circuits of the project being left.
  s.circuitRuntimes = emptyValue<CircuitRuntimeMap>();
  loadIntoEditor(s, toOpen.circuit);
}

void CircuitStore::forgetSimulation(const Project& project) {
  for (const auto& c : project.circuits) stepper_.drop(c.id);
}

// Stores the text under a key made from the current time. If the key ending in 1700 is taken and
// the clock has not moved, 1700-1 is tried next, then 1700-2, so an earlier copy is not
// overwritten.
void CircuitStore::keepUnreadableText(const std::string& text) {
  std::string key = UNREADABLE_PROJECTS_PREFIX + std::to_string(static_cast<long long>(nowMs()));
  for (int n = 1; storage_.get(key); ++n) {
    key = UNREADABLE_PROJECTS_PREFIX + std::to_string(static_cast<long long>(nowMs())) + "-" + std::to_string(n);
  }
  writeKey(key, text);
  keptUnreadableKey_ = key;
}

// Fills the list from the first source that gives a project: the stored list, then the single
// circuit under OLD_CIRCUIT_KEY, then a new default project. A stored list that reads well but is
// empty also falls through to the later sources.
void CircuitStore::initProjects() {
  Draft d = draft();
  ProjectList list;
  std::optional<std::string> unusable;
  if (auto stored = storage_.get(PROJECTS_KEY)) {
    auto read = projectListFromText(*stored);
    if (read) list = std::move(*read);
    else unusable = std::move(*stored);
  }
  // Whatever could not be read is copied aside before the list is written over it.
  const auto keepAside = [&] {
    if (unusable) keepUnreadableText(*unusable);
    unusable.reset();
  };
  if (list.empty()) {
    bool takenOver = false;
    if (auto old = storage_.get(OLD_CIRCUIT_KEY)) {
      auto json = parseJson(*old);
      if (json) {
        auto content = contentFromJson(*json);
        if (content) {
          Project p = freshProject(DEFAULT_PROJECT_NAME);
          p.circuits.front().circuit = Circuit(content->components, content->wires);
          list.push_back(std::make_shared<const Project>(std::move(p)));
          keepAside();
          // The old circuit is removed only after the list holding it has been written. If that
          // write fails it stays in storage, where the next start can take it over again.
          if (writeKey(PROJECTS_KEY, projectListToText(list))) storage_.remove(OLD_CIRCUIT_KEY);
          takenOver = true;
        }
      }
    }
    if (!takenOver) {
      list.push_back(std::make_shared<const Project>(freshProject(DEFAULT_PROJECT_NAME)));
      keepAside();
      d.writeList = true;
    }
  }
  // The list is copied and not moved, because the lookup of the project to open still needs it.
  d.state.projects = std::make_shared<const ProjectList>(list);
  const Project* toOpen = nullptr;
  if (auto activeId = storage_.get(ACTIVE_PROJECT_KEY)) toOpen = findProject(list, *activeId);
  // Reached when no active id is stored or when it names no project in the list. The list has at
  // least one entry by now.
  if (!toOpen) toOpen = list.front().get();
  openProject(d, *toOpen);
  commit(d);
}

// The editor's circuit is saved first, since opening the new project replaces it.
std::string CircuitStore::createProject(const std::string& name) {
  Draft d = draft();
  saveEditorCircuit(d);
  auto project = std::make_shared<const Project>(freshProject(name));
  ProjectList list = *d.state.projects;
  list.push_back(project);
  setList(d, std::move(list));
  openProject(d, *project);
  commit(d);
  return project->id;
}

void CircuitStore::renameProject(std::string_view id, const std::string& name) {
  const Project* p = findProject(*state().projects, id);
  if (!p) return;
  Draft d = draft();
  Project renamed = *p;
  renamed.name = name;
  d.state.projects = withReplaced(*d.state.projects, std::move(renamed));
  d.writeList = true;
  commit(d);
}

// Deleting the open project opens the first one that remains, and its unsaved edits go with it.
// Deleting the last project puts a fresh default one in its place, so the list does not become
// empty.
void CircuitStore::deleteProject(std::string_view id) {
  const ProjectList& projects = *state().projects;
  const Project* doomed = findProject(projects, id);
  if (!doomed) return;
  forgetSimulation(*doomed);
  Draft d = draft();
  const bool wasOpen = d.state.activeProjectId == doomed->id;
  ProjectList rest;
  for (const auto& p : projects) {
    if (p && p->id != doomed->id) rest.push_back(p);
  }
  if (rest.empty()) {
    auto fresh = std::make_shared<const Project>(freshProject(DEFAULT_PROJECT_NAME));
    setList(d, {fresh});
    openProject(d, *fresh);
  } else {
    // Taken before rest is moved away; the shared pointer keeps the project available for
    // openProject.
    auto first = rest.front();
    setList(d, std::move(rest));
    if (wasOpen) openProject(d, *first);
  }
  commit(d);
}

// Saving the editor first lets a copy of the open project include its latest edits. An unknown id
// still commits that save and is returned unchanged.
std::string CircuitStore::duplicateProject(std::string_view id) {
  Draft d = draft();
  saveEditorCircuit(d);
  const Project* source = findProject(*d.state.projects, id);
  if (!source) {
    commit(d);
    return std::string(id);
  }
  Project copy;
  copy.id = ids_.newId();
  copy.name = source->name + " (copy)";
  copy.extra = source->extra;
  // The copied circuits get new ids, so the active one is recognised by its address in the source.
  // If the second of three circuits is active, the second copy's new id becomes activeCircuitId.
  const ProjectCircuit* active = source->findCircuit(source->activeCircuitId);
  for (const auto& c : source->circuits) {
    copy.circuits.push_back({ids_.newId(), c.name, c.circuit, c.extra});
    if (&c == active) copy.activeCircuitId = copy.circuits.back().id;
  }
  if (!active) copy.activeCircuitId = copy.circuits.front().id;
  copy.updatedAt = nowMs();
  auto project = std::make_shared<const Project>(std::move(copy));
  ProjectList list = *d.state.projects;
  list.push_back(project);
  setList(d, std::move(list));
  openProject(d, *project);
  commit(d);
  return project->id;
}

// Switching to the open project does nothing. For an unknown id the editor's circuit is still
// saved and committed, but the open project stays.
void CircuitStore::switchProject(std::string_view id) {
  if (state().activeProjectId == id) return;
  Draft d = draft();
  saveEditorCircuit(d);
  const Project* target = findProject(*d.state.projects, id);
  if (target) {
    // This has to come before openProject, after which activeProject() would no longer give the
    // project being left.
    if (const Project* left = d.state.activeProject()) forgetSimulation(*left);
    openProject(d, *target);
  }
  commit(d);
}

// Returns an empty string when no project is open.
std::string CircuitStore::addCircuit(const std::string& name) {
  if (!state().activeProject()) return "";
  Draft d = draft();
  saveEditorCircuit(d);
  Project project = *d.state.activeProject();
  std::string circuitId = ids_.newId();
  project.circuits.push_back({circuitId, name, Circuit(), {}});
  d.state.projects = withReplaced(*d.state.projects, std::move(project));
  d.writeList = true;
  // The new circuit must already be in the draft's list, because switchCircuitIn ignores an id it
  // cannot find there.
  switchCircuitIn(d, circuitId);
  commit(d);
  return circuitId;
}

// Looks only in the open project. The editor's unsaved edits are not written into the record here.
void CircuitStore::renameCircuit(std::string_view id, const std::string& name) {
  const Project* open = state().activeProject();
  if (!open || !open->findCircuit(id)) return;
  Draft d = draft();
  Project project = *open;
  for (auto& c : project.circuits) {
    if (c.id == id) c.name = name;
  }
  d.state.projects = withReplaced(*d.state.projects, std::move(project));
  d.writeList = true;
  commit(d);
}

// Swaps the circuit in the editor for the target, keeping the one that leaves in circuitRuntimes.
void CircuitStore::switchCircuitIn(Draft& d, const std::string& targetId) {
  // An early return leaves writeList unset, which tells switchCircuit that there is nothing to
  // commit.
  AppState& s = d.state;
  const Project* open = s.activeProject();
  if (!open || s.activeCircuitId == targetId || !open->findCircuit(targetId)) return;
  Project project = *open;
  const std::optional<std::string> leaving = s.activeCircuitId;
  for (auto& c : project.circuits) {
    if (leaving && c.id == *leaving) c.circuit = s.circuit();
  }
  project.activeCircuitId = targetId;
  // Copied out because the next line moves the project away.
  const Circuit target = project.findCircuit(targetId)->circuit;
  s.projects = withReplaced(*s.projects, std::move(project));
  d.writeList = true;

  CircuitRuntimeMap runtimes = *s.circuitRuntimes;
  if (leaving) runtimes.set(*leaving, runtimeOf(s));
  const CircuitRuntime* kept = runtimes.find(targetId);
  // A copy as well, since kept points into the map that is replaced next.
  const CircuitRuntime restored = kept ? *kept : CircuitRuntime{};
  // The circuit in the editor has its runtime in the state's own fields and not in the map. Going
  // from A to B turns a map holding B into one holding A.
  runtimes = runtimes.without(targetId);
  s.circuitRuntimes = std::make_shared<const CircuitRuntimeMap>(std::move(runtimes));

  loaded_ = target;
  s.components = target.components;
  s.wires = target.wires;
  s.activeCircuitId = targetId;
  restoreRuntime(s, restored);
}

void CircuitStore::switchCircuit(std::string_view id) {
  Draft d = draft();
  switchCircuitIn(d, std::string(id));
  if (d.writeList) commit(d);
}

// The last circuit of a project cannot be deleted, so there is one left to open.
void CircuitStore::deleteCircuit(std::string_view id) {
  const Project* open = state().activeProject();
  if (!open || open->circuits.size() < 2 || !open->findCircuit(id)) return;
  const std::string doomed(id);
  stepper_.drop(doomed);
  Draft d = draft();
  AppState& s = d.state;
  Project project = *open;
  std::erase_if(project.circuits, [&](const ProjectCircuit& c) { return c.id == doomed; });
  CircuitRuntimeMap runtimes = s.circuitRuntimes->without(doomed);
  // The editor's circuit is not saved, as it is the one being deleted. The first remaining circuit
  // takes its place: with a, b and c, deleting an open a opens b, and deleting an open c opens a.
  if (s.activeCircuitId == doomed) {
    const ProjectCircuit incoming = project.circuits.front();
    project.activeCircuitId = incoming.id;
    const CircuitRuntime* kept = runtimes.find(incoming.id);
    const CircuitRuntime restored = kept ? *kept : CircuitRuntime{};
    runtimes = runtimes.without(incoming.id);
    loaded_ = incoming.circuit;
    s.components = incoming.circuit.components;
    s.wires = incoming.circuit.wires;
    s.activeCircuitId = incoming.id;
    restoreRuntime(s, restored);
  }
  s.circuitRuntimes = std::make_shared<const CircuitRuntimeMap>(std::move(runtimes));
  s.projects = withReplaced(*s.projects, std::move(project));
  d.writeList = true;
  commit(d);
}

void CircuitStore::saveActiveCircuit() {
  Draft d = draft();
  saveEditorCircuit(d);
  if (d.writeList) commit(d);
}

// For the open project the editor's current circuit is put into a temporary copy, so the export
// has unsaved edits while the state stays unchanged.
std::optional<std::string> CircuitStore::exportProject(std::string_view id) const {
  const AppState& s = state();
  const Project* p = findProject(*s.projects, id);
  if (!p) return std::nullopt;
  if (s.activeProjectId != p->id || !s.activeCircuitId) return projectFileText(*p);
  Project live = *p;
  for (auto& c : live.circuits) {
    if (c.id == *s.activeCircuitId) c.circuit = s.circuit();
  }
  return projectFileText(live);
}

// Adds the project to the end of the list without opening it. Its circuits get new ids, and newIds
// maps the file's active id to the new one; an id with no match falls back to the first circuit.
std::optional<std::string> CircuitStore::importProject(std::string_view text) {
  auto file = projectFileFromText(text);
  if (!file) return std::nullopt;
  Project project;
  project.id = ids_.newId();
  project.name = file->name;
  IdMap<std::string> newIds;
  for (auto& c : file->circuits) {
    std::string newId = ids_.newId();
    newIds.set(c.id, newId);
    project.circuits.push_back({std::move(newId), std::move(c.name), std::move(c.circuit), std::move(c.extra)});
  }
  const std::string* active = newIds.find(file->activeCircuitId);
  project.activeCircuitId = active ? *active : project.circuits.front().id;
  project.updatedAt = nowMs();
  Draft d = draft();
  ProjectList list = *d.state.projects;
  list.push_back(std::make_shared<const Project>(std::move(project)));
  // Read back from the list because project was moved into it, and before the list itself is
  // moved.
  const std::string id = list.back()->id;
  setList(d, std::move(list));
  commit(d);
  return id;
}

}  // namespace vw
