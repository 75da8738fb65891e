// A circuit studied from its summary: read back, solved, rated and diagnosed, with the words that name its parts.
#include "assist/circuit_study.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "analysis/solve_failure.h"
#include "assist/summary_reader.h"
#include "model/catalogue.h"

namespace vw {

CircuitStudy studyCircuit(std::string_view summary) {
  CircuitStudy study;
  auto read = readCircuitSummary(summary);
  if (!read) {
    study.unreadable = read.error();
    return study;
  }
  study.circuit = read->circuit;
  study.totalComponents = read->totalComponents;
  study.graph = buildGraph(study.circuit);
  study.solve = solveCircuit(study.circuit);
  study.findings = computeDiagnostics(study.graph, &study.solve);
  return study;
}

bool isRunning(const Component& c, double amps) {
  if (c.type == "lightbulb") return std::fabs(amps) > 0.001;
  return computeActivity(c.type, amps) > 0.02;
}

double currentThrough(const CircuitStudy& study, size_t part) {
  return std::fabs(study.solve.branchCurrent(study.parts()[part]->id).value_or(0));
}

std::optional<double> terminalVoltage(const CircuitStudy& study, size_t part, size_t terminal) {
  if (part >= study.parts().size() || terminal >= study.graph.terminalCount(part)) return std::nullopt;
  const auto node = static_cast<size_t>(study.graph.node(part, terminal));
  if (node >= study.solve.nodeVoltages.size()) return std::nullopt;
  return study.solve.nodeVoltages[node];
}

double voltageAcross(const CircuitStudy& study, size_t part) {
  return std::fabs(terminalVoltage(study, part, 0).value_or(0) - terminalVoltage(study, part, 1).value_or(0));
}

size_t neighboursOf(const CircuitStudy& study, size_t part, size_t terminal) {
  if (terminal >= study.graph.terminalCount(part)) return 0;
  const int node = study.graph.node(part, terminal);
  size_t count = 0;
  for (const int n : study.graph.terminalNodes) count += n == node ? 1 : 0;
  return count - 1;
}

std::string partName(const CircuitStudy& study, size_t part) {
  const Component& c = *study.parts()[part];
  size_t sameType = 0;
  for (const auto& other : study.parts()) sameType += other->type == c.type ? 1 : 0;
  std::string name = "the " + std::string(componentLabelOrType(c.type));
  if (sameType > 1) name += " " + c.id;
  return name;
}

std::string capitalized(std::string text) {
  if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text;
}

std::string lowercased(std::string_view text) {
  std::string out(text);
  for (auto& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return out;
}

std::optional<double> supplyVolts(const CircuitStudy& study) {
  std::optional<double> best;
  for (const auto& c : study.parts()) {
    if (!isVoltageSource(c->type)) continue;
    const double v = std::fabs(c->properties.number("voltage").value_or(0));
    if (!best || v > *best) best = v;
  }
  return best;
}

std::string solveFailureText(const CircuitStudy& study) {
  std::string out = study.solve.error.value_or("unknown error");
  if (const auto why = explainSolveFailure(study.graph, study.solve)) out += " " + why->text;
  return out;
}

std::string describeCircuit(const CircuitStudy& study) {
  if (study.unreadable) return "I couldn't read the circuit description, so I can't say what it does.";
  if (study.empty()) return "The canvas is empty. Drag a battery, a resistor and an LED from the palette and wire them in a loop to get started.";
  std::string out = "Your circuit has " + std::to_string(study.totalComponents) + " part" +
                    (study.totalComponents == 1 ? "" : "s");
  if (const auto v = supplyVolts(study)) out += ", powered by " + formatVolts(*v);
  out += ".";
  if (!study.solve.converged) {
    out += " The simulator can't solve it right now (" + solveFailureText(study) + "), so nothing runs.";
    return out;
  }
  std::vector<std::string> on, off;
  for (size_t i = 0; i < study.parts().size(); ++i) {
    const Component& c = *study.parts()[i];
    if (c.type != "led" && c.type != "motor" && c.type != "buzzer" && c.type != "lightbulb") continue;
    const double amps = currentThrough(study, i);
    if (isRunning(c, amps)) on.push_back(partName(study, i) + " (" + formatAmps(amps) + ")");
    else off.push_back(partName(study, i));
  }
  const auto join = [](const std::vector<std::string>& items, size_t limit) {
    std::string s;
    for (size_t i = 0; i < items.size() && i < limit; ++i) s += (i ? ", " : "") + items[i];
    if (items.size() > limit) s += " and " + std::to_string(items.size() - limit) + " more";
    return s;
  };
  if (!on.empty()) out += " On: " + join(on, 6) + ".";
  if (!off.empty()) out += " Off: " + join(off, 6) + ".";
  // The supply's own current is the total the circuit draws.
  for (size_t i = 0; i < study.parts().size(); ++i) {
    if (!isVoltageSource(study.parts()[i]->type)) continue;
    out += " " + capitalized(partName(study, i)) + " supplies " + formatAmps(currentThrough(study, i)) + " in total.";
    break;
  }
  if (on.empty() && off.empty()) {
    std::vector<std::string> flows;
    for (size_t i = 0; i < study.parts().size(); ++i) {
      const double amps = currentThrough(study, i);
      if (amps > 1e-6 && !isVoltageSource(study.parts()[i]->type)) flows.push_back(partName(study, i) + " " + formatAmps(amps));
    }
    if (!flows.empty()) out += " Currents: " + join(flows, 6) + ".";
    else out += " No current flows yet: current needs a complete loop from + back to -.";
  }
  if (study.totalComponents > study.parts().size()) out += " (I only saw the first " + std::to_string(study.parts().size()) + " parts.)";
  return out;
}

}  // namespace vw
