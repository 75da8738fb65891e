// Reading the circuit files voltwick-sim works on: a circuit document or a project export.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/circuit.h"
#include "model/expected.h"

namespace vw::cli {

struct LoadedCircuit {
  std::string id;  // empty for a bare circuit document
  std::string name;
  Circuit circuit;
};

struct DocumentFile {
  std::vector<LoadedCircuit> circuits;
  size_t activeIndex = 0;
};

// Reads a document's text: a circuit document or a project export. The error
// names what is wrong, without the file name.
Expected<DocumentFile> parseDocumentText(std::string_view text);

// Reads FILE as a circuit document {"components", "wires"} or a project
// export {"version", "name", "circuits", "activeCircuitId"}. The error is one
// line naming what is wrong.
Expected<DocumentFile> readDocumentFile(const std::string& path);

// The whole text of a file, or an error naming it.
Expected<std::string> readTextFile(const std::string& path);

}  // namespace vw::cli
