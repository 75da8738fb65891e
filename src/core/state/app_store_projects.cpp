// The application store's project and circuit actions, and the project list kept in the key-value store.
#include <memory>

#include "model/circuit_json.h"
#include "state/app_store.h"
#include "state/examples.h"
#include "state/project_file.h"

namespace vw {

namespace {

// The list with the project of the same id replaced.
Shared<ProjectList> withReplaced(const ProjectList& list, Project replacement) {
  // Only the vector of pointers is copied and the matching entry swapped, so the other projects
  // stay shared and any state still holding the old list is unaffected. When no project has the
  // id, the result is a plain copy.
  auto out = std::make_shared<ProjectList>(list);
  auto record = std::make_shared<const Project>(std::move(replacement));
  for (auto& p : *out) {
    if (p && p->id == record->id) p = record;
  }
  return out;
}

// Takes the kept runtime of a circuit out of the map: its own record, or a fresh one.
CircuitRuntime takeRuntime(CircuitRuntimeMap& runtimes, const std::string& circuitId) {
  const CircuitRuntime* kept = runtimes.find(circuitId);
  // Copied before the map is replaced on the next line, because kept points into that map.
  CircuitRuntime out = kept ? *kept : CircuitRuntime{};
  runtimes = runtimes.without(circuitId);
  return out;
}

}  // namespace

// Changes the draft only. The marked list is written when the action calls commit.
void AppStore::setList(Draft& d, ProjectList list) {
  d.state.projects = std::make_shared<const ProjectList>(std::move(list));
  d.writeList = true;
}

// Each call makes new project and circuit ids, so opening one example twice gives two independent
// projects. An unknown id or an example file that cannot be loaded gives nothing.
std::optional<Project> AppStore::exampleProject(std::string_view exampleId) {
  const Example* example = findExample(exampleId);
  if (!example) return std::nullopt;
  auto file = exampleFile(*example);
  if (!file) return std::nullopt;
  Project p;
  p.id = ids_.newId();
  p.name = std::string(example->name);
  for (auto& loaded : file->circuits)
    p.circuits.push_back({ids_.newId(), loaded.name.empty() ? FIRST_CIRCUIT_NAME : std::move(loaded.name),
                          std::move(loaded.circuit), {}});
  // Circuits were appended in file order, so the file's activeIndex also fits the new list.
  p.activeCircuitId = p.circuits[file->activeIndex].id;
  p.updatedAt = nowMs();
  return p;
}

std::optional<std::string> AppStore::openExample(std::string_view exampleId) {
  // Built before the draft exists, so a missing example leaves both state and storage untouched.
  auto project = exampleProject(exampleId);
  if (!project) return std::nullopt;
  Draft d = draft();
  saveEditorCircuit(d);
  return appendAndOpen(d, std::move(*project));
}

Project AppStore::freshProject(const std::string& name) {
  Project p;
  p.id = ids_.newId();
  p.name = name;
  p.circuits.push_back({ids_.newId(), FIRST_CIRCUIT_NAME, Circuit(), {}});
  p.activeCircuitId = p.circuits.front().id;
  p.updatedAt = nowMs();
  return p;
}

// Puts the live editor content into the open project's record inside the draft. Actions that bring
// in another project call this first, because openProject replaces what the editor holds. It swaps
// in a new project record and list, so pointers into the draft's list must be looked up after it.
// Without an open project and circuit it marks nothing for writing.
void AppStore::saveEditorCircuit(Draft& d) {
  AppState& s = d.state;
  const Project* open = s.activeProject();
  if (!open || !s.activeCircuitId) return;
  Project saved = s.withEditorContent(*open);
  saved.updatedAt = nowMs();
  s.projects = withReplaced(*s.projects, std::move(saved));
  d.writeList = true;
}

// Points the draft at the project and loads the circuit it chooses to open. It neither saves the
// circuit that leaves nor adds the project to the list; callers do both beforehand.
void AppStore::openProject(Draft& d, const Project& project) {
  d.writeActiveId = project.id;
  AppState& s = d.state;
  s.activeProjectId = project.id;
  const ProjectCircuit& toOpen = project.circuitToOpen();
  s.activeCircuitId = toOpen.id;
  // Kept runtimes are keyed by circuits of the project being left, so none carry over into the one
  // being opened.
  s.circuitRuntimes = emptyValue<CircuitRuntimeMap>();
  loadIntoEditor(s, toOpen.circuit);
}

void AppStore::forgetSimulation(const Project& project) {
  for (const auto& c : project.circuits) stepper_.drop(c.id);
}

void AppStore::keepUnreadableText(const std::string& text) {
  std::string key = UNREADABLE_PROJECTS_PREFIX + std::to_string(static_cast<long long>(nowMs()));
  // Looks for a key not yet in use, so an earlier kept text is never overwritten. If the key for
  // millisecond 1000 is taken, the next try ends in 1000-1, then 1000-2 if the clock still reads
  // the same.
  for (int n = 1; storage_.get(key); ++n) {
    key = UNREADABLE_PROJECTS_PREFIX + std::to_string(static_cast<long long>(nowMs())) + "-" + std::to_string(n);
  }
  writeKey(key, text);
  keptUnreadableKey_ = key;
}

void AppStore::keepProjectsAddedElsewhere(AppState& s) {
  // An unchanged mark means no other connection has written, which saves reading and parsing the
  // list.
  if (storage_.othersChangeMark() == storedMark_) return;
  auto stored = storage_.get(PROJECTS_KEY);
  if (!stored) return;
  auto read = projectListFromText(*stored);
  if (!read) return;
  ProjectList merged = *s.projects;
  const size_t before = merged.size();
  for (const auto& p : *read) {
    // Known ids are skipped so that a project deleted here does not come back. If this store held
    // A and B, deleted B, and the storage now has A, B and C, only C is appended. Searching merged
    // also stops an id repeated in the stored text from being added twice.
    if (p && !knownProjectIds_.contains(p->id) && !findProject(merged, p->id)) merged.push_back(p);
  }
  if (merged.size() != before) s.projects = std::make_shared<const ProjectList>(std::move(merged));
}

void AppStore::initProjects(StartOpening opening, std::string_view welcomeExampleId) {
  Draft d = draft();
  // Taken before the list is read. Were it taken afterwards, a write by another program between
  // the two steps would count as already seen, and its new projects could be missed by the next
  // merge.
  storedMark_ = storage_.othersChangeMark();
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
  // Reached when nothing is stored, when the stored text cannot be read, and when it holds an
  // empty list. The older single-circuit record is tried first, then the welcome example, then a
  // fresh project, so the list has at least one entry from here on.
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
          d.writeList = true;
          d.removeOldCircuit = true;
          takenOver = true;
        }
      }
    }
    if (!takenOver) {
      // A new user starts on the welcome example; one whose stored list could not be read, on a fresh project.
      auto welcome = unusable ? std::nullopt : exampleProject(welcomeExampleId);
      list.push_back(std::make_shared<const Project>(welcome ? std::move(*welcome) : freshProject(DEFAULT_PROJECT_NAME)));
      // Must follow the choice of welcome, which tests unusable, because this call resets it.
      keepAside();
      d.writeList = true;
    }
  }
  // A list made afresh just now already opens a fresh project.
  if (opening == StartOpening::FreshProject && !d.writeList) {
    list.push_back(std::make_shared<const Project>(freshProject(DEFAULT_PROJECT_NAME)));
    d.writeList = true;
  }
  // Every loaded id is noted so that later merges can tell projects deleted here from ones added
  // by other programs.
  for (const auto& p : list) {
    if (p) knownProjectIds_.insert(p->id);
  }
  d.state.projects = std::make_shared<const ProjectList>(list);
  const Project* toOpen = nullptr;
  const auto activeId = storage_.get(ACTIVE_PROJECT_KEY);
  // The last entry is the fresh project appended above, or the only project when the list was just
  // made, which may be the welcome example.
  if (opening == StartOpening::FreshProject) toOpen = list.back().get();
  else if (activeId) toOpen = findProject(list, *activeId);
  // A missing stored id, or one that names no listed project, opens the first project.
  if (!toOpen) toOpen = list.front().get();
  openProject(d, *toOpen);
  // Loading what is stored writes nothing, so that a store that may only be read can be listed.
  if (activeId == toOpen->id) d.writeActiveId.reset();
  commit(d);
}

