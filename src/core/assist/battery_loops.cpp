// Circuits made of loops around one battery: the solutions of challenge templates and quick what-if solves.
#include "assist/battery_loops.h"

#include <memory>
#include <string>

#include "model/geometry.h"

namespace vw {

// A circuit of batteries in series (the first one's - is the return), the common parts from the last
// battery's +, then branches from there back to the first battery's -. Parts are numbered in order.
Circuit chainCircuit(const std::vector<double>& batteries, const std::vector<LoopPart>& common,
                     const std::vector<std::vector<LoopPart>>& branches) {
  ComponentList parts;
  WireList wires;
  const auto add = [&](const LoopPart& part) {
    Component c = createComponent(std::string(part.type) + "-" + std::to_string(parts.size() + 1), part.type,
                                  120.0 * static_cast<double>(parts.size()), 0, 0);
    for (const auto& [k, v] : part.properties) c.properties.set(k, v);
    parts.push_back(std::make_shared<const Component>(std::move(c)));
    return parts.size() - 1;
  };
  const auto wire = [&](size_t from, size_t to) {
    auto w = std::make_shared<Wire>();
    w->id = "w" + std::to_string(wires.size() + 1);
    w->fromTerminal = parts[from]->terminals[1].id;
    w->toTerminal = parts[to]->terminals[0].id;
    wires.push_back(std::move(w));
  };
  size_t top = 0;
  for (size_t b = 0; b < batteries.size(); ++b) {
    const size_t next = add({"battery", {{"voltage", batteries[b]}}});
    if (b > 0) wire(top, next);
    top = next;
  }
  for (const auto& part : common) {
    const size_t next = add(part);
    wire(top, next);
    top = next;
  }
  for (const auto& branch : branches) {
    size_t previous = top;
    for (const auto& part : branch) {
      const size_t next = add(part);
      wire(previous, next);
      previous = next;
    }
    wire(previous, 0);
  }
  return Circuit(std::move(parts), std::move(wires));
}

Circuit batteryLoops(double volts, const std::vector<std::vector<LoopPart>>& loops) {
  return chainCircuit({volts}, {}, loops);
}

}  // namespace vw
