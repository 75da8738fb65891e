// Reading a circuit file: a circuit document or a project export, from its text or from disk.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "model/circuit.h"
#include "model/expected.h"
#include "runtime/sketch_machine.h"

namespace vw {

// The largest circuit document or project export read from disk.
inline constexpr std::size_t MAX_CIRCUIT_FILE_BYTES = std::size_t{64} << 20;
// The largest sketch file read from disk: a sketch is one text of the board.
inline constexpr std::size_t MAX_SKETCH_FILE_BYTES = MAX_TEXT_LENGTH;

struct LoadedCircuit {
  std::string id;  // empty for a bare circuit document
  std::string name;
  Circuit circuit;
};

struct CircuitFile {
  std::vector<LoadedCircuit> circuits;  // never empty
  std::size_t activeIndex = 0;
};

// Reads a file's text: a circuit document {"components", "wires"} or a project
// export {"version", "name", "circuits", "activeCircuitId"}. The error is one
// line naming what is wrong, without the file name.
Expected<CircuitFile> parseCircuitFile(std::string_view text);

// The whole text of the file at path, reading at most maxBytes + 1 bytes: a
// longer file, a directory or an unreadable file gives a one-line error that
// names the path.
Expected<std::string> readFileText(const std::string& path, std::size_t maxBytes = MAX_CIRCUIT_FILE_BYTES);

// Reads the file at path as a circuit document or project export; the error
// is one line naming the path and what is wrong.
Expected<CircuitFile> readCircuitFile(const std::string& path);

}  // namespace vw
