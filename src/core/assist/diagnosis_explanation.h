// The explanation of the Diagnostics findings, true to the solved circuit: LEDs that lack a resistor of
// their own are told together, as they share one or have none, with their real currents, and a part in
// danger is told once, with its numbers and the fix.
#pragma once

#include <string>
#include <vector>

#include "assist/circuit_study.h"
#include "assist/service_records.h"

namespace vw {

// Each finding in plain words with its fix, dangers first and causes before their consequences, then what
// keeps a part dark; with nothing to say, what the circuit does.
std::string explainDiagnosis(const std::vector<FindingBrief>& findings, const CircuitStudy& study);

}  // namespace vw
