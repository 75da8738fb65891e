// Projects and their circuits, and the JSON layout of the stored project list.
#include "state/project.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "model/circuit_json.h"

namespace vw {

namespace {

// Converts project lists between their in-memory form and JSON. Reading descends from the list
// text to each project, its circuit entries and their content; the first error stops the whole
// read, and each level adds where it happened. Keys a record does not know are carried in extra
// and written back after the known ones. Writing has two routes that must give the same text:
// projectListToText builds a JSON tree, while ProjectListWriter assembles the string itself and
// reuses circuit texts from its previous write.
bool hasText(const Json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string();
}

bool hasNumber(const Json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_number();
}

}  // namespace

const ProjectCircuit* Project::findCircuit(std::string_view circuitId) const {
  for (const auto& c : circuits) {
    if (c.id == circuitId) return &c;
  }
  return nullptr;
}

const ProjectCircuit& Project::circuitToOpen() const {
  const ProjectCircuit* active = findCircuit(activeCircuitId);
  // front() needs a non-empty list, which projectFromJson ensures by refusing an empty one and
  // giving an older project exactly one circuit.
  return active ? *active : circuits.front();
}

std::string importedName(const ProjectList& projects, const std::string& name) {
  const auto taken = [&](const std::string& candidate) {
    return std::any_of(projects.begin(), projects.end(), [&](const ProjectPtr& p) { return p && p->name == candidate; });
  };
  if (!taken(name)) return name;
  std::string candidate = name + " (imported)";
  for (size_t n = 2; taken(candidate); ++n) candidate = name + " (imported " + std::to_string(n) + ")";
  return candidate;
}

std::string nextCircuitName(const Project& project) {
  return "Circuit " + std::to_string(project.circuits.size() + 1);
}

const Project* findProject(const ProjectList& projects, std::string_view id) {
  for (const auto& p : projects) {
    // A list may hold null entries; the lookup and both writers pass over them.
    if (p && p->id == id) return p.get();
  }
  return nullptr;
}

Expected<Circuit> contentFromJson(const Json& json) {
  // circuitFromJson reports bad input by throwing. Catching it here lets the callers above work
  // with Expected alone.
  try {
    return circuitFromJson(json);
  } catch (const std::exception& e) {
    return Error{std::string("unreadable circuit: ") + e.what()};
  }
}

Expected<ProjectCircuit> circuitEntryFromJson(const Json& json) {
  // All needed keys are checked before use, because operator[] on a const JSON object must not be
  // given a missing key.
  if (!json.is_object() || !hasText(json, "id") || !hasText(json, "name") || !json.contains("circuit")) {
    return Error{"a circuit entry needs a text \"id\", a text \"name\" and a \"circuit\""};
  }
  auto content = contentFromJson(json["circuit"]);
  if (!content) return Error{"circuit \"" + json["id"].get<std::string>() + "\": " + content.error()};
  return ProjectCircuit{json["id"].get<std::string>(), json["name"].get<std::string>(), std::move(*content),
                        unknownKeys(json, {"id", "name", "circuit"})};
}

Expected<Project> projectFromJson(const Json& json) {
  if (!json.is_object() || !hasText(json, "id") || !hasText(json, "name") || !hasNumber(json, "updatedAt")) {
    return Error{"a project needs a text \"id\", a text \"name\" and a number \"updatedAt\""};
  }
  Project p;
  p.id = json["id"].get<std::string>();
  p.name = json["name"].get<std::string>();
  p.updatedAt = json["updatedAt"].get<double>();
  const std::string where = "project \"" + p.id + "\"";
  auto circuits = json.find("circuits");
  // The current layout wins when a record fits both. Once it is chosen, a bad circuit entry is an
  // error and the older layout is not tried.
  if (hasText(json, "activeCircuitId") && circuits != json.end() && circuits->is_array() && !circuits->empty()) {
    p.activeCircuitId = json["activeCircuitId"].get<std::string>();
    for (const Json& entry : *circuits) {
      auto c = circuitEntryFromJson(entry);
      if (!c) return Error{where + ": " + c.error()};
      p.circuits.push_back(std::move(*c));
    }
    p.extra = unknownKeys(json, {"id", "name", "circuits", "activeCircuitId", "updatedAt"});
    return p;
  }
  if (json.contains("circuit")) {
    // The older layout: one circuit document per project.
    auto content = contentFromJson(json["circuit"]);
    if (!content) return Error{where + ": " + content.error()};
    // The id is derived, not random, so project "p7" gets "p7-circuit-1" on every read, even
    // before the converted form is saved.
    p.circuits.push_back({p.id + "-circuit-1", FIRST_CIRCUIT_NAME, std::move(*content), {}});
    p.activeCircuitId = p.circuits.front().id;
    // "circuits" and "activeCircuitId" may be present here in an unusable form, such as an empty
    // list. They are not carried as extras, since projectToJson writes both keys itself.
    p.extra = unknownKeys(json, {"id", "name", "updatedAt", "circuit", "circuits", "activeCircuitId"});
    return p;
  }
  return Error{where + " needs a text \"activeCircuitId\" and a non-empty \"circuits\" list"};
}

Expected<ProjectList> projectListFromText(std::string_view text) {
  auto json = parseJson(text);
  if (!json) return Error{json.error()};
  if (!json->is_array()) return Error{"the project list is not a JSON array"};
  ProjectList list;
  list.reserve(json->size());
  for (size_t i = 0; i < json->size(); ++i) {
    auto p = projectFromJson((*json)[i]);
    // Prefixes build up from the inside out, giving for example: entry 2: project "p7": circuit
    // "c1": unreadable circuit: and the cause. Entries count from 0.
    if (!p) return Error{"entry " + std::to_string(i) + ": " + p.error()};
    list.push_back(std::make_shared<const Project>(std::move(*p)));
  }
  return list;
}

Json circuitEntryToJson(const ProjectCircuit& entry) {
  Json j = Json::object();
  j["id"] = entry.id;
  j["name"] = entry.name;
  j["circuit"] = circuitToJson(entry.circuit);
  appendExtraKeys(j, entry.extra);
  return j;
}

// ProjectListWriter::write spells out these same keys in this same order, so a change to the
// layout here or in circuitEntryToJson must be made there too.
Json projectToJson(const Project& project) {
  Json j = Json::object();
  j["id"] = project.id;
  j["name"] = project.name;
  Json circuits = Json::array();
  for (const auto& c : project.circuits) circuits.push_back(circuitEntryToJson(c));
  j["circuits"] = std::move(circuits);
  j["activeCircuitId"] = project.activeCircuitId;
  j["updatedAt"] = numberToJson(project.updatedAt);
  appendExtraKeys(j, project.extra);
  return j;
}

std::string projectListToText(const ProjectList& projects) {
  Json list = Json::array();
  for (const auto& p : projects) {
    if (p) list.push_back(projectToJson(*p));
  }
  return dumpJson(list);
}

namespace {

void appendText(std::string& out, const std::string& text) { out += dumpJson(Json(text)); }

void appendExtraText(std::string& out, const ExtraKeys& extra) {
  for (const auto& [key, value] : extra) {
    if (!value) continue;
    out.push_back(',');
    appendText(out, key);
    out.push_back(':');
    out += dumpJson(*value);
  }
}

}  // namespace

std::string ProjectListWriter::write(const ProjectList& projects) {
  std::vector<std::pair<Key, Written>> written;
  const auto contentText = [&](const Circuit& circuit) -> const std::string& {
    // The addresses of the three lists stand for the content. This holds only while an edit
    // replaces a list instead of changing it in place.
    const Key key{circuit.components.get(), circuit.wires.get(), circuit.scope.get()};
    // This write's own texts are searched first: circuits sharing their lists are serialised once,
    // and an entry of previous_ whose text was already moved out is not read again.
    for (auto& [k, w] : written) {
      if (k == key) return w.text;
    }
    for (auto& [k, w] : previous_) {
      if (k == key) return written.emplace_back(k, std::move(w)).second.text;
    }
    return written.emplace_back(key, Written{circuit, dumpJson(circuitToJson(circuit))}).second.text;
  };
  std::string out = "[";
  bool firstProject = true;
  for (const auto& p : projects) {
    if (!p) continue;
    if (!firstProject) out.push_back(',');
    firstProject = false;
    out += "{\"id\":";
    appendText(out, p->id);
    out += ",\"name\":";
    appendText(out, p->name);
    out += ",\"circuits\":[";
    for (size_t i = 0; i < p->circuits.size(); ++i) {
      const ProjectCircuit& c = p->circuits[i];
      if (i > 0) out.push_back(',');
      out += "{\"id\":";
      appendText(out, c.id);
      out += ",\"name\":";
      appendText(out, c.name);
      out += ",\"circuit\":";
      // The returned reference points into a vector that the next call may grow, so the text is
      // copied into out at once. Only this text is reused; id, name and extra can change while the
      // lists stay the same, so they are written afresh.
      out += contentText(c.circuit);
      appendExtraText(out, c.extra);
      out.push_back('}');
    }
    out += "],\"activeCircuitId\":";
    appendText(out, p->activeCircuitId);
    out += ",\"updatedAt\":";
    out += dumpJson(numberToJson(p->updatedAt));
    appendExtraText(out, p->extra);
    out.push_back('}');
  }
  out.push_back(']');
  // Replacing the cache drops the texts of circuits that are no longer in the list.
  previous_ = std::move(written);
  return out;
}

}  // namespace vw
