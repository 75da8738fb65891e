// What a part or a board pin reads in a solve: current, voltage and power, and the texts that show them.
#include "analysis/part_reading.h"

#include <cmath>

#include "model/catalogue.h"

namespace vw {

namespace {

// Below this a current shows as nothing at three significant digits in any unit.
constexpr double NO_CURRENT_AMPS = 5e-10;
constexpr const char* SEPARATOR = " \u00B7 ";

// An index outside the solved voltages, negative or too large, gives nothing, so callers need no
// range check of their own.
std::optional<double> nodeVolts(const SolveResult& result, int node) {
  if (node < 0 || static_cast<size_t>(node) >= result.nodeVoltages.size()) return std::nullopt;
  return result.nodeVoltages[static_cast<size_t>(node)];
}

// The first match wins, terminals without a label are passed over, and -1 means there is none.
int terminalWithLabel(const Component& c, std::string_view label) {
  for (size_t i = 0; i < c.terminals.size(); ++i) {
    if (c.terminals[i].label && *c.terminals[i].label == label) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

bool resultSolved(const SolveResult& result) { return result.converged && !result.nodeVoltages.empty(); }

PartReading readPart(const CircuitGraph& graph, size_t index, const SolveResult& result) {
  PartReading reading;
  if (!resultSolved(result) || index >= graph.components->size()) return reading;
  const Component& c = *(*graph.components)[index];
  if (solverFamilyOf(c.type) == SolverFamily::None) return reading;
  // Falling back to 0 keeps "no branch in this solve" apart from the empty current returned by the
  // checks above.
  reading.current = result.branchCurrent(c.id).value_or(0);
  // A part with more terminals has no single voltage across it, so its reading holds a current
  // only.
  if (graph.terminalCount(index) == 2) {
    const auto v0 = nodeVolts(result, graph.node(index, 0));
    const auto v1 = nodeVolts(result, graph.node(index, 1));
    if (v0 && v1) reading.voltage = *v0 - *v1;
  }
  return reading;
}

std::optional<double> readPinVolts(const CircuitGraph& graph, size_t board, std::string_view pin,
                                   const SolveResult& result) {
  if (!resultSolved(result) || board >= graph.components->size()) return std::nullopt;
  const Component& c = *(*graph.components)[board];
  const int t = terminalWithLabel(c, pin);
  if (t < 0) return std::nullopt;
  const auto volts = nodeVolts(result, graph.node(board, static_cast<size_t>(t)));
  if (!volts) return std::nullopt;
  const int gnd = terminalWithLabel(c, "GND");
  // A board without a GND label, or with GND on an unsolved node, is measured from 0 V. With the
  // pin at 5 V and GND at 2 V the result is 3 V.
  const double reference = gnd < 0 ? 0 : nodeVolts(result, graph.node(board, static_cast<size_t>(gnd))).value_or(0);
  return *volts - reference;
}

std::string partReadingText(const CircuitGraph& graph, size_t index, const SolveResult& result) {
  if (index >= graph.components->size()) return "";
  // This comes before the solve check so that a part with no reading of its own stays blank even
  // when the solve failed, and does not say "not solved".
  if (solverFamilyOf((*graph.components)[index]->type) == SolverFamily::None) return "";
  if (!resultSolved(result)) return "not solved";
  const PartReading r = readPart(graph, index, result);
  const double amps = std::fabs(r.current.value_or(0));
  std::string text;
  // At or above the threshold the current is printed; 4e-10 A falls below it, and the power is
  // then left out along with the current.
  if (amps < NO_CURRENT_AMPS) {
    text = "no current";
    if (r.voltage) text += SEPARATOR + formatReadingVolts(std::fabs(*r.voltage));
    return text;
  }
  text = formatReadingAmps(amps);
  if (r.voltage) {
    text += SEPARATOR + formatReadingVolts(std::fabs(*r.voltage));
    // Power is the product of two magnitudes, so it shows no sign: 2 V at 0.01 A reads as 0.02 W
    // whether the part delivers or absorbs it.
    text += SEPARATOR + formatReadingWatts(std::fabs(*r.voltage) * amps);
  }
  return text;
}

std::string pinReadingText(const CircuitGraph& graph, size_t board, std::string_view pin, const SolveResult& result) {
  std::string text(pin);
  text += SEPARATOR;
  const auto volts = readPinVolts(graph, board, pin, result);
  // Past this return the board index is in range and the label exists, since readPinVolts gives
  // nothing otherwise. The lookups below depend on that and do not check again.
  if (!volts) return text + "not solved";
  text += formatReadingVolts(*volts) + SEPARATOR;
  if (pin == "GND") return text + "ground";
  const Component& c = *(*graph.components)[board];
  const int t = terminalWithLabel(c, pin);
  const std::string& id = c.terminals[static_cast<size_t>(t)].id;
  // Driven pins are matched by terminal id and not by label, because another board can carry the
  // same label.
  for (const auto& driven : result.drivenTerminalIds) {
    if (driven == id) return text + "output";
  }
  return text + "input";
}

std::string partDisplayName(const ComponentList& components, size_t index) {
  if (index >= components.size()) return "";
  const std::string& type = components[index]->type;
  size_t place = 0, count = 0;
  for (size_t i = 0; i < components.size(); ++i) {
    if (components[i]->type != type) continue;
    ++count;
    // The count runs over the whole list, but place stops moving after index. For resistor, led,
    // resistor the two resistors become 1 and 2, while the led stays without a number.
    if (i <= index) place = count;
  }
  std::string name(componentLabelOrType(type));
  if (count > 1) name += " " + std::to_string(place);
  return name;
}

}  // namespace vw
