// Quantity answers: the numbers of the parts a question names, from the studied circuit.
#include "assist/quantity_answers.h"

#include <cmath>
#include <cstdio>

#include "analysis/ratings.h"
#include "assist/part_words.h"
#include "model/catalogue.h"

namespace vw {

std::string formatWatts(double watts) {
  const double w = std::fabs(watts);
  char text[32];
  if (w >= 1) std::snprintf(text, sizeof text, "%.3g W", w);
  else if (w >= 1e-3) std::snprintf(text, sizeof text, "%.3g mW", w * 1e3);
  else std::snprintf(text, sizeof text, "%.3g \u00B5W", w * 1e6);
  return text;
}

std::vector<size_t> conductingParts(const CircuitStudy& study, size_t limit) {
  std::vector<size_t> out;
  for (size_t i = 0; i < study.parts().size() && out.size() < limit; ++i) {
    if (solverFamilyOf(study.parts()[i]->type) != SolverFamily::None && study.parts()[i]->type != "ground" &&
        study.graph.terminalCount(i) >= 2) {
      out.push_back(i);
    }
  }
  return out;
}

std::vector<size_t> partsOfType(const CircuitStudy& study, std::string_view type) {
  std::vector<size_t> out;
  for (size_t i = 0; i < study.parts().size(); ++i) {
    if (study.parts()[i]->type == type) out.push_back(i);
  }
  return out;
}

std::string unsolvable(const CircuitStudy& study) {
  return "The simulator can't solve this circuit right now, so there are no numbers to give. " + solveFailureText(study);
}

std::string answerNumbers(bool asksAmps, bool wantsVolts, const std::vector<size_t>& named, const CircuitStudy& study) {
  if (!study.solve.converged) return unsolvable(study);
  const bool wantsAmps = asksAmps || !wantsVolts;
  std::vector<size_t> parts = named.empty() ? conductingParts(study, 8) : named;
  if (parts.empty()) return "There are no parts that carry current in this circuit yet.";
  std::string out;
  for (size_t k = 0; k < parts.size() && k < 8; ++k) {
    const size_t i = parts[k];
    const std::string name = partName(study, i);
    if (k) out += "\n";
    if (wantsAmps) out += currentSentence(study, i);
    if (wantsAmps && wantsVolts) out += " ";
    if (wantsVolts) {
      out += perScenario(study, i, [&](const SolveResult& s) { return formatVolts(voltageIn(study, s, i)) + " is across " + name; });
    }
  }
  if (study.cutShort()) out += "\n" + cutShortNote(study);
  return out;
}

std::string answerPower(const std::vector<size_t>& named, const CircuitStudy& study) {
  if (!study.solve.converged) return unsolvable(study);
  std::vector<size_t> parts = named.empty() ? conductingParts(study, 8) : named;
  if (parts.empty()) return "There are no parts that carry current in this circuit yet.";
  std::string out;
  for (size_t k = 0; k < parts.size() && k < 8; ++k) {
    const size_t i = parts[k];
    const std::string name = partName(study, i);
    out += (k ? "\n" : "") + perScenario(study, i, [&](const SolveResult& s) {
      const double volts = voltageIn(study, s, i), amps = currentIn(s, *study.parts()[i]);
      const std::string verb = isVoltageSource(study.parts()[i]->type) ? " gives " : " turns ";
      return name + verb + formatWatts(volts * amps) + (verb == " gives " ? "" : " into heat or light") + " (" +
             formatVolts(volts) + " x " + formatAmps(amps) + ")";
    });
  }
  out += "\nPower is voltage times current: P = V x I.";
  if (study.cutShort()) out += "\n" + cutShortNote(study);
  return out;
}

std::string answerResistance(const std::vector<size_t>& named, const CircuitStudy& study) {
  std::vector<size_t> parts;
  for (const size_t i : named.empty() ? conductingParts(study, 64) : named) {
    if (isResistanceBased(study.parts()[i]->type)) parts.push_back(i);
  }
  if (parts.empty()) return "There is no resistor or other resistive part in this circuit. Resistance is how hard a part makes it for current to flow, in ohms (\u03A9).";
  const IdSet series = findLedSeriesResistorIds(study.graph);
  std::string out;
  for (size_t k = 0; k < parts.size() && k < 8; ++k) {
    const size_t i = parts[k];
    const Component& c = *study.parts()[i];
    out += (k ? "\n" : "") + capitalized(partName(study, i)) + " is set to " + formatOhms(c.properties.number("resistance").value_or(0));
    if (const auto range = getEffectiveRange(c, series)) {
      out += " (it works between " + formatOhms(range->min) + " and " + formatOhms(range->max) +
             (series.count(c.id) ? " next to an LED" : "") + ")";
    }
    out += study.solve.isBroken(c.id) ? ": that is out of range, so it counts as broken." : ".";
  }
  out += "\nOhm's law ties them together: current = voltage / resistance.";
  return out;
}

std::string answerBrightness(const std::vector<size_t>& named, const CircuitStudy& study) {
  if (!study.solve.converged) return unsolvable(study);
  std::vector<size_t> parts;
  for (const size_t i : named.empty() ? partsOfType(study, "led") : named) {
    if (isIndicator(study.parts()[i]->type)) parts.push_back(i);
  }
  if (parts.empty() && named.empty()) for (size_t i = 0; i < study.parts().size(); ++i) if (isIndicator(study.parts()[i]->type)) parts.push_back(i);
  if (parts.empty()) return "There is no LED, bulb, motor or buzzer in this circuit to be bright or dim.";
  std::string out;
  for (size_t k = 0; k < parts.size() && k < 8; ++k) {
    const size_t i = parts[k];
    const Component& c = *study.parts()[i];
    const std::string name = partName(study, i);
    out += (k ? "\n" : "") + perScenario(study, i, [&](const SolveResult& s) {
      const double amps = currentIn(s, c);
      if (!isRunning(c, amps)) return name + " is dark (" + formatAmps(amps) + ")";
      const int percent = static_cast<int>(std::lround(100 * computeActivity(c.type, amps)));
      return name + " is at about " + std::to_string(percent) + " % of full brightness (" + formatAmps(amps) + ")";
    });
  }
  out += "\nMore current means brighter: a smaller series resistor gives more, but keep an LED at 10-20 mA.";
  return out;
}

}  // namespace vw
