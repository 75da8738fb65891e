// Reading the circuit files voltwick-sim works on: a circuit document or a project export.
#include "document_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "model/circuit_json.h"
#include "model/json_text.h"
#include "state/project_file.h"

namespace vw::cli {

// Loads a circuit file in two stages: the bytes are read whole, then parsed as JSON and sorted by
// shape into a list of circuits. Failures come back as an Error, and readDocumentFile puts the
// path before parse errors only, since those of readTextFile already name it.
Expected<std::string> readTextFile(const std::string& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return Error{path + ": is a directory"};
  std::ifstream in(path, std::ios::binary);
  if (!in) return Error{path + ": cannot be read (" + std::strerror(errno) + ")"};
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return Error{path + ": cannot be read"};
  return text.str();
}

Expected<DocumentFile> parseDocumentText(std::string_view text) {
  auto json = parseJson(text);
  if (!json) return Error{json.error()};

  DocumentFile file;
  // "components" is looked for first, so an object that also has "circuits" is read as a single
  // circuit, with an empty id and name and the active index a new DocumentFile starts with.
  if (json->is_object() && json->contains("components")) {
    auto circuit = circuitFromJson(*json);
    if (!circuit) return Error{circuit.error()};
    file.circuits.push_back({"", "", std::move(*circuit)});
    return file;
  }
  if (json->is_object() && json->contains("circuits")) {
    auto project = projectFileFromJson(*json);
    if (!project) return Error{project.error()};
    file.activeIndex = project->activeIndex();
    for (auto& c : project->circuits) file.circuits.push_back({c.id, c.name, std::move(c.circuit)});
    return file;
  }
  return Error{"not a circuit document or project export"};
}

Expected<DocumentFile> readDocumentFile(const std::string& path) {
  auto text = readTextFile(path);
  if (!text) return Error{text.error()};
  auto doc = parseDocumentText(*text);
  if (!doc) return Error{path + ": " + doc.error()};
  return doc;
}

}  // namespace vw::cli