std::string AppStore::createProject(const std::string& name) {
  Draft d = draft();
  saveEditorCircuit(d);
  return appendAndOpen(d, freshProject(name));
}

// The list is set before the project is opened, so the active id names a listed project. The added
// pointer keeps the record alive for openProject and for the id returned after commit.
std::string AppStore::appendAndOpen(Draft& d, Project project) {
  auto added = std::make_shared<const Project>(std::move(project));
  ProjectList list = *d.state.projects;
  list.push_back(added);
  setList(d, std::move(list));
  openProject(d, *added);
  commit(d);
  return added->id;
}

void AppStore::renameProject(std::string_view id, const std::string& name) {
  const Project* p = findProject(*state().projects, id);
  if (!p) return;
  Draft d = draft();
  Project renamed = *p;
  renamed.name = name;
  d.state.projects = withReplaced(*d.state.projects, std::move(renamed));
  d.writeList = true;
  commit(d);
}

// Deleting the last project puts a fresh one in its place, so the list never becomes empty. If the
// open project goes, its live editor content is not saved first, and the first remaining project
// opens.
void AppStore::deleteProject(std::string_view id) {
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
    // Held separately because rest is moved from on the next line.
    auto first = rest.front();
    setList(d, std::move(rest));
    if (wasOpen) openProject(d, *first);
  }
  commit(d);
}

