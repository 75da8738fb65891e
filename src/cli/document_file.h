// The circuit file reading of the core under the names the commands use.
#pragma once

#include "state/circuit_file.h"

namespace vw::cli {

using DocumentFile = CircuitFile;
using vw::LoadedCircuit;

inline Expected<CircuitFile> readDocumentFile(const std::string& path) { return readCircuitFile(path); }

// The whole text of a file of at most maxBytes, or a one-line error naming it.
inline Expected<std::string> readTextFile(const std::string& path, std::size_t maxBytes = MAX_CIRCUIT_FILE_BYTES) {
  return readFileText(path, maxBytes);
}

}  // namespace vw::cli
