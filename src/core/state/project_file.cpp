// Project export files: the "version", "name", "circuits" and "activeCircuitId" record.
#include "state/project_file.h"

#include "model/circuit_json.h"

namespace vw {

size_t ProjectFile::activeIndex() const {
  for (size_t i = 0; i < circuits.size(); ++i) {
    if (circuits[i].id == activeCircuitId) return i;
  }
  return 0;
}

Expected<ProjectFile> projectFileFromJson(const Json& json) {
  const auto isText = [&](const char* key) { return json.contains(key) && json[key].is_string(); };
  if (!json.is_object() || !json.contains("version") || !json["version"].is_number() || !isText("name") ||
      !isText("activeCircuitId") || !json.contains("circuits") || !json["circuits"].is_array() ||
      json["circuits"].empty()) {
    return Error{"not a project export (needs a number \"version\", texts \"name\" and \"activeCircuitId\", "
                 "and a non-empty \"circuits\" list)"};
  }
  ProjectFile file;
  file.version = json["version"].get<double>();
  file.name = json["name"].get<std::string>();
  file.activeCircuitId = json["activeCircuitId"].get<std::string>();
  const Json& circuits = json["circuits"];
  for (size_t i = 0; i < circuits.size(); ++i) {
    const Json& entry = circuits[i];
    const std::string where = "circuit entry " + std::to_string(i);
    if (!entry.is_object() || !entry.contains("id") || !entry["id"].is_string() || !entry.contains("name") ||
        !entry["name"].is_string() || !entry.contains("circuit")) {
      return Error{where + " needs a text \"id\", a text \"name\" and a \"circuit\""};
    }
    auto circuit = circuitFromJson(entry["circuit"]);
    if (!circuit) return Error{where + ": " + circuit.error()};
    file.circuits.push_back({entry["id"].get<std::string>(), entry["name"].get<std::string>(), std::move(*circuit)});
  }
  return file;
}

}  // namespace vw
