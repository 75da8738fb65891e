// Project export files: the "version", "name", "circuits" and "activeCircuitId" record.
#pragma once

#include <string>
#include <vector>

#include "model/circuit.h"
#include "model/expected.h"
#include "model/json_text.h"

namespace vw {

struct ProjectFileCircuit {
  std::string id;
  std::string name;
  Circuit circuit;
};

struct ProjectFile {
  double version = 2;
  std::string name;
  std::vector<ProjectFileCircuit> circuits;
  std::string activeCircuitId;

  // The circuit that activeCircuitId names, or the first.
  size_t activeIndex() const;
};

// Accepts an object whose "version" is a number, whose "name" and
// "activeCircuitId" are texts, and whose "circuits" is a non-empty list of
// entries with a text "id", a text "name" and a circuit document in "circuit".
Expected<ProjectFile> projectFileFromJson(const Json& json);

}  // namespace vw
