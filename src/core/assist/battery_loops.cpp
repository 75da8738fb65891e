// Circuits made of loops around one battery: the solutions of challenge templates and quick what-if solves.
#include "assist/battery_loops.h"

#include <memory>
#include <string>

#include "model/geometry.h"

namespace vw {

Circuit batteryLoops(double volts, const std::vector<std::vector<LoopPart>>& loops) {
  ComponentList parts;
  WireList wires;
  // Adds a part and returns its index. The size before the push gives both number and position:
  // the battery is 1 at x = 0, the next part 2 at x = 120.
  const auto add = [&](const LoopPart& part) {
    Component c = createComponent(std::string(part.type) + "-" + std::to_string(parts.size() + 1), part.type,
                                  120.0 * static_cast<double>(parts.size()), 0, 0);
    for (const auto& [k, v] : part.properties) c.properties.set(k, v);
    parts.push_back(std::make_shared<const Component>(std::move(c)));
    return parts.size() - 1;
  };
  // Takes indexes because references into parts would not survive its growth.
  const auto wire = [&](size_t from, size_t to) {
    auto w = std::make_shared<Wire>();
    w->id = "w" + std::to_string(wires.size() + 1);
    w->fromTerminal = parts[from]->terminals[1].id;
    w->toTerminal = parts[to]->terminals[0].id;
    wires.push_back(std::move(w));
  };
  const size_t battery = add({"battery", {{"voltage", volts}}});
  // Each loop starts again at the battery. A loop of two parts makes three wires: battery to
  // first, first to second, second to battery. An empty loop wires the battery's terminals
  // together.
  for (const auto& loop : loops) {
    size_t previous = battery;
    for (const auto& part : loop) {
      const size_t next = add(part);
      wire(previous, next);
      previous = next;
    }
    wire(previous, battery);
  }
  return Circuit(std::move(parts), std::move(wires));
}

}  // namespace vw
