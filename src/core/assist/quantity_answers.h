// The answers that give a quantity of parts: current and voltage, power, a part's resistance and
// brightness, from the studied circuit (each part that follows the board's pins told per pin).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "assist/circuit_study.h"

namespace vw {

std::string formatWatts(double watts);
// The parts that carry current, for a question that names none (at most limit of them).
std::vector<size_t> conductingParts(const CircuitStudy& study, size_t limit);
std::vector<size_t> partsOfType(const CircuitStudy& study, std::string_view type);
// The circuit cannot be solved: why, in the learner's words.
std::string unsolvable(const CircuitStudy& study);

// A clause per way the circuit runs: "6.5 mA flows through the LED.", or for a part that follows
// the pins "When D13 is HIGH, ...; when it is LOW, ...".
template <class Clause>
std::string perScenario(const CircuitStudy& study, size_t part, Clause clause) {
  if (!dependsOnPins(study, part)) return capitalized(clause(study.solve)) + ".";
  std::string out;
  const double base = currentThrough(study, part);
  for (size_t k = 0; k < study.pins.size(); ++k) {
    if (std::fabs(currentIn(study.pinHigh[k], *study.parts()[part]) - base) <= 1e-6) continue;
    out += std::string(out.empty() ? "When " : "; when ") + study.pins[k].name + " is HIGH, " + clause(study.pinHigh[k]);
  }
  return out + (study.pins.size() == 1 ? "; when it is LOW, " : "; with every pin LOW, ") + clause(study.solve) + ".";
}


// Current and voltage (asksAmps, wantsVolts; current when neither) of the parts named, or of the
// parts that carry current.
std::string answerNumbers(bool asksAmps, bool wantsVolts, const std::vector<size_t>& named, const CircuitStudy& study);
std::string answerPower(const std::vector<size_t>& named, const CircuitStudy& study);
std::string answerResistance(const std::vector<size_t>& named, const CircuitStudy& study);
std::string answerBrightness(const std::vector<size_t>& named, const CircuitStudy& study);

}  // namespace vw
