// Changes a question asks about, made on a copy of the studied circuit: a switch closed, a part
// taken out or bridged, another value, another battery, a part turned round, an LED of another
// colour, a sensor in another condition.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "assist/circuit_study.h"
#include "assist/question_reading.h"

namespace vw {

// The circuit with one part taken out: the parts it joined stay joined to the rest as before.
Circuit withoutPart(const CircuitStudy& study, size_t part);
// The circuit with a wire across a part's first two terminals.
Circuit bridgedPart(const Circuit& circuit, const Component& part);
// The circuit with the part's "closed" set.
Circuit switchedPart(const Circuit& circuit, size_t part, bool closed);

struct AppliedChanges {
  Circuit circuit;
  std::vector<std::string> said;  // "close the switch", "use 1 kΩ for the resistor"
  std::vector<size_t> parts;      // the parts changed, as indices of the studied circuit
};
struct ChangeOutcome {
  std::optional<AppliedChanges> applied;
  // Why the changes could not be made ("Which switch do you mean: …?"), or empty when this kind of
  // change is left to other answers.
  std::string problem;
};

// Makes the changes on a copy, each on the part the question names (named: parts of the studied
// circuit the question names) or, when it names none, on the one part that fits.
ChangeOutcome applyChanges(const CircuitStudy& study, const std::vector<ChangeSlot>& changes, const std::vector<size_t>& named);

}  // namespace vw
