// The parts of the studied circuit a read question names: ids typed out, then each part slot of the
// reading by its kind, ordinal, colour or value; the kinds it names that the circuit lacks, and parts
// Voltwick does not have.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assist/circuit_study.h"
#include "assist/question_reading.h"

namespace vw {

struct Mentions {
  std::vector<size_t> parts;              // parts of the circuit the question names, in circuit order
  std::vector<std::string_view> types;    // the catalogue types it names
  std::vector<std::string_view> missing;  // named types the circuit does not have
  std::optional<std::string> foreignPart; // a part Voltwick does not have
};

Mentions mentionsIn(const QuestionMeaning& meaning, const CircuitStudy& study);
// The parts of the values that name them ("the 330 one"), in place of the others of their kind.
void nameByValues(Mentions& mentions, const QuestionMeaning& meaning, const CircuitStudy& study);

}  // namespace vw
