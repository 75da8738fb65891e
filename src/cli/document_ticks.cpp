// The tick loop shared by run and render: steps a document's circuits with their boards, tick by tick.
#include "document_ticks.h"

#include <string>

namespace vw::cli {

void runDocumentTicks(const CircuitFile& doc, long long ticks, double periodMs, std::optional<size_t> only,
                      const TickCallback& onStep) {
  CoSimulation cosim;
  for (long long k = 0; k < ticks; ++k) {
    const double tMs = static_cast<double>(k) * periodMs;
    for (size_t i = 0; i < doc.circuits.size(); ++i) {
      if (only && *only != i) continue;
      const auto& loaded = doc.circuits[i];
      const std::string key = loaded.id.empty() ? "#" + std::to_string(i) : loaded.id;
      onStep(k, tMs, loaded, cosim.stepCircuit(key, loaded.circuit, tMs));
    }
  }
}

}  // namespace vw::cli
