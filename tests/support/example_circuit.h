// The example circuits of examples/, as the tests read them.
#pragma once

#include <stdexcept>
#include <string>

#include "model/circuit.h"
#include "state/circuit_file.h"

namespace vw::test {

// The circuit of an example file (of a project export, its active circuit), read as the program reads
// a file. A file that does not read throws, which fails the test that asked for it.
inline Circuit exampleCircuit(const std::string& name) {
  auto file = readCircuitFile(std::string(VOLTWICK_SOURCE_DIR) + "/examples/" + name);
  if (!file) throw std::runtime_error("the example " + name + " does not read: " + file.error());
  return file->circuits[file->activeIndex].circuit;
}

}  // namespace vw::test