std::string AppStore::duplicateProject(std::string_view id) {
  Draft d = draft();
  // Saved first so that a copy of the open project includes its live edits. This save is committed
  // even when the id is unknown, in which case the given id is returned.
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
  // The active circuit is matched by address, since the copies get new ids. If the stored active
  // id names no circuit, the first copy becomes active.
  const ProjectCircuit* active = source->findCircuit(source->activeCircuitId);
  for (const auto& c : source->circuits) {
    copy.circuits.push_back({ids_.newId(), c.name, c.circuit, c.extra});
    if (&c == active) copy.activeCircuitId = copy.circuits.back().id;
  }
  if (!active) copy.activeCircuitId = copy.circuits.front().id;
  copy.updatedAt = nowMs();
  return appendAndOpen(d, std::move(copy));
}

void AppStore::switchProject(std::string_view id) {
  if (state().activeProjectId == id) return;
  Draft d = draft();
  saveEditorCircuit(d);
  const Project* target = findProject(*d.state.projects, id);
  if (target) {
    // Has to run before openProject, which changes what activeProject returns.
    if (const Project* left = d.state.activeProject()) forgetSimulation(*left);
    openProject(d, *target);
  }
  commit(d);
}

std::string AppStore::addCircuit(const std::optional<std::string>& name) {
  if (!state().activeProject()) return "";
  Draft d = draft();
  saveEditorCircuit(d);
  Project project = *d.state.activeProject();
  std::string circuitId = ids_.newId();
  project.circuits.push_back({circuitId, name.value_or(nextCircuitName(project)), Circuit(), {}});
  d.state.projects = withReplaced(*d.state.projects, std::move(project));
  d.writeList = true;
  // The new circuit must already be in the draft's list, because switchCircuitIn ignores ids it
  // cannot find there.
  switchCircuitIn(d, circuitId);
  commit(d);
  return circuitId;
}

