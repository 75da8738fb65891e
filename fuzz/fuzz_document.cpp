// Fuzzes the circuit file reader, the JSON writer and the solver with arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "analysis/dc_solver.h"
#include "analysis/solve_result_json.h"
#include "model/circuit_json.h"
#include "state/circuit_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto doc = vw::parseCircuitFile(text);
  if (!doc) return 0;
  for (const auto& loaded : doc->circuits) {
    // What is written must read back as the same document.
    const std::string written = vw::serializeCircuit(loaded.circuit);
    auto again = vw::parseCircuit(written);
    if (!again || vw::serializeCircuit(*again) != written) __builtin_trap();
    // Large inputs are read and written but not solved, to keep each run short.
    if (loaded.circuit.components->size() <= 200) {
      (void)vw::solveResultText(vw::solveCircuit(loaded.circuit));
    }
  }
  return 0;
}
