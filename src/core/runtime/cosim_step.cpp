// The co-simulation step: advances every board of a circuit, turns their pins into drives, solves, and binds displays.
#include "runtime/cosim_step.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "analysis/netlist.h"
#include "runtime/peripheral_power.h"

namespace vw {

namespace {

// The index of the first terminal of the component with the label, or -1.
int terminalWithLabel(const Component& c, std::string_view label) {
  for (size_t i = 0; i < c.terminals.size(); ++i) {
    if (c.terminals[i].label && *c.terminals[i].label == label) return static_cast<int>(i);
  }
  return -1;
}

// Takes the -1 of a missing label as it comes. Before a circuit's first solve the vector is empty,
// so every node gives nothing.
std::optional<double> voltageAt(const std::vector<std::optional<double>>& volts, int node) {
  if (node < 0 || static_cast<size_t>(node) >= volts.size()) return std::nullopt;
  return volts[static_cast<size_t>(node)];
}

}  // namespace

SerialMap appendSerialLines(const SerialMap& kept, const SerialMap& newLines) {
  SerialMap merged = kept;
  for (const auto& [boardId, lines] : newLines) {
    SerialLines all;
    if (const SerialLines* old = kept.find(boardId)) all = *old;
    all.insert(all.end(), lines.begin(), lines.end());
    if (all.size() > SERIAL_LOG_MAX_LINES) {
      all.erase(all.begin(), all.end() - static_cast<std::ptrdiff_t>(SERIAL_LOG_MAX_LINES));
    }
    merged.setShared(boardId, std::move(all));
  }
  return merged;
}

// Runtimes and remembered voltages go together, so a later step of the same id starts afresh; an
// unknown id does nothing.
void CoSimulation::dropCircuitRuntimes(const std::string& circuitId) { circuits_.erase(circuitId); }

// Looks up with find, since operator[] would create an empty state for a circuit that was only
// asked about.
bool CoSimulation::hasRuntime(const std::string& circuitId, const std::string& boardId) const {
  auto it = circuits_.find(circuitId);
  return it != circuits_.end() && it->second.boards.count(boardId) > 0;
}

StepResult CoSimulation::stepCircuit(const std::string& circuitId, const Circuit& circuit, double nowMs) {
  CircuitState& state = circuits_[circuitId];
  const ComponentList& comps = *circuit.components;

  std::vector<size_t> boards;
  std::unordered_set<std::string_view> boardIds;
  for (size_t i = 0; i < comps.size(); ++i) {
    if (comps[i]->type == "esp32") {
      boards.push_back(i);
      boardIds.insert(comps[i]->id);
    }
  }
  std::erase_if(state.boards, [&](const auto& entry) { return !boardIds.count(entry.first); });

  StepResult step;
  if (boards.empty()) {
    auto solve = std::make_shared<const SolveResult>(solveCircuit(circuit));
    state.lastNodeVoltages = solve->nodeVoltages;
    step.solveResult = std::move(solve);
    return step;
  }
  OledFramebufferMap frames;
  Esp32ErrorMap errors;
  Esp32ErrorLineMap errorLines;
  SerialMap serial;
  RgbActivityMap rgb;

  const CircuitGraph graph = buildGraph(circuit);
  std::vector<size_t> oleds, sensors, rgbs;
  for (size_t i = 0; i < comps.size(); ++i) {
    const std::string& type = comps[i]->type;
    if (type == "oled96") oleds.push_back(i);
    if (type == "ultrasonic") sensors.push_back(i);
    if (type == "rgbled") rgbs.push_back(i);
  }
  const auto nodeOfLabel = [&](size_t component, std::string_view label) {
    const int t = terminalWithLabel(*comps[component], label);
    return t < 0 ? -1 : graph.node(component, static_cast<size_t>(t));
  };
  const auto& previous = state.lastNodeVoltages;

  SolveOptions options;
  for (size_t b : boards) {
    const Component& board = *comps[b];
    const std::string* code = board.properties.text("code");
    auto& runtime = state.boards[board.id];
    if (runtime) {
      runtime->setCode(code ? *code : std::string());
    } else {
      runtime = std::make_unique<Esp32Runtime>(code ? *code : std::string());
    }

    const double reference = voltageAt(previous, nodeOfLabel(b, "GND")).value_or(0);
    PinValues inputs;
    for (size_t t = 0; t < board.terminals.size(); ++t) {
      if (!board.terminals[t].label) continue;
      if (auto v = voltageAt(previous, graph.node(b, t))) inputs.emplace_back(*board.terminals[t].label, *v - reference);
    }

    PinValues pulses;
    for (size_t s : sensors) {
      const int echo = nodeOfLabel(s, "ECHO");
      // A sensor measures only while the last solve gave it its supply.
      if (echo < 0 || !isPowered(graph, s, previous)) continue;
      for (size_t t = 0; t < board.terminals.size(); ++t) {
        if (!board.terminals[t].label || graph.node(b, t) != echo) continue;
        const double micros = comps[s]->properties.number("distance").value_or(0) * ECHO_MICROSECONDS_PER_CM;
        std::erase_if(pulses, [&](const auto& e) { return e.first == *board.terminals[t].label; });
        pulses.emplace_back(*board.terminals[t].label, micros);
        break;
      }
    }

    Esp32StepResult result = runtime->tick(nowMs, std::move(inputs), std::move(pulses));

    const int gnd = terminalWithLabel(board, "GND");
    if (gnd >= 0) {
      for (const auto& [label, volts] : result.pinDriveVolts) {
        const int t = terminalWithLabel(board, label);
        // A pin written with a value that is not a number is left undriven; a supply pin holds its own level.
        if (t < 0 || std::isnan(volts) || boardSupplyVolts(label)) continue;
        options.pinDrives.push_back({SharedText(comps[b], board.terminals[static_cast<size_t>(t)].id),
                                     SharedText(comps[b], board.terminals[static_cast<size_t>(gnd)].id), volts});
      }
      for (const std::string& label : result.pullUpPins) {
        const int t = terminalWithLabel(board, label);
        if (t < 0 || t == gnd || boardSupplyVolts(label)) continue;
        options.pinPulls.push_back({SharedText(comps[b], board.terminals[static_cast<size_t>(t)].id),
                                    SharedText(comps[b], board.terminals[static_cast<size_t>(gnd)].id),
                                    LOGIC_HIGH_VOLTS, PULL_UP_OHMS});
      }
    }
    const SharedText boardId(comps[b], board.id);
    errors.setShared(boardId, std::move(result.error));
    errorLines.setShared(boardId, result.errorLine);
    serial.setShared(boardId, std::move(result.serialLog));

    const int scl = nodeOfLabel(b, "SCL"), sda = nodeOfLabel(b, "SDA");
    if (scl >= 0 && sda >= 0) {
      for (size_t o : oleds) {
        if (nodeOfLabel(o, "SCL") == scl && nodeOfLabel(o, "SDA") == sda) {
          frames.setShared(SharedText(comps[o], comps[o]->id), runtime->getOledFramebuffer());
          break;
        }
      }
    }
  }

  auto solve = std::make_shared<const SolveResult>(solveCircuit(circuit, options));
  if (solve->converged) state.lastNodeVoltages = solve->nodeVoltages;

  // A display without its supply in this solve shows nothing.
  for (size_t o : oleds) {
    const std::string& id = comps[o]->id;
    if (frames.contains(id) && !isPowered(graph, o, solve->nodeVoltages)) frames = frames.without(id);
  }

  for (size_t r : rgbs) {
    const auto& volts = solve->nodeVoltages;
    const double reference = voltageAt(volts, nodeOfLabel(r, "GND")).value_or(0);
    const auto channel = [&](std::string_view label) {
      const auto v = voltageAt(volts, nodeOfLabel(r, label));
      return v ? std::clamp((*v - reference) / LOGIC_HIGH_VOLTS, 0.0, 1.0) : 0.0;
    };
    rgb.setShared(SharedText(comps[r], comps[r]->id), RgbActivity{channel("R"), channel("G"), channel("B")});
  }
  step.solveResult = std::move(solve);
  step.oledFramebuffers = std::make_shared<const OledFramebufferMap>(std::move(frames));
  step.esp32Errors = std::make_shared<const Esp32ErrorMap>(std::move(errors));
  step.esp32ErrorLines = std::make_shared<const Esp32ErrorLineMap>(std::move(errorLines));
  step.newSerialLines = std::make_shared<const SerialMap>(std::move(serial));
  step.rgbActivity = std::make_shared<const RgbActivityMap>(std::move(rgb));
  return step;
}

}  // namespace vw