void AppStore::renameCircuit(std::string_view id, const std::string& name) {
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
void AppStore::switchCircuitIn(Draft& d, const std::string& targetId) {
  AppState& s = d.state;
  const Project* open = s.activeProject();
  // These early returns leave the draft unmarked, which switchCircuit relies on to skip the
  // commit.
  if (!open || s.activeCircuitId == targetId || !open->findCircuit(targetId)) return;
  const std::optional<std::string> leaving = s.activeCircuitId;
  Project project = s.withEditorContent(*open);
  project.activeCircuitId = targetId;
  // Copied out because project is moved into the list on the next line.
  const Circuit target = project.findCircuit(targetId)->circuit;
  s.projects = withReplaced(*s.projects, std::move(project));
  d.writeList = true;

  CircuitRuntimeMap runtimes = *s.circuitRuntimes;
  // The leaving runtime is stored before enterEditor overwrites s.editor. The target's is then
  // taken out, so the map holds no entry for the circuit in the editor.
  if (leaving) runtimes.set(*leaving, s.editor);
  CircuitRuntime restored = takeRuntime(runtimes, targetId);
  s.circuitRuntimes = std::make_shared<const CircuitRuntimeMap>(std::move(runtimes));
  s.activeCircuitId = targetId;
  enterEditor(s, target, std::move(restored));
}

void AppStore::switchCircuit(std::string_view id) {
  Draft d = draft();
  switchCircuitIn(d, std::string(id));
  if (d.writeList) commit(d);
}

void AppStore::deleteCircuit(std::string_view id) {
  const Project* open = state().activeProject();
  // A project keeps at least one circuit, so front() below has something to return.
  if (!open || open->circuits.size() < 2 || !open->findCircuit(id)) return;
  const std::string doomed(id);
  stepper_.drop(doomed);
  Draft d = draft();
  AppState& s = d.state;
  Project project = *open;
  std::erase_if(project.circuits, [&](const ProjectCircuit& c) { return c.id == doomed; });
  CircuitRuntimeMap runtimes = s.circuitRuntimes->without(doomed);
  // With circuits A, B and C and A open, deleting A brings in B together with its kept runtime, if
  // it has one.
  if (s.activeCircuitId == doomed) {
    const ProjectCircuit incoming = project.circuits.front();
    project.activeCircuitId = incoming.id;
    CircuitRuntime restored = takeRuntime(runtimes, incoming.id);
    s.activeCircuitId = incoming.id;
    enterEditor(s, incoming.circuit, std::move(restored));
  }
  s.circuitRuntimes = std::make_shared<const CircuitRuntimeMap>(std::move(runtimes));
  s.projects = withReplaced(*s.projects, std::move(project));
  d.writeList = true;
  commit(d);
}

void AppStore::saveActiveCircuit() {
  Draft d = draft();
  saveEditorCircuit(d);
  // With no circuit open nothing was marked, so there is no commit.
  if (d.writeList) commit(d);
}

std::optional<std::string> AppStore::exportProject(std::string_view id) const {
  const AppState& s = state();
  const Project* p = findProject(*s.projects, id);
  if (!p) return std::nullopt;
  return projectFileText(s.withEditorContent(*p));
}

std::optional<std::string> AppStore::importProject(std::string_view text) {
  auto project = importedProject(text);
  if (!project) return std::nullopt;
  Draft d = draft();
  ProjectList list = *d.state.projects;
  list.push_back(std::make_shared<const Project>(std::move(*project)));
  const std::string id = list.back()->id;
  setList(d, std::move(list));
  commit(d);
  return id;
}

std::optional<std::string> AppStore::openImportedProject(std::string_view text) {
  auto project = importedProject(text);
  if (!project) return std::nullopt;
  Draft d = draft();
  // Saving content that has not changed would give the project left a newer time than the import's.
  if (d.state.editorUnsaved() || d.state.storage.listUnwritten) saveEditorCircuit(d);
  // Newer than the project left even when that was saved within the same millisecond.
  project->updatedAt = nowMs();
  if (const Project* left = d.state.activeProject(); left && left->updatedAt >= project->updatedAt)
    project->updatedAt = left->updatedAt + 1;
  return appendAndOpen(d, std::move(*project));
}

std::optional<Project> AppStore::importedProject(std::string_view text) {
  auto file = projectFileFromText(text);
  if (!file) return std::nullopt;
  Project project;
  project.id = ids_.newId();
  // An import beside a project of the same name (often the very project it was exported from) says
  // that it is the imported one.
  project.name = importedName(*state().projects, file->name);
  IdMap<std::string> newIds;
  for (auto& c : file->circuits) {
    std::string newId = ids_.newId();
    newIds.set(c.id, newId);
    project.circuits.push_back({std::move(newId), std::move(c.name), std::move(c.circuit), std::move(c.extra)});
  }
  const std::string* active = newIds.find(file->activeCircuitId);
  project.activeCircuitId = active ? *active : project.circuits.front().id;
  project.updatedAt = nowMs();
  return project;
}

}  // namespace vw
